// Background resources: the BGND table (empty slots, old records, trimmed
// entries, shared names, broken records), images loaded at run time from the
// save area and over HTTP from a loopback server (event 60), the texture
// size limit, and the table's copy and delete operations.
#include "engine/render/background.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/graphics/bitmap/bitmap32.h"
#include "engine/graphics/gl/device.h"
#include "engine/graphics/graphics_services.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/graphics/texture_entries.h"
#include "engine/host/engine_services.h"
#include "engine/host/http/http_client.h"
#include "engine/host/http/http_request.h"
#include "engine/render/asset_load.h"
#include "engine/runner/frame/async_events.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/script/code/ov_error.h"
#include "engine/support/console.h"
#include "tests/common/console_lines.h"
#include "tests/common/temp_save_area.h"
#include "tests/graphics/gl_test_context.h"
#include "tests/host/http/event_map_texts.h"
#include "tests/host/http/loopback_server.h"
#include "tests/runner/async_load_fixture.h"
#include "tools/datafile/writer.h"

namespace {

// A 4 x 2 opaque blue PNG written by a separate encoder (python's zlib).
const std::vector<uint8_t> kBluePng = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
    0x52, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x7f,
    0xa8, 0x7d, 0x63, 0x00, 0x00, 0x00, 0x11, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0x60,
    0x60, 0xf8, 0xff, 0x1f, 0x15, 0xa3, 0x09, 0x00, 0x00, 0xff, 0x22, 0x0f, 0xf1, 0x4e, 0x79,
    0x1c, 0xec, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
constexpr uint32_t kBlue = 0xFFFF0000u; // engine colour: red in the low byte
constexpr uint32_t kRed = 0xFF0000FFu;

using testsupport::Logged;

uint32_t PixelAt(const CBackground* b, int x, int y) {
    return b->m_pBitmap->Pixels()[y * b->m_pBitmap->i_width + x];
}

// --- the BGND chunk ----------------------------------------------------------------

class BackgroundChunk : public ::testing::Test {
protected:
    void SetUp() override { Background_FreeAll(); }
    void TearDown() override {
        Background_FreeAll();
        g_isTarsel = false;
    }
    // Writes a file with a trimmed page entry and the backgrounds, then reads
    // its BGND chunk.
    bool Read(const std::vector<std::optional<datafile::Background>>& slots) {
        datafile::TexturePageEntry trimmed;
        trimmed.w = trimmed.cropw = 20;
        trimmed.h = trimmed.croph = 10;
        trimmed.xoff = 6;
        trimmed.yoff = 3;
        trimmed.ow = 32;
        trimmed.oh = 16;
        trimmed.label = "trimmed";
        datafile::GameDataFile f;
        f.Add(datafile::TexturePageEntriesChunk({trimmed}));
        f.Add(datafile::BackgroundsChunk(slots));
        file_ = f.Build();
        for (size_t at = 8; at + 8 <= file_.size();) {
            uint32_t length = 0;
            memcpy(&length, file_.data() + at + 4, 4);
            if (memcmp(file_.data() + at, "BGND", 4) == 0)
                return Background_Load(file_.data() + at + 8, length, file_.data(), (uint32_t)file_.size());
            at += 8 + (size_t)length;
        }
        return false;
    }
    static datafile::Background Record(const char* name, int32_t version) {
        datafile::Background b;
        b.name = name;
        b.tileset_version = version;
        b.tile_width = b.tile_height = 8;
        b.columns = 2;
        b.tile_count = 2;
        b.tile_ids = {0, 1};
        return b;
    }
    std::vector<uint8_t> file_;
};

TEST_F(BackgroundChunk, SlotsNamesSizesAndTileData) {
    g_isTarsel = true;
    datafile::Background trimmed = Record("bg_trim", 2);
    trimmed.entry = "trimmed";
    trimmed.transparent = true;
    trimmed.preload = true;
    ASSERT_TRUE(Read({trimmed, std::nullopt, Record("twin", 1), Record("twin", 2)}));

    EXPECT_EQ(Background_Number(), 4);
    EXPECT_FALSE(Background_Exists(1));
    EXPECT_STREQ(Background_Name(1), "<undefined>");
    EXPECT_EQ(Background_Data(4), nullptr);
    EXPECT_EQ(Background_Data(-1), nullptr);

    const CBackground* a = Background_Data(0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetWidth(), 32) << "the untrimmed size";
    EXPECT_EQ(a->GetHeight(), 16);
    EXPECT_TRUE(a->GetTransparent());
    EXPECT_FALSE(a->Smooth());
    EXPECT_TRUE(a->GetPreload());
    EXPECT_EQ(a->m_textureId, -1);
    EXPECT_FALSE(a->m_entryOwned);
    EXPECT_EQ(a->m_tileCount, 2);

    // A version 1 record reads no tile data; the later twin does.
    EXPECT_EQ(Background_Data(2)->m_tileWidth, 0);
    EXPECT_EQ(Background_Data(2)->m_pTileIds, nullptr);
    EXPECT_EQ(Background_Data(3)->m_tileWidth, 8);
    EXPECT_EQ(Background_Find("twin"), 2) << "the lower of two slots with the name";
    EXPECT_EQ(Background_Find("bg_trim"), 0);
    EXPECT_EQ(Background_Find("missing"), -1);

    // A data file of the older major version reads no tile data at all.
    g_isTarsel = false;
    ASSERT_TRUE(Read({Record("ts", 2)}));
    EXPECT_EQ(Background_Data(0)->m_tileWidth, 0);
    EXPECT_EQ(Background_Data(0)->m_pTileIds, nullptr);
}

TEST_F(BackgroundChunk, BrokenRecordsAreReportedAndKeepTheTable) {
    ASSERT_TRUE(Read({Record("kept", 2)}));
    testsupport::CaptureConsole();
    // A record offset past the end of the file, then an entry offset past it.
    std::vector<uint8_t> body = {1, 0, 0, 0, 0xF0, 0xFF, 0xFF, 0x7F};
    EXPECT_FALSE(Background_Load(body.data(), (uint32_t)body.size(), body.data(), (uint32_t)body.size()));
    std::vector<uint8_t> image(64, 0);
    image[0] = 1;
    image[4] = 8;  // record at 8
    image[8] = 48; // name at 48 ("a")
    image[48] = 'a';
    image[8 + 16] = 0xF0, image[8 + 19] = 0x7F; // entry far past the end
    EXPECT_FALSE(Background_Load(image.data(), 8, image.data(), (uint32_t)image.size()));
    // A count larger than the chunk holds.
    std::vector<uint8_t> many = {9, 0, 0, 0};
    EXPECT_FALSE(Background_Load(many.data(), 4, many.data(), 4));
    testsupport::StopConsoleCapture();
    EXPECT_TRUE(Logged("Corrupt game data: chunk BGND at offset 8: texture entry outside the file"));
    EXPECT_TRUE(Logged("Corrupt game data: chunk BGND at offset 2147483632: background record outside"));
    EXPECT_STREQ(Background_Name(0), "kept");
}

// --- run-time images ---------------------------------------------------------------

class BackgroundFiles : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        Background_FreeAll();
        testsupport::CaptureConsole();
        area_.emplace("background_files");
        area_->SetGameFile("game/game.ios");
        const std::string dir = area_->SaveArea();
        std::filesystem::create_directories(dir);
        std::ofstream(dir + "blue.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(kBluePng.data()), (long)kBluePng.size());
        std::ofstream(dir + "notes.txt") << "not an image";
    }
    void TearDown() override {
        testsupport::StopConsoleCapture();
        Background_FreeAll();
        Engine_ResetForTests();
        area_.reset();
    }
    std::optional<testsupport::TempSaveArea> area_;
};

