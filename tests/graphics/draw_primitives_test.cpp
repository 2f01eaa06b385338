// The draw colour and the primitives on a headless context: pixels of a
// filled rectangle and of a clear, the vertices every shape hands the batcher
// (corners, coordinate fix, counts and primitive kinds), the colour and alpha
// state, the circle precision, health bars, and user primitives with their
// texture argument checked against the known texture-page entries.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/graphics/draw_primitives.h"
#include "engine/graphics/gl/device.h"
#include "engine/graphics/texture_entries.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/graphics/world_transform.h"
#include "engine/runner/load/game_data.h"
#include "engine/script/code/ov_error.h"
#include "engine/support/memory/memory_manager.h"
#include "tests/graphics/draw_capture.h"
#include "tests/graphics/gl_test_context.h"
#include "tools/datafile/writer.h"

namespace {

using drawcap::Batch;
using gltest::Vertex16;
using gltest::Vertex24;

constexpr uint32_t kBlack = 0xFF000000u, kRed = 0xFF0000FFu, kGreen = 0xFF00FF00u;

class DrawPrimitives : public gltest::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        drawcap::Install();
    }
    // The x and y of every vertex of a batch, in order.
    template <typename V> static std::vector<std::pair<float, float>> Corners(const Batch& b) {
        std::vector<std::pair<float, float>> out;
        for (int i = 0; i < b.count; ++i)
            out.emplace_back(b.At<V>(i).x, b.At<V>(i).y);
        return out;
    }
    // (primitive, format, vertex count) of each batch.
    static std::vector<std::vector<int>> Shape(const std::vector<Batch>& batches) {
        std::vector<std::vector<int>> out;
        for (const Batch& b : batches)
            out.push_back({b.prim, b.format, b.count});
        return out;
    }
};

TEST_F(DrawPrimitives, FilledRectangleCoversItsLastColumnAndRowOnThePbuffer) {
    ASSERT_TRUE(GR_D3D_Start_Frame());
    GR_Draw_Clear(kBlack);
    OvFRL_draw_set_colour(0x0000FF);
    OvFRL_draw_rectangle(0, 0, 9, 9, false);
    ASSERT_TRUE(GR_D3D_Finish_Frame(true));
    EXPECT_EQ(GR_D3D_GetPixel(9, 9), kRed);
    EXPECT_EQ(GR_D3D_GetPixel(0, 0), kRed);
    EXPECT_EQ(GR_D3D_GetPixel(10, 10), kBlack);
    EXPECT_EQ(GR_D3D_GetPixel(10, 5), kBlack);

    // A clear flushes what is pending first and takes its alpha apart.
    GR_D3D_Start_Frame();
    OvFRL_draw_rectangle(20, 20, 30, 30, false);
    GR_Draw_Clear_Alpha(0x00FF00, 1.0f);
    GR_D3D_Finish_Frame(true);
    EXPECT_EQ(GR_D3D_GetPixel(25, 25), kGreen);
}

TEST_F(DrawPrimitives, RectangleCornersAndCoordinateFix) {
    OvFRL_draw_set_alpha(0.5f);
    GR_Draw_Rectangle_Ext(0, 0, 9, 9, 0x11, 0x22, 0x33, 0x44, false);
    std::vector<Batch> filled = drawcap::Take();
    ASSERT_EQ(Shape(filled), (std::vector<std::vector<int>>{{6, 24, 5}}));
    EXPECT_EQ(Corners<Vertex24>(filled[0]), (std::vector<std::pair<float, float>>{
                                                {0, 0}, {10.01f, 0}, {10.01f, 10.01f}, {0, 10.01f}, {0, 0}}));
    const uint32_t colours[] = {0x7F000011, 0x7F000022, 0x7F000033, 0x7F000044, 0x7F000011};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(filled[0].At<Vertex24>(i).colour, colours[i]) << i;

    // Outlined: the corners move by the fix alone (9.01 is not whole), and
    // the four corner pixels follow as points.
    GR_Draw_Rectangle_Ext(0, 0, 9, 9, 0x11, 0x22, 0x33, 0x44, true);
    std::vector<Batch> outline = drawcap::Take();
    ASSERT_EQ(Shape(outline), (std::vector<std::vector<int>>{{3, 24, 5}, {1, 24, 4}}));
    EXPECT_EQ(Corners<Vertex24>(outline[0]),
              (std::vector<std::pair<float, float>>{
                  {0.01f, 0.01f}, {9.01f, 0.01f}, {9.01f, 9.01f}, {0.01f, 9.01f}, {0.01f, 0.01f}}));
    EXPECT_EQ(Corners<Vertex24>(outline[1]),
              (std::vector<std::pair<float, float>>{
                  {0.01f, 0.01f}, {9.01f, 0.01f}, {9.01f, 9.01f}, {0.01f, 9.01f}}));
    EXPECT_EQ(outline[1].At<Vertex24>(2).colour, 0x7F000033u);
    // Every shape draws at the current depth with the white texture.
    GR_Depth = 12.5f;
    OvFRL_draw_point(3, 4);
    std::vector<Batch> point = drawcap::Take();
    ASSERT_EQ(point.size(), 1u);
    EXPECT_EQ(point[0].At<Vertex16>(0).z, 12.5f);
    ASSERT_NE(g_SolidWhiteTexturePtr, nullptr);
    EXPECT_EQ(point[0].texture, g_SolidWhiteTexturePtr);
    EXPECT_EQ(g_SolidWhiteTexturePtr, GR_Texture_Get_NoLoad(g_SolidWhiteTexture)->texture)
        << "the back-end texture, not its slot";
}

