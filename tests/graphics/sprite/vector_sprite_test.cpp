// Vector sprites: records of every header version read into the dictionary
// and timeline, gradients, embedded bitmaps and run-length masks, broken
// records refused whole; drawing on a headless context with a stencil buffer
// (frame wrap, clip-depth masks, the fringe width, DrawShape's mask stack),
// and the point test against fill triangles.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/graphics/gl/device.h"
#include "engine/graphics/gl/render_state_manager.h"
#include "engine/graphics/gl/textures.h"
#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/graphics/sprite/sprite.h"
#include "engine/graphics/sprite/vector_sprite.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/host/engine_services.h"
#include "engine/support/console.h"
#include "engine/support/files/load_save.h"
#include "tests/graphics/gl_test_context.h"
#include "tools/datafile/image_encoders.h"
#include "tools/datafile/vector_record_writer.h"

namespace {

using namespace datafile;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kRed = 0xFF0000FFu, kGreen = 0xFF00FF00u, kBlue = 0xFFFF0000u, kBlack = 0xFF000000u;

// Colour channels red, green and blue within 4 of each other: solid fills
// multiply in fixed point (255 x 255 >> 8 is 254).
bool Near(unsigned got, unsigned want) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = int(got >> shift & 0xFF), b = int(want >> shift & 0xFF);
        if (a - b > 4 || b - a > 4) return false;
    }
    return true;
}

// Console lines seen during a test.
std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
}
bool Logged(const std::string& part) {
    for (const std::string& l : Lines())
        if (l.find(part) != std::string::npos) return true;
    return false;
}

// A filled rectangle (twips) of one solid colour, as one sub-shape.
VectorSubShape Rect(float x0, float y0, float x1, float y1) {
    VectorSubShape s;
    s.fill = 0;
    s.fillVerts = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    s.fillTris = {{0, 1, 2}, {0, 2, 3}};
    return s;
}
// A shape item of rectangles in pixels, one colour.
VectorItem RectShape(int id, uint32_t colour, float x0, float y0, float x1, float y1) {
    VectorItem item;
    item.type = 1;
    item.id = id;
    VectorGroup g;
    VectorFill f;
    f.colour = colour;
    g.fills.push_back(f);
    g.subShapes.push_back(Rect(x0 * 20, y0 * 20, x1 * 20, y1 * 20));
    item.groups.push_back(g);
    return item;
}
VectorObject Place(int dictIndex, int depth, int clipDepth = 0) {
    VectorObject o;
    o.charId = dictIndex + 1;
    o.dictIndex = dictIndex;
    o.depth = depth;
    o.clipDepth = clipDepth;
    return o;
}

class VectorSprite : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        Lines().clear();
        g_pConsoleListener = [](bool, const char* text) { Lines().push_back(text); };
    }
    void TearDown() override {
        g_pConsoleListener = nullptr;
        delete sprite_;
        Engine_ResetForTests();
    }
    bool Build(const VectorRecord& r, int ox = 0, int oy = 0) {
        record_ = WriteVectorRecord(r);
        return sprite_->BuildSWFData(record_.data(), uint32_t(record_.size()), ox, oy);
    }
    const SWF_Shape* Shape(int index) const {
        return static_cast<const SWF_Shape*>(sprite_->i_pSWFDictionary[index]);
    }

    CSprite* sprite_ = new CSprite();
    Bytes record_;
};

// A shape whose sub-shape has every array, so each version's header decides
// which of them are read.
VectorRecord FullRecord(int version) {
    VectorRecord r;
    r.version = version;
    VectorItem item = RectShape(7, kRed, 0, 0, 4, 4);
    VectorSubShape& s = item.groups[0].subShapes[0];
    s.line = 0;
    item.groups[0].lines = {kGreen};
    s.pairs = {{0, 1}};
    s.lineVerts = {{0, 0}, {80, 0}, {80, 20}};
    s.lineTris = {{0, 1, 2}};
    s.fillAAEdges = {{0, 1}, {1, 2}};
    s.fillAAOffsets = {{0, -1}, {1, 0}, {1, 1}, {0, 1}};
    s.lineAAEdges = {{0, 2}};
    s.lineAAOffsets = {{0, -1}, {0, -1}, {0, 1}};
    r.items.push_back(item);
    r.timelineWord = 99;
    r.bounds = {0, 80, 0, 60};
    VectorFrame f;
    f.bounds = {20, 40, 60, 80};
    f.objects.push_back(Place(0, 1));
    r.frames = {f, f};
    return r;
}

