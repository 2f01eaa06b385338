// Run-time sprites: files from the save area as strips, the numbers failed
// appends give back, the frame editors, copies of game-data sprites read back
// from the GPU, and loads over HTTP from a loopback server delivered by the
// asynchronous phase with event 60 (or the placeholder circle).
#include "engine/graphics/sprite/sprite_runtime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/graphics/bitmap/platform_bitmap.h"
#include "engine/graphics/draw_primitives.h"
#include "engine/graphics/gl/device.h"
#include "engine/graphics/gl/textures.h"
#include "engine/graphics/sprite/sprite.h"
#include "engine/graphics/sprite/sprite_table.h"
#include "engine/graphics/surfaces.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/graphics/texture_draw.h"
#include "engine/host/http/http_client.h"
#include "engine/host/http/http_request.h"
#include "engine/runner/frame/async_events.h"
#include "engine/runner/frame/run_state.h"
#include "engine/support/console.h"
#include "engine/support/ds/ds_handles.h"
#include "engine/support/ds/ds_map.h"
#include "engine/support/memory/memory_manager.h"
#include "tests/common/console_lines.h"
#include "tests/common/temp_save_area.h"
#include "tests/graphics/draw_capture.h"
#include "tests/graphics/gl_test_context.h"
#include "tests/graphics/texture_files.h"
#include "tests/host/http/event_map_texts.h"
#include "tests/host/http/loopback_server.h"
#include "tests/runner/async_load_fixture.h"

namespace {

using testhttp::LoopbackServer;
using testhttp::SendAll;

// A 100 x 10 opaque strip whose column x has red x (the low byte) and green
// 0x40.
std::vector<uint32_t> StripPixels() {
    std::vector<uint32_t> p(100 * 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 100; ++x)
            p[y * 100 + x] = 0xFF004000u | (uint32_t)x;
    return p;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), (long)bytes.size());
}

uint32_t Pixel(CSprite* s, int frame, int x, int y) {
    CBitmap32* b = s->i_bitmaps.arr[frame];
    return b->Pixels()[y * b->i_width + x];
}

using testsupport::Logged;

class SpriteRuntime : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        testsupport::CaptureConsole();
        area_.emplace("sprite_runtime");
        area_->SetGameFile("game/game.ios");
        dir_ = area_->SaveArea();
        std::filesystem::create_directories(dir_);
        WriteFile(dir_ + "strip.png", texfiles::PNG(100, 10, StripPixels()));
        WriteFile(dir_ + "broken.png", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 1, 2, 3});
        WriteFile(dir_ + "notes.txt", {'h', 'e', 'l', 'l', 'o'});
    }
    void TearDown() override {
        testsupport::StopConsoleCapture();
        Engine_ResetForTests();
        area_.reset();
    }

    std::optional<testsupport::TempSaveArea> area_;
    std::string dir_;
};