TEST_F(DrawPrimitives, ColourAndAlphaState) {
    OvFRL_draw_set_colour(0xAB123456u);
    OvFRL_draw_set_alpha(1.5f);
    EXPECT_EQ(Draw_Alpha, 255);
    EXPECT_EQ(Draw_Color, 0xFF123456u) << "the colour's own top byte is dropped";
    OvFRL_draw_set_alpha(-1.0f);
    EXPECT_EQ(Draw_Alpha, 0);
    EXPECT_EQ(Draw_Color, 0x00123456u);
    OvFRL_draw_set_alpha(NAN);
    EXPECT_EQ(Draw_Alpha, 0);
    OvFRL_draw_set_alpha(128.0f / 255.0f);
    OvFRL_draw_set_colour(0xFF00FF00u);
    EXPECT_EQ(Draw_Color, 0x8000FF00u);
    EXPECT_EQ(ConvertAlpha(0.5f), 127);

    // The red-high setters and getters.
    GR_Draw_Set_Color4(0x112, 0x34, 0x56, 1.0f);
    EXPECT_EQ(Draw_Color, 0xFF123456u);
    EXPECT_EQ(GR_Draw_Get_Color_Red(), 0x12);
    EXPECT_EQ(GR_Draw_Get_Color_Green(), 0x34);
    EXPECT_EQ(GR_Draw_Get_Color_Blue(), 0x56);
    EXPECT_EQ(GR_Draw_Get_Alpha(), 1.0f);
    EXPECT_EQ(GR_Draw_Create_Color(0x1FF, 0x02, 0x03), 0x0302FFu);
    EXPECT_EQ(GR_Color_To_D3DColor(0xEE010203u, 0x40), 0x40010203u);

    struct Merge {
        uint32_t a, b;
        double t;
        uint32_t expected;
    };
    const Merge merges[] = {
        {0x000000, 0xFFFFFF, 0.5, 0x808080}, // 127.5 rounds to even
        {0x0000FF, 0x00FF00, 0.25, 0x0040BF},
        {0xFF000000, 0x00000000, 0.0, 0x000000}, // alpha bytes are not merged
        {0x000010, 0x000020, 1e300, 0x000000},   // no integer holds it
    };
    for (const Merge& m : merges)
        EXPECT_EQ(GR_Color_Merge(m.a, m.b, m.t), m.expected) << m.t;
}

TEST_F(DrawPrimitives, CirclePrecisionRoundsDownToAMultipleOfFour) {
    const std::pair<int, int> cases[] = {{3, 4}, {5, 4}, {30, 28}, {100, 64}, {64, 64}, {-7, 4}};
    for (const auto& [asked, kept] : cases) {
        GR_Draw_Circle_Precision(asked);
        EXPECT_EQ(GR_Draw_Get_Circle_Precision(), kept) << asked;
        EXPECT_FLOAT_EQ(g_circle_cos[kept / 4], cosf(3.1415927f / 2)) << "a quarter turn";
        EXPECT_NEAR(g_circle_sin[kept], 0.0f, 1e-5f) << "the table closes the turn";
    }
    GR_Draw_Circle_Precision(8);
    GR_Draw_Circle(10, 20, 5, true);
    std::vector<Batch> outline = drawcap::Take();
    ASSERT_EQ(Shape(outline), (std::vector<std::vector<int>>{{3, 16, 9}}));
    EXPECT_EQ(outline[0].At<Vertex16>(0).x, 15.0f);
    EXPECT_EQ(outline[0].At<Vertex16>(0).y, 20.0f);
}

