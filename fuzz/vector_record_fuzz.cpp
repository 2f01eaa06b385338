// Fuzz target of the vector record reader: any bytes become a vector
// sprite's data; a record that is read is then hit-tested, drawn (fringe on,
// masks and all, against the do-nothing GL table) and released, so every
// index the reader let through is used. "--write-seeds DIR" writes records of
// each header version, with bitmaps, gradients and masks, and stops.
#include <png.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/graphics/sprite/sprite.h"
#include "engine/graphics/sprite/vector_sprite.h"
#include "engine/host/engine_services.h"
#include "fuzz/seed_option.h"
#include "tools/datafile/image_encoders.h"
#include "tools/datafile/vector_record_writer.h"

namespace {

using namespace datafile;
using Bytes = std::vector<uint8_t>;

VectorItem Shape(int id, uint32_t colour) {
    VectorItem item;
    item.id = id;
    VectorGroup g;
    VectorFill solid;
    solid.colour = colour;
    VectorFill gradient;
    gradient.type = 2;
    gradient.kind = 1;
    gradient.records = {{0, 0xFF0000FF}, {128, 0xFF00FF00}, {255, 0x80FF0000}};
    VectorFill bitmap;
    bitmap.type = 3;
    bitmap.bitmapId = 50;
    g.fills = {solid, gradient, bitmap};
    g.lines = {0xFFFFFFFF};
    VectorSubShape s;
    s.fill = id % 3;
    s.line = 0;
    s.fillVerts = {{0, 0}, {400, 0}, {400, 400}, {0, 400}};
    s.pairs = {{0, 1}};
    s.fillTris = {{0, 1, 2}, {0, 2, 3}};
    s.lineVerts = {{0, 0}, {400, 0}, {400, 20}};
    s.lineTris = {{0, 1, 2}};
    s.fillAAEdges = {{0, 1}, {1, 2}, {2, 3}, {3, 0}};
    s.fillAAOffsets = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    s.lineAAEdges = {{0, 1}};
    s.lineAAOffsets = {{0, -1}, {0, -1}, {0, 1}};
    g.subShapes = {s};
    item.groups = {g};
    return item;
}

VectorRecord Seed(int version, bool masks) {
    VectorRecord r;
    r.version = version;
    VectorItem bitmap;
    bitmap.type = 2;
    bitmap.id = 50;
    bitmap.pageEntry = 0;
    if (version < 8) {
        const uint8_t px[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 9, 9, 128};
        bitmap.bitmapKind = 3;
        bitmap.data1 = EncodePNG(px, 2, 2, PNG_FORMAT_RGBA);
    }
    r.items = {bitmap, Shape(1, 0xFF0000FF), Shape(2, 0xFF00FF00)};
    r.bounds = {0, 800, 0, 600};
    VectorFrame f;
    f.bounds = {0, 400, 0, 400};
    VectorObject mask;
    mask.dictIndex = 1;
    mask.depth = 1;
    mask.clipDepth = 3;
    VectorObject inside;
    inside.charId = 2;
    inside.dictIndex = 2;
    inside.depth = 2;
    inside.matrix = {1, 0.5f, 100, 0, 1, 40};
    VectorObject after = inside;
    after.depth = 5;
    f.objects = {mask, inside, after};
    r.frames = {f, f};
    if (masks) {
        r.maskWidth = 20;
        r.maskHeight = 3;
        std::vector<bool> pixels(60);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = i % 7 < 3;
        r.masks = {EncodeRunLengthMask(pixels), EncodeRunLengthMask(std::vector<bool>(60, true))};
    }
    return r;
}

void WriteSeeds(const std::string& dir) {
    std::filesystem::create_directories(dir);
    int n = 0;
    for (int version : {4, 5, 6, 7, 8})
        for (bool masks : {false, true}) {
            const Bytes bytes = WriteVectorRecord(Seed(version, masks));
            std::ofstream(dir + "/seed" + std::to_string(n++), std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    HandleWriteSeeds(*argc, *argv, WriteSeeds);
    Engine_ResetForTests();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The record is copied so a read past its end is seen by the sanitizer.
    const Bytes record(data, data + size);
    CSprite sprite;
    sprite.i_kind = SPRITE_KIND_VECTOR;
    if (sprite.BuildSWFData(record.data(), uint32_t(record.size()), 1, 1)) {
        for (int id = 0; id < 4; ++id)
            sprite.Collision(id, 10, 10, 30, 1, 1, 12, 14);
        g_SWF_AA = true;
        sprite.DrawSWF(-1, 0, 0, 5, 5, 1, 1, 15, 0xFFFFFF, 1.0f);
        sprite.DrawShape(-1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1);
        sprite.DrawShape(1, 1, 4, 0, 0, 1, 1, 0, 0xFFFFFF, 0, 1);
        sprite.DrawShape(2, 2, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 0, 1);
        sprite.DrawShape(-2, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1);
        Graphics::ResetVBuffers();
    }
    return 0;
}
