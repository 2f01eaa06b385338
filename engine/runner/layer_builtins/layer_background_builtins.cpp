// Background elements: find, create, destroy, and the fields of their record.
#include <new>

#include "engine/runner/layer_builtins/layer_builtins.h"
#include "engine/runner/layer_builtins/layer_element_fields.h"
#include "engine/runner/layers/layer_update.h"
#include "engine/support/memory/memory_manager.h"

namespace {

// The record of the background element an id names; null when the element is
// missing, of another kind or without a record.
CBackFr2* Background(CRoom* room, const RValue& arg) {
    auto* element = LayerElementAs<CLayerBackgroundElement>(room, arg, eLayerElementType_Background);
    return element != nullptr ? element->m_pBackground : nullptr;
}

template <auto Field> void Set(RValue& result, int argc, RValue* args, const char* name) {
    LayerSetElementField<Field, Background>(result, argc, args, name);
}
template <auto Field, bool Unsigned = false>
void Get(RValue& result, int argc, RValue* args, const char* name, double fallback) {
    LayerGetElementField<Field, Background, Unsigned>(result, argc, args, name, fallback);
}

} // namespace

// The element that room data gave a background layer carries the layer's
// name; the first element of that name decides, whatever its kind.
void F_LayerBackgroundGetID(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    InitReal(result, -1.0);
    if (!LayerArgsExactly(argc, 1, "layer_background_get_id")) return;
    CLayer* layer = LayerFromArg(LayerTargetRoom(), args[0]);
    if (layer == nullptr || layer->m_pName == nullptr) return;
    CLayerElementBase* element = CLayerManager::GetElementFromName(layer, layer->m_pName);
    if (element != nullptr && element->m_type == eLayerElementType_Background)
        InitReal(result, element->m_id);
}

void F_LayerBackgroundExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    InitReal(result, 0.0);
    if (!LayerArgsExactly(argc, 2, "layer_background_exists")) return;
    CLayer* layer = LayerFromArg(LayerTargetRoom(), args[0]);
    InitReal(result, LayerHasElementOfKind(layer, args[1], eLayerElementType_Background) ? 1.0 : 0.0);
}

void F_LayerBackgroundCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    LayerCreateElement(result, argc, args, 2, "layer_background_create",
                       "layer_background_create() - could not find specified layer in current room",
                       LayerMissingReport::ScriptError, [](RValue* a) {
                           CLayerBackgroundElement* element = CLayerManager::GetNewBackgroundElement();
                           // Freed with the element by the layer manager (memory manager, no destructor).
                           CBackFr2* b = new (OV_CALLOC(sizeof(CBackFr2))) CBackFr2();
                           b->m_visible = true;
                           b->m_foreground = false;
                           b->m_index = OvGetInt32(a, 1);
                           b->m_htiled = b->m_vtiled = b->m_stretch = false;
                           b->m_xscale = b->m_yscale = 1.0f;
                           b->m_blend = static_cast<int32_t>(0xFFFFFFFFu);
                           b->m_alpha = 1.0f;
                           b->m_imageIndex = 0.0f;
                           b->m_imageSpeed = 1.0f;
                           b->m_speedType = 0;
                           element->m_pBackground = b;
                           return element;
                       });
}

void F_LayerBackgroundDestroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    LayerDestroyElementByID(result, argc, args, "layer_background_destroy");
}

void F_LayerBackgroundVisible(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Set<&CBackFr2::m_visible>(result, argc, args, "layer_background_visible");
}
void F_LayerBackgroundHtiled(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Set<&CBackFr2::m_htiled>(result, argc, args, "layer_background_htiled");
}
void F_LayerBackgroundVtiled(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Set<&CBackFr2::m_vtiled>(result, argc, args, "layer_background_vtiled");
}
void F_LayerBackgroundXscale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Set<&CBackFr2::m_xscale>(result, argc, args, "layer_background_xscale");
}
void F_LayerBackgroundYscale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Set<&CBackFr2::m_yscale>(result, argc, args, "layer_background_yscale");
}
void F_LayerBackgroundStretch(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Set<&CBackFr2::m_stretch>(result, argc, args, "layer_background_stretch");
}
void F_LayerBackgroundBlend(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Set<&CBackFr2::m_blend>(result, argc, args, "layer_background_blend");
}
void F_LayerBackgroundAlpha(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Set<&CBackFr2::m_alpha>(result, argc, args, "layer_background_alpha");
}
void F_LayerBackgroundSpeed(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Set<&CBackFr2::m_imageSpeed>(result, argc, args, "layer_background_speed");
}
// Also "layer_background_change": its count message names this builtin.
void F_LayerBackgroundSprite(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Set<&CBackFr2::m_index>(result, argc, args, "layer_background_sprite");
}

// The index is kept within the sprite's frames (unchanged for a sprite
// without frames).
void F_LayerBackgroundIndex(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    InitReal(result, -1.0);
    if (!LayerArgsExactly(argc, 2, "layer_background_index")) return;
    CBackFr2* b = Background(LayerTargetRoom(), args[0]);
    if (b == nullptr) return;
    b->m_imageIndex = LayerWrapImageIndex(OvGetFloat(args, 1), _GetSpriteFrames(b->m_index));
}

void F_LayerBackgroundGetVisible(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Get<&CBackFr2::m_visible>(result, argc, args, "layer_background_get_visible", 1.0);
}
void F_LayerBackgroundGetSprite(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Get<&CBackFr2::m_index>(result, argc, args, "layer_background_get_sprite", -1.0);
}
void F_LayerBackgroundGetHtiled(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Get<&CBackFr2::m_htiled>(result, argc, args, "layer_background_get_htiled", 0.0);
}
void F_LayerBackgroundGetVtiled(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Get<&CBackFr2::m_vtiled>(result, argc, args, "layer_background_get_vtiled", 0.0);
}
void F_LayerBackgroundGetXscale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Get<&CBackFr2::m_xscale>(result, argc, args, "layer_background_get_xscale", 1.0);
}
void F_LayerBackgroundGetYscale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Get<&CBackFr2::m_yscale>(result, argc, args, "layer_background_get_yscale", 1.0);
}
void F_LayerBackgroundGetStretch(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Get<&CBackFr2::m_stretch>(result, argc, args, "layer_background_get_stretch", 0.0);
}
void F_LayerBackgroundGetBlend(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Get<&CBackFr2::m_blend, true>(result, argc, args, "layer_background_get_blend", 0.0);
}
void F_LayerBackgroundGetAlpha(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Get<&CBackFr2::m_alpha>(result, argc, args, "layer_background_get_alpha", 0.0);
}
void F_LayerBackgroundGetIndex(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Get<&CBackFr2::m_imageIndex>(result, argc, args, "layer_background_get_index", -1.0);
}
void F_LayerBackgroundGetSpeed(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Get<&CBackFr2::m_imageSpeed>(result, argc, args, "layer_background_get_speed", 0.0);
}
