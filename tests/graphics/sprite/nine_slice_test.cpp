// Nine-slice records: the script properties read and written the way
// compiled code reaches them (native properties of the shared prototype),
// the collector's view of a record, and drawing on a headless context: the
// slice layout below, inside and past the borders, mirroring, origin and
// angle, the tile modes, trimmed frames, the geometry cache and its reuse,
// batches past the dynamic vertex limit, and the pixels of a real draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/graphics/draw_primitives.h"
#include "engine/graphics/gl/device.h"
#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/graphics/sprite/nine_slice.h"
#include "engine/graphics/sprite/sprite.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/graphics/world_transform.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/code/variable_access.h"
#include "engine/script/code/variable_names.h"
#include "engine/script/value/ref_string.h"
#include "engine/support/console.h"
#include "engine/support/memory/memory_manager.h"
#include "tests/graphics/draw_capture.h"
#include "tests/graphics/gl_test_context.h"
#include "tests/script/gc_fixture.h"
#include "tests/script/value_builders.h"

namespace {

using gltest::Vertex24;
using testvalues::ErrorOf;
using testvalues::Num;

// --- properties -------------------------------------------------------------------------

std::vector<std::string> g_debugLines;

class NineSliceProps : public gcfixture::CollectorTest {
protected:
    void SetUp() override {
        CollectorTest::SetUp();
        g_fErrorsThrow = true;
        g_debugLines.clear();
        g_pConsoleListener = [](bool debug, const char* text) {
            if (debug && std::string(text).rfind("Invalid mode", 0) == 0) g_debugLines.emplace_back(text);
        };
        record_ = new CNineSliceData();
        global_->Add("record", record_, 7);
    }
    void TearDown() override {
        g_pConsoleListener = nullptr;
        CollectorTest::TearDown();
    }

    static int Slot(const char* name) { return Code_Variable_FindAlloc_Slot_From_Name(nullptr, name); }
    RValue Get(const char* name, int index = ARRAY_INDEX_NO_INDEX) {
        RValue out;
        InitUnset(out);
        Variable_GetValue_Direct(record_, Slot(name), index, &out, false, false);
        return out;
    }
    void Set(const char* name, RValue value, int index = ARRAY_INDEX_NO_INDEX) {
        Variable_SetValue_Direct(record_, Slot(name), index, &value);
    }
    // An array value of the given numbers (the caller frees it).
    static RValue Array(std::vector<double> numbers) {
        RValue v;
        InitArray(v, ARRAY_RefAlloc());
        Array_SetLength(v.pRefArray, (int)numbers.size());
        for (size_t i = 0; i < numbers.size(); ++i)
            InitReal(*Array_GetEntry(v.pRefArray, (int)i), numbers[i]);
        return v;
    }
    void SetModes(std::vector<double> numbers) {
        RValue v = Array(std::move(numbers));
        Set("tilemode", v);
        FREE_RValue(&v);
    }
    std::vector<int> Modes() const { return std::vector<int>(record_->tilemode, record_->tilemode + 5); }