TEST_F(DrawPrimitives, EveryShapeReservesWhatItWrites) {
    GR_Draw_Circle_Precision(24);
    struct Case {
        const char* name;
        std::function<void()> draw;
        std::vector<std::vector<int>> batches; // primitive, format, count
    };
    const Case cases[] = {
        {"point", [] { OvFRL_draw_point_ext(1, 1, 0xFF); }, {{1, 16, 1}}},
        {"line", [] { GR_Draw_Line_Ext(0, 0, 5, 5, 1, 2); }, {{2, 16, 2}}},
        {"width line", [] { GR_Draw_Line_Width(0, 0, 5, 5, 3); }, {{6, 16, 4}}},
        {"zero width line", [] { GR_Draw_Line_Width_Ext(4, 4, 4, 4, 3, 1, 2); }, {}},
        {"triangle", [] { GR_Draw_Triangle(0, 0, 5, 0, 0, 5, false); }, {{4, 24, 3}}},
        {"triangle outline", [] { GR_Draw_Triangle_Ext(0, 0, 5, 0, 0, 5, 1, 2, 3, true); }, {{3, 24, 4}}},
        {"filled circle", [] { GR_Draw_Circle_Ext(9, 9, 4, 1, 2, false); }, {{4, 16, 72}}},
        {"ellipse outline", [] { GR_Draw_Ellipse(0, 0, 8, 4, true); }, {{3, 16, 25}}},
        {"round rectangle", [] { GR_Draw_RoundRect(0, 0, 20, 10, 4, 4, false); }, {{6, 24, 30}}},
        {"round outline", [] { GR_Draw_RoundRect_Ext(0, 0, 20, 10, 4, 4, 1, 2, true); }, {{3, 24, 30}}},
        {"arrow", [] { GR_Draw_Arrow(0, 0, 20, 0, 5); }, {{2, 16, 2}, {4, 24, 3}}},
        {"zero arrow", [] { GR_Draw_Arrow(3, 3, 3, 3, 5); }, {}},
        {"button", [] { GR_Draw_Button(0, 0, 20, 10, true); }, {{4, 24, 6}, {6, 24, 5}}},
    };
    for (const Case& c : cases) {
        c.draw();
        EXPECT_EQ(Shape(drawcap::Take()), c.batches) << c.name;
    }
}

TEST_F(DrawPrimitives, ShapeGeometry) {
    // A horizontal band 4 wide: the fan's corners above and below the ends.
    GR_Draw_Line_Width(0, 0, 10, 0, 4);
    std::vector<Batch> band = drawcap::Take();
    ASSERT_EQ(band.size(), 1u);
    EXPECT_EQ(Corners<Vertex16>(band[0]),
              (std::vector<std::pair<float, float>>{
                  {0.01f, 2.01f}, {10.01f, 2.01f}, {10.01f, -1.99f}, {0.01f, -1.99f}}));

    // The arrow's head: its tip at the end, its base size back along the shaft.
    GR_Draw_Arrow(0, 0, 30, 0, 6);
    std::vector<Batch> arrow = drawcap::Take();
    ASSERT_EQ(arrow.size(), 2u);
    EXPECT_EQ(Corners<Vertex24>(arrow[1]),
              (std::vector<std::pair<float, float>>{{24.01f, 2.01f}, {30.01f, 0.01f}, {24.01f, -1.99f}}));

    // Radii beyond the size become the size: the corners meet in an ellipse
    // over the whole rectangle, the fan's first edge vertex on its right side.
    GR_Draw_RoundRect(0, 0, 10, 20, 100, 100, false);
    std::vector<Batch> round = drawcap::Take();
    ASSERT_EQ(round.size(), 1u);
    const Vertex24 centre = round[0].At<Vertex24>(0), first = round[0].At<Vertex24>(1);
    EXPECT_FLOAT_EQ(centre.x, 5.005f);
    EXPECT_FLOAT_EQ(first.x, 10.01f);
    EXPECT_FLOAT_EQ(first.y, centre.y);
    const Vertex24 last = round[0].At<Vertex24>(round[0].count - 1);
    EXPECT_EQ(std::make_pair(last.x, last.y), std::make_pair(first.x, first.y)) << "the edge closes";

    // Outlined, the strip never visits the centre.
    GR_Draw_RoundRect(0, 0, 10, 20, 2, 2, true);
    std::vector<Batch> strip = drawcap::Take();
    ASSERT_EQ(strip.size(), 1u);
    EXPECT_EQ(strip[0].At<Vertex24>(0).x, strip[0].At<Vertex24>(1).x);
}

