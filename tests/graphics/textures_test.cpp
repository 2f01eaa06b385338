// OpenGL textures on a headless context: the lazy upload at the first bind,
// binds that change nothing, CPU mipmaps, the mip consistency rule, the
// sampler cache, flushing, partial updates, the file kinds and broken files.
#include "engine/graphics/gl/textures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/graphics/bitmap/builtin_images.h"
#include "engine/graphics/bitmap/rom_disk.h"
#include "engine/graphics/gl/device.h"
#include "engine/graphics/gl/render_state_manager.h"
#include "engine/graphics/gl/render_targets.h"
#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/support/console.h"
#include "engine/support/memory/memory_manager.h"
#include "tests/graphics/gl_counting.h"
#include "tests/graphics/gl_test_context.h"
#include "tests/graphics/texture_files.h"

namespace {

constexpr uint32_t kRed = 0xFF0000FFu, kBlue = 0xFFFF0000u, kBlack = 0xFF000000u;

class Textures : public gltest::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        lines_.clear();
        g_pConsoleListener = [](bool, const char* text) { lines_.emplace_back(text); };
    }
    void TearDown() override {
        if (counting_) glcount::Remove();
        for (Texture* t : made_)
            Graphics::FreeTexture(t);
        g_pConsoleListener = nullptr;
        DeviceTest::TearDown();
    }
    // Every GL call from here on is named in glcount::Calls().
    void CountCalls() {
        glcount::Install();
        counting_ = true;
    }
    Texture* Keep(Texture* t) {
        made_.push_back(t);
        return t;
    }
    Texture* Plain(int w, int h, const std::vector<uint32_t>& pixels) {
        Texture* t = Keep(Graphics::CreateTexture(w, h, 0, 0, 6));
        memcpy(t->pixels, pixels.data(), pixels.size() * 4);
        return t;
    }
    // A file texture keeping a copy of the bytes in a memory-manager block.
    Texture* File(const std::vector<uint8_t>& bytes) {
        return Keep(
            Graphics::CreateTextureFromFile(texfiles::Managed(bytes), (int)bytes.size(), nullptr, 6, true));
    }
    // Binds something else on stage 0, then the texture again, counting only
    // the calls of that second bind.
    static void BindAgain(Texture* t, Texture* between = nullptr) {
        Graphics::SetTexture(0, between);
        glcount::Calls().clear();
        Graphics::SetTexture(0, t);
    }
    static void SetMipEnable(int value) {
        g_States.SetSamplerState(0, eSS_MipEnable, (unsigned)value);
        g_States.Flush();
    }
    // A mip level of the texture's GL texture: its pixels and size.
    static std::vector<uint32_t> Level(const Texture* t, int level, int* w, int* h) {
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glBindTexture(GL_TEXTURE_2D, t->glTexture);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, h);
        std::vector<uint32_t> pixels(size_t(*w) * size_t(*h));
        if (!pixels.empty()) glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glBindTexture(GL_TEXTURE_2D, (GLuint)bound);
        return pixels;
    }
    static int Logged(const std::string& text) {
        int n = 0;
        for (const std::string& l : lines_)
            n += l == text ? 1 : 0;
        return n;
    }

    static inline std::vector<std::string> lines_;
    std::vector<Texture*> made_;
    bool counting_ = false;
};