TEST_F(SpriteRuntime, FailedAddsGiveTheirNumberBackAndStripsSplitIntoFrames) {
    const int first = Sprite_Number();
    EXPECT_EQ(Sprite_Add("missing.png", 1, false, false, false, false, 0, 0, false), -1);
    EXPECT_EQ(Sprite_Add("broken.png", 1, false, false, false, false, 0, 0, false), -1);
    EXPECT_EQ(Sprite_Add("notes.txt", 1, false, false, false, false, 0, 0, false), -1);
    EXPECT_EQ(Sprite_Add_Alpha("broken.png", 1, false, false, 0, 0), -1);
    EXPECT_EQ(Sprite_Add(nullptr, 1, false, false, false, false, 0, 0, false), -1);
    EXPECT_EQ(Sprite_Number(), first);
    EXPECT_TRUE(Logged("CSprite::LoadFromFile :: ")) << "a broken image is reported";

    const int n = Sprite_Add("strip.png", 3, false, false, false, false, 4, 5, false);
    ASSERT_EQ(n, first) << "the failed appends gave their number back";
    const std::string name = "__newsprite" + std::to_string(n);
    EXPECT_STREQ(Sprite_Name(n), name.c_str());
    EXPECT_EQ(Sprite_Find(name.c_str()), n);
    CSprite* s = Sprite_Data(n);
    EXPECT_EQ(s->i_index, n);
    EXPECT_EQ(s->i_numFrames, 3);
    EXPECT_EQ((std::vector<int>{s->i_width, s->i_height, s->i_xOrigin, s->i_yOrigin}),
              (std::vector<int>{33, 10, 4, 5}));
    ASSERT_EQ(s->i_bitmaps.length, 3);
    EXPECT_EQ(Pixel(s, 1, 0, 0) & 0xFFu, 33u) << "frame 1 starts at column 33";
    EXPECT_EQ(Pixel(s, 2, 32, 9) & 0xFFu, 98u) << "column 99 is dropped";
    ASSERT_TRUE(s->i_localTPE);
    EXPECT_EQ(s->i_ppTPE[2]->w, 33);
    EXPECT_GE(s->i_textures.arr[2], 0);

    // frames 0 loads one frame; replacing keeps the number and name.
    ASSERT_TRUE(Sprite_Replace(n, "strip.png", 0, false, false, false, false, 0, 0));
    EXPECT_EQ(s->i_numFrames, 1);
    EXPECT_EQ(s->i_width, 100);
    EXPECT_EQ(Sprite_Find(name.c_str()), n);
    ASSERT_TRUE(Sprite_Replace(n, "strip.png", 1 << 30, false, false, false, false, 0, 0));
    EXPECT_EQ(s->i_numFrames, 100) << "no frame narrower than a column";
    EXPECT_EQ(s->i_width, 1);
    EXPECT_FALSE(Sprite_Replace(n, "broken.png", 1, false, false, false, false, 0, 0));
    EXPECT_EQ(s->i_numFrames, 100) << "a failed replace keeps the frames";
    EXPECT_FALSE(Sprite_Replace(n + 1, "strip.png", 1, false, false, false, false, 0, 0));

    // Delete: the slot stays, the name goes.
    const int count = Sprite_Number();
    EXPECT_TRUE(Sprite_Delete(n));
    EXPECT_FALSE(Sprite_Exists(n));
    EXPECT_EQ(Sprite_Find(name.c_str()), -1);
    EXPECT_EQ(Sprite_Number(), count);
    EXPECT_FALSE(Sprite_Delete(n));
    EXPECT_EQ(Sprite_Duplicate(n), -1);
    EXPECT_FALSE(Sprite_Assign(n, n));
}

TEST_F(SpriteRuntime, RemovingTheBackgroundMakesOpaqueOtherwiseAlphaIsKept) {
    std::vector<uint32_t> p(4 * 2, 0xFF0000FFu); // red ...
    p[0] = 0x800000FFu;                          // ... one half-transparent pixel ...
    p[4] = 0xFFFFFFFFu;                          // ... and a white key colour bottom-left
    WriteFile(dir_ + "alpha.png", texfiles::PNG(4, 2, p));

    CSprite* kept = Sprite_Data(Sprite_Add("alpha.png", 1, false, false, false, false, 0, 0, false));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(Pixel(kept, 0, 0, 0) >> 24, 0x80u);
    EXPECT_EQ(Pixel(kept, 0, 0, 1) >> 24, 0xFFu);
    EXPECT_FALSE(kept->i_transparent);

    CSprite* removed = Sprite_Data(Sprite_Add("alpha.png", 1, false, true, false, false, 0, 0, false));
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(Pixel(removed, 0, 0, 0) >> 24, 0xFFu) << "made opaque first";
    EXPECT_EQ(Pixel(removed, 0, 0, 1) >> 24, 0u) << "the key colour is transparent";
    EXPECT_TRUE(removed->i_transparent);

    // The alpha form takes the image's alpha as its transparency.
    CSprite* alpha = Sprite_Data(Sprite_Add_Alpha("alpha.png", 1, false, false, 0, 0));
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(Pixel(alpha, 0, 0, 0) >> 24, 0x80u);
    EXPECT_EQ(Pixel(alpha, 0, 0, 1) >> 24, 0xFFu);
    EXPECT_TRUE(alpha->i_transparent);
}