    CNineSliceData* record_ = nullptr;
};

TEST_F(NineSliceProps, RecordSharesOnePrototypeWithTheSixProperties) {
    EXPECT_EQ(record_->m_kind, 20);
    EXPECT_STREQ(record_->m_pClassName, "NineSlice");
    ASSERT_NE(g_pNineSlicePrototype, nullptr);
    EXPECT_EQ(record_->m_pPrototype, g_pNineSlicePrototype);
    EXPECT_STREQ(g_pNineSlicePrototype->m_pClassName, "NineSlicePrototype");
    auto* other = new CNineSliceData();
    global_->Add("other", other, 7);
    EXPECT_EQ(other->m_pPrototype, g_pNineSlicePrototype) << "made once";
    EXPECT_TRUE(record_->cache.dirty);
    EXPECT_FALSE(record_->enabled);

    RValue modes = Get("tilemode");
    ASSERT_EQ(modes.kind, VALUE_ARRAY);
    EXPECT_EQ(modes.pRefArray->length, 5);
    FREE_RValue(&modes);
    // The prototype itself is not a record: its hooks read nothing from it.
    RValue out;
    InitUnset(out);
    Variable_GetValue_Direct(g_pNineSlicePrototype, Slot("left"), ARRAY_INDEX_NO_INDEX, &out, false, false);
    EXPECT_NE(out.kind, VALUE_REAL);
}

TEST_F(NineSliceProps, BordersConvertToIntegersAndDirtyTheCacheEnabledDoesNot) {
    const char* borders[] = {"left", "top", "right", "bottom"};
    for (const char* name : borders) {
        record_->cache.dirty = false;
        Set(name, Num(12.7));
        EXPECT_EQ(Get(name).val, 12.0) << name;
        EXPECT_TRUE(record_->cache.dirty) << name;
    }
    EXPECT_EQ(record_->left, 12);
    EXPECT_EQ(record_->bottom, 12);

    record_->cache.dirty = false;
    Set("enabled", Num(0.7));
    EXPECT_TRUE(record_->enabled);
    EXPECT_EQ(Get("enabled").val, 1.0);
    Set("enabled", Num(0.2));
    EXPECT_EQ(Get("enabled").val, 0.0);
    EXPECT_FALSE(record_->cache.dirty);
}

TEST_F(NineSliceProps, IndexErrors) {
    EXPECT_EQ(ErrorOf([&] { Get("left", 0); }), "trying to index a property which is not an array");
    EXPECT_EQ(ErrorOf([&] { Set("enabled", Num(1), 2); }),
              "trying to index a property which is not an array");
    EXPECT_EQ(ErrorOf([&] { Get("tilemode", 5); }), "trying to access index 5 from an array with 5 elements");
    EXPECT_EQ(ErrorOf([&] { Set("tilemode", Num(1), -1); }),
              "trying to access index -1 from an array with 5 elements");
    EXPECT_EQ(Modes(), (std::vector<int>{0, 0, 0, 0, 0}));
}

TEST_F(NineSliceProps, TilemodeFromAnArrayOrByIndex) {
    // Out-of-range modes in an array are logged and become stretch.
    SetModes({1, 7, 2, 3, 4, 9});
    EXPECT_EQ(Modes(), (std::vector<int>{1, 0, 2, 3, 4})) << "elements past five ignored";
    ASSERT_EQ(g_debugLines.size(), 1u);
    EXPECT_EQ(g_debugLines[0],
              "Invalid mode (7) passed to tilemode property in nineslice, defaulting to stretch mode\n");
    // By index the value is stored unchecked.
    record_->cache.dirty = false;
    Set("tilemode", Num(7), 1);
    EXPECT_EQ(record_->tilemode[1], 7);
    EXPECT_EQ(Get("tilemode", 1).val, 7.0);
    EXPECT_TRUE(record_->cache.dirty);

    RValue whole = Get("tilemode");
    ASSERT_EQ(whole.kind, VALUE_ARRAY);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Array_GetEntry(whole.pRefArray, i)->val, record_->tilemode[i]) << i;
    FREE_RValue(&whole);

    // Rejected arrays and other values change nothing.
    const std::string tooSmall = "Array passed to tilemode property is too small - should have 5 elements";
    EXPECT_EQ(ErrorOf([&] { SetModes({0, 0, 0, 0}); }), tooSmall);
    EXPECT_EQ(ErrorOf([&] { SetModes({}); }), tooSmall);
    RValue text;
    OvCreateString(&text, "repeat");
    EXPECT_EQ(ErrorOf([&] { Set("tilemode", text); }), "<no error>");
    FREE_RValue(&text);
    EXPECT_EQ(ErrorOf([&] { Set("tilemode", Num(1)); }), "<no error>");
    EXPECT_EQ(Modes(), (std::vector<int>{1, 7, 2, 3, 4}));
    EXPECT_EQ(g_debugLines.size(), 1u);
}

