// Texture slots: claiming and reusing ids, what each creation makes, the
// sizes a slot reports, filling and freeing.
#include "engine/graphics/texture/texture_slots.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/graphics/gl/device.h"
#include "engine/graphics/gl/textures.h"
#include "engine/host/engine_services.h"
#include "tests/graphics/texture_files.h"

namespace {

class TextureSlots : public ::testing::Test {
protected:
    void SetUp() override { Engine_ResetForTests(); }
    void TearDown() override { Engine_ResetForTests(); }
};

TEST_F(TextureSlots, AFreedRunTimeIdIsReusedWhileAGameDataPageKeepsItsId) {
    const int a = GR_Texture_Create_Empty(4, 4, false, false, 0);
    const int b = GR_Texture_Create_Empty(4, 4, false, false, 0);
    const int c = GR_Texture_Create_Empty(4, 4, false, false, 0);
    EXPECT_EQ(std::vector<int>({a, b, c}), std::vector<int>({0, 1, 2}));
    GR_Texture_Free(c);
    GR_Texture_Free(a);
    EXPECT_EQ(GR_Texture_Get_NoLoad(a), nullptr);
    EXPECT_EQ(GR_Texture_Create_Empty(2, 2, false, false, 0), a) << "the lowest free id first";
    EXPECT_EQ(GR_Texture_Create_Empty(2, 2, false, false, 0), c);
    EXPECT_EQ(tex_numb, 3) << "no new slot while one is free";

    // A page of the game data keeps its slot (and id) when its texture goes.
    const int page = GR_Texture_Create(nullptr, 0, false, false);
    GR_Texture_Get_NoLoad(page)->dataIndex = 0;
    GR_Texture_Free(page);
    ASSERT_NE(GR_Texture_Get_NoLoad(page), nullptr);
    EXPECT_EQ(GR_Texture_Create_Empty(2, 2, false, false, 0), page + 1);

    // Invalid ids are not errors.
    GR_Texture_Free(-1);
    GR_Texture_Free(tex_numb);
    EXPECT_FALSE(GR_Texture_Exists(99, true, false, false, false));
    EXPECT_EQ(GR_Texture_Get_Width(99), 1.0f);
    EXPECT_EQ(GR_Texture_Get_Surface(-5), nullptr);
}

TEST_F(TextureSlots, CreationsFillTheSlotAndStampTheTextureWithItsId) {
    const std::vector<uint8_t> png = texfiles::SolidPNG(6, 3, 0xFF0000FFu);
    const std::vector<uint32_t> pixels(2 * 2, 0xFF00FF00u);
    struct Case {
        const char* name;
        int id;
        int width, height, pageWidth, pageHeight;
        bool fileKept;
    };
    const Case cases[] = {
        {"file, scalable", GR_Texture_Create(texfiles::Managed(png), (uint32_t)png.size(), false, true), 6, 3,
         6, 3, true},
        {"file", GR_Texture_Create_From_File(texfiles::Managed(png), (uint32_t)png.size()), 6, 3, 6, 3, true},
        {"pixels",
         GR_Texture_Create_And_Fill(2, 2, reinterpret_cast<const unsigned char*>(pixels.data()), 16), 2, 2, 2,
         2, false},
        {"bytes of another count are a file",
         GR_Texture_Create_And_Fill(10, 10, texfiles::Managed(png), (int)png.size()), 10, 10, 6, 3, true},
        {"empty", GR_Texture_Create_Empty(5, 7, false, false, 2), 5, 7, 5, 7, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const RTexture* r = GR_Texture_Get_NoLoad(k.id);
        ASSERT_NE(r, nullptr);
        ASSERT_NE(r->texture, nullptr);
        EXPECT_EQ(r->texture->slotId, k.id);
        EXPECT_EQ(r->dataIndex, -1);
        EXPECT_EQ(r->groupIndex, -1);
        EXPECT_EQ(std::vector<int>({r->width, r->height, r->pageWidth, r->pageHeight}),
                  std::vector<int>({k.width, k.height, k.pageWidth, k.pageHeight}));
        EXPECT_EQ(r->texelW, 1.0f / float(k.pageWidth));
        EXPECT_EQ(r->texture->fileData != nullptr, k.fileKept);
    }
    EXPECT_EQ(GR_Texture_Get_NoLoad(cases[0].id)->texture->flags & kTexFlagNoScale, 0u);
    EXPECT_NE(GR_Texture_Get_NoLoad(cases[1].id)->texture->flags & kTexFlagNoScale, 0u);
    EXPECT_EQ(GR_Texture_Get_NoLoad(cases[4].id)->texture->format, 13u) << "format 2 is recorded as 13";

    const RTexture* empty = GR_Texture_Get_NoLoad(GR_Texture_Create(nullptr, 0, false, false));
    EXPECT_EQ(empty->texture, nullptr);
    EXPECT_EQ(std::vector<int>({empty->width, empty->height, empty->pageWidth, empty->pageHeight}),
              std::vector<int>({1, 1, 1, 1}));
    EXPECT_EQ(GR_Texture_Create_Direct(nullptr), -1);
    EXPECT_EQ(GR_Texture_Create_Bitmap(nullptr, false, false), -1);
}

TEST_F(TextureSlots, APageLimitedToTheMaximumSizeReportsTheUsedFraction) {
    g_SupportNPOT = false;
    MAX_TEXTURE_SIZE = 64;
    const int id = GR_Texture_Create_Empty(96, 32, false, false, 0);
    const RTexture* r = GR_Texture_Get_NoLoad(id);
    EXPECT_EQ(r->pageWidth, 64);
    EXPECT_EQ(GR_Texture_Get_Width(id), 96.0f / 64.0f);
    EXPECT_EQ(GR_Texture_Get_Height(id), 1.0f);

    // Filling the slot copies its used size into the smaller page: the rows
    // are cut, nothing is written past the page.
    std::vector<uint32_t> pixels(96 * 32, 0xFF0000FFu);
    TDWordArray words{(int32_t)pixels.size(), pixels.data()};
    EXPECT_TRUE(GR_Texture_Fill(id, &words));
    EXPECT_EQ(reinterpret_cast<uint32_t*>(r->texture->pixels)[63], 0xFF0000FFu);
    words.length = 96 * 31;
    EXPECT_FALSE(GR_Texture_Fill(id, &words)) << "fewer pixels than the slot's size";
}

TEST_F(TextureSlots, BytesBecomeWhitePixelsWithThatAlpha) {
    unsigned char alpha[] = {0x00, 0x80, 0xFF, 0x10};
    DynamicArrayOfByte bytes{4, alpha};
    const int id = GR_Texture_Create_Bytes(2, 2, &bytes);
    ASSERT_NE(id, -1);
    const auto* p = reinterpret_cast<const uint32_t*>(GR_Texture_Get_NoLoad(id)->texture->pixels);
    EXPECT_EQ(std::vector<uint32_t>(p, p + 4),
              (std::vector<uint32_t>{0x00FFFFFFu, 0x80FFFFFFu, 0xFFFFFFFFu, 0x10FFFFFFu}));

    bytes.length = 3;
    const int32_t slots = tex_numb;
    EXPECT_EQ(GR_Texture_Create_Bytes(2, 2, &bytes), -1) << "fewer bytes than pixels";
    EXPECT_EQ(GR_Texture_Create_Bytes(0, 2, &bytes), -1);
    EXPECT_EQ(tex_numb, slots) << "no slot is left taken";
}

TEST_F(TextureSlots, EndFreesEveryTextureAndTheTable) {
    for (int i = 0; i < 3; ++i)
        GR_Texture_Create_Empty(4, 4, false, false, 0);
    GR_Texture_End();
    EXPECT_EQ(tex_numb, 0);
    EXPECT_EQ(tex_textures.arr, nullptr);
    EXPECT_EQ(Texture::ms_pFirst, nullptr) << "every texture record freed";
}

} // namespace