TEST_F(SpriteRuntime, FrameEditorsStretchMergeAndTakeAlpha) {
    // 40 x 40 from raw pixels, then a 20 x 10 frame stretched onto it.
    std::vector<uint32_t> grey(40 * 40, 0xFF808080u);
    const int n = Sprite_Add_BIN(grey.data(), 40, 40, 1, false, false, 0, 0);
    CSprite* s = Sprite_Data(n);
    ASSERT_EQ(s->i_numFrames, 1);
    IBitmap* small = IBitmap::Create();
    std::vector<uint32_t> halves(20 * 10);
    for (int i = 0; i < 200; ++i)
        halves[i] = (i % 20) < 10 ? 0xFF0000FFu : 0xFFFF0000u;
    ASSERT_TRUE(FillBitmap32(small, halves.data(), 20, 10));
    s->AddFromBitmap(small, false, false, true);
    delete small;
    ASSERT_EQ(s->i_numFrames, 2);
    ASSERT_EQ(s->i_bitmaps.arr[1]->i_width, 40);
    EXPECT_EQ(s->i_bitmaps.arr[1]->i_height, 40);
    EXPECT_EQ(Pixel(s, 1, 19, 39), 0xFF0000FFu);
    EXPECT_EQ(Pixel(s, 1, 20, 0), 0xFFFF0000u);
    EXPECT_EQ(s->i_numLocalTPE, 2);
    EXPECT_EQ(s->i_textures.length, 2);

    // Merge a copy of itself: frames double.
    s->AddFromSprite(s);
    EXPECT_EQ(s->i_numFrames, 4);
    EXPECT_EQ(Pixel(s, 3, 20, 0), 0xFFFF0000u);

    // Alpha of three frames from a two-frame source: frames 0, 1, 0.
    std::vector<uint32_t> levels = {0xFF101010u, 0xFF202020u};
    CSprite* source = Sprite_Data(Sprite_Add_BIN(levels.data(), 2, 1, 2, false, false, 0, 0));
    ASSERT_EQ(source->i_numFrames, 2);
    CSprite* three = Sprite_Data(
        Sprite_Add_BIN(std::vector<uint32_t>(3, 0xFFFFFFFFu).data(), 3, 1, 3, false, false, 0, 0));
    three->SetAlphaFromSprite(source);
    EXPECT_EQ((std::vector<uint32_t>{Pixel(three, 0, 0, 0) >> 24, Pixel(three, 1, 0, 0) >> 24,
                                     Pixel(three, 2, 0, 0) >> 24}),
              (std::vector<uint32_t>{0x10, 0x20, 0x10}));

    // A copy keeps the frames in bitmaps of its own; assign keeps the number.
    const int copy = Sprite_Duplicate(n);
    ASSERT_GT(copy, n);
    EXPECT_EQ(Sprite_Data(copy)->i_numFrames, 4);
    EXPECT_NE(Sprite_Data(copy)->i_bitmaps.arr[0], s->i_bitmaps.arr[0]);
    EXPECT_STREQ(Sprite_Data(copy)->i_pName, Sprite_Name(copy));
    ASSERT_TRUE(Sprite_Assign(copy, source->i_index));
    EXPECT_EQ(Sprite_Data(copy)->i_numFrames, 2);
    EXPECT_EQ(Sprite_Data(copy)->i_index, copy);

    // An empty sprite has no bitmaps to merge into: refused, nothing changes.
    CSprite* empty = Sprite_Data(Sprite_AddEmpty());
    empty->AddFromSprite(source);
    EXPECT_EQ(empty->i_numFrames, 0);
}

// --- GPU pages ------------------------------------------------------------------

class SpriteRuntimeGL : public gltest::DeviceTest {};