TEST_F(VectorSprite, HeaderVersionsDecideTheSubShapeArrays) {
    struct Case {
        int version;
        int fillFringe, lineFringe; // counts the sub-shape keeps
    };
    for (const Case c : {Case{4, 0, 0}, Case{5, 2, 0}, Case{6, 2, 1}, Case{8, 2, 1}}) {
        SCOPED_TRACE(c.version);
        ASSERT_TRUE(Build(FullRecord(c.version)));
        // A v4 record starts with the (non-negative) tables length itself.
        EXPECT_EQ(int32_t(record_[3]) >> 7, c.version == 4 ? 0 : 1);
        const SWF_SubShape& s = Shape(0)->groups[0].subShapes[0];
        EXPECT_EQ(s.counts[SWF_FILL_VERTS], 4);
        EXPECT_EQ(s.counts[SWF_FILL_TRIS], 2);
        EXPECT_EQ(s.counts[SWF_LINE_TRIS], 1);
        EXPECT_EQ(s.counts[SWF_FILL_AA_EDGES], c.fillFringe);
        EXPECT_EQ(s.counts[SWF_LINE_AA_EDGES], c.lineFringe);
        EXPECT_EQ(s.lineTris[2], 2);
        // What follows the shapes was read from the right place.
        const SWF_Timeline* t = sprite_->i_pSWFTimeline;
        EXPECT_EQ(t->reserved, 99);
        ASSERT_EQ(t->numFrames, 2);
        EXPECT_FLOAT_EQ(t->frames[1]->bounds[3], 4.0f);
        EXPECT_EQ(sprite_->i_numFrames, 2);
    }
}

