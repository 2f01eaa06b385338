// Texture and asset-texture query builtins: texture references and UV arrays
// of sprite frames and page entries, texture sizes, preloading and the global
// texture scale. A texture argument is read as a texture id, or, where a
// page entry is accepted, as a known entry (texture_entries.h); it is never
// used as an address otherwise. Font queries read the font table and answer
// page-entry references, UVs, glyph cache positions and font descriptions.
#include "engine/render/texture_query_builtins.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/graphics/font.h"
#include "engine/graphics/image/image_decoders.h"
#include "engine/graphics/sprite/sprite.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/graphics/texture_entries.h"
#include "engine/render/font_table.h"
#include "engine/render/graphic_builtins.h"
#include "engine/render/render_services.h"
#include "engine/render/skeleton.h"
#include "engine/script/gc/gc_roots.h"
#include "engine/script/object/object_model.h"
#include "engine/script/value/array_builders.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/code/builtin_args.h"
#include "engine/script/code/function_table.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/instance/instance.h"
#include "engine/script/value/script_array.h"
#include "engine/support/stub_log.h"
#include "engine/support/utf8.h"

namespace {

// The UV numbers of an entry whose page is loaded; false (uv untouched)
// otherwise.
bool EntryUVs(const OvTPageEntry* e, double uv[8]) {
    const RTexture* page = e != nullptr ? GR_Texture_Get_NoLoad(e->tp) : nullptr;
    if (page == nullptr || page->texture == nullptr) return false;
    uv[0] = e->x * page->texelW;
    uv[1] = e->y * page->texelH;
    uv[2] = (e->x + e->cropw) * page->texelW;
    uv[3] = (e->y + e->croph) * page->texelH;
    uv[4] = e->xoff;
    uv[5] = e->yoff;
    uv[6] = e->ow != 0 ? (double)e->w / e->ow : 1.0;
    uv[7] = e->oh != 0 ? (double)e->h / e->oh : 1.0;
    return true;
}

} // namespace

void SetUVArray(RValue& result, const OvTPageEntry* e) {
    double uv[8] = {0, 0, 1, 1, 0, 0, 1, 1};
    EntryUVs(e, uv);
    RefDynamicArrayOfRValue* array = ARRAY_RefAlloc();
    Array_SetLength(array, 8);
    for (int i = 0; i < 8; ++i)
        InitReal(*Array_GetEntry(array, i), uv[i]);
    SetArray(result, array);
}

namespace {

using Args = BuiltinArgs<2>;

// The sprite and frame of (sprite, subimg): a negative subimg takes the
// floor of self's image_index. Null after the error when there is no sprite.
CSprite* SpriteFrame(CInstance* self, const Args& a, int* frame) {
    *frame = OvGetInt32(a.get(), 1);
    if (*frame < 0) *frame = self != nullptr ? (int)std::floor(self->GetImageIndex()) : 0;
    CSprite* sprite = Sprite_Data(OvGetInt32(a.get(), 0));
    if (sprite == nullptr) OvErrorC("Trying to get texture from non-existing sprite.");
    return sprite;
}

// A texture id argument: a value outside the id range names no texture.
int TextureIdArg(RValue* args, int n) {
    const int64_t value = OvGetPtrOrInt(args, n);
    return value < INT32_MIN || value > INT32_MAX ? -1 : (int)value;
}

void F_SpriteGetTexture(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 2);
    int frame = 0;
    CSprite* sprite = SpriteFrame(self, a, &frame);
    if (sprite == nullptr) return;
    if (sprite->i_kind != SPRITE_KIND_BITMAP) {
        SetReal(result, -1.0);
        OvErrorC(sprite->i_kind == SPRITE_KIND_SKELETON
                     ? "sprite_get_texture: not supported for skeleton based sprites"
                     : "sprite_get_texture: not supported for vector sprites");
        return;
    }
    // A page entry's address or an own texture id, both as a reference.
    const intptr_t texture = sprite->GetTexture(frame);
    SetUndefined(result);
    InitPtr(result, reinterpret_cast<void*>(texture));
}

void F_SpriteGetBaseUV(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 2);
    int frame = 0;
    CSprite* sprite = SpriteFrame(self, a, &frame);
    if (sprite == nullptr) return;
    if (sprite->i_kind != SPRITE_KIND_BITMAP) {
        OvErrorC("sprite_get_uvs: not supported for vector sprites");
        return;
    }
    const intptr_t texture = sprite->GetTexture(frame);
    const bool entry = sprite->i_ppTPE != nullptr && texture != -1;
    SetUVArray(result, entry ? reinterpret_cast<const OvTPageEntry*>(texture) : nullptr);
}