TEST_F(NineSliceProps, UnreachableRecordIsCollectedAndADeletedOneLeavesTheSlotTable) {
    auto* loose = new CNineSliceData();
    const int looseSlot = loose->m_slot;
    DoFullGC();
    EXPECT_NE(g_slotObjects.m_pObjects[looseSlot], loose);
    EXPECT_EQ(g_slotObjects.m_pObjects[record_->m_slot], record_) << "kept by the global object";
    EXPECT_EQ(g_slotObjects.m_pObjects[g_pNineSlicePrototype->m_slot], g_pNineSlicePrototype);

    // An owner that deletes a record itself (collection off) takes it out.
    auto* owned = new CNineSliceData();
    const int ownedSlot = owned->m_slot;
    delete owned;
    EXPECT_EQ(g_slotObjects.m_pObjects[ownedSlot], nullptr);
}

// --- drawing ----------------------------------------------------------------------------

// A 64 x 64 page holding two 30 x 20 frames: frame 0 at (0, 0), frame 1 at
// (0, 32). Inside a frame the corners (borders 10 and 5) are red, the edges
// green and the centre blue.
constexpr int kPage = 64, kFrameW = 30, kFrameH = 20;
constexpr uint32_t kRed = 0xFF0000FFu, kGreen = 0xFF00FF00u, kBlue = 0xFFFF0000u;

class NineSliceDraw : public gltest::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        drawcap::Install();
        std::vector<uint32_t> pixels(kPage * kPage, 0xFF000000u);
        for (int frame = 0; frame < 2; ++frame)
            for (int y = 0; y < kFrameH; ++y)
                for (int x = 0; x < kFrameW; ++x) {
                    const bool midX = x >= 10 && x < 20, midY = y >= 5 && y < 15;
                    pixels[(y + 32 * frame) * kPage + x] = midX && midY   ? kBlue
                                                           : midX || midY ? kGreen
                                                                          : kRed;
                }
        page_ = GR_Texture_Create_And_Fill(
            kPage, kPage, reinterpret_cast<const unsigned char*>(pixels.data()), kPage * kPage * 4);
        for (int i = 0; i < 2; ++i) {
            entries_[i] = {0,       int16_t(32 * i), kFrameW, kFrameH,       0, 0, kFrameW,
                           kFrameH, kFrameW,         kFrameH, int16_t(page_)};
            entryPtrs_[i] = &entries_[i];
        }
        sprite_ = NewSprite();
        record_ = new CNineSliceData();
        record_->left = record_->right = 10;
        record_->top = record_->bottom = 5;
        record_->enabled = true;
    }

    // A two-frame sprite on the page's entries, in the sprite table.
    CSprite* NewSprite() {
        auto* sprite = new CSprite();
        sprite->i_width = kFrameW;
        sprite->i_height = kFrameH;
        sprite->i_numFrames = 2;
        // The entry array is the sprite's (as the loader makes it); the entries are not.
        sprite->i_ppTPE =
            static_cast<OvTPageEntry**>(MemoryManager::Alloc(sizeof entryPtrs_, __FILE__, __LINE__, true));
        std::memcpy(sprite->i_ppTPE, entryPtrs_, sizeof entryPtrs_);
        Sprite_Add(sprite);
        return sprite;
    }
    // Every vertex drawn since the last call.
    static std::vector<Vertex24> Drawn() {
        std::vector<Vertex24> out;
        for (const drawcap::Batch& b : drawcap::Take())
            for (int i = 0; i < b.count; ++i)
                out.push_back(b.At<Vertex24>(i));
        return out;
    }
    void Modes(std::vector<int> modes) {
        for (int i = 0; i < 5; ++i)
            record_->tilemode[i] = modes[(size_t)i];
        record_->cache.dirty = true;
    }
    std::vector<Vertex24> DrawAt(float x, float y, float w, float h, bool ignoreOrigin = true,
                                 float angle = 0, int frame = 0) {
        record_->Draw(x, y, w, h, angle, 0xFFFFFF, 1.0f, frame, sprite_, ignoreOrigin);
        return Drawn();
    }

    int page_ = -1;
    OvTPageEntry entries_[2];
    OvTPageEntry* entryPtrs_[2];
    CSprite* sprite_ = nullptr;
    CNineSliceData* record_ = nullptr;
};