TEST_F(DrawPrimitives, HealthBar) {
    // Amount 0: the back and its border only.
    GR_Draw_Healthbar(0, 0, 100, 10, 0, 0x333333, 0x0000FF, 0x00FFFF, 0x00FF00, 0, true, true);
    EXPECT_EQ(Shape(drawcap::Take()), (std::vector<std::vector<int>>{{6, 24, 5}, {3, 24, 5}, {1, 24, 4}}));

    struct Case {
        int direction;
        float left, top, right, bottom;
    };
    const Case cases[] = {
        {0, 0, 0, 76.01f, 11.01f},                                // grows from the left
        {1, 25, 0, 101.01f, 11.01f},                              // from the right
        {2, 0, 0, 101.01f, 8.5f},                                 // from the top (8.5 is not whole)
        {3, 0, 2.5f, 101.01f, 11.01f}, {7, 0, 0, 76.01f, 11.01f}, // anything else: from the left
    };
    for (const Case& c : cases) {
        GR_Draw_Healthbar(0, 0, 100, 10, 75, 0, 0x0000FF, 0x00FFFF, 0x00FF00, c.direction, false, false);
        std::vector<Batch> bar = drawcap::Take();
        ASSERT_EQ(bar.size(), 1u);
        const Vertex24 tl = bar[0].At<Vertex24>(0), br = bar[0].At<Vertex24>(2);
        EXPECT_EQ((std::vector<float>{tl.x, tl.y, br.x, br.y}),
                  (std::vector<float>{c.left, c.top, c.right, c.bottom}))
            << c.direction;
        // 75 lies halfway between mid and max.
        EXPECT_EQ(tl.colour, 0xFF00FF80u);
    }
}

// User primitives over a loaded game data file with one external page of
// 256 x 128 and two entries on it.
class UserPrimitives : public DrawPrimitives {
protected:
    void SetUp() override {
        DrawPrimitives::SetUp();
        datafile::TexturePage page;
        page.external = true;
        page.width = 256;
        page.height = 128;
        datafile::TexturePageEntry a;
        a.x = 32;
        a.y = 16;
        a.cropw = 64;
        a.croph = 32;
        datafile::TexturePageEntry b = a;
        datafile::GameDataFile f;
        f.Add(datafile::TexturePageEntriesChunk({a, b}));
        f.Add(datafile::TexturePagesChunk({page}));
        const std::vector<uint8_t> bytes = f.Build();
        g_pGameFileBuffer =
            static_cast<unsigned char*>(MemoryManager::Alloc(bytes.size(), __FILE__, __LINE__, true));
        memcpy(g_pGameFileBuffer, bytes.data(), bytes.size());
        g_GameFileLength = (unsigned)bytes.size();
        ASSERT_TRUE(GetResolution(g_pGameFileBuffer, g_GameFileLength));
        ASSERT_TRUE(LoadGameData(g_pGameFileBuffer, g_GameFileLength));
        ASSERT_NE(g_pTexturePageChunk, nullptr);
        g_fErrorsThrow = true;
    }
    static int64_t EntryAddress(int i) {
        return (int64_t)(uintptr_t)(g_pWADBaseAddress + Wad_ReadU32(g_pTexturePageChunk + 4 + 4 * i));
    }
    // The message of the error Begin raises, "" when it raises none.
    static std::string BeginError(int kind, int64_t texture) {
        try {
            GR_Draw_Primitive_Begin(kind, texture);
        } catch (const OvFRLException& e) {
            return e.Message();
        }
        return "";
    }
};

TEST_F(UserPrimitives, WholePrimitivesOnlyAndAtMost1001Vertices) {
    ASSERT_EQ(BeginError(4, -1), "");
    GR_Draw_Vertex(0, 0);
    GR_Draw_Vertex_Color(5, 0, 0x0000FF, 0.5f);
    GR_Draw_Primitive_End();
    EXPECT_TRUE(drawcap::Take().empty()) << "two vertices make no triangle";

    GR_Draw_Primitive_Begin(1, -1);
    for (int i = 0; i < 1002; ++i)
        GR_Draw_Vertex((float)i, 1);
    EXPECT_EQ(g_NumPrims, 1001);
    GR_Draw_Primitive_End();
    GR_Draw_Primitive_End();
    EXPECT_EQ(Shape(drawcap::Take()), (std::vector<std::vector<int>>{{1, 24, 1001}, {1, 24, 1001}}))
        << "End draws the held vertices again";

    // A partial last primitive still submits every vertex; kinds outside 1..6 draw nothing.
    GR_Draw_Primitive_Begin(4, -1);
    for (int i = 0; i < 4; ++i)
        GR_Draw_Vertex_Color((float)i, 2, 0x00FF00, 0.5f);
    GR_Draw_Primitive_End();
    std::vector<Batch> four = drawcap::Take();
    ASSERT_EQ(Shape(four), (std::vector<std::vector<int>>{{4, 24, 4}}));
    EXPECT_EQ(four[0].At<Vertex24>(3).colour, 0x7F00FF00u);
    GR_Draw_Primitive_Begin(9, -1);
    GR_Draw_Vertex(0, 0);
    GR_Draw_Primitive_End();
    EXPECT_TRUE(drawcap::Take().empty());
}