TEST_F(VectorSprite, RecordFieldsBecomeTheSpriteAndItsData) {
    VectorRecord r;
    r.version = 7;
    // A bitmap of 10 bytes of data (padded to 12) before a shape whose bitmap
    // fill finds it by id; a fill naming an unknown id keeps index -1.
    VectorItem bitmap;
    bitmap.type = 2;
    bitmap.id = 40;
    bitmap.bitmapKind = 6;
    bitmap.width = 1;
    bitmap.height = 1;
    bitmap.data1 = Bytes(10, 0x11);
    r.items.push_back(bitmap);
    VectorItem shape = RectShape(5, kRed, 0, 0, 2, 2);
    VectorFill fill;
    fill.type = 3;
    fill.bitmapKind = 1;
    fill.bitmapId = 40;
    fill.matrix = {2, 3, 4, 5, 6, 7};
    VectorFill missing = fill;
    missing.bitmapId = 41;
    VectorFill unknown;
    unknown.type = 9;
    shape.groups[0].fills = {fill, missing, unknown};
    r.items.push_back(shape);
    VectorItem odd;
    odd.type = 5;
    odd.id = 3;
    r.items.push_back(odd);
    r.bounds = {-100, 300, -60, 210};
    VectorFrame f;
    f.bounds = {0, 20, 0, 40};
    VectorObject o = Place(1, 4);
    o.add = {10, 20, 30, 40};
    o.bounds = {20, 40, 60, 80};
    o.matrix = {1.5f, 0.5f, 100, -0.5f, 2, 200};
    f.objects.push_back(o);
    r.frames.push_back(f);
    ASSERT_TRUE(Build(r, 3, 4));

    ASSERT_EQ(sprite_->i_numSWFItems, 3);
    const auto* b = static_cast<const SWF_Bitmap*>(sprite_->i_pSWFDictionary[0]);
    EXPECT_EQ(b->type, SWF_ITEM_BITMAP);
    EXPECT_EQ(b->id, 40);
    EXPECT_GE(b->textureId, 0);
    EXPECT_EQ(b->width, 1);
    const SWF_StyleGroup& g = Shape(1)->groups[0];
    ASSERT_EQ(g.numFillStyles, 3);
    const auto* bf = static_cast<const SWF_BitmapFillStyleData*>(g.fillStyles[0]);
    EXPECT_EQ(bf->dictIndex, 0);
    // a b tx c d ty -> m[0] a, m[1] c, m[4] b, m[5] d, m[12] tx, m[13] ty.
    const float expected[16] = {2, 5, 0, 0, 3, 6, 0, 0, 0, 0, 1, 0, 4, 7, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(bf->matrix.m[i], expected[i]) << i;
    EXPECT_EQ(static_cast<const SWF_BitmapFillStyleData*>(g.fillStyles[1])->dictIndex, -1);
    EXPECT_EQ(g.fillStyles[2], nullptr);
    EXPECT_EQ(sprite_->i_pSWFDictionary[2]->type, SWF_ITEM_EMPTY);
    EXPECT_EQ(sprite_->i_pSWFDictionary[2]->id, 3);

    const SWF_TimelineObject& obj = sprite_->i_pSWFTimeline->frames[0]->objects[0];
    EXPECT_EQ(obj.depth, 4);
    EXPECT_EQ((std::vector<int>(obj.fringeAdd, obj.fringeAdd + 4)), (std::vector<int>{0, 20, 30, 40}));
    EXPECT_FLOAT_EQ(obj.bounds[3], 4.0f);
    EXPECT_FLOAT_EQ(obj.matrix.m[4], 0.5f);
    EXPECT_FLOAT_EQ(obj.matrix.m[1], -0.5f);

    // No masks: the size from the timeline's maxima, imprecise, automatic
    // box from the timeline bounds, the origin given, radius to the far corner.
    EXPECT_EQ(sprite_->i_width, 15);
    EXPECT_EQ(sprite_->i_height, 10);
    EXPECT_FALSE(sprite_->i_precise);
    EXPECT_EQ(sprite_->i_bboxMode, SPRITE_BBOX_AUTOMATIC);
    EXPECT_FLOAT_EQ(sprite_->i_bbox.left, -5);
    EXPECT_FLOAT_EQ(sprite_->i_bbox.top, -3);
    EXPECT_FLOAT_EQ(sprite_->i_bbox.right, 15);
    EXPECT_FLOAT_EQ(sprite_->i_bbox.bottom, 10.5f);
    EXPECT_EQ(sprite_->i_xOrigin, 3);
    EXPECT_EQ(sprite_->i_yOrigin, 4);
    EXPECT_EQ(sprite_->i_radius, 13); // (15 - 3, 10.5 - 4): 13.65
    EXPECT_TRUE(sprite_->i_transparent);
}

TEST_F(VectorSprite, EmbeddedBitmapsByKind) {
    const uint32_t px[4] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0x80FFFFFF};
    const Bytes raw(reinterpret_cast<const uint8_t*>(px), reinterpret_cast<const uint8_t*>(px) + 16);
    const Bytes png = EncodePNG(raw.data(), 2, 2, PNG_FORMAT_RGBA);
    const uint8_t grey[4] = {200, 200, 200, 200};
    const Bytes jpeg = EncodeJPEG(grey, 2, 2, 1, false);
    // Alpha plane of kind 2: a zlib stream cut after its first bytes gives
    // only what it inflated.
    const uint8_t alpha[4] = {10, 20, 30, 40};
    Bytes zalpha(64);
    uLongf zlen = zalpha.size();
    compress(zalpha.data(), &zlen, alpha, 4);
    zalpha.resize(zlen);
    // Palette: indices 0, 1 / 2, 9 (rows of 2 padded to 4); two colours.
    const Bytes indices = {0, 1, 0, 0, 1, 9, 0, 0};
    const Bytes palette = {1, 2, 3, 4, 5, 6, 7, 8};

    struct Case {
        int kind;
        Bytes data1, data2, data3;
        bool decodes;
        std::vector<uint32_t> pixels; // expected, when given
    };
    const Case cases[] = {
        {3, png, {}, {}, true, {px[0], px[1], px[2], px[3]}},
        {1, jpeg, {}, {}, true, {}},
        {2, jpeg, zalpha, {}, true, {}},
        {5, indices, {}, palette, true, {0x04030201, 0x08070605, 0x08070605, 0}},
        {6, raw, {}, {}, true, {px[0], px[1], px[2], px[3]}},
        {6, Bytes(12), {}, {}, false, {}}, // short of the image
        {3, Bytes(40, 7), {}, {}, false, {}},
        {12, raw, {}, {}, false, {}},
    };
    VectorRecord r;
    r.version = 7;
    for (const Case& c : cases) {
        VectorItem b;
        b.type = 2;
        b.id = int(r.items.size());
        b.bitmapKind = c.kind;
        b.width = b.height = 2;
        b.data1 = c.data1;
        b.data2 = c.data2;
        b.data3 = c.data3;
        r.items.push_back(b);
    }
    ASSERT_TRUE(Build(r));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const auto* b = static_cast<const SWF_Bitmap*>(sprite_->i_pSWFDictionary[i]);
        EXPECT_EQ(b->textureId >= 0, cases[i].decodes);
        if (b->textureId < 0) continue;
        ASSERT_NE(b->texture, nullptr);
        EXPECT_EQ(b->width, 2);
        const auto* pixels = reinterpret_cast<const uint32_t*>(b->texture->pixels);
        for (size_t p = 0; p < cases[i].pixels.size(); ++p)
            EXPECT_EQ(pixels[p], cases[i].pixels[p]) << p;
        if (cases[i].kind == 2) {
            for (int p = 0; p < 4; ++p)
                EXPECT_EQ(pixels[p] >> 24, alpha[p]);
        }
    }
    // The bitmaps' textures go with the data.
    const int id = static_cast<const SWF_Bitmap*>(sprite_->i_pSWFDictionary[0])->textureId;
    sprite_->ClearSWFData();
    EXPECT_EQ(GR_Texture_Get_NoLoad(id), nullptr);
    EXPECT_EQ(sprite_->i_numSWFItems, 0);
    EXPECT_EQ(sprite_->i_pSWFTimeline, nullptr);
}