// One quad's lines from its six vertices (winding of an unmirrored size).
struct Lines {
    float xa, xb, ya, yb, ua, ub, va, vb;
};
Lines QuadAt(const std::vector<Vertex24>& v, int quad) {
    const Vertex24& a = v[(size_t)quad * 6];
    const Vertex24& b = v[(size_t)quad * 6 + 5];
    return {a.x, b.x, a.y, b.y, a.u * kPage, b.u * kPage, a.v * kPage, b.v * kPage};
}

TEST_F(NineSliceDraw, SliceLayoutFollowsTheWidth) {
    struct Case {
        float width;
        float x[4]; // destination lines of the columns
        float u[4]; // source lines in page pixels
    };
    const Case cases[] = {
        {6, {0, 6, 6, 6}, {0, 6, 16, 16}},      // below L: only the left border's first pixels
        {14, {0, 10, 10, 14}, {0, 10, 20, 24}}, // between L and L + R: no centre
        {50, {0, 10, 40, 50}, {0, 10, 20, 30}}, // past: the centre scaled by 3
        {20, {0, 10, 10, 20}, {0, 10, 20, 30}}, // exactly L + R
    };
    for (const Case& c : cases) {
        const std::vector<Vertex24> v = DrawAt(0, 0, c.width, 20);
        ASSERT_EQ(v.size(), 54u) << c.width;
        for (int col = 0; col < 3; ++col) {
            const Lines q = QuadAt(v, col);
            EXPECT_FLOAT_EQ(q.xa, c.x[col]) << c.width << " col " << col;
            EXPECT_FLOAT_EQ(q.xb, c.x[col + 1]) << c.width << " col " << col;
            EXPECT_FLOAT_EQ(q.ua, c.u[col]) << c.width << " col " << col;
            EXPECT_FLOAT_EQ(q.ub, c.u[col + 1]) << c.width << " col " << col;
        }
        // The cached path lays out the same grid (cells without source are skipped).
        Modes({0, 0, 0, 1, 0});
        const std::vector<Vertex24> cached = DrawAt(0, 0, c.width, 20);
        Modes({0, 0, 0, 0, 0});
        float maxX = 0, maxU = 0;
        for (const Vertex24& p : cached) {
            maxX = std::max(maxX, p.x);
            maxU = std::max(maxU, p.u * kPage);
        }
        EXPECT_FLOAT_EQ(maxX, c.width) << c.width;
        EXPECT_FLOAT_EQ(maxU, c.u[3]) << c.width;
    }
}

