// CNineSliceData: a sprite's nine-slice record, a script-visible object
// (object kind 20) that cuts each frame into a 3 x 3 grid by four borders.
// Main thread; the collector's thread frees unreachable records.
#pragma once

#include <cstdint>

#include "engine/script/object/object_base.h"

class CSprite;

// Tile modes of the edges and centre (CNineSliceData::tilemode).
constexpr int NINESLICE_TILE_STRETCH = 0;
constexpr int NINESLICE_TILE_REPEAT = 1;
constexpr int NINESLICE_TILE_MIRROR = 2;
constexpr int NINESLICE_TILE_SINGLE = 3;
constexpr int NINESLICE_TILE_HIDE = 4;

// Generated geometry of a record; dirty until built.
struct CNineSliceCacheData {
    bool dirty = true;
};

class CNineSliceData : public OvObjectBase {
public:
    // Borders 0, disabled, every tile mode stretch, cache dirty.
    CNineSliceData();
    ~CNineSliceData() override = default;

    // One frame of sprite, width x height (negative mirrors), with its
    // top-left corner less the scaled origin at (x, y) (ignoreOrigin: the
    // corner itself), turned by angle degrees about (x, y), tinted.
    void Draw(float x, float y, float width, float height, float angle, unsigned int colour, float alpha,
              int frame, CSprite* sprite, bool ignoreOrigin);

    int32_t left = 0; // border widths in frame pixels
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    bool enabled = false; // drawn as nine slices only when set
    // Left edge, top edge, right edge, bottom edge, centre.
    int32_t tilemode[5] = {0, 0, 0, 0, 0};
    CNineSliceCacheData cache;
};