TEST_F(VectorSprite, SharedJpegTablesGoInFrontOfKindZero) {
    const uint8_t grey[16] = {0, 50, 100, 150, 200, 250, 0, 50, 100, 150, 200, 250, 1, 2, 3, 4};
    const Bytes jpeg = EncodeJPEG(grey, 4, 4, 1, false);
    VectorRecord r;
    r.version = 7;
    const size_t cut = jpeg.size() / 3;
    r.tables.assign(jpeg.begin(), jpeg.begin() + long(cut));
    VectorItem b;
    b.type = 2;
    b.bitmapKind = 0;
    b.data1.assign(jpeg.begin() + long(cut), jpeg.end());
    r.items.push_back(b);
    ASSERT_TRUE(Build(r));
    EXPECT_GE(static_cast<const SWF_Bitmap*>(sprite_->i_pSWFDictionary[0])->textureId, 0);
}

TEST_F(VectorSprite, GradientsSampleBetweenRecords) {
    SWF_GradientFillStyleData g{};
    SWF_GradientRecord recs[] = {{0, kRed}, {255, kBlue}};
    g.numRecords = 2;
    g.records = recs;
    EXPECT_EQ(sprite_->SampleGradient(&g, 0), kRed);
    EXPECT_EQ(sprite_->SampleGradient(&g, 300), kBlue);
    // f = (128 << 8) / 255 = 128: red and blue 127, alpha 127 + 127.
    EXPECT_EQ(sprite_->SampleGradient(&g, 128), 0xFE7F007Fu);
    SWF_GradientRecord later[] = {{100, kGreen}, {200, kBlue}};
    g.records = later;
    EXPECT_EQ(sprite_->SampleGradient(&g, 50), kGreen);
    g.numRecords = 0;
    EXPECT_EQ(sprite_->SampleGradient(&g, 50), 0u);

    // A radial gradient's texture: red at the centre, blue from 31 pixels out.
    VectorRecord r;
    VectorItem shape = RectShape(1, 0, 0, 0, 1, 1);
    VectorFill radial;
    radial.type = 2;
    radial.kind = 1;
    radial.records = {{0, kRed}, {255, kBlue}};
    VectorFill linear = radial;
    linear.kind = 0;
    shape.groups[0].fills = {radial, linear};
    r.items.push_back(shape);
    ASSERT_TRUE(Build(r));
    const auto* rg = static_cast<const SWF_GradientFillStyleData*>(Shape(0)->groups[0].fillStyles[0]);
    ASSERT_NE(rg->texture, nullptr);
    EXPECT_EQ(rg->texture->width, 64);
    const auto* pixels = reinterpret_cast<const uint32_t*>(rg->texture->pixels);
    EXPECT_EQ(pixels[31 * 64 + 31], kRed);
    EXPECT_EQ(pixels[31 * 64 + 0], kBlue);
    EXPECT_EQ(pixels[0], kBlue);
    const auto* lg = static_cast<const SWF_GradientFillStyleData*>(Shape(0)->groups[0].fillStyles[1]);
    ASSERT_NE(lg->texture, nullptr);
    EXPECT_EQ(lg->texture->width, 256);
    EXPECT_EQ(lg->texture->height, 1);
}