TEST_F(BackgroundFiles, FilesLoadIntoNewSlotsWithOwnTexturesAndEntries) {
    EXPECT_EQ(Background_Add(static_cast<const char*>(nullptr), false, false, false), -1);
    const int n = Background_Add("blue.png", false, true, false);
    ASSERT_EQ(n, 0);
    EXPECT_STREQ(Background_Name(n), "__newbackground0");
    const CBackground* b = Background_Data(n);
    EXPECT_EQ(b->GetWidth(), 4);
    EXPECT_EQ(b->GetHeight(), 2);
    EXPECT_TRUE(b->Smooth());
    EXPECT_EQ(PixelAt(b, 3, 1), kBlue);
    EXPECT_GE(b->m_textureId, 0);
    ASSERT_NE(b->GetTexture(), nullptr);
    EXPECT_TRUE(b->m_entryOwned);
    EXPECT_EQ(b->GetTexture()->tp, b->m_textureId);
    EXPECT_EQ(b->GetTexture()->ow, 4);
    EXPECT_EQ(TextureEntry_FromScript((int64_t)(intptr_t)b->GetTexture()), b->GetTexture())
        << "scripts may name the entry";

    // Missing and undecodable files give no slot; a replace by them fails and
    // keeps the image.
    EXPECT_EQ(Background_Add("missing.png", false, false, false), -1);
    EXPECT_EQ(Background_Add("notes.txt", false, false, false), -1);
    EXPECT_TRUE(Logged("Failed to decode background data in notes.txt"));
    EXPECT_EQ(Background_Add_Alpha("missing.png", false), -1);
    EXPECT_EQ(Background_Number(), 1);
    EXPECT_FALSE(Background_Replace(n, "notes.txt", false, false, false));
    EXPECT_FALSE(Background_Replace_Alpha(n, "missing.png", false));
    EXPECT_EQ(Background_Data(n)->GetWidth(), 4);
    EXPECT_FALSE(Background_Replace(99, "blue.png", false, false, false));

    // A replace into an empty slot makes its background first.
    const int empty = Background_AddEmpty();
    ASSERT_TRUE(Background_Delete(empty));
    EXPECT_TRUE(Background_Replace(empty, "blue.png", true, false, true));
    EXPECT_EQ(Background_Data(empty)->GetWidth(), 4);
    EXPECT_TRUE(Background_Data(empty)->GetTransparent());

    const int alpha = Background_Add_Alpha("blue.png", true);
    EXPECT_TRUE(Background_Data(alpha)->GetTransparent());
    EXPECT_TRUE(Background_Data(alpha)->GetPreload());
    EXPECT_EQ(Background_Number(), 3);
}