void F_TextureGetUVs(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 1);
    SetUVArray(result, TextureEntry_FromScript(OvGetPtrOrInt(a.get(), 0)));
}

void F_TextureGetWidth(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 1);
    SetReal(result, GR_Texture_Get_Width(TextureIdArg(a.get(), 0)));
}

void F_TextureGetHeight(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 1);
    SetReal(result, GR_Texture_Get_Height(TextureIdArg(a.get(), 0)));
}

void F_TexturePreload(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 1);
    GR_Texture_Preload(TextureIdArg(a.get(), 0));
}

void F_TextureSetPriority(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 2);
    const int id = TextureIdArg(a.get(), 0);
    GR_Texture_Set_Priority(id, OvGetInt32(a.get(), 1));
}

void F_TextureGlobalScale(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 1);
    const int scale = OvGetInt32(a.get(), 0);
    if (scale <= 0 || (scale & (scale - 1)) != 0) {
        OvErrorC("texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)");
        return;
    }
    g_TextureScale = scale;
}

constexpr int kMemberFlags =
    static_cast<int>(RVALUE_FLAG_ENUMERABLE | RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE);

// A new empty struct in result; the struct is returned for filling.
OvObjectBase* NewStruct(RValue& result) {
    FREE_RValue(&result);
    OvSetInstance(&result);
    JS_GenericObjectConstructor(result, nullptr, nullptr, 0, nullptr);
    result.pObj->m_pClassName = "___struct___";
    return result.pObj;
}

// A new struct in result for an asset that exists; else result is undefined
// and the answer null.
OvObjectBase* InfoStruct(RValue& result, bool exists) {
    SetUndefined(result);
    return exists ? NewStruct(result) : nullptr;
}

// A new struct in a temporary value that store keeps (in an array or as a
// member); the struct is answered for filling and stays reachable there.
template <typename Store> OvObjectBase* StoreNewStruct(Store store) {
    RValue member;
    member.kind = VALUE_UNDEFINED;
    member.flags = 0;
    OvObjectBase* obj = NewStruct(member);
    store(member);
    FREE_RValue(&member);
    return obj;
}

// Appends a new struct to the array and answers it for filling.
OvObjectBase* AddStruct(RefDynamicArrayOfRValue* array) {
    return StoreNewStruct([array](RValue& member) { AddRValueToArray(array, &member); });
}

// Adds a new empty struct member and answers it for filling.
OvObjectBase* AddStructMember(OvObjectBase* obj, const char* name) {
    return StoreNewStruct([obj, name](RValue& member) { obj->Add(name, member, kMemberFlags); });
}

// Adds an empty array member and answers it.
RefDynamicArrayOfRValue* AddArray(OvObjectBase* obj, const char* name) {
    RValue member;
    member.flags = 0;
    InitArray(member, ARRAY_RefAlloc());
    Array_SetOwner(member.pRefArray);
    RefDynamicArrayOfRValue* array = member.pRefArray;
    obj->Add(name, member, kMemberFlags);
    FREE_RValue(&member);
    return array;
}

void AddEntryMembers(OvObjectBase* frame, const OvTPageEntry& e) {
    OvContextStackScope scope(frame);
    frame->Add("x", (int)e.x, kMemberFlags);
    frame->Add("y", (int)e.y, kMemberFlags);
    frame->Add("w", (int)e.w, kMemberFlags);
    frame->Add("h", (int)e.h, kMemberFlags);
    frame->Add("x_offset", (int)e.xoff, kMemberFlags);
    frame->Add("y_offset", (int)e.yoff, kMemberFlags);
    frame->Add("crop_width", (int)e.cropw, kMemberFlags);
    frame->Add("crop_height", (int)e.croph, kMemberFlags);
    frame->Add("original_width", (int)e.ow, kMemberFlags);
    frame->Add("original_height", (int)e.oh, kMemberFlags);
    frame->Add("texture", (int)e.tp, kMemberFlags);
}