TEST_F(VectorSprite, RunLengthMasksDecodeRowByRow) {
    unsigned char runs[] = {0x85, 0x02};
    unsigned char* cursor = runs;
    bool value = false;
    int remaining = 0;
    std::string got;
    for (int i = 0; i < 9; ++i)
        got += GetValFromRLE(&cursor, value, remaining, runs, 2) ? '1' : '0';
    EXPECT_EQ(got, "111111000");

    // 10 x 2 mask, rows unpadded in the stream, padded to 2 bytes in memory;
    // spare bits stay clear.
    std::vector<bool> pixels(20, false);
    for (int x : {0, 7, 8, 9, 10, 19})
        pixels[size_t(x)] = true;
    VectorRecord r;
    r.bounds = {0, 200, 0, 40};
    r.frames.resize(1);
    r.maskWidth = 10;
    r.maskHeight = 2;
    r.masks = {EncodeRunLengthMask(pixels), EncodeRunLengthMask(std::vector<bool>(20, true))};
    ASSERT_TRUE(Build(r, 1, 1));
    EXPECT_TRUE(sprite_->i_precise);
    EXPECT_EQ(sprite_->i_width, 10);
    EXPECT_EQ(sprite_->i_height, 2);
    ASSERT_EQ(sprite_->i_masks.length, 2);
    ASSERT_TRUE(sprite_->i_ownsMasks);
    const unsigned char* m = sprite_->i_masks.arr[0].arr;
    EXPECT_EQ((Bytes(m, m + 4)), (Bytes{0x81, 0xC0, 0x80, 0x40}));
    const unsigned char* full = sprite_->i_masks.arr[1].arr;
    EXPECT_EQ((Bytes(full, full + 4)), (Bytes{0xFF, 0xC0, 0xFF, 0xC0}));

    // A mask of no pixels with a huge other side decodes nothing (its rows
    // are not walked one by one).
    r.maskWidth = 0;
    r.maskHeight = INT32_MAX;
    r.masks = {{0x85}};
    ASSERT_TRUE(Build(r));
    ASSERT_EQ(sprite_->i_masks.length, 1);
    EXPECT_EQ(sprite_->i_masks.arr[0].length, 0);

    // A data-file sprite that is not precise keeps its box and origin and
    // gets no masks.
    CSprite data;
    data.i_vectorFromData = true;
    data.i_precise = false;
    data.i_bbox = {1, 2, 3, 4};
    ASSERT_TRUE(data.BuildSWFData(record_.data(), uint32_t(record_.size()), 7, 7));
    EXPECT_EQ(data.i_masks.length, 0);
    EXPECT_FLOAT_EQ(data.i_bbox.right, 3);
    EXPECT_EQ(data.i_xOrigin, 0);
}