TEST_F(Textures, UploadHappensAtTheFirstBindAndASecondBindMakesNoGLCall) {
    Texture* t = Plain(2, 2, {kRed, kRed, kBlue, kBlue});
    EXPECT_FALSE(t->HasGLTexture()) << "creation keeps the pixels on the CPU side";
    EXPECT_EQ(t->flags & kTexFlagResident, 0u);

    CountCalls();
    const int swaps = g_numTextureSwaps;
    Graphics::SetTexture(0, t);
    EXPECT_EQ(glcount::Count("TexImage2D"), 1);
    EXPECT_TRUE(t->HasGLTexture());
    EXPECT_NE(t->flags & kTexFlagResident, 0u);
    EXPECT_EQ(_pLastTexture[0], t);
    EXPECT_EQ(g_numTextureSwaps, swaps + 1);

    glcount::Calls().clear();
    Graphics::SetTexture(0, t);
    EXPECT_TRUE(glcount::Calls().empty()) << "already bound: no GL call";

    g_ForceTextureSet = true;
    Graphics::SetTexture(0, t);
    g_ForceTextureSet = false;
    EXPECT_EQ(glcount::Count("BindTexture"), 1) << "the forced set binds again";
    EXPECT_EQ(glcount::Count("TexImage2D"), 0) << "without uploading";
}

TEST_F(Textures, ABoundTextureDrawsItsPixels) {
    Texture* t = Plain(2, 1, {kRed, kBlue});
    g_States.SetSamplerState(0, eSS_MagFilter, 0);
    ASSERT_TRUE(GR_D3D_Start_Frame());
    Graphics::Clear(kBlack, 1.0f, 0, 1);
    Graphics::DrawQuad(t, 0, 0, 40, 20, 0, 0, 1, 1, 0xFFFFFFFFu);
    ASSERT_TRUE(GR_D3D_Finish_Frame(true));
    EXPECT_EQ(GR_D3D_GetPixel(5, 10), kRed);
    EXPECT_EQ(GR_D3D_GetPixel(35, 10), kBlue);
    EXPECT_EQ(GR_D3D_GetPixel(50, 10), kBlack);
}

TEST_F(Textures, MipLevelsHalveTheSidesAndAverageTexelsRoundingDown) {
    // Channels chosen so that every mean rounds down: (1 + 2) / 2 = 1, ...
    const uint32_t a = 0x01010101u, b = 0x02020202u, c = 0xFFFFFFFFu, d = 0xFCFDFEFFu;
    struct Case {
        const char* name;
        int w, h;
        std::vector<uint32_t> pixels;
        std::vector<std::vector<uint32_t>> levels; // 1, 2, ... (sizes implied)
        std::vector<std::pair<int, int>> sizes;
    };
    const Case cases[] = {
        {"4 x 1: pairs along the row",
         4,
         1,
         {a, b, c, d},
         {{0x01010101u, 0xFDFEFEFFu}, {0x7F7F7F80u}},
         {{2, 1}, {1, 1}}},
        {"1 x 2: the pair along the column", 1, 2, {a, c}, {{0x80808080u}}, {{1, 1}}},
        {"3 x 3: the 2 x 2 block, the odd row and column dropped",
         3,
         3,
         {a, b, c, b, a, c, c, c, c},
         {{0x01010101u}},
         {{1, 1}}},
        {"1 x 1: no level", 1, 1, {c}, {}, {}},
    };
    SetMipEnable(1);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Texture* t = Plain(k.w, k.h, k.pixels);
        Graphics::SetTexture(0, t);
        EXPECT_NE(t->flags & kTexFlagHasMips, 0u) << "marked as having mipmaps";
        for (size_t i = 0; i <= k.levels.size(); ++i) {
            int w = 0, h = 0;
            std::vector<uint32_t> got = Level(t, (int)i + 1, &w, &h);
            if (i == k.levels.size()) {
                EXPECT_EQ(w, 0) << "no level past 1 x 1";
                break;
            }
            EXPECT_EQ(std::make_pair(w, h), k.sizes[i]);
            EXPECT_EQ(got, k.levels[i]) << "level " << i + 1;
        }
    }
}