TEST_F(SpriteRuntimeGL, TextureRectanglesAreReadFromTheGPUAndStayInside) {
    std::vector<uint32_t> p(4 * 4);
    for (int i = 0; i < 16; ++i)
        p[i] = 0xFF000000u | (uint32_t)i;
    const int id = GR_Texture_Create_And_Fill(4, 4, reinterpret_cast<const unsigned char*>(p.data()), 64);
    Texture* t = GR_Texture_Get_NoLoad(id)->texture;
    ASSERT_TRUE(t->HasGLTexture());
    memset(t->pixels, 0, 64); // the CPU copy differs from what was uploaded

    unsigned char* got = Graphics::Texture_GrabRect(t, 1, 2, 2, 2);
    ASSERT_NE(got, nullptr);
    const auto* words = reinterpret_cast<const uint32_t*>(got);
    EXPECT_EQ((std::vector<uint32_t>(words, words + 4)), (std::vector<uint32_t>{p[9], p[10], p[13], p[14]}));
    MemoryManager::Free(got);
    EXPECT_EQ(Graphics::Texture_GrabRect(t, 3, 0, 2, 1), nullptr) << "past the right edge";
    EXPECT_EQ(Graphics::Texture_GrabRect(t, -1, 0, 1, 1), nullptr);
    EXPECT_EQ(Graphics::Texture_GrabRect(t, 0, 0, 0, 1), nullptr);
}

TEST_F(SpriteRuntimeGL, DuplicateOfAHalfScalePageDrawsAtFullSize) {
    // A 16 x 16 frame kept on its page at half size (8 x 8).
    std::vector<uint32_t> page(8 * 8, 0xFF00FF00u);
    const int id = GR_Texture_Create_And_Fill(8, 8, reinterpret_cast<const unsigned char*>(page.data()), 256);
    OvTPageEntry entry = {0, 0, 8, 8, 0, 0, 16, 16, 16, 16, (int16_t)id};
    auto* original = new CSprite();
    original->i_width = original->i_height = 16;
    original->i_numFrames = 1;
    original->i_ppTPE =
        static_cast<OvTPageEntry**>(MemoryManager::Alloc(sizeof(OvTPageEntry*), __FILE__, __LINE__, true));
    original->i_ppTPE[0] = &entry;
    const int n = Sprite_Add(original);

    const int copy = Sprite_Duplicate(n);
    ASSERT_GE(copy, 0);
    CSprite* d = Sprite_Data(copy);
    ASSERT_EQ(d->i_bitmaps.length, 1);
    EXPECT_EQ(d->i_bitmaps.arr[0]->i_width, 8) << "the page's resolution";
    EXPECT_EQ(Pixel(d, 0, 7, 7), 0xFF00FF00u);
    ASSERT_TRUE(d->i_localTPE);
    OvTPageEntry* e = d->i_ppTPE[0];
    EXPECT_EQ((std::vector<int>{e->w, e->h, e->cropw, e->croph, e->ow, e->oh}),
              (std::vector<int>{8, 8, 16, 16, 16, 16}));
    EXPECT_EQ(original->i_ppTPE[0], &entry) << "the original keeps its entries";

    drawcap::Install();
    ASSERT_TRUE(GR_Texture_Draw(e, 0, 0, 10, 10, 1, 1, 0, 0xFFFFFF, 1));
    Graphics::Flush();
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const drawcap::Batch& b : drawcap::Take())
        for (int i = 0; i < b.count; ++i) {
            minX = std::min(minX, b.At<gltest::Vertex24>(i).x);
            maxX = std::max(maxX, b.At<gltest::Vertex24>(i).x);
            minY = std::min(minY, b.At<gltest::Vertex24>(i).y);
            maxY = std::max(maxY, b.At<gltest::Vertex24>(i).y);
        }
    EXPECT_EQ((std::vector<float>{minX, minY, maxX, maxY}), (std::vector<float>{10, 10, 26, 26}));

    // Deleting the copy leaves the original's entry array alone.
    EXPECT_TRUE(Sprite_Delete(copy));
    EXPECT_EQ(original->i_ppTPE[0], &entry);
    original->i_ppTPE[0] = nullptr; // the entry lives on this stack
}

// --- HTTP -------------------------------------------------------------------------

// Serves /strip.png, /junk (200, not an image) and anything else as 404.
LoopbackServer::Handler Images() {
    return [](int fd, const testhttp::HttpRequestSeen& seen) {
        if (seen.path == "/strip.png")
            SendAll(fd, testhttp::HttpAnswer("200 OK", texfiles::PNG(100, 10, StripPixels())));
        else if (seen.path == "/junk")
            SendAll(fd, testhttp::HttpAnswer("200 OK", {'G', 'I', 'F', '8', 'x'}));
        else
            SendAll(fd, testhttp::HttpAnswer("404 Not Found", {'n', 'o'}));
    };
}