// Twice the signed area of triangle t (screen orientation).
float Orientation(const std::vector<Vertex24>& v, size_t t) {
    const Vertex24 &a = v[3 * t], &b = v[3 * t + 1], &c = v[3 * t + 2];
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

TEST_F(NineSliceDraw, NegativeSizeMirrorsAboutThePlacementPointKeepingTheWinding) {
    for (bool cached : {false, true}) {
        Modes({0, 0, 0, 0, cached ? 1 : 0});
        for (float sx : {1.0f, -1.0f})
            for (float sy : {1.0f, -1.0f}) {
                const std::vector<Vertex24> v = DrawAt(30, 20, 50 * sx, 20 * sy);
                ASSERT_FALSE(v.empty());
                float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
                for (const Vertex24& p : v) {
                    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
                    minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
                }
                const std::string what = std::string(cached ? "cached " : "direct ") + std::to_string(sx) +
                                         "," + std::to_string(sy);
                EXPECT_EQ(minX, sx > 0 ? 30 : -20) << what;
                EXPECT_EQ(maxX, sx > 0 ? 80 : 30) << what;
                EXPECT_EQ(minY, sy > 0 ? 20 : 0) << what;
                EXPECT_EQ(maxY, sy > 0 ? 40 : 20) << what;
                // The frame's top-left texel stays at the placement point.
                int atOrigin = 0;
                for (int i = 0; i < 6; ++i)
                    if (v[i].u == 0 && v[i].v == 0) {
                        EXPECT_EQ(v[i].x, 30.0f) << what;
                        EXPECT_EQ(v[i].y, 20.0f) << what;
                        ++atOrigin;
                    }
                EXPECT_GT(atOrigin, 0) << what;
                for (size_t t = 0; t < v.size() / 3; ++t) {
                    const float o = Orientation(v, t);
                    if (o != 0) {
                        EXPECT_GT(o, 0) << what << " triangle " << t;
                    }
                }
            }
    }
}

TEST_F(NineSliceDraw, OriginScalesWithTheSizeAndTheAngleTurnsAboutThePlacement) {
    sprite_->i_xOrigin = 15;
    sprite_->i_yOrigin = 10;
    for (bool cached : {false, true}) {
        Modes({0, 0, 0, 0, cached ? 1 : 0});
        // Twice as wide: the origin moves to 30.
        std::vector<Vertex24> v = DrawAt(100, 50, 60, 20, false);
        EXPECT_EQ(v[0].x, 70.0f);
        EXPECT_EQ(v[0].y, 40.0f);
        v = DrawAt(100, 50, 60, 20, true);
        EXPECT_EQ(v[0].x, 100.0f);
        // A quarter turn counter-clockwise on screen: (-30, -10) from the
        // placement goes to (-10, 30).
        v = DrawAt(100, 50, 60, 20, false, 90);
        EXPECT_NEAR(v[0].x, 90.0f, 1e-4);
        EXPECT_NEAR(v[0].y, 80.0f, 1e-4);
        // Mirrored, the origin mirrors with the drawing.
        v = DrawAt(100, 50, -60, 20, false);
        float maxX = -1e9f;
        for (const Vertex24& p : v)
            maxX = std::max(maxX, p.x);
        EXPECT_EQ(maxX, 130.0f);
    }
}

TEST_F(NineSliceDraw, TileModesOfTheCentre) {
    // 45 wide: the centre cell runs from 10 to 35 (source 10 to 20), rows 5
    // to 15. Hidden edges leave the four corners around the centre's tiles.
    struct Case {
        int mode;
        std::vector<Lines> tiles; // x and u lines; rows 5..15, v 5..15
    };
    const Case cases[] = {
        {1, {{10, 20, 5, 15, 10, 20, 5, 15}, {20, 30, 5, 15, 10, 20, 5, 15}, {30, 35, 5, 15, 10, 15, 5, 15}}},
        {2, {{10, 20, 5, 15, 10, 20, 5, 15}, {20, 30, 5, 15, 20, 10, 5, 15}, {30, 35, 5, 15, 10, 15, 5, 15}}},
        {3, {{10, 20, 5, 15, 10, 20, 5, 15}}},
        {7, {{10, 20, 5, 15, 10, 20, 5, 15}}}, // unknown modes draw once
        {4, {}},
    };
    for (const Case& c : cases) {
        Modes({4, 4, 4, 4, c.mode});
        const std::vector<Vertex24> v = DrawAt(0, 0, 45, 20);
        ASSERT_EQ(v.size(), 24 + 6 * c.tiles.size()) << "mode " << c.mode;
        for (size_t i = 0; i < c.tiles.size(); ++i) {
            const Lines q = QuadAt(v, 2 + (int)i), &e = c.tiles[i];
            EXPECT_FLOAT_EQ(q.xa, e.xa) << c.mode << " tile " << i;
            EXPECT_FLOAT_EQ(q.xb, e.xb) << c.mode << " tile " << i;
            EXPECT_FLOAT_EQ(q.ya, e.ya) << c.mode << " tile " << i;
            EXPECT_FLOAT_EQ(q.yb, e.yb) << c.mode << " tile " << i;
            EXPECT_FLOAT_EQ(q.ua, e.ua) << c.mode << " tile " << i;
            EXPECT_FLOAT_EQ(q.ub, e.ub) << c.mode << " tile " << i;
            EXPECT_FLOAT_EQ(q.va, e.va) << c.mode << " tile " << i;
            EXPECT_FLOAT_EQ(q.vb, e.vb) << c.mode << " tile " << i;
        }
    }
    // Mirrored rows: 25 high (30 wide: one column), the second row of tiles runs v backwards and
    // the third is cut after 5 pixels.
    Modes({4, 4, 4, 4, 2});
    const std::vector<Vertex24> v = DrawAt(0, 0, 30, 35);
    ASSERT_EQ(v.size(), 24u + 6 * 3);
    const Lines second = QuadAt(v, 3), third = QuadAt(v, 4);
    EXPECT_FLOAT_EQ(second.ya, 15);
    EXPECT_FLOAT_EQ(second.yb, 25);
    EXPECT_FLOAT_EQ(second.va, 15);
    EXPECT_FLOAT_EQ(second.vb, 5);
    EXPECT_FLOAT_EQ(third.yb, 30);
    EXPECT_FLOAT_EQ(third.vb, 10);
}

TEST_F(NineSliceDraw, TrimmedFrameIsClampedByTheDirectPathAndCutInProportionByTheCache) {
    // The trimmed image starts 12 pixels into the frame, inside the centre column.
    entries_[0].xoff = 12;
    entries_[0].cropw = 18;
    // Direct: lines clamped to 12, 12, 20, 30, the centre scaled by 3.
    std::vector<Vertex24> v = DrawAt(0, 0, 50, 20);
    Lines edge = QuadAt(v, 1);
    EXPECT_FLOAT_EQ(edge.xa, 12);
    EXPECT_FLOAT_EQ(edge.xb, 36);
    EXPECT_FLOAT_EQ(edge.ua, 0);
    EXPECT_FLOAT_EQ(edge.ub, 8);
    // Cached: the left corner is gone and the top edge (10..40) loses the
    // first 2 of its 10 source pixels, 6 destination pixels.
    Modes({0, 0, 0, 1, 0});
    v = DrawAt(0, 0, 50, 20);
    edge = QuadAt(v, 0);
    EXPECT_FLOAT_EQ(edge.xa, 16);
    EXPECT_FLOAT_EQ(edge.xb, 40);
    EXPECT_FLOAT_EQ(edge.ua, 0);
    EXPECT_FLOAT_EQ(edge.ub, 8);

    // Tiles keep the trim's offset: with the image from 15, each repeat of
    // the centre (10..22 wide) shows its last 5 pixels, and the second repeat
    // would start at 25, past the cell: it is not drawn (rather than drawn
    // backwards into the right border).
    entries_[0].xoff = 15;
    entries_[0].cropw = 15;
    Modes({4, 4, 4, 4, 1});
    v = DrawAt(0, 0, 32, 20);
    ASSERT_EQ(v.size(), 18u) << "top-right corner, one tile, bottom-right corner";
    const Lines tile = QuadAt(v, 1);
    EXPECT_FLOAT_EQ(tile.xa, 15);
    EXPECT_FLOAT_EQ(tile.xb, 20);
    EXPECT_FLOAT_EQ(tile.ua, 0);
    EXPECT_FLOAT_EQ(tile.ub, 5);
}

TEST_F(NineSliceDraw, EmptyCentreKeepsTheRightBorderAtTheRightEdge) {
    // Borders 10 + 10 of a 20-wide frame leave no centre to scale.
    sprite_->i_width = 20;
    entries_[0].cropw = entries_[0].w = 20;
    for (bool cached : {false, true}) {
        Modes({0, 0, 0, 0, cached ? 1 : 0});
        const std::vector<Vertex24> v = DrawAt(0, 0, 50, 20);
        ASSERT_FALSE(v.empty());
        float maxX = 0;
        for (const Vertex24& p : v) {
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.u)) << cached;
            maxX = std::max(maxX, p.x);
        }
        EXPECT_EQ(maxX, 50.0f) << cached;
        // The top-right corner: 40..50 from source 10..20.
        const Lines corner = QuadAt(v, cached ? 1 : 2);
        EXPECT_EQ(corner.xa, 40.0f) << cached;
        EXPECT_EQ(corner.ua, 10.0f) << cached;
    }
}