TEST_F(BackgroundFiles, ImagesPastTheTextureLimitBecomeRed) {
    const int saved = MAX_TEXTURE_SIZE;
    MAX_TEXTURE_SIZE = 2;
    const int n = Background_Add("blue.png", false, false, false);
    MAX_TEXTURE_SIZE = saved;
    const CBackground* b = Background_Data(n);
    EXPECT_EQ(b->GetWidth(), 2);
    EXPECT_EQ(b->GetHeight(), 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(PixelAt(b, x, y), kRed) << x << "," << y;
    EXPECT_TRUE(
        Logged("Error creating background: image width or height exceeds maximum texture size of 2\n"));
}

TEST_F(BackgroundFiles, DeleteKeepsTheSlotAndCopiesOwnTheirImages) {
    const int n = Background_Add("blue.png", false, false, false);
    const int copy = Background_Duplicate(n);
    ASSERT_GT(copy, n);
    const CBackground* c = Background_Data(copy);
    EXPECT_EQ(c->GetWidth(), 4);
    EXPECT_NE(c->m_pBitmap, Background_Data(n)->m_pBitmap);
    EXPECT_NE(c->GetTexture(), Background_Data(n)->GetTexture());
    EXPECT_EQ(PixelAt(c, 0, 0), kBlue);

    EXPECT_TRUE(Background_Delete(n));
    EXPECT_FALSE(Background_Exists(n));
    EXPECT_FALSE(Background_Delete(n));
    EXPECT_EQ(Background_Duplicate(n), -1);
    EXPECT_EQ(Background_Data(copy)->GetWidth(), 4) << "the copy outlives its source";
    // Assigning into the empty slot fills it again; from an empty slot fails.
    EXPECT_TRUE(Background_Assign(n, copy));
    EXPECT_EQ(Background_Data(n)->GetWidth(), 4);
    const int empty = Background_AddEmpty();
    EXPECT_TRUE(Background_Delete(empty));
    EXPECT_FALSE(Background_Assign(n, empty));
}

// --- copies of data-file backgrounds (read back from their page) -------------------

class BackgroundPages : public gltest::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        Background_FreeAll();
        g_fErrorsThrow = true;
    }
    void TearDown() override {
        g_fErrorsThrow = false;
        Background_FreeAll();
        DeviceTest::TearDown();
    }
};