using asyncload::Deliver;
using asyncload::Maps;

class SpriteRuntimeHttp : public asyncload::Event60Test {
protected:
    void SetUp() override {
        Event60Test::SetUp();
        testsupport::CaptureConsole();
    }
    void TearDown() override {
        testsupport::StopConsoleCapture();
        Event60Test::TearDown();
    }
};

TEST_F(SpriteRuntimeHttp, AddressAnswersAtOnceAndFramesComeWithEvent60) {
    LoopbackServer server(Images());
    const std::string url = server.Url("/strip.png");
    const int n = Sprite_Add(url.c_str(), 3, false, false, false, false, 0, 0, false);
    ASSERT_GE(n, 0);
    EXPECT_EQ(Sprite_Data(n)->i_numFrames, 0) << "no frames before the event";
    const int bad = Sprite_Add(server.Url("/junk").c_str(), 1, false, false, false, false, 0, 0, false);
    const int gone = Sprite_Add(server.Url("/gone").c_str(), 1, false, false, false, false, 0, 0, false);
    // A replace over HTTP answers false and changes the frames later.
    EXPECT_FALSE(Sprite_Replace(gone, url.c_str(), 2, false, false, false, false, 0, 0));

    Deliver();
    ASSERT_EQ(Take(), (std::vector<std::pair<int, int>>(4, {7, 60})));
    std::map<int, std::map<std::string, std::string>> byId;
    for (auto& m : Maps())
        byId[std::stoi(m["id"])] = m;
    EXPECT_EQ(byId[n],
              (std::map<std::string, std::string>{
                  {"filename", url}, {"id", std::to_string(n)}, {"http_status", "200"}, {"status", "0"}}));
    EXPECT_EQ(Sprite_Data(n)->i_numFrames, 3);
    EXPECT_EQ(Sprite_Data(n)->i_width, 33);
    EXPECT_EQ(Sprite_Data(n)->i_index, n);

    EXPECT_EQ(Sprite_Data(bad)->i_numFrames, 0);
    EXPECT_TRUE(Logged("Failed to decode data in Sprite_Add " + server.Url("/junk")));
    EXPECT_EQ(byId[gone]["http_status"], "404");
    EXPECT_EQ(Sprite_Data(gone)->i_numFrames, 2) << "the replace's answer arrived";
    EXPECT_EQ(g_pHttpHead, nullptr);
}

// --- the placeholder (drawn on a surface) -------------------------------------------

class SpriteRuntimePlaceholder : public gltest::DeviceTest {};

TEST_F(SpriteRuntimePlaceholder, FailedDownloadWithPlaceholderGivesA64x64Circle) {
    LoopbackServer server(Images());
    OvFRL_draw_set_colour(0xFFFFFF);
    const int n = Sprite_Add(server.Url("/missing.png").c_str(), 1, false, false, false, false, 0, 0, true);
    ASSERT_GE(n, 0);
    Deliver();
    CSprite* s = Sprite_Data(n);
    ASSERT_EQ(s->i_numFrames, 1);
    EXPECT_EQ(s->i_width, 64);
    EXPECT_EQ(s->i_height, 64);
    EXPECT_EQ(s->i_index, n);
    EXPECT_STREQ(s->i_pName, Sprite_Name(n));
    EXPECT_EQ(Pixel(s, 0, 32, 32) >> 24, 0u) << "an outline: the centre is clear";
    EXPECT_EQ(Pixel(s, 0, 1, 1) >> 24, 0u) << "the corners are clear";
    int edge = 0;
    for (int x = 0; x < 64; ++x)
        edge += (Pixel(s, 0, x, 32) >> 24) != 0;
    EXPECT_GE(edge, 2) << "the circle crosses the middle row at its left and right";
    EXPECT_EQ(OvFRL_surface_get_target(), -1) << "the target was reset";
}

} // namespace