TEST_F(NineSliceDraw, RepeatedDrawReusesTheCacheUntilSomethingThatShapesItChanges) {
    Modes({0, 0, 0, 0, 1});
    DrawAt(0, 0, 45, 20);
    EXPECT_FALSE(record_->cache.dirty);
    // A marker in the cache shows whether the next draw regenerated it.
    auto mark = [&] { record_->cache.positions[0] = -1000; };
    auto reused = [&](std::vector<Vertex24> v) { return !v.empty() && v[0].x == -1000; };

    mark();
    EXPECT_TRUE(reused(DrawAt(0, 0, 45, 20))) << "same sprite, frame and size";
    EXPECT_TRUE(reused(DrawAt(0, 0, 45, 20, true, 0, 2))) << "frame 2 wraps to 0";
    RValue args[2] = {Num(0), testvalues::Make(VALUE_INT64, ARRAY_INDEX_NO_INDEX)};
    NineSlice_prop_SetEnabled(args[0], reinterpret_cast<CInstance*>(record_), nullptr, 1, args);
    EXPECT_FALSE(record_->enabled);
    EXPECT_TRUE(reused(DrawAt(0, 0, 45, 20))) << "enabled does not shape the geometry";
    record_->DrawComplex(0, 0, 45, 20, 0, 0xFFFFFF, 1, 0, nullptr, true);
    EXPECT_TRUE(reused(Drawn())) << "without a sprite the cached one is drawn";

    struct Change {
        const char* what;
        std::function<std::vector<Vertex24>()> draw;
    };
    const Change changes[] = {
        {"same left again",
         [&] {
             RValue same[2] = {Num(10), testvalues::Make(VALUE_INT64, ARRAY_INDEX_NO_INDEX)};
             NineSlice_prop_SetLeft(same[0], reinterpret_cast<CInstance*>(record_), nullptr, 1, same);
             return DrawAt(0, 0, 45, 20);
         }},
        {"width", [&] { return DrawAt(0, 0, 46, 20); }},
        {"mirrored width", [&] { return DrawAt(0, 0, -46, 20); }},
        {"frame", [&] { return DrawAt(0, 0, -46, 20, true, 0, 1); }},
        {"tile mode",
         [&] {
             record_->tilemode[4] = 2, record_->cache.dirty = true;
             return DrawAt(0, 0, -46, 20, true, 0, 1);
         }},
    };
    for (const Change& c : changes) {
        mark();
        EXPECT_FALSE(reused(c.draw())) << c.what;
    }
    // Another sprite with the same size and frame regenerates too.
    CSprite* other = NewSprite();
    mark();
    record_->Draw(0, 0, -46, 20, 0, 0xFFFFFF, 1, 1, other, true);
    EXPECT_FALSE(reused(Drawn()));
    EXPECT_EQ(record_->cache.spriteIndex, other->i_index);
}