void F_SpriteGetInfo(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 1);
    CSprite* sprite = Sprite_Data(OvGetInt32(a.get(), 0));
    OvObjectBase* info = InfoStruct(result, sprite != nullptr);
    if (info == nullptr) return;
    OvContextStackScope scope(info);
    // The frame sequence's speed and its frame track's keys.
    float speed = -1.0f;
    int speedType = -1;
    int keyCount = -1;
    std::vector<SpriteFrameKey> keys;
    if (sprite->i_pSequence != nullptr) {
        keyCount = g_RenderServices.spriteSequenceFrames(sprite->i_pSequence, &speed, &speedType, nullptr, 0);
        if (keyCount > 0) {
            keys.resize((size_t)keyCount);
            g_RenderServices.spriteSequenceFrames(sprite->i_pSequence, &speed, &speedType, keys.data(),
                                                  keyCount);
        }
    }
    info->Add("width", (int)sprite->i_width, kMemberFlags);
    info->Add("height", (int)sprite->i_height, kMemberFlags);
    info->Add("xoffset", (int)sprite->i_xOrigin, kMemberFlags);
    info->Add("yoffset", (int)sprite->i_yOrigin, kMemberFlags);
    info->Add("transparent", sprite->i_transparent, kMemberFlags);
    info->Add("smooth", sprite->i_smooth, kMemberFlags);
    info->Add("preload", sprite->i_preload, kMemberFlags);
    info->Add("type", (int)sprite->i_kind, kMemberFlags);
    info->Add("bbox_left", (double)sprite->i_bbox.left, kMemberFlags);
    info->Add("bbox_top", (double)sprite->i_bbox.top, kMemberFlags);
    info->Add("bbox_right", (double)sprite->i_bbox.right, kMemberFlags);
    info->Add("bbox_bottom", (double)sprite->i_bbox.bottom, kMemberFlags);
    info->Add("name", sprite->i_pName != nullptr ? sprite->i_pName : "", kMemberFlags);
    info->Add("num_subimages", (int)sprite->i_numFrames, kMemberFlags);
    info->Add("frame_speed", (double)speed, kMemberFlags);
    info->Add("frame_type", speedType, kMemberFlags);
    info->Add("use_mask", sprite->i_precise, kMemberFlags);
    info->Add("num_masks", (int)(sprite->i_ownsMasks ? sprite->i_masks.length : sprite->i_numMasks),
              kMemberFlags);
    if (sprite->i_kind == SPRITE_KIND_BITMAP) {
        RefDynamicArrayOfRValue* frames = AddArray(info, "frames");
        for (int i = 0; sprite->i_ppTPE != nullptr && i < sprite->i_numFrames; ++i) {
            OvObjectBase* frame = AddStruct(frames);
            if (sprite->i_ppTPE[i] != nullptr) AddEntryMembers(frame, *sprite->i_ppTPE[i]);
        }
    } else if (sprite->i_kind == SPRITE_KIND_SKELETON && sprite->i_pSkeleton != nullptr &&
               sprite->i_pSkeleton->HasData()) {
        // Atlas, bone and slot descriptions come with the skeletal kit.
        StubCall("sprite_get_info skeleton data");
    }
    if (sprite->i_pNineSlice != nullptr)
        info->Add("nineslice", static_cast<OvObjectBase*>(sprite->i_pNineSlice), kMemberFlags);
    else {
        RValue none;
        none.kind = VALUE_UNDEFINED;
        none.flags = 0;
        info->Add("nineslice", none, kMemberFlags);
    }
    // Message events are not part of the sequence model yet, so only the
    // frame track is described.
    if (keyCount < 0) return;
    RefDynamicArrayOfRValue* frameInfo = AddArray(info, "frame_info");
    for (const SpriteFrameKey& key : keys) {
        OvObjectBase* entry = AddStruct(frameInfo);
        OvContextStackScope inner(entry);
        entry->Add("frame", (double)key.frame, kMemberFlags);
        entry->Add("duration", (double)key.duration, kMemberFlags);
        entry->Add("image_index", key.imageIndex, kMemberFlags);
    }
}

// The font of the first argument; null after the error when there is none.
CFontFr* FontArg(const Args& a) {
    CFontFr* font = Font_Data(OvGetInt32(a.get(), 0));
    if (font == nullptr) OvErrorC("trying to get texture from non-existing font");
    return font;
}

void F_FontGetTexture(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 1);
    CFontFr* font = FontArg(a);
    if (font == nullptr) return;
    // The page entry's address, or the font's own texture id.
    const intptr_t texture =
        font->m_pTPE != nullptr ? reinterpret_cast<intptr_t>(font->m_pTPE) : (intptr_t)font->m_texture;
    SetUndefined(result);
    InitPtr(result, reinterpret_cast<void*>(texture));
}

void F_FontGetBaseUV(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 2);
    CFontFr* font = FontArg(a);
    if (font == nullptr) return;
    double uv[8] = {0, 0, 1, 1, 0, 0, 1, 1};
    EntryUVs(font->m_pTPE, uv);
    FREE_RValue(&result);
    CreateArray(&result, 4, uv[0], uv[1], uv[2], uv[3]);
}

// Where the glyph lies on the font's page: its own corner plus the entry's.
void GlyphPagePosition(const CFontFr& font, const OvGlyph2& glyph, int* x, int* y) {
    *x = glyph.x + (font.m_pTPE != nullptr ? font.m_pTPE->x : 0);
    *y = glyph.y + (font.m_pTPE != nullptr ? font.m_pTPE->y : 0);
}

