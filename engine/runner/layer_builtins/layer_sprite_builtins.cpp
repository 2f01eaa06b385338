// Sprite elements: find, create, destroy, and their fields.
#include "engine/runner/layer_builtins/layer_sprite_builtins.h"

#include <algorithm>
#include <cmath>

#include "engine/graphics/sprite/sprite.h"
#include "engine/runner/layer_builtins/layer_builtins.h"
#include "engine/runner/layer_builtins/layer_element_fields.h"
#include "engine/sequence/sequence.h"

namespace {

CLayerSpriteElement* SpriteElement(CRoom* room, const RValue& arg) {
    return LayerElementAs<CLayerSpriteElement>(room, arg, eLayerElementType_Sprite);
}

template <auto Field> void Set(RValue& result, int argc, RValue* args, const char* name) {
    LayerSetElementField<Field, SpriteElement>(result, argc, args, name);
}
template <auto Field> void Get(RValue& result, int argc, RValue* args, const char* name, double fallback) {
    LayerGetElementField<Field, SpriteElement>(result, argc, args, name, fallback);
}

} // namespace

void _SetLayerSpriteImageIndex(CLayerSpriteElement* element, float index) {
    if (element == nullptr) return;
    CSprite* sprite = Sprite_Data(element->m_spriteIndex);
    const CSequenceBaseTrack* track =
        Sequence_SpriteFramesTrack(sprite != nullptr ? sprite->i_pSequence : nullptr);
    if (track == nullptr) {
        // Without keyframes the index is kept as given; only a non-finite one
        // is replaced, since no frame look-up survives it.
        element->m_imageIndex = std::isfinite(index) ? index : 0.0f;
        return;
    }
    const int count = track->getKeyframeCount();
    const float wrapped = LayerWrapImageIndex(index, count);
    // wrapped lies in [0, count); the clamp only guards the float edge.
    const int k = std::clamp(static_cast<int>(wrapped), 0, count - 1);
    const CSequenceKeyframe& key = track->m_keyframes[static_cast<size_t>(k)];
    element->m_sequencePos = key.m_key + (wrapped - static_cast<float>(k)) * key.m_length;
    element->m_imageIndex = wrapped;
}

// The first element of that name on the layer decides, whatever its kind.
void F_LayerSpriteGetID(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    InitReal(result, -1.0);
    if (!LayerArgsExactly(argc, 2, "layer_sprite_get_id")) return;
    CLayer* layer = LayerFromArg(LayerTargetRoom(), args[0]);
    if (layer == nullptr) return;
    CLayerElementBase* element = CLayerManager::GetElementFromName(layer, OvGetString(args, 1));
    if (element != nullptr && element->m_type == eLayerElementType_Sprite) InitReal(result, element->m_id);
}

void F_LayerSpriteExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    InitReal(result, 0.0);
    if (!LayerArgsExactly(argc, 2, "layer_sprite_exists")) return;
    CLayer* layer = LayerFromArg(LayerTargetRoom(), args[0]);
    InitReal(result, LayerHasElementOfKind(layer, args[1], eLayerElementType_Sprite) ? 1.0 : 0.0);
}

// (layer, x, y, sprite): the sprite index is not checked.
void F_LayerSpriteCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    LayerCreateElement(result, argc, args, 4, "layer_sprite_create",
                       "layer_sprite_create() - could not find specified layer in current room\n",
                       LayerMissingReport::ScriptError, [](RValue* a) {
                           CLayerSpriteElement* element = CLayerManager::GetNewSpriteElement();
                           element->m_spriteIndex = OvGetInt32(a, 3);
                           element->m_x = OvGetFloat(a, 1);
                           element->m_y = OvGetFloat(a, 2);
                           return element;
                       });
}

void F_LayerSpriteDestroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    LayerDestroyElementByID(result, argc, args, "layer_sprite_destroy");
}

// Answers 0, not -1, whatever happens after the count check.
void F_LayerSpriteIndex(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    InitReal(result, 0.0);
    if (!LayerArgsExactly(argc, 2, "layer_sprite_index")) return;
    if (CLayerSpriteElement* element = SpriteElement(LayerTargetRoom(), args[0]))
        _SetLayerSpriteImageIndex(element, OvGetFloat(args, 1));
}

// Changing the sprite keeps the image index.
void F_LayerSpriteChange(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Set<&CLayerSpriteElement::m_spriteIndex>(result, argc, args, "layer_sprite_change");
}
void F_LayerSpriteSpeed(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Set<&CLayerSpriteElement::m_imageSpeed>(result, argc, args, "layer_sprite_speed");
}
void F_LayerSpriteXScale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Set<&CLayerSpriteElement::m_xscale>(result, argc, args, "layer_sprite_xscale");
}
void F_LayerSpriteYScale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Set<&CLayerSpriteElement::m_yscale>(result, argc, args, "layer_sprite_yscale");
}
void F_LayerSpriteAngle(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Set<&CLayerSpriteElement::m_angle>(result, argc, args, "layer_sprite_angle");
}
void F_LayerSpriteBlend(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Set<&CLayerSpriteElement::m_blend>(result, argc, args, "layer_sprite_blend");
}
void F_LayerSpriteAlpha(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Set<&CLayerSpriteElement::m_alpha>(result, argc, args, "layer_sprite_alpha");
}
void F_LayerSpriteX(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Set<&CLayerSpriteElement::m_x>(result, argc, args, "layer_sprite_x");
}
void F_LayerSpriteY(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Set<&CLayerSpriteElement::m_y>(result, argc, args, "layer_sprite_y");
}

void F_LayerSpriteGetSprite(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Get<&CLayerSpriteElement::m_spriteIndex>(result, argc, args, "layer_sprite_get_sprite", -1.0);
}
void F_LayerSpriteGetIndex(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Get<&CLayerSpriteElement::m_imageIndex>(result, argc, args, "layer_sprite_get_index", -1.0);
}
void F_LayerSpriteGetSpeed(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Get<&CLayerSpriteElement::m_imageSpeed>(result, argc, args, "layer_sprite_get_speed", 0.0);
}
void F_LayerSpriteGetXScale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Get<&CLayerSpriteElement::m_xscale>(result, argc, args, "layer_sprite_get_xscale", 1.0);
}
void F_LayerSpriteGetYScale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Get<&CLayerSpriteElement::m_yscale>(result, argc, args, "layer_sprite_get_yscale", 1.0);
}
void F_LayerSpriteGetAngle(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Get<&CLayerSpriteElement::m_angle>(result, argc, args, "layer_sprite_get_angle", 0.0);
}
void F_LayerSpriteGetBlend(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Get<&CLayerSpriteElement::m_blend>(result, argc, args, "layer_sprite_get_blend", 0.0);
}
void F_LayerSpriteGetAlpha(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Get<&CLayerSpriteElement::m_alpha>(result, argc, args, "layer_sprite_get_alpha", 0.0);
}
void F_LayerSpriteGetX(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Get<&CLayerSpriteElement::m_x>(result, argc, args, "layer_sprite_get_x", 0.0);
}
void F_LayerSpriteGetY(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Get<&CLayerSpriteElement::m_y>(result, argc, args, "layer_sprite_get_y", 0.0);
}