TEST_F(Textures, MipEnableOneReuploadsAPngPageButNeverARaw4444Texture) {
    Texture* png = File(texfiles::SolidPNG(8, 8, kRed));
    SetMipEnable(0);
    Graphics::SetTexture(0, png);
    EXPECT_EQ(png->flags & kTexFlagHasMips, 0u);
    Graphics::SetTexture(0, nullptr);
    SetMipEnable(1);
    CountCalls();
    Graphics::SetTexture(0, png);
    EXPECT_NE(png->flags & kTexFlagHasMips, 0u);
    EXPECT_EQ(glcount::Count("DeleteTextures"), 1) << "flushed first";
    EXPECT_EQ(glcount::Count("TexImage2D"), 4) << "8 x 8 and three levels";
    int w = 0, h = 0;
    EXPECT_EQ(Level(png, 3, &w, &h), std::vector<uint32_t>{kRed});

    // A 4444 page cannot have mipmaps: neither mip setting uploads it again,
    // even when its data asks for them.
    Texture* raw = File(texfiles::Raw(2, 2, 1, std::vector<uint8_t>(8, 0xFF)));
    raw->flags |= kTexFlagWantMips;
    for (int mip : {1, 2}) {
        SCOPED_TRACE(mip);
        SetMipEnable(mip);
        Graphics::SetTexture(0, raw);
        EXPECT_EQ(raw->format, 11u);
        BindAgain(raw);
        EXPECT_EQ(glcount::Count("TexImage2D"), 0);
        EXPECT_EQ(glcount::Count("DeleteTextures"), 0);
    }
}

TEST_F(Textures, SamplerParametersAreSentOnlyWhenASettingChanged) {
    Texture* t = Plain(2, 2, std::vector<uint32_t>(4, kRed));
    Graphics::SetTexture(0, t);
    CountCalls();
    const bool linear = g_States.GetCurrentSamplerState(0, eSS_MagFilter) == 1;
    g_States.SetSamplerState(0, eSS_MagFilter, linear ? 0 : 1);
    g_States.Flush();
    EXPECT_EQ(glcount::Count("TexParameterf"), 1) << "only the changed filter";
    GLint mag = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
    EXPECT_EQ(mag, linear ? GL_NEAREST : GL_LINEAR);

    // Another texture binds with its own cache; the first one, bound again,
    // has nothing to send.
    BindAgain(t, Plain(2, 2, std::vector<uint32_t>(4, kBlue)));
    EXPECT_EQ(glcount::Count("BindTexture"), 1);
    EXPECT_EQ(glcount::Count("TexParameterf"), 0);
}

TEST_F(Textures, FlushKeepsSurfacesUnlessForcedAndTheNextBindUploadsAgain) {
    Texture* target = Keep(Graphics::CreateTexture(8, 8, 0, kTextureRenderTarget, 6));
    const uint32_t name = target->glTexture;
    Graphics::FlushTexture(target);
    EXPECT_EQ(target->glTexture, name) << "a surface survives an ordinary flush";
    EXPECT_NE(target->framebuffer, -1);

    g_bForceSurfaceFlush = true;
    Graphics::FlushTexture(target);
    g_bForceSurfaceFlush = false;
    EXPECT_FALSE(target->HasGLTexture());
    EXPECT_EQ(target->framebuffer, -1);
    EXPECT_EQ(target->flags & kTexFlagResident, 0u);
    Graphics::SetTexture(1, target);
    EXPECT_TRUE(target->HasGLTexture());
    EXPECT_NE(target->framebuffer, -1) << "rebuilt with a new framebuffer";

    Texture* t = Plain(2, 2, std::vector<uint32_t>(4, kRed));
    Graphics::SetTexture(0, t);
    Graphics::FlushTexture(t);
    EXPECT_FALSE(t->HasGLTexture());
    EXPECT_EQ(_pLastTexture[0], nullptr) << "unbound where it was recorded";
    EXPECT_TRUE(g_LastTextureDirty[0]);
    ASSERT_NE(t->pixels, nullptr) << "the pixels stay";
    Graphics::SetTexture(0, t);
    EXPECT_TRUE(t->HasGLTexture());
    EXPECT_NE(t->flags & kTexFlagResident, 0u);
}