TEST_F(NineSliceDraw, NothingIsDrawnWithoutADrawableFrame) {
    CSprite skeleton, empty;
    skeleton.i_kind = SPRITE_KIND_SKELETON;
    skeleton.i_numFrames = 1;
    for (bool cached : {false, true}) {
        Modes({0, 0, 0, 0, cached ? 1 : 0});
        record_->Draw(0, 0, 45, 20, 0, 0xFFFFFF, 1, 0, nullptr, false);
        record_->Draw(0, 0, 45, 20, 0, 0xFFFFFF, 1, 0, &skeleton, false);
        record_->Draw(0, 0, 45, 20, 0, 0xFFFFFF, 1, 0, &empty, false);
        record_->DrawComplex(0, 0, 45, 20, 0, 0xFFFFFF, 1, 5, sprite_, false); // not wrapped
        entries_[1].tp = 999;                                                  // no such texture
        record_->Draw(0, 0, 45, 20, 0, 0xFFFFFF, 1, 1, sprite_, false);
        entries_[1].tp = int16_t(page_);
        EXPECT_TRUE(Drawn().empty()) << cached;
    }
}

TEST_F(NineSliceDraw, ColourDepthTextureAndFrameOfTheVertices) {
    GR_Depth = 7.5f;
    for (bool cached : {false, true}) {
        Modes({0, 0, 0, 0, cached ? 1 : 0});
        record_->Draw(0, 0, 45, 20, 0, 0xAB123456u, 0.5f, -1, sprite_, true);
        const std::vector<drawcap::Batch> batches = drawcap::Take();
        ASSERT_EQ(batches.size(), 1u);
        EXPECT_EQ(batches[0].prim, 4);
        EXPECT_EQ(batches[0].format, 24);
        EXPECT_EQ(batches[0].texture, GR_Texture_Get_NoLoad(page_)->texture);
        const Vertex24 first = batches[0].At<Vertex24>(0);
        EXPECT_EQ(first.colour, 0x7F123456u) << cached;
        EXPECT_EQ(first.z, 7.5f) << cached;
        EXPECT_EQ(first.v * kPage, 32.0f) << "frame -1 is the last frame";
    }
}

