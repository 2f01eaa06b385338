// Vector records in memory for fixtures, benchmarks and fuzz seeds: the
// record a vector sprite's frames are built from (layout in
// engine/graphics/sprite/vector_sprite.h). Any single thread.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace datafile {

struct VectorPoint {
    float x, y;
};

// Matrix a, b, tx, c, d, ty: (x, y) maps to (a x + b y + tx, c x + d y + ty).
using VectorMatrix = std::array<float, 6>;
constexpr VectorMatrix kVectorIdentity = {1, 0, 0, 0, 1, 0};

// type 1 solid (colour), 2 gradient (kind, pageEntry from version 8, matrix,
// records of ratio and colour), 3 bitmap (bitmapKind, bitmapId, matrix); any
// other type is written as its type word alone.
struct VectorFill {
    int32_t type = 1;
    uint32_t colour = 0;
    int32_t kind = 0;
    int32_t pageEntry = -1;
    VectorMatrix matrix = kVectorIdentity;
    std::vector<std::pair<int32_t, uint32_t>> records;
    int32_t bitmapKind = 0;
    int32_t bitmapId = 0;
};

// Indices are written as 32-bit words; counts come from the vectors (the
// fringe counts only from version 5 and 6 on).
struct VectorSubShape {
    int32_t reserved = 0;
    int32_t fill = -1;
    int32_t line = -1;
    std::vector<VectorPoint> fillVerts;
    std::vector<std::array<int32_t, 2>> pairs;
    std::vector<std::array<int32_t, 3>> fillTris;
    std::vector<VectorPoint> lineVerts;
    std::vector<std::array<int32_t, 3>> lineTris;
    std::vector<std::array<int32_t, 2>> fillAAEdges;
    std::vector<VectorPoint> fillAAOffsets;
    std::vector<std::array<int32_t, 2>> lineAAEdges;
    std::vector<VectorPoint> lineAAOffsets;
};

struct VectorGroup {
    std::vector<VectorFill> fills;
    std::vector<uint32_t> lines;
    std::vector<VectorSubShape> subShapes;
};

// type 1 shape (bounds, groups), 2 bitmap (from version 8 pageEntry; below,
// kind, size and the three data blocks); any other type is its head alone.
struct VectorItem {
    int32_t type = 1;
    int32_t id = 0;
    std::array<float, 4> bounds{};
    std::vector<VectorGroup> groups;
    int32_t pageEntry = -1;
    int32_t bitmapKind = 0, width = 0, height = 0;
    std::vector<uint8_t> data1, data2, data3;
};

// Colour multiply 256 is 1.0. Bounds in twips.
struct VectorObject {
    int32_t charId = 1;
    int32_t dictIndex = 0;
    int32_t depth = 1;
    int32_t clipDepth = 0;
    std::array<int32_t, 4> multiply = {256, 256, 256, 256};
    std::array<int32_t, 4> add{};
    std::array<float, 4> bounds{};
    VectorMatrix matrix = kVectorIdentity;
};

struct VectorFrame {
    std::array<float, 4> bounds{};
    std::vector<VectorObject> objects;
};

struct VectorRecord {
    int32_t version = 6; // 4 is written without a version word
    std::vector<uint8_t> tables;
    std::vector<VectorItem> items;
    int32_t timelineWord = 0;
    std::array<float, 4> bounds{}; // x min, x max, y min, y max in twips
    std::vector<VectorFrame> frames;
    int32_t maskWidth = 0, maskHeight = 0;
    std::vector<std::vector<uint8_t>> masks; // run-length streams
};

std::vector<uint8_t> WriteVectorRecord(const VectorRecord& record);

// The run-length stream of a mask given row by row (true: solid).
std::vector<uint8_t> EncodeRunLengthMask(const std::vector<bool>& pixels);

} // namespace datafile