TEST_F(BackgroundPages, DuplicatesReadTheTrimmedImageBackIntoAnUntrimmedBitmap) {
    // An 8 x 4 page whose pixel (x, y) has red 16 x + y.
    std::vector<uint32_t> pixels(8 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            pixels[y * 8 + x] = 0xFF000000u | (uint32_t)(16 * x + y);
    const int page = GR_Texture_Create_And_Fill(8, 4, reinterpret_cast<const unsigned char*>(pixels.data()),
                                                (int)pixels.size() * 4);
    ASSERT_GE(page, 0);
    // The page holds the 4 x 2 kept part at (2, 1) of a 6 x 4 image.
    OvTPageEntry entry = {2, 1, 4, 2, 1, 1, 4, 2, 6, 4, (int16_t)page};
    CBackground source;
    source.m_pTexture = &entry;
    source.m_width = 6;
    source.m_height = 4;
    const int n = Background_Add(&source);

    const int copy = Background_Duplicate(n);
    const CBackground* c = Background_Data(copy);
    ASSERT_NE(c->m_pBitmap, nullptr);
    EXPECT_EQ(c->m_pBitmap->i_width, 6);
    EXPECT_EQ(c->m_pBitmap->i_height, 4);
    EXPECT_EQ(PixelAt(c, 1, 1), pixels[1 * 8 + 2]) << "the kept part sits at its offset";
    EXPECT_EQ(PixelAt(c, 4, 2), pixels[2 * 8 + 5]);
    EXPECT_EQ(PixelAt(c, 0, 0) >> 24, 0u) << "outside the kept part is clear";
    ASSERT_NE(c->GetTexture(), &entry);
    EXPECT_TRUE(c->m_entryOwned);
    EXPECT_EQ(c->GetTexture()->ow, 6);
    EXPECT_EQ(c->GetWidth(), 6);

    // A page that is not there cannot be read back.
    OvTPageEntry lost = entry;
    lost.tp = 999;
    source.m_pTexture = &lost;
    std::string error = "<no error>";
    try {
        Background_Duplicate(n);
    } catch (const OvFRLException& e) {
        error = e.Message();
    }
    EXPECT_EQ(error, "GenerateBitmapData() - texture not found");
    source.m_pTexture = nullptr;
}

// --- downloads ------------------------------------------------------------------------

class BackgroundDownloads : public asyncload::Event60Test {
protected:
    void SetUp() override {
        Event60Test::SetUp();
        Host_InstallServices(); // the HTTP client, as the runner has it
        Background_FreeAll();
        testsupport::CaptureConsole();
    }
    void TearDown() override {
        testsupport::StopConsoleCapture();
        Background_FreeAll();
        Event60Test::TearDown();
    }
};

TEST_F(BackgroundDownloads, AddressesAnswerAtOnceAndLoadWithEvent60) {
    testhttp::LoopbackServer server([](int fd, const testhttp::HttpRequestSeen& seen) {
        if (seen.path == "/blue.png")
            testhttp::SendAll(fd, testhttp::HttpAnswer("200 OK", kBluePng));
        else if (seen.path == "/junk")
            testhttp::SendAll(fd, testhttp::HttpAnswer("200 OK", {'G', 'I', 'F', '8', '!'}));
        else
            testhttp::SendAll(fd, testhttp::HttpAnswer("404 Not Found", {'n', 'o'}));
    });
    const std::string url = server.Url("/blue.png");
    const int n = Background_Add(url.c_str(), false, false, false);
    ASSERT_GE(n, 0);
    EXPECT_EQ(Background_Data(n)->GetWidth(), 0) << "no image before the event";
    const int junk = Background_Add(server.Url("/junk").c_str(), false, false, false);
    const int lost = Background_Add(server.Url("/lost").c_str(), false, false, false);
    const int deleted = Background_Add(url.c_str(), false, false, false);
    EXPECT_TRUE(Background_Delete(deleted));
    EXPECT_FALSE(Background_Replace(lost, url.c_str(), true, false, false)) << "a download answers false";

    asyncload::Deliver();
    ASSERT_EQ(asyncload::Maps().size(), 5u);
    std::map<int, std::vector<std::map<std::string, std::string>>> byId;
    for (auto& m : asyncload::Maps())
        byId[std::stoi(m["id"])].push_back(m);
    EXPECT_EQ(byId[n].front(),
              (std::map<std::string, std::string>{
                  {"filename", url}, {"id", std::to_string(n)}, {"http_status", "200"}, {"status", "0"}}));
    EXPECT_EQ(Background_Data(n)->GetWidth(), 4);
    EXPECT_EQ(PixelAt(Background_Data(n), 0, 0), kBlue);
    EXPECT_EQ(Background_Data(junk)->GetWidth(), 0);
    EXPECT_TRUE(Logged("Failed to decode data in Sprite_Add " + server.Url("/junk")));
    ASSERT_EQ(byId[lost].size(), 2u);
    EXPECT_TRUE(byId[lost][0]["http_status"] == "404" || byId[lost][1]["http_status"] == "404");
    EXPECT_EQ(Background_Data(lost)->GetWidth(), 4) << "the replace's download arrived";
    EXPECT_TRUE(Background_Data(lost)->GetTransparent());
    EXPECT_FALSE(Background_Exists(deleted)) << "a deleted slot stays empty";
    EXPECT_EQ(g_pHttpHead, nullptr);
}

} // namespace