TEST_F(UserPrimitives, TextureIdsDrawWithTheirTexture) {
    const uint32_t green[4] = {kGreen, kGreen, kGreen, kGreen};
    const int id = GR_Texture_Create_And_Fill(2, 2, reinterpret_cast<const unsigned char*>(green), 16);
    ASSERT_GE(id, 0);
    ASSERT_TRUE(GR_D3D_Start_Frame());
    GR_Draw_Clear(kBlack);
    OvFRL_draw_set_colour(0xFFFFFF); // the texture shows untinted
    ASSERT_EQ(BeginError(5, id), "");
    GR_Draw_Vertex_Texture(0, 0, 0, 0);
    GR_Draw_Vertex_Texture(20, 0, 1, 0);
    GR_Draw_Vertex_Texture(0, 20, 0, 1);
    GR_Draw_Vertex_Texture(20, 20, 1, 1);
    GR_Draw_Primitive_End();
    std::vector<Batch> strip = drawcap::Take();
    ASSERT_TRUE(GR_D3D_Finish_Frame(true));
    ASSERT_EQ(strip.size(), 1u);
    EXPECT_EQ(strip[0].texture, GR_Texture_Get_NoLoad(id)->texture);
    EXPECT_EQ(GR_D3D_GetPixel(10, 10), kGreen);
    EXPECT_EQ(GR_D3D_GetPixel(30, 10), kBlack);
}

TEST_F(UserPrimitives, OnlyKnownEntriesPassAsAddresses) {
    // A game-data entry: texture coordinates address its image on the page.
    ASSERT_EQ(BeginError(4, EntryAddress(1)), "");
    EXPECT_EQ(g_pPrimTPE, (const OvTPageEntry*)(uintptr_t)EntryAddress(1));
    EXPECT_EQ(g_PrimTexture, g_pPrimTPE->tp);
    GR_Draw_Vertex_Texture(0, 0, 0.5f, 0.5f);
    GR_Draw_Vertex_Texture_Color(0, 0, 1, 1, 0xFF, 1);
    EXPECT_FLOAT_EQ(prim_v[0].u, 0.25f);
    EXPECT_FLOAT_EQ(prim_v[0].v, 0.25f);
    EXPECT_FLOAT_EQ(prim_v[1].u, 0.375f);
    EXPECT_FLOAT_EQ(prim_v[1].v, 0.375f);

    // Numbers that are no known entry never become addresses: inside the
    // entry table but off an entry, a random number, an id without a texture.
    const int64_t wrong[] = {EntryAddress(0) + 2, 0x123456789, 5, -2};
    for (int64_t value : wrong) {
        EXPECT_EQ(BeginError(4, value), "Illegal texture supplied.") << value;
        EXPECT_EQ(g_pPrimTPE, nullptr);
        EXPECT_EQ(g_PrimTexture, -1);
    }

    // A run-time sprite's local entry passes while it is registered; without
    // an entry the coordinates are stored as given.
    OvTPageEntry local = {};
    const int64_t localAddress = (int64_t)(uintptr_t)&local;
    EXPECT_EQ(BeginError(4, localAddress), "Illegal texture supplied.");
    TextureEntry_AddLocal(&local);
    EXPECT_EQ(BeginError(4, localAddress), "");
    TextureEntry_RemoveLocal(&local);
    EXPECT_EQ(BeginError(4, localAddress), "Illegal texture supplied.");
    GR_Draw_Primitive_Begin(4, -1);
    GR_Draw_Vertex_Texture(0, 0, 0.5f, 2.0f);
    EXPECT_EQ(prim_v[0].u, 0.5f);
    EXPECT_EQ(prim_v[0].v, 2.0f);
}

} // namespace
