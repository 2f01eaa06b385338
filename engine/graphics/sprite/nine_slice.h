// CNineSliceData: a sprite's nine-slice record, a script-visible object
// (object kind 20, class "NineSlice") that cuts each frame into a 3 x 3 grid
// by four borders so the frame can be drawn at any size: corners keep their
// size, edges and centre follow their tile modes.
//
// Callers: scripts read and write the six properties through the shared
// prototype "NineSlicePrototype"; the sprite loader and sprite duplication
// fill records; sprite drawing hands every draw of a bitmap sprite whose
// record is enabled to CNineSliceData::Draw. Main thread only; the
// collector's thread frees unreachable records (ThreadFree).
//
// Grid (columns left, middle, right; rows top, middle, bottom) and the tile
// mode each cell draws with; corners always stretch and are never scaled:
//   top     0            tilemode[1]  0
//   middle  tilemode[0]  tilemode[4]  tilemode[2]
//   bottom  0            tilemode[3]  0
// Tile modes: 0 stretch, 1 repeat, 2 mirror (odd columns and rows flipped),
// 3 single (one copy at the cell's top-left), 4 hide; any other stored value
// draws like 3.
//
// Caching: geometry with any non-stretch mode is generated once into the
// record's cache and re-drawn from it while the signed size, frame and sprite
// number stay the same; every border or mode setter marks it dirty ("enabled"
// does not). The all-stretch case writes 54 vertices straight into one batch.
#pragma once

#include <cstdint>

#include "engine/script/object/object_base.h"

class CInstance;
class CSprite;
struct GCContext;

// Tile modes of the edges and centre (CNineSliceData::tilemode).
constexpr int NINESLICE_TILE_STRETCH = 0;
constexpr int NINESLICE_TILE_REPEAT = 1;
constexpr int NINESLICE_TILE_MIRROR = 2;
constexpr int NINESLICE_TILE_SINGLE = 3;
constexpr int NINESLICE_TILE_HIDE = 4;

constexpr int NINESLICE_OBJECT_KIND = 20;
constexpr int NINESLICE_NUM_TILEMODES = 5;

// Generated geometry of a record: triangles (three vertices each) with
// positions relative to the nine-slice's top-left corner, already signed for
// a mirrored size, and texture-page coordinates. The arrays belong to the
// cache (memory manager) and grow together, doubling.
struct CNineSliceCacheData {
    CNineSliceCacheData() = default;
    ~CNineSliceCacheData();
    CNineSliceCacheData(const CNineSliceCacheData&) = delete;
    CNineSliceCacheData& operator=(const CNineSliceCacheData&) = delete;

    // Stamps the size, sprite number and frame, empties the vertex list (the
    // arrays stay) and clears dirty.
    void Reset(float width, float height, int spriteIndex, int frame);
    // Appends one vertex, doubling both arrays when full (1 when empty).
    // False, nothing appended, when they cannot grow.
    bool AddVert(float x, float y, float u, float v);
    // Frees both arrays; count and capacity 0.
    void FreeArrays();

    bool dirty = true;
    float width = 0.0f; // signed destination size the cache was built for
    float height = 0.0f;
    int32_t spriteIndex = 0; // i_index of the sprite
    int32_t frame = 0;       // frame index, already wrapped by Draw
    float originX = 0.0f;    // sprite origin scaled to the size, signed
    float originY = 0.0f;
    int32_t capacity = 0;       // vertices the arrays hold room for
    int32_t count = 0;          // vertices held
    float* positions = nullptr; // x, y pairs
    float* uvs = nullptr;       // u, v pairs
};

class CNineSliceData : public OvObjectBase {
public:
    // Borders and modes 0, disabled, cache dirty and empty; a collector slot
    // (with collection on, the new-object generation and stamp), kind 20, and
    // the shared prototype with the six properties (made on first use).
    CNineSliceData();
    // Frees the cache arrays. A record deleted directly (not by the
    // collector, which empties the slot first) gives its slot back.
    ~CNineSliceData() override;

    // FreeVars, then deletes the record (main thread).
    void Free(bool reuse) override;
    // FreeVars with the collector context, then deletes the record.
    void ThreadFree(bool reuse, GCContext* ctx) override;

    // Draws frame (wrapped over the sprite's frames) of sprite with its
    // top-left corner, less the origin scaled to the size, at (x, y);
    // width x height in size, a negative size mirroring along its axis;
    // rotated by angle degrees (counter-clockwise on screen) about (x, y);
    // tinted with the low 24 bits of colour and alpha. ignoreOrigin puts the
    // top-left corner itself at (x, y). Nothing is drawn for a null or
    // non-bitmap sprite, one without frames, or a frame without a texture.
    void Draw(float x, float y, float width, float height, float angle, unsigned int colour, float alpha,
              int frame, CSprite* sprite, bool ignoreOrigin);
    // The cached path of Draw alone: the frame is taken as given, the sprite
    // number is not compared when sprite is null (the cached sprite is then
    // looked up by number); regenerating needs a sprite (null draws nothing).
    void DrawComplex(float x, float y, float width, float height, float angle, unsigned int colour,
                     float alpha, int frame, CSprite* sprite, bool ignoreOrigin);
    // Rebuilds the cache for this size, frame and sprite (stamped even when
    // the frame has no texture; the cache then stays empty).
    void GenerateCacheData(float width, float height, int frame, CSprite* sprite);
    // Draws the cached triangles placed at (x, y), in batches of at most
    // Graphics::GetMaxDynamicVertexCount() / 3 triangles.
    void DrawFromCache(float x, float y, float angle, unsigned int colour, float alpha, CSprite* sprite,
                       bool ignoreOrigin);

    // Whether any edge or the centre uses a mode other than stretch.
    bool UsesCache() const;

    int32_t left = 0; // border widths in frame pixels (untrimmed frame)
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    bool enabled = false; // drawn as nine slices only when set
    // Left edge, top edge, right edge, bottom edge, centre.
    int32_t tilemode[NINESLICE_NUM_TILEMODES] = {0, 0, 0, 0, 0};
    CNineSliceCacheData cache;
};

// The shared prototype of every record ("NineSlicePrototype"), a global root;
// null until the first record is made.
extern OvObjectBase* g_pNineSlicePrototype;

// Property hooks of the prototype (native property protocol: getters get the
// index in args[0], setters the value in args[0] and the index in args[1];
// ARRAY_INDEX_NO_INDEX means none). An index on a border or "enabled"
// reports "trying to index a property which is not an array".
// Borders: numbers; set by integer conversion, marking the cache dirty.
void NineSlice_prop_GetLeft(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void NineSlice_prop_SetLeft(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void NineSlice_prop_GetTop(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void NineSlice_prop_SetTop(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void NineSlice_prop_GetRight(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void NineSlice_prop_SetRight(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void NineSlice_prop_GetBottom(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void NineSlice_prop_SetBottom(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// 1 or 0; set by bool conversion, the cache untouched.
void NineSlice_prop_GetEnabled(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void NineSlice_prop_SetEnabled(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Without an index a new array of the five modes; with index 0..4 one mode
// (other indices: "trying to access index %d from an array with %d
// elements"). Set by index stores the integer unchecked; set with an array
// stores its first five elements, each outside 0..4 logged to the debug
// console and stored as 0; an array shorter than five or without elements
// is an error and changes nothing; a value that is not an array is ignored.
void NineSlice_prop_GetTilemode(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void NineSlice_prop_SetTilemode(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Forgets the shared prototype (the engine reset frees every object).
void NineSlice_Reset();