void F_FontCacheGlyph(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 2);
    CFontFr* font = FontArg(a);
    if (font == nullptr) return;
    SetUndefined(result);
    OvGlyph2* glyph = font->GetGlyph((uint32_t)OvGetInt32(a.get(), 1));
    if (glyph == nullptr) return;
    int x = 0, y = 0;
    GlyphPagePosition(*font, *glyph, &x, &y);
    OvObjectBase* pos = NewStruct(result);
    OvContextStackScope scope(pos);
    pos->Add("x", x, kMemberFlags);
    pos->Add("y", y, kMemberFlags);
}

void AddGlyphMembers(OvObjectBase* entry, const CFontFr& font, OvGlyph2& glyph) {
    OvContextStackScope scope(entry);
    if (font.m_sprite >= 0) {
        entry->Add("char", (int)glyph.w, kMemberFlags); // the glyph's sprite frame
        return;
    }
    int x = 0, y = 0;
    GlyphPagePosition(font, glyph, &x, &y);
    entry->Add("char", (int)glyph.ch, kMemberFlags);
    entry->Add("x", x, kMemberFlags);
    entry->Add("y", y, kMemberFlags);
    entry->Add("w", (int)glyph.w, kMemberFlags);
    entry->Add("h", (int)glyph.h, kMemberFlags);
    entry->Add("shift", (int)glyph.shift, kMemberFlags);
    entry->Add("offset", (int)glyph.offset, kMemberFlags);
    const int pairs = glyph.kerningCount;
    if (pairs == 0) return;
    RefDynamicArrayOfRValue* kerning = AddArray(entry, "kerning");
    const OvKerning* k = glyph.Kerning(); // packed: safe at any offset
    for (int i = 0; i < pairs; ++i) {
        for (double n : {(double)k[i].other, (double)k[i].amount}) {
            RValue v;
            v.flags = 0;
            InitReal(v, n);
            AddRValueToArray(kerning, &v);
        }
    }
}

// Fills font_get_info's struct, keys in their order of insertion.
void DescribeFont(OvObjectBase* info, CFontFr* font) {
    OvContextStackScope scope(info);
    info->Add("ascenderOffset", font->m_ascenderOffset, kMemberFlags);
    info->Add("ascender", font->m_baselineOffset, kMemberFlags);
    info->Add("size", (double)font->GetSize(), kMemberFlags);
    info->Add("spriteIndex", font->m_sprite, kMemberFlags);
    info->Add("texture", font->m_pTPE != nullptr ? (int)font->m_pTPE->tp : font->m_texture, kMemberFlags);
    info->Add("name", font->GetName(), kMemberFlags);
    info->Add("bold", font->GetBold(), kMemberFlags);
    info->Add("italic", font->GetItalic(), kMemberFlags);
    OvObjectBase* glyphs = AddStructMember(info, "glyphs");
    OvContextStackScope inner(glyphs);
    for (int i = 0; font->m_ppGlyphs != nullptr && i < font->m_numGlyphs; ++i) {
        OvGlyph2* glyph = font->m_ppGlyphs[i];
        if (glyph == nullptr) continue;
        char key[5] = {};
        char* cursor = key;
        utf8_add_char(&cursor, glyph->ch);
        AddGlyphMembers(AddStructMember(glyphs, key), *font, *glyph);
    }
}

void F_FontGetInfo(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 1);
    CFontFr* font = Font_Data(OvGetInt32(a.get(), 0));
    if (OvObjectBase* info = InfoStruct(result, font != nullptr)) DescribeFont(info, font);
}

} // namespace

void RegisterTextureQueryBuiltins() {
    Function_Add("sprite_get_texture", F_SpriteGetTexture, 2, true);
    Function_Add("sprite_get_uvs", F_SpriteGetBaseUV, 2, true);
    Function_Add("font_get_texture", F_FontGetTexture, 1, true);
    Function_Add("font_get_uvs", F_FontGetBaseUV, 2, true);
    Function_Add("texture_get_uvs", F_TextureGetUVs, 1, true);
    Function_Add("texture_get_width", F_TextureGetWidth, 1, true);
    Function_Add("texture_get_height", F_TextureGetHeight, 1, true);
    Function_Add("texture_preload", F_TexturePreload, 1, true);
    Function_Add("texture_set_priority", F_TextureSetPriority, 2, true);
    Function_Add("texture_global_scale", F_TextureGlobalScale, 1, true);
    Function_Add("font_cache_glyph", F_FontCacheGlyph, 2, true);
    Function_Add("sprite_get_info", F_SpriteGetInfo, 1, true);
    Function_Add("font_get_info", F_FontGetInfo, 1, true);
}