TEST_F(VectorSprite, BrokenRecordsAreRefusedWholeAndKeepTheSprite) {
    VectorRecord good = FullRecord(6);
    VectorFill gradient;
    gradient.type = 2;
    gradient.records = {{0, kRed}};
    good.items[0].groups[0].fills.push_back(gradient);
    good.maskWidth = good.maskHeight = 4;
    good.masks = {{0x8F}};
    ASSERT_TRUE(Build(good));
    const SWF_Timeline* kept = sprite_->i_pSWFTimeline;
    ASSERT_NE(kept, nullptr);
    const Bytes whole = record_;
    const int slotsBefore = tex_numb;

    // Every cut of the record is refused with a message; every word turned
    // into a huge or negative value is read or refused. Nothing is read past
    // the end (the sanitizer build), and a refused record leaves the sprite
    // as it was.
    int refused = 0;
    auto expectRefused = [&](const Bytes& bytes) {
        Lines().clear();
        if (sprite_->BuildSWFData(bytes.data(), uint32_t(bytes.size()), 0, 0)) {
            kept = sprite_->i_pSWFTimeline; // a value word that reads fine
            return;
        }
        ++refused;
        if (!bytes.empty()) {
            EXPECT_TRUE(Logged("Corrupt vector sprite record"));
        }
        EXPECT_EQ(sprite_->i_pSWFTimeline, kept);
    };
    for (size_t cut = 0; cut < whole.size(); ++cut)
        expectRefused(Bytes(whole.begin(), whole.begin() + long(cut)));
    EXPECT_EQ(refused, int(whole.size()));
    for (size_t at = 0; at + 4 <= whole.size(); at += 4)
        for (uint32_t word : {0x7FFFFFFFu, 0xFFFFFFF0u}) {
            Bytes bad = whole;
            memcpy(&bad[at], &word, 4);
            expectRefused(bad);
        }
    ASSERT_TRUE(Build(good));
    kept = sprite_->i_pSWFTimeline;

    struct Case {
        const char* what;
        void (*spoil)(VectorRecord&);
    };
    const Case cases[] = {
        {"triangle index", [](VectorRecord& r) { r.items[0].groups[0].subShapes[0].fillTris[1][2] = 4; }},
        {"line index", [](VectorRecord& r) { r.items[0].groups[0].subShapes[0].lineTris[0][0] = 3; }},
        {"fringe edge", [](VectorRecord& r) { r.items[0].groups[0].subShapes[0].fillAAEdges[0][1] = 9; }},
        {"mask too short", [](VectorRecord& r) { r.maskWidth = 200; }},
        {"negative mask size", [](VectorRecord& r) { r.maskHeight = -1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VectorRecord r = good;
        c.spoil(r);
        const Bytes bad = WriteVectorRecord(r);
        Lines().clear();
        EXPECT_FALSE(sprite_->BuildSWFData(bad.data(), uint32_t(bad.size()), 0, 0));
        EXPECT_TRUE(Logged("Corrupt vector sprite record"));
        EXPECT_EQ(sprite_->i_pSWFTimeline, kept);
    }
    // Slots of refused records were given back (the table may have grown).
    int inUse = 0;
    for (int i = 0; i < tex_numb; ++i)
        inUse += GR_Texture_Get_NoLoad(i) != nullptr;
    EXPECT_LE(inUse, slotsBefore);
    EXPECT_FALSE(sprite_->BuildSWFData(nullptr, 0, 0, 0));
}

TEST_F(VectorSprite, OvsFilesComeFromTheSaveArea) {
    VectorRecord r = FullRecord(6);
    const Bytes bytes = WriteVectorRecord(r);
    ASSERT_TRUE(LoadSave::WriteFile("vector_test.ovs", bytes.data(), int(bytes.size())));
    EXPECT_FALSE(sprite_->LoadFromOvSFile("vector_missing.ovs", 0, 0));
    EXPECT_EQ(sprite_->i_kind, SPRITE_KIND_BITMAP);
    ASSERT_TRUE(sprite_->LoadFromOvSFile("vector_test.ovs", 2, 3));
    EXPECT_EQ(sprite_->i_kind, SPRITE_KIND_VECTOR);
    EXPECT_FALSE(sprite_->i_precise);
    EXPECT_EQ(sprite_->i_bboxMode, SPRITE_BBOX_AUTOMATIC);
    EXPECT_FLOAT_EQ(sprite_->i_bbox.right, 4);
    EXPECT_EQ(sprite_->i_xOrigin, 2);
    LoadSave::RemoveSaveFile("vector_test.ovs");
}

TEST_F(VectorSprite, CollisionTestsFillTrianglesOfTheShapeWithThatId) {
    VectorRecord r;
    r.items.push_back(RectShape(1, kRed, 0, 0, 10, 10));
    VectorItem lineOnly = RectShape(2, kRed, 0, 0, 10, 10);
    lineOnly.groups[0].subShapes[0].fill = -1;
    r.items.push_back(lineOnly);
    r.frames.resize(1);
    ASSERT_TRUE(Build(r));
    struct Case {
        int id;
        float x, y, angle, xs, ys, px, py;
        bool hit;
    };
    const Case cases[] = {
        {1, 0, 0, 0, 1, 1, 5, 5, true},       {1, 0, 0, 0, 1, 1, 11, 5, false},
        {1, 100, 50, 0, 2, 1, 119, 55, true}, {1, 100, 50, 0, 2, 1, 121, 55, false},
        {1, 0, 0, 90, 1, 1, 5, -5, true},     {1, 0, 0, 90, 1, 1, 5, 5, false},
        {2, 0, 0, 0, 1, 1, 5, 5, false},      {9, 0, 0, 0, 1, 1, 5, 5, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sprite_->Collision(c.id, c.x, c.y, c.angle, c.xs, c.ys, c.px, c.py), c.hit)
            << c.id << " " << c.angle << " " << c.px << "," << c.py;
}

// ---------------------------------------------------------------------------
// Drawing on a headless context

class VectorDraw : public gltest::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        Lines().clear();
        g_pConsoleListener = [](bool, const char* text) { Lines().push_back(text); };
        g_SWF_AA = false;
        g_AA_extrascale = 1.0f;
    }
    void TearDown() override {
        g_pConsoleListener = nullptr;
        g_SWF_AA = false;
        g_AA_extrascale = 1.0f;
        delete sprite_;
        DeviceTest::TearDown();
    }
    void Build(const VectorRecord& r) {
        const Bytes bytes = WriteVectorRecord(r);
        ASSERT_TRUE(sprite_->BuildSWFData(bytes.data(), uint32_t(bytes.size()), 0, 0));
    }
    void StartFrame() {
        ASSERT_TRUE(GR_D3D_Start_Frame());
        Graphics::Clear(kBlack, 1.0f, 0, 3);
    }
    // The stencil under room pixel (x, y), after what is pending is drawn.
    int Stencil(int x, int y) {
        Graphics::Flush();
        return gltest::StencilAt(x, kHeight - 1 - y);
    }

    CSprite* sprite_ = new CSprite();
};

TEST_F(VectorDraw, ContextHasAStencilBuffer) {
    GLint bits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &bits);
    EXPECT_GE(bits, 8);
}

