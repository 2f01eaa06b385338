// Legacy tile elements: single sprite regions placed on asset layers.
#include "engine/runner/layer_builtins/layer_builtins.h"
#include "engine/runner/layer_builtins/layer_element_fields.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/script_array.h"

namespace {

CLayerTileElement* Tile(CRoom* room, const RValue& arg) {
    return LayerElementAs<CLayerTileElement>(room, arg, eLayerElementType_Tile);
}

// Most of the family names itself in double quotes in its count message.
#define TILE_QUOTED_COUNT_MESSAGE(name) "\"" name "\"() - wrong number of arguments"

template <auto Field> void Set(RValue& result, int argc, RValue* args, const char* countMessage) {
    LayerSetElementField<Field, Tile>(result, argc, args, nullptr, countMessage);
}
template <auto Field>
void Get(RValue& result, int argc, RValue* args, const char* countMessage, double fallback) {
    LayerGetElementField<Field, Tile>(result, argc, args, nullptr, fallback, countMessage);
}

} // namespace

// (element) is any element of the target room; (layer, element) a tile
// element on that layer.
void F_LayerTileExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    InitReal(result, 0.0);
    if (argc != 1 && argc != 2) {
        OvErrorC("layer_tile_exists() - takes one or two parameters");
        return;
    }
    CRoom* room = LayerTargetRoom();
    if (room == nullptr) return;
    if (argc == 1) {
        InitReal(result, CLayerManager::GetElementFromID(room, OvGetInt32(args, 0)) != nullptr ? 1.0 : 0.0);
        return;
    }
    CLayer* layer = LayerFromArg(room, args[0]);
    InitReal(result, LayerHasElementOfKind(layer, args[1], eLayerElementType_Tile) ? 1.0 : 0.0);
}

// (layer, x, y, sprite, left, top, width, height): nothing is validated; a
// missing layer is a console line, not a script error.
void F_LayerTileCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    LayerCreateElement(result, argc, args, 8, "layer_tile_create",
                       "layer_tile_create() - could not find specified layer in current room\n",
                       LayerMissingReport::Console, [](RValue* a) {
                           CLayerTileElement* element = CLayerManager::GetNewTileElement();
                           element->m_x = OvGetFloat(a, 1);
                           element->m_y = OvGetFloat(a, 2);
                           element->m_spriteIndex = OvGetInt32(a, 3);
                           element->m_left = OvGetInt32(a, 4);
                           element->m_top = OvGetInt32(a, 5);
                           element->m_width = OvGetInt32(a, 6);
                           element->m_height = OvGetInt32(a, 7);
                           element->m_visible = true;
                           return element;
                       });
}

void F_LayerTileDestroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    LayerDestroyElementByID(result, argc, args, "layer_tile_destroy");
}

void F_LayerTileChange(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Set<&CLayerTileElement::m_spriteIndex>(result, argc, args,
                                           TILE_QUOTED_COUNT_MESSAGE("layer_tile_change"));
}
void F_LayerTileXScale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Set<&CLayerTileElement::m_xscale>(result, argc, args, TILE_QUOTED_COUNT_MESSAGE("layer_tile_xscale"));
}
void F_LayerTileYScale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Set<&CLayerTileElement::m_yscale>(result, argc, args, TILE_QUOTED_COUNT_MESSAGE("layer_tile_yscale"));
}
void F_LayerTileBlend(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Set<&CLayerTileElement::m_blend>(result, argc, args, TILE_QUOTED_COUNT_MESSAGE("layer_tile_blend"));
}
// Alpha is not clamped.
void F_LayerTileAlpha(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Set<&CLayerTileElement::m_alpha>(result, argc, args, TILE_QUOTED_COUNT_MESSAGE("layer_tile_alpha"));
}
void F_LayerTileX(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Set<&CLayerTileElement::m_x>(result, argc, args, TILE_QUOTED_COUNT_MESSAGE("layer_tile_x"));
}
void F_LayerTileY(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Set<&CLayerTileElement::m_y>(result, argc, args, TILE_QUOTED_COUNT_MESSAGE("layer_tile_y"));
}

// The flag is read as a number: any value but 0 shows the tile.
void F_LayerTileVisible(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    InitReal(result, -1.0);
    if (!LayerArgsExactly(argc, 2, nullptr, TILE_QUOTED_COUNT_MESSAGE("layer_tile_visible"))) return;
    if (CLayerTileElement* tile = Tile(LayerTargetRoom(), args[0]))
        tile->m_visible = OvGetFloat(args, 1) != 0.0f;
}

// (element, left, top, width, height)
void F_LayerTileRegion(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    InitReal(result, -1.0);
    if (!LayerArgsExactly(argc, 5, "layer_tile_region")) return;
    CLayerTileElement* tile = Tile(LayerTargetRoom(), args[0]);
    if (tile == nullptr) return;
    tile->m_left = OvGetInt32(args, 1);
    tile->m_top = OvGetInt32(args, 2);
    tile->m_width = OvGetInt32(args, 3);
    tile->m_height = OvGetInt32(args, 4);
}

void F_LayerTileGetSprite(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Get<&CLayerTileElement::m_spriteIndex>(result, argc, args,
                                           TILE_QUOTED_COUNT_MESSAGE("layer_tile_get_sprite"), -1.0);
}
void F_LayerTileGetXScale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Get<&CLayerTileElement::m_xscale>(result, argc, args, TILE_QUOTED_COUNT_MESSAGE("layer_tile_get_xscale"),
                                      -1.0);
}
void F_LayerTileGetYScale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Get<&CLayerTileElement::m_yscale>(result, argc, args, TILE_QUOTED_COUNT_MESSAGE("layer_tile_get_yscale"),
                                      -1.0);
}
void F_LayerTileGetBlend(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Get<&CLayerTileElement::m_blend>(result, argc, args, TILE_QUOTED_COUNT_MESSAGE("layer_tile_get_blend"),
                                     0.0);
}
void F_LayerTileGetAlpha(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Get<&CLayerTileElement::m_alpha>(result, argc, args, TILE_QUOTED_COUNT_MESSAGE("layer_tile_get_alpha"),
                                     0.0);
}
void F_LayerTileGetX(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Get<&CLayerTileElement::m_x>(result, argc, args, TILE_QUOTED_COUNT_MESSAGE("layer_tile_get_x"), 0.0);
}
void F_LayerTileGetY(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Get<&CLayerTileElement::m_y>(result, argc, args, TILE_QUOTED_COUNT_MESSAGE("layer_tile_get_y"), 0.0);
}
void F_LayerTileGetVisible(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Get<&CLayerTileElement::m_visible>(result, argc, args,
                                       TILE_QUOTED_COUNT_MESSAGE("layer_tile_get_visible"), 0.0);
}

// A new array [left, top, width, height] on each call; -1 when not found.
void F_LayerTileGetRegion(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    InitReal(result, -1.0);
    if (!LayerArgsExactly(argc, 1, "layer_tile_get_region")) return;
    CLayerTileElement* tile = Tile(LayerTargetRoom(), args[0]);
    if (tile == nullptr) return;
    RefDynamicArrayOfRValue* array = ARRAY_RefAlloc();
    Array_SetOwner(array);
    InitArray(result, array);
    if (!Array_SetLength(array, 4)) return;
    const int32_t region[4] = {tile->m_left, tile->m_top, tile->m_width, tile->m_height};
    for (int i = 0; i < 4; ++i)
        InitReal(*Array_GetEntry(array, i), region[i]);
}