TEST_F(Textures, UpdateRegionClipsToTheTextureAndSkipsEmptyRectangles) {
    Texture* t = Plain(4, 4, std::vector<uint32_t>(16, kRed));
    EXPECT_TRUE(Graphics::UpdateRegion(t, 0, 0, 4, 4)) << "not on the GPU: nothing to do";
    EXPECT_FALSE(Graphics::UpdateRegion(nullptr, 0, 0, 4, 4));
    Graphics::SetTexture(0, t);
    CountCalls();
    EXPECT_TRUE(Graphics::UpdateRegion(t, 10, 10, 2, 2));
    EXPECT_TRUE(Graphics::UpdateRegion(t, 1, 1, 0, 3));
    EXPECT_TRUE(glcount::Calls().empty()) << "wholly outside or empty";

    reinterpret_cast<uint32_t*>(t->pixels)[0] = kBlue;
    reinterpret_cast<uint32_t*>(t->pixels)[5] = kBlue;
    EXPECT_TRUE(Graphics::UpdateRegion(t, -1, -1, 2, 2));
    EXPECT_EQ(glcount::Count("TexSubImage2D"), 1);
    int w = 0, h = 0;
    std::vector<uint32_t> level = Level(t, 0, &w, &h);
    EXPECT_EQ(level[0], kBlue) << "the clipped 1 x 1 corner";
    EXPECT_EQ(level[5], kRed) << "outside the clipped rectangle";
}