TEST_F(VectorDraw, FramesWrapOverTheFrameCount) {
    VectorRecord r;
    for (int i = 0; i < 10; ++i) {
        r.items.push_back(RectShape(i + 1, 0xFF000000u | uint32_t(i * 20), 0, 0, 8, 8));
        VectorFrame f;
        f.objects.push_back(Place(i, 1));
        r.frames.push_back(f);
    }
    Build(r);
    for (const auto& [frame, shown] : {std::pair{-1, 9}, {23, 3}, {0, 0}, {-10, 0}}) {
        StartFrame();
        sprite_->DrawSWF(frame, 0, 0, 10, 10, 1, 1, 0, 0xFFFFFF, 1.0f);
        ASSERT_TRUE(GR_D3D_Finish_Frame(true));
        EXPECT_PRED2(Near, GR_D3D_GetPixel(12, 12), uint32_t(shown * 20)) << frame;
    }
}

TEST_F(VectorDraw, MaskClipsTheDepthsItCoversAndIsRetiredAfter) {
    // Mask: the left half (x < 32) at depth 2, clip depth 5; strips at depths
    // 3, 4 and 6 across the whole width.
    VectorRecord r;
    r.items.push_back(RectShape(1, 0xFFFFFFFFu, 0, 0, 32, 48));
    r.items.push_back(RectShape(2, kRed, 0, 0, 64, 10));
    r.items.push_back(RectShape(3, kGreen, 0, 10, 64, 20));
    r.items.push_back(RectShape(4, kBlue, 0, 20, 64, 30));
    VectorFrame f;
    f.objects = {Place(0, 2, 5), Place(1, 3), Place(2, 4), Place(3, 6)};
    r.frames.push_back(f);
    Build(r);
    StartFrame();
    const unsigned colourWrite = g_States.GetRenderState(eRS_ColorWriteEnable);
    sprite_->DrawSWF(0, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1.0f);
    // The frame leaves the stencil and every state as it found them.
    EXPECT_EQ(Stencil(10, 5), 0);
    EXPECT_EQ(Stencil(10, 40), 0);
    EXPECT_EQ(g_States.GetRenderState(eRS_StencilEnable), 0u);
    EXPECT_EQ(g_States.GetRenderState(eRS_StencilFunc), 8u);
    EXPECT_EQ(g_States.GetRenderState(eRS_ColorWriteEnable), colourWrite);
    ASSERT_TRUE(GR_D3D_Finish_Frame(true));
    EXPECT_PRED2(Near, GR_D3D_GetPixel(10, 5), kRed);
    EXPECT_PRED2(Near, GR_D3D_GetPixel(50, 5), kBlack);
    EXPECT_PRED2(Near, GR_D3D_GetPixel(10, 15), kGreen);
    EXPECT_PRED2(Near, GR_D3D_GetPixel(50, 15), kBlack);
    EXPECT_PRED2(Near, GR_D3D_GetPixel(10, 25), kBlue);
    EXPECT_PRED2(Near, GR_D3D_GetPixel(50, 25), kBlue);
    EXPECT_PRED2(Near, GR_D3D_GetPixel(10, 40), kBlack) << "the mask itself is not drawn";
}

TEST_F(VectorDraw, FringeIsAboutOnePixelTimesTheExtraScale) {
    // A square 10..30 with outward fringe offsets on its right edge; with a
    // one-to-one view the fringe is g_AA_extrascale pixels wide.
    VectorRecord r;
    VectorItem item = RectShape(1, kRed, 10, 10, 30, 30);
    VectorSubShape& s = item.groups[0].subShapes[0];
    s.fillAAOffsets = {{0, 0}, {1, 0}, {1, 0}, {0, 0}};
    s.fillAAEdges = {{1, 2}};
    r.items.push_back(item);
    VectorFrame f;
    f.objects = {Place(0, 1)};
    r.frames.push_back(f);
    Build(r);
    g_SWF_AA = true;
    g_AA_extrascale = 8.0f;
    StartFrame();
    sprite_->DrawSWF(0, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1.0f);
    ASSERT_TRUE(GR_D3D_Finish_Frame(true));
    EXPECT_PRED2(Near, GR_D3D_GetPixel(29, 20), kRed);
    const unsigned mid = GR_D3D_GetPixel(33, 20) & 0xFF; // halfway out: about half red
    EXPECT_GT(mid, 60u);
    EXPECT_LT(mid, 200u);
    EXPECT_PRED2(Near, GR_D3D_GetPixel(39, 20), kBlack);
}

