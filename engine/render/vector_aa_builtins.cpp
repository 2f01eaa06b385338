// The vector-sprite anti-aliasing settings: the switch and the extra scale
// (0..1) that the vector drawing reads (vector_sprite.h).
#include "engine/graphics/sprite/vector_sprite.h"
#include "engine/render/graphic_builtins.h"
#include "engine/script/code/builtin_args.h"
#include "engine/script/code/function_table.h"

namespace {

void F_DrawEnableSWFAA(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    g_SWF_AA = OvGetBool(a.get(), 0);
}

void F_DrawSetSWFAALevel(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    const float level = OvGetFloat(a.get(), 0);
    g_AA_extrascale = level < 0.0f ? 0.0f : level > 1.0f ? 1.0f : level;
}

void F_DrawGetSWFAALevel(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, g_AA_extrascale);
}

} // namespace

void RegisterVectorAntiAliasBuiltins() {
    Function_Add("draw_enable_swf_aa", F_DrawEnableSWFAA, 1, true);
    Function_Add("draw_set_swf_aa_level", F_DrawSetSWFAALevel, 1, true);
    Function_Add("draw_get_swf_aa_level", F_DrawGetSWFAALevel, 0, true);
}
