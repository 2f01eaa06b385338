// The vector data a vector sprite (kind 1) owns: the dictionary of shapes and
// bitmaps and the timeline of frames with their bounds in pixels. Built from
// a vector record by CSprite::BuildSWFData (vector_sprite.cpp), drawn and
// hit-tested by vector_sprite_draw.cpp, released by CSprite::ClearSWFData.
// Every structure is owned by its sprite (memory manager blocks). Main thread.
//
// Geometry and matrices are in twips (1/20 pixel); bounds of the timeline,
// frames and placed objects are in pixels. Colours are 32-bit words, red in
// the low byte, then green, blue, alpha.
//
// The vector record (32-bit little-endian words, blocks padded to 4 bytes):
//   int32 L          tables length; negative: L & 0x7FFFFFFF is the length and
//                    a version word follows, else the version is 4
//   [int32 version]
//   L bytes          shared JPEG tables (bitmaps of kind 0)
//   int32 items      then each item: int32 type, int32 id, then by type
//                      1 shape:  float bounds[4], int32 groups, per group:
//                                int32 fills, int32 lines, int32 sub-shapes,
//                                the fill styles, one colour per line style,
//                                the sub-shapes
//                      2 bitmap: version >= 8: 3 words, int32 page entry;
//                                else int32 kind, width, height, size1..3,
//                                then size1 + size2 + size3 bytes (one block)
//                      other:    nothing more (an empty item, type 0)
//   int32 word       kept in SWF_Timeline::reserved
//   int32 frames, float bounds[4] (x min, x max, y min, y max, twips)
//   int32 masks, int32 mask width, int32 mask height
//   frames           int32 objects, float bounds[4], 25 words per object:
//                    id, dictionary index, depth, clip depth, multiply[4],
//                    add[4], float bounds[4], matrix a b tx c d ty, 3 words
//   masks            int32 size, then size bytes of runs
// Fill styles: 1 solid (colour); 2 gradient (kind, [version >= 8: page
// entry], 6 matrix floats, 3 words, int32 records, records of ratio and
// colour); 3 bitmap (kind, bitmap id, 6 matrix floats, 3 words); other: the
// type word alone, a null style.
// Sub-shape: reserved word, fill-style index, line-style index, counts of
// arrays 1..5, [version >= 5: counts 6, 7], [version >= 6: counts 8, 9], then
// the arrays in order. Every index is a word whose low 16 bits are kept.
// Runs: a byte holds the pixel value in its top bit (1 solid) and the run
// length minus one in its low 7 bits; pixels run row by row, rows unpadded.
#pragma once

#include <cstdint>

#include "engine/support/containers/matrix.h"

// Twips to pixels and back.
extern const float g_SWF_twipscale;     // 0.05
extern const float g_inv_SWF_twipscale; // 20.0

// Drawing settings, for the whole run (the scripting layer sets them). The
// fringe is drawn [false]; its width is multiplied by the scale [1.0].
extern bool g_SWF_AA;
extern float g_AA_extrascale;

// Dictionary item types.
constexpr int32_t SWF_ITEM_EMPTY = 0;
constexpr int32_t SWF_ITEM_SHAPE = 1;
constexpr int32_t SWF_ITEM_BITMAP = 2;

// Fill-style types.
constexpr int32_t SWF_FILL_SOLID = 1;
constexpr int32_t SWF_FILL_GRADIENT = 2;
constexpr int32_t SWF_FILL_BITMAP = 3;

// A sub-shape addresses at most this many vertices of each kind (16-bit
// indices; the drawing scratch buffers hold this many).
constexpr int kSWFMaxVerts = 65536;

// Common head of every dictionary item. type: 0 empty, 1 shape, 2 bitmap.
struct SWF_DictionaryItem {
    int32_t type;
    int32_t id;
};

struct SWF_Point {
    float x, y;
};

// The nine arrays of a sub-shape (SWF_SubShape::counts indexes them).
enum SWF_SubShapeArray {
    SWF_FILL_VERTS = 0,      // SWF_Point (twips)
    SWF_INDEX_PAIRS = 1,     // 2 indices each (kept, not read)
    SWF_FILL_TRIS = 2,       // 3 indices into the fill vertices each
    SWF_LINE_VERTS = 3,      // SWF_Point
    SWF_LINE_TRIS = 4,       // 3 indices into the line vertices each
    SWF_FILL_AA_EDGES = 5,   // 2 indices into the fill vertices each
    SWF_FILL_AA_OFFSETS = 6, // SWF_Point, one per fill vertex
    SWF_LINE_AA_EDGES = 7,   // 2 indices into the line vertices each
    SWF_LINE_AA_OFFSETS = 8, // SWF_Point, one per line vertex
    SWF_SUBSHAPE_ARRAYS = 9,
};

// One triangulated piece of a shape. The parser guarantees that every
// triangle and edge index is below the count of the vertices it indexes (and
// for fringe edges below the offset count too).
struct SWF_SubShape {
    SWF_Point* fillVerts;
    uint16_t* indexPairs;
    uint16_t* fillTris;
    SWF_Point* lineVerts;
    uint16_t* lineTris;
    uint16_t* fillAAEdges;
    SWF_Point* fillAAOffsets;
    uint16_t* lineAAEdges;
    SWF_Point* lineAAOffsets;
    int32_t reserved;                    // stored, not read
    int32_t fillStyle;                   // index into the group's fill styles, -1 none
    int32_t lineStyle;                   // index into the group's line colours, -1 none
    int32_t counts[SWF_SUBSHAPE_ARRAYS]; // elements (vertices, triangles, edges, pairs)
};