TEST_F(VectorDraw, OversizedSubShapesAreSkippedOrCut) {
    VectorRecord r;
    VectorItem fill = RectShape(1, kRed, 0, 0, 20, 20);
    fill.groups[0].subShapes[0].fillVerts.resize(65537, {0, 0});
    VectorItem line = RectShape(2, kRed, 0, 0, 1, 1);
    VectorSubShape& ls = line.groups[0].subShapes[0];
    ls.fill = -1;
    ls.line = 0;
    line.groups[0].lines = {kGreen};
    ls.lineVerts.assign(65537, {0, 0});
    ls.lineVerts[0] = {600, 600};
    ls.lineVerts[1] = {900, 600};
    ls.lineVerts[2] = {900, 900};
    ls.lineTris = {{0, 1, 2}};
    r.items = {fill, line};
    VectorFrame f;
    f.objects = {Place(0, 1), Place(1, 2)};
    r.frames.push_back(f);
    Build(r);
    StartFrame();
    sprite_->DrawSWF(0, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1.0f);
    ASSERT_TRUE(GR_D3D_Finish_Frame(true));
    EXPECT_TRUE(Logged("SWF subshape has too many verts!!"));
    EXPECT_PRED2(Near, GR_D3D_GetPixel(5, 5), kBlack);
    EXPECT_PRED2(Near, GR_D3D_GetPixel(44, 32), kGreen);
}

TEST_F(VectorDraw, DrawShapeKeepsAMaskStackOf256) {
    VectorRecord r;
    r.items.push_back(RectShape(1, 0xFFFFFFFFu, 0, 0, 32, 48));
    r.items.push_back(RectShape(2, kRed, 0, 0, 64, 10));
    r.frames.resize(1);
    Build(r);
    StartFrame();
    sprite_->DrawShape(-1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1);
    sprite_->DrawShape(1, 1, 5, 0, 0, 1, 1, 0, 0xFFFFFF, 0, 1);
    EXPECT_EQ(Stencil(10, 5), 1);
    sprite_->DrawShape(2, 2, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 0, 1);  // clipped
    sprite_->DrawShape(2, 6, 0, 0, 20, 1, 1, 0, 0xFFFFFF, 0, 1); // retires the mask first
    EXPECT_EQ(g_numActiveMaskObjects, 0);
    EXPECT_EQ(Stencil(10, 5), 0);
    // 256 masks stack up; the 257th is refused and the stencil stays balanced.
    for (int i = 0; i < 257; ++i)
        sprite_->DrawShape(1, 10, 100, 32, 0, 0.1f, 0.1f, 0, 0xFFFFFF, 0, 1);
    EXPECT_EQ(g_numActiveMaskObjects, 256);
    EXPECT_TRUE(Logged("more than 256 active masks"));
    sprite_->DrawShape(-2, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1);
    EXPECT_EQ(g_numActiveMaskObjects, 0);
    EXPECT_EQ(Stencil(33, 1), 0);
    EXPECT_EQ(g_States.GetRenderState(eRS_StencilEnable), 0u);
    ASSERT_TRUE(GR_D3D_Finish_Frame(true));
    EXPECT_PRED2(Near, GR_D3D_GetPixel(10, 5), kRed);
    EXPECT_PRED2(Near, GR_D3D_GetPixel(50, 5), kBlack);
    EXPECT_PRED2(Near, GR_D3D_GetPixel(50, 25), kRed);
}

TEST_F(VectorDraw, TiledFramesMirrorTheOriginForNegativeScales) {
    // A 10 x 10 sprite with origin (2, 0): red on its left 5 columns, which
    // xscale -1 puts at 10k - 3 .. 10k + 1.
    VectorRecord r;
    r.items.push_back(RectShape(1, kRed, 0, 0, 5, 10));
    r.bounds = {0, 200, 0, 200};
    VectorFrame f;
    f.objects = {Place(0, 1)};
    r.frames.push_back(f);
    const Bytes bytes = WriteVectorRecord(r);
    ASSERT_TRUE(sprite_->BuildSWFData(bytes.data(), uint32_t(bytes.size()), 2, 0));
    StartFrame();
    sprite_->DrawSWFTiled(0, 0, 0, -1, 1, true, false, 0, 0, 30, 48, 0xFFFFFF, 1.0f);
    ASSERT_TRUE(GR_D3D_Finish_Frame(true));
    std::string row;
    for (int x = 0; x < 35; ++x)
        row += Near(GR_D3D_GetPixel(x, 5), kRed) ? 'r' : '.';
    // The origin offset is 2 - 10 = -8 mirrored: tiles start at 0 and the
    // fourth still reaches into the area's last columns.
    EXPECT_EQ(row, "rr.....rrrrr.....rrrrr.....rrrrr...");
}

} // namespace