TEST_F(NineSliceDraw, LargeCacheIsDrawnInBatchesWithinTheDynamicLimit) {
    // A one-pixel centre repeated over 171 x 181 pixels: 185,706 vertices.
    record_->left = 14, record_->right = 15, record_->top = 9, record_->bottom = 10;
    Modes({4, 4, 4, 4, 1});
    record_->Draw(0, 0, 200, 200, 0, 0xFFFFFF, 1, 0, sprite_, true);
    ASSERT_EQ(record_->cache.count, 4 * 6 + 171 * 181 * 6);
    int total = 0;
    for (const drawcap::Batch& b : drawcap::Take()) {
        EXPECT_LE(b.count, Graphics::GetMaxDynamicVertexCount());
        total += b.count;
    }
    EXPECT_EQ(total, record_->cache.count);
}

TEST_F(NineSliceDraw, PixelsOfARealDraw) {
    // 50 x 30 at (2, 2): corners 10 x 5, the centre scaled to 30 x 20.
    const struct {
        int x, y;
        uint32_t colour;
    } probes[] = {{7, 4, kRed},    {27, 4, kGreen}, {27, 17, kBlue},
                  {7, 17, kGreen}, {47, 29, kRed},  {53, 17, 0xFF000000u}};
    for (bool cached : {false, true}) {
        Modes({0, 0, 0, 0, cached ? 1 : 0});
        ASSERT_TRUE(GR_D3D_Start_Frame());
        GR_Draw_Clear(0xFF000000u);
        record_->Draw(2, 2, 50, 30, 0, 0xFFFFFF, 1, 0, sprite_, true);
        ASSERT_TRUE(GR_D3D_Finish_Frame(true));
        for (const auto& p : probes)
            EXPECT_EQ(GR_D3D_GetPixel(p.x, p.y), p.colour)
                << (cached ? "cached " : "direct ") << p.x << "," << p.y;
    }
}

} // namespace