struct SWF_FillStyleData {
    int32_t type; // SWF_FILL_*
};

struct SWF_SolidFillStyleData : SWF_FillStyleData {
    uint32_t colour;
};

struct SWF_GradientRecord {
    int32_t ratio; // 0..255
    uint32_t colour;
};

struct Texture;

// kind 0 linear, 1 radial. The fill matrix maps shape twips to the square
// -16384..16384.
struct SWF_GradientFillStyleData : SWF_FillStyleData {
    int32_t gradientKind;
    int32_t pageEntry; // index into the sprite's entries, -1 none
    ovMatrix matrix;
    int32_t numRecords;
    SWF_GradientRecord* records;
    int32_t textureId; // -1 none
    Texture* texture;
};

// The fill matrix maps shape twips to the bitmap's pixels. Bit 1 of the kind
// clear and the kind not 0: clamped addressing; otherwise repeated.
struct SWF_BitmapFillStyleData : SWF_FillStyleData {
    int32_t bitmapKind;
    int32_t bitmapId;
    int32_t dictIndex; // the bitmap item, -1 none
    ovMatrix matrix;
};

struct SWF_StyleGroup {
    SWF_SubShape* subShapes;
    SWF_FillStyleData** fillStyles; // null entries for unknown types
    uint32_t* lineColours;
    int32_t numSubShapes;
    int32_t numFillStyles;
    int32_t numLineStyles;
};

struct SWF_Shape : SWF_DictionaryItem {
    SWF_StyleGroup* groups;
    float bounds[4]; // as stored
    int32_t numGroups;
};

struct SWF_Bitmap : SWF_DictionaryItem {
    int32_t textureId; // -1 none
    Texture* texture;
    int32_t pageEntry; // index into the sprite's entries, -1 none
    int32_t width;
    int32_t height;
};

// One placement. clipDepth above 0: the object masks the objects up to that
// depth. Colour sets are red, green, blue, alpha; multiply 256 is 1.0. The
// fringe add is (0, add green, add blue, add alpha). The matrix maps shape
// twips to the sprite's twips.
struct SWF_TimelineObject {
    int32_t charId; // 0: draws nothing
    int32_t dictIndex;
    int32_t depth;
    int32_t clipDepth;
    int32_t colourMul[4];
    int32_t colourAdd[4];
    int32_t fringeAdd[4];
    float bounds[4]; // pixels
    ovMatrix matrix;
};

// One frame: its placed objects and bounds (x min, x max, y min, y max).
struct SWF_Frame {
    SWF_TimelineObject* objects;
    float bounds[4];
    int32_t numObjects;
};

// The timeline: frames and overall bounds (x min, x max, y min, y max).
struct SWF_Timeline {
    SWF_Frame** frames;
    int32_t reserved;
    float bounds[4];
    int32_t numFrames;
};

// One decoding step of a run-length mask: while remaining is above 0 it is
// decremented and value returned; otherwise the byte at the cursor is taken
// (the cursor moves past it), its top bit becoming the value and its low 7
// bits the remaining count. Start with the cursor at data and remaining 0.
// Past data + size nothing is read: the rest of the mask is empty.
bool GetValFromRLE(unsigned char** cursor, bool& value, int& remaining, unsigned char* data, int size);

// --- drawing (vector_sprite_draw.cpp) ------------------------------------------

// Scratch buffers of one sub-shape: transformed fill vertices, outer fill
// fringe vertices, transformed line vertices, outer line fringe vertices.
extern SWF_Point g_SWFvertbuff[kSWFMaxVerts];
extern SWF_Point g_SWFaavertbuff[kSWFMaxVerts];
extern SWF_Point g_SWFlinevertbuff[kSWFMaxVerts];
extern SWF_Point g_SWFlineaavertbuff[kSWFMaxVerts];

// The mask stack of CSprite::DrawShape: each entry keeps what drawing the
// mask again (to retire it) needs. Colour sets are red, green, blue, alpha.
constexpr int kSWFMaxActiveMasks = 256;
struct SWF_ActiveMaskObject {
    int32_t id;
    int32_t depth;
    int32_t clipDepth;
    ovMatrix matrix;   // object matrix (shape twips to room)
    ovMatrix fillBase; // gradient square to 0..1
    uint32_t colour;   // packed with alpha
    int32_t tint[4];
    uint32_t colourNoAlpha;
    int32_t fringeTint[4];
    int32_t multiply[4];
    int32_t add[4];
    bool userShader;
    Texture* baseTexture;
    float u, v;
};
extern SWF_ActiveMaskObject gp_ActiveMaskObjects[kSWFMaxActiveMasks];
extern int g_numActiveMaskObjects;
// Render states 30, 25, 29, 28, 24 and 4 as the begin command found them.
extern unsigned g_oldStencilRef, g_oldStencilEnable, g_oldStencilFunc, g_oldStencilPass,
    g_oldColourWriteEnable, g_oldZWriteEnable;
