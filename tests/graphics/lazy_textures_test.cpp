// Texture slots that load lazily: an absent page is requested by the first
// GR_Texture_Get, a placeholder is lent meanwhile (the loading sprite's first
// frame, else the fallback image), automatic loading can be turned off except
// for the engine's own groups, and a freed page of the game data loads again.
#include "engine/graphics/texture/texture_slots.h"

#include <gtest/gtest.h>

#include "engine/graphics/gl/textures.h"
#include "engine/graphics/sprite/sprite.h"
#include "engine/support/memory/memory_manager.h"
#include "tests/graphics/texture_load_fixture.h"

namespace {

class LazyTextures : public texload::TextureLoadTest {
protected:
    void SetUp() override {
        TextureLoadTest::SetUp();
        fallbackPage_ = GR_Texture_Create_Empty(2, 2, false, false, 0);
        spritePage_ = GR_Texture_Create_Empty(2, 2, false, false, 0);
    }
    // The embedded image "__fallbacktexture__" on fallbackPage_, read from an
    // "EMBI" chunk and set up as the fallback.
    void UseFallbackImage() {
        datafile::TexturePageEntry entry;
        entry.label = "fallback";
        datafile::GameDataFile f;
        f.Add(datafile::TexturePageEntriesChunk({entry}));
        f.Add(datafile::EmbeddedImagesChunk({{"__fallbacktexture__", "fallback"}}));
        embi_ = f.Build();
        const uint32_t body = ChunkIn(embi_, "EMBI") + 8;
        uint32_t length;
        memcpy(&length, &embi_[body - 4], 4);
        ASSERT_TRUE(EmbeddedImages_Load(&embi_[body], length, embi_.data(), (uint32_t)embi_.size()));
        SetupFallbackTexture();
        ASSERT_NE(g_pFallbackTexture, nullptr);
        g_pFallbackTexture->entry->tp = (int16_t)fallbackPage_;
    }
    static uint32_t ChunkIn(const std::vector<uint8_t>& image, const char* tag) {
        for (uint32_t at = 8; at + 8 <= image.size();) {
            uint32_t length;
            memcpy(&length, &image[at + 4], 4);
            if (memcmp(&image[at], tag, 4) == 0) return at;
            at += 8 + length;
        }
        return 0;
    }
    // A page without a group whose file "texture_<n>.ovtex" is in the save area.
    int LoosePage(int dataIndex) {
        WriteFile("texture_" + std::to_string(dataIndex) + ".ovtex", texfiles::SolidPNG(4, 4, 0xFF00FF00u));
        return PageSlot(dataIndex, 0);
    }
    const Texture* Own(int id) const { return GR_Texture_Get_NoLoad(id)->texture; }