TEST_F(Textures, CopySurfaceClearsForSmallerSourcesAndDropsWhatLiesOutside) {
    Texture* t = Keep(Graphics::CreateTexture(4, 2, 0, 0, 6));
    memset(t->pixels, 0x77, 4 * 2 * 4);
    const std::vector<uint32_t> small = {kRed, kBlue};
    ASSERT_TRUE(Graphics::CopySurface(t, 0, 2, 1, small.data()));
    const auto* p = reinterpret_cast<const uint32_t*>(t->pixels);
    EXPECT_EQ(std::vector<uint32_t>(p, p + 8), (std::vector<uint32_t>{kRed, kBlue, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(t->HasGLTexture()) << "uploaded when not on the GPU yet";

    // A source wider and taller than the texture: its own stride, the rest dropped.
    std::vector<uint32_t> big(8 * 4, kBlack);
    big[8] = kBlue;
    ASSERT_TRUE(Graphics::CopySurface(t, 0, 8, 4, big.data()));
    EXPECT_EQ(p[4], kBlue) << "row 1 comes from the source's row 1";

    Texture* target = Keep(Graphics::CreateTexture(4, 4, 0, kTextureRenderTarget, 6));
    EXPECT_FALSE(Graphics::CopySurface(target, 0, 4, 4, big.data())) << "no CPU pixels";
}

TEST_F(Textures, FileKindsGiveTheSizeAndFormatFromTheirHeaders) {
    std::vector<uint8_t> pvr(52, 0);
    pvr[4] = 12;
    pvr[8] = 20;
    memcpy(&pvr[44], "PVR!", 4);
    std::vector<uint8_t> qoi = {'f', 'i', 'o', 'q', 5, 0, 7, 0, 0, 0, 0, 0};
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int w, h, bpp, format;
    };
    const Case cases[] = {
        {"raw 32-bit", texfiles::Raw(3, 2, 0, std::vector<uint8_t>(24)), 3, 2, 32, 6},
        {"raw 4444", texfiles::Raw(3, 2, 1, std::vector<uint8_t>(12)), 3, 2, 16, 11},
        {"PNG", texfiles::SolidPNG(9, 4, kRed), 9, 4, 32, 6},
        {"QOI", qoi, 5, 7, 32, 6},
        {"PVR", pvr, 20, 12, 32, 6},
        {"unknown", {1, 2, 3, 4, 5}, 0, 0, 16, 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ImageInfo info{};
        Texture* t = Keep(Graphics::CreateTextureFromFile(texfiles::Managed(k.bytes), (int)k.bytes.size(),
                                                          &info, 3, false));
        EXPECT_EQ(info.width, k.w);
        EXPECT_EQ(info.height, k.h);
        EXPECT_EQ(info.bpp, k.bpp);
        EXPECT_EQ(info.format, k.format);
        EXPECT_EQ(t->width, k.w);
        EXPECT_NE(t->flags & kTexFlagNoScale, 0u);
        EXPECT_FALSE(t->HasGLTexture()) << "nothing decoded or uploaded";
    }
}

TEST_F(Textures, BrokenFilesStayOffTheGPUAndEveryAttemptIsLogged) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* line;
    };
    const Case cases[] = {
        {"raw rows past the end", texfiles::Raw(64, 64, 0, std::vector<uint8_t>(16)),
         "FAILED: RAW texture rows do not fit the file (32 bytes)\n"},
        {"raw of a huge size", texfiles::Raw(0x7FFFFFFF, 0x7FFFFFFF, 0, {}),
         "FAILED: RAW texture rows do not fit the file (16 bytes)\n"},
        {"PNG signature only",
         {0x89, 'P', 'N', 'G', 1, 2, 3, 4},
         "LoadTextureFromPNG :: a PNG error occured\n"},
        {"unknown kind", {'A', 'B', 'C', 'D', 0}, "FAILED: Unknown texture format. 44434241\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        lines_.clear();
        Texture* t = File(k.bytes);
        Graphics::SetTexture(0, t);
        EXPECT_FALSE(t->HasGLTexture());
        EXPECT_NE(t->flags & kTexFlagResident, 0u) << "resident, so that its group can count as uploaded";
        Graphics::SetTexture(0, nullptr);
        Graphics::SetTexture(0, t);
        EXPECT_EQ(Logged(k.line), 2) << "the next bind tries again";
    }
}

TEST_F(Textures, TheLiveRenderTargetIsNotBound) {
    Texture* target = Keep(Graphics::CreateTexture(8, 8, 0, kTextureRenderTarget, 6));
    ASSERT_TRUE(Graphics::SaveRenderTarget());
    ASSERT_TRUE(Graphics::SetRenderTarget(0, target));
    CountCalls();
    Graphics::SetTexture(1, target);
    EXPECT_EQ(glcount::Count("BindTexture"), 0);
    EXPECT_EQ(Logged("Trying to set texture that is also bound as surface - bailing...\n"), 1);
    EXPECT_TRUE(Graphics::RestoreRenderTarget());
}

TEST_F(Textures, FreeingReleasesTheKeptFileUnlessItIsABuiltInImage) {
    // A large file, counted in the manager's bytes in use while it lives.
    std::vector<uint8_t> bytes = texfiles::Raw(256, 256, 0, std::vector<uint8_t>(256 * 256 * 4));
    const int64_t before = MemoryManager::m_InUse;
    unsigned char* data = texfiles::Managed(bytes);
    Texture* t = Graphics::CreateTextureFromFile(data, (int)bytes.size(), nullptr, 6, true);
    Graphics::SetTexture(0, t);
    ASSERT_GE(MemoryManager::m_InUse - before, (int64_t)bytes.size());
    Graphics::FreeTexture(t);
    EXPECT_LT(MemoryManager::m_InUse - before, (int64_t)bytes.size()) << "the file went with the texture";
    EXPECT_EQ(_pLastTexture[0], nullptr);

    RomDisk::Init(g_RomDisk);
    Texture* font = RomDisk::LoadTexture(kRomDiskDebugFont);
    Graphics::FreeTexture(font); // the built-in image's bytes stay
    EXPECT_EQ(memcmp(RomDisk::Load(kRomDiskDebugFont), "RAW ", 4), 0);
}

} // namespace