    int fallbackPage_ = -1, spritePage_ = -1;
    std::vector<uint8_t> embi_;
};

TEST_F(LazyTextures, AnAbsentPageLoadsOnDemandAndAFreedPageLoadsAgain) {
    const int page = LoosePage(3);
    EXPECT_EQ(GR_Texture_Get(page, false, false, false, true), nullptr) << "absent, nothing to lend";
    EXPECT_NE(g_pTexLoadMan->GetTextureLoadRequestInProgress(page, true), -1);
    EXPECT_EQ(GR_Texture_Get(page, false, false, false, true), nullptr);
    EXPECT_EQ(PendingTextureRequests(), 1) << "one request per page";
    FramesUntil([&] { return Present(page); });
    ASSERT_TRUE(Present(page));
    EXPECT_EQ(GR_Texture_Get(page, false, false, false, true), GR_Texture_Get_NoLoad(page));
    EXPECT_TRUE(Own(page)->HasGLTexture());

    GR_Texture_Free(page);
    ASSERT_NE(GR_Texture_Get_NoLoad(page), nullptr) << "a game-data page keeps its id";
    EXPECT_FALSE(Present(page));
    GR_Texture_Get(page, false, false, false, true);
    FramesUntil([&] { return Present(page); });
    EXPECT_TRUE(Present(page));
}

TEST_F(LazyTextures, ABorrowedSlotIsNotPresentYetDrawsWithThePlaceholder) {
    UseFallbackImage();
    const int page = LoosePage(1);
    RTexture* slot = GR_Texture_Get(page, false, false, false, true);
    ASSERT_EQ(slot, GR_Texture_Get_NoLoad(page));
    EXPECT_TRUE(slot->borrowed);
    EXPECT_EQ(slot->texture, Own(fallbackPage_));
    EXPECT_FALSE(GR_Texture_Exists(page, false, false, false, true));
    EXPECT_EQ(GR_Texture_Get_Surface(page), nullptr);

    // The loading sprite's first frame comes before the fallback image.
    OvTPageEntry frame{};
    frame.tp = (int16_t)spritePage_;
    auto* sprite = new CSprite();
    sprite->i_numFrames = 1;
    // The entry array is the sprite's (as the loader makes it); the entry is not.
    sprite->i_ppTPE =
        static_cast<OvTPageEntry**>(MemoryManager::Alloc(sizeof(OvTPageEntry*), __FILE__, __LINE__, true));
    sprite->i_ppTPE[0] = &frame;
    g_pTexLoadMan->loadingSprite = Sprite_Add(sprite);
    const int other = LoosePage(2);
    EXPECT_EQ(GR_Texture_Get(other, false, false, false, true)->texture, Own(spritePage_));

    // The real texture replaces the placeholder once loaded.
    FramesUntil([&] { return Present(page) && Present(other); });
    EXPECT_FALSE(slot->borrowed);
    EXPECT_NE(slot->texture, Own(fallbackPage_));

    // A slot that borrowed a texture which is freed loses it.
    const int third = LoosePage(4);
    GR_Texture_Get(third, false, false, false, true);
    ASSERT_TRUE(GR_Texture_Get_NoLoad(third)->borrowed);
    GR_Texture_Free(spritePage_);
    EXPECT_EQ(GR_Texture_Get_NoLoad(third)->texture, nullptr);
    EXPECT_FALSE(GR_Texture_Get_NoLoad(third)->borrowed);
}

TEST_F(LazyTextures, WithAutomaticLoadingOffOnlyTheEnginesOwnGroupsLoad) {
    UseFallbackImage();
    const int ordinary = LoosePage(5);
    const int own = LoosePage(6);
    datafile::TextureGroup engine;
    engine.name = "__Ov__internal";
    engine.pages = {own};
    LoadGroups({engine});
    EXPECT_TRUE(GR_Texture_Get_NoLoad(own)->internalGroup);
    WriteFile("__Ov__internal_0.png", texfiles::SolidPNG(4, 4, 0xFF00FF00u));

    g_pTexLoadMan->autoLoad = 0;
    RTexture* slot = GR_Texture_Get(ordinary, false, false, false, true);
    ASSERT_NE(slot, nullptr);
    EXPECT_TRUE(slot->borrowed) << "the placeholder";
    EXPECT_EQ(g_pTexLoadMan->GetTextureLoadRequestInProgress(ordinary, false), -1) << "no load started";
    GR_Texture_Get(own, false, false, false, true);
    EXPECT_NE(g_pTexLoadMan->GetTextureLoadRequestInProgress(own, false), -1);
    FramesUntil([&] { return Present(own); });
    EXPECT_TRUE(Present(own));
    EXPECT_FALSE(Present(ordinary));
    EXPECT_NE(GR_Texture_Get(ordinary, false, true, false, true), nullptr) << "a forced load still loads";
    EXPECT_NE(g_pTexLoadMan->GetTextureLoadRequestInProgress(ordinary, false), -1);
}

TEST_F(LazyTextures, WithoutAsynchronousLoadingTheFirstGetLoadsThePage) {
    const int page = LoosePage(8);
    g_pTexLoadMan->asyncLoading = 0;
    RTexture* slot = GR_Texture_Get(page, false, false, false, true);
    ASSERT_NE(slot, nullptr);
    EXPECT_TRUE(Present(page));
    EXPECT_TRUE(slot->texture->HasGLTexture()) << "read, created and uploaded within the call";
    EXPECT_EQ(PendingTextureRequests(), 0);

    // An embedded group's page with no texture looks for a file of its own,
    // and fails when there is none.
    const int embedded = PageSlot(9, 0);
    datafile::TextureGroup wad;
    wad.name = "wadpages";
    wad.pages = {embedded};
    LoadGroups({wad});
    EXPECT_EQ(GR_Texture_Get(embedded, false, false, false, true), nullptr);
    EXPECT_EQ(GR_Texture_Get_NoLoad(embedded)->loadFailed, 0xFFFFFFFFu);
}

} // namespace
