// Skeleton sprites: building from stored blocks and from files, page
// textures, the stored-text key and the name lists.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/render/skeleton_kit/skeleton_kit.h"
#include "engine/render/skeleton_sprite.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/rvalue.h"
#include "engine/support/ds/ds_handles.h"
#include "engine/support/ds/ds_list.h"
#include "engine/support/ds/ds_map.h"
#include "tests/common/console_lines.h"
#include "tests/common/temp_save_area.h"
#include "tests/graphics/gl_test_context.h"
#include "tests/render/skeleton_sprite_fixture.h"

namespace {

using namespace skeltest;

class SkeletonSpriteTest : public gltest::DeviceTest {};

std::vector<int> PageWidths(const CSkeletonSprite& s) {
    std::vector<int> out;
    for (const spAtlasPage* p = s.m_pAtlas->pages; p != nullptr; p = p->next)
        out.push_back(p->width);
    return out;
}

TEST_F(SkeletonSpriteTest, PagesTakeTheRecordsInOrderAndReuseTheLast) {
    const std::string atlas = AtlasOfPages(4);
    const std::vector<TextureRecord> records = {
        {4, 4, WhitePng(4, 4)}, {8, 8, WhitePng(8, 8)}, {12, 12, WhitePng(12, 12)}};
    const std::vector<uint8_t> block = StoredBlock(kDrawSkeleton, atlas, records);
    CSkeletonSprite sprite(block.data(), (int)strlen(kDrawSkeleton), (int)atlas.size(), 3);
    ASSERT_TRUE(sprite.HasData()) << g_pLastSpineError;
    ASSERT_EQ(sprite.GetNumAtlasTextures(), 4);
    EXPECT_EQ(PageWidths(sprite), (std::vector<int>{4, 8, 12, 12})) << "page 4 takes record 3 again";
    for (int p = 0; p < 4; ++p)
        EXPECT_GE(sprite.GetAtlasTextureID(p), 0) << p;
    EXPECT_NE(sprite.GetAtlasTextureID(2), sprite.GetAtlasTextureID(3));
}

TEST_F(SkeletonSpriteTest, OneTextureBlockAndTheKeyIsShared) {
    // Version 0/1: one image after the texts.
    const std::string atlas = AtlasOfPages(1);
    const std::string json = kPlainSkeleton;
    std::vector<uint8_t> block = StoredBlock(json, atlas, {});
    const std::vector<uint8_t> png = WhitePng(4, 4);
    block.insert(block.end(), png.begin(), png.end());
    CSkeletonSprite sprite(block.data(), (int)json.size(), (int)atlas.size(), (int)png.size(), 4, 4);
    EXPECT_TRUE(sprite.HasData()) << g_pLastSpineError;
    // The block stays in its stored form: loading it again reads the same.
    CSkeletonSprite again(block.data(), (int)json.size(), (int)atlas.size(), (int)png.size(), 4, 4);
    EXPECT_TRUE(again.HasData());

    // Another key reads the stored texts as garbage: no data, a reason.
    const SkeletonTextKey saved = g_SkeletonTextKey;
    g_SkeletonTextKey = SkeletonTextKey{0x11, [](uint8_t k) { return (uint8_t)(k + 3); }};
    CSkeletonSprite wrong(block.data(), (int)json.size(), (int)atlas.size(), (int)png.size(), 4, 4);
    g_SkeletonTextKey = saved;
    EXPECT_FALSE(wrong.HasData());
    EXPECT_NE(g_pLastSpineError[0], '\0');
}

TEST_F(SkeletonSpriteTest, BrokenTextsGiveNoDataAndAReason) {
    for (const char* json :
         {"{\"bones\": [", "not json", "{\"slots\": [{\"name\": \"s\", \"bone\": \"none\"}]}"}) {
        SCOPED_TRACE(json);
        g_pLastSpineError[0] = '\0';
        std::unique_ptr<CSkeletonSprite> sprite(MakeSprite(json));
        EXPECT_FALSE(sprite->HasData());
        EXPECT_NE(g_pLastSpineError[0], '\0');
    }
    const std::string atlas = "\x01\x02 not an atlas";
    const std::vector<uint8_t> block = StoredBlock(kPlainSkeleton, atlas, {});
    CSkeletonSprite sprite(block.data(), (int)strlen(kPlainSkeleton), (int)atlas.size(), 0);
    EXPECT_FALSE(sprite.HasData());
    EXPECT_EQ(sprite.GetAtlasTextureID(0), -1);
}

TEST_F(SkeletonSpriteTest, AtlasTextureIdsOutOfRangeNameTheFirstPage) {
    std::unique_ptr<CSkeletonSprite> sprite(MakeSprite(kDrawSkeleton, 2));
    ASSERT_EQ(sprite->GetNumAtlasTextures(), 2);
    const int first = sprite->GetAtlasTextureID(0), second = sprite->GetAtlasTextureID(1);
    EXPECT_NE(first, second);
    EXPECT_EQ(sprite->GetAtlasTextureID(5), first);
    EXPECT_EQ(sprite->GetAtlasTextureID(2), first);
    EXPECT_EQ(sprite->GetAtlasTextureID(-1), first);
    CSkeletonSprite empty;
    EXPECT_EQ(empty.GetNumAtlasTextures(), 0);
    EXPECT_EQ(empty.GetAtlasTextureID(0), -1);
}

TEST_F(SkeletonSpriteTest, NameListsAndSlotMapsFollowTheData) {
    std::unique_ptr<CSkeletonSprite> sprite(MakeSprite(kDrawSkeleton));
    auto names = [](const CDS_List& list) {
        std::vector<std::string> out;
        for (int i = 0; i < list.Size(); ++i)
            out.push_back(const_cast<CDS_List&>(list).GetValue(i)->pRefString->m_thing);
        return out;
    };
    CDS_List animations, slots, bones, skins;
    sprite->GetAnimationList(&animations);
    sprite->GetSlotList(&slots);
    sprite->GetBoneList(&bones);
    sprite->GetSkinList(&skins);
    EXPECT_EQ(names(animations), (std::vector<std::string>{"idle", "other"}));
    EXPECT_EQ(names(slots), (std::vector<std::string>{"back", "glow", "hit"}));
    EXPECT_EQ(names(bones), (std::vector<std::string>{"root"}));
    EXPECT_EQ(names(skins), (std::vector<std::string>{"default"}));

    CDS_List maps;
    sprite->GetSlotData(&maps);
    ASSERT_EQ(maps.Size(), 3);
    CDS_Map* glow = GetDsMap((int)maps.GetValue(1)->val);
    ASSERT_NE(glow, nullptr);
    RValue key;
    OvCreateString(&key, "attachment");
    EXPECT_STREQ(glow->Find(&key)->m_value.pRefString->m_thing, "r2");
    FREE_RValue(&key);
    sprite->GetSlotData(nullptr); // nothing without a list
}

// Files in the save area: "<folder>/<base>.json" and ".atlas", pages beside.
class SkeletonFileTest : public SkeletonSpriteTest {
protected:
    void SetUp() override {
        SkeletonSpriteTest::SetUp();
        area_.emplace("skeleton_files");
        dir_ = area_->SaveArea() + "rig/";
        std::filesystem::create_directories(dir_);
        Write("hero.json", kDrawSkeleton);
        Write("hero.atlas", AtlasOfPages(2));
        const std::vector<uint8_t> png = WhitePng(4, 4);
        Write("p1.png", std::string(png.begin(), png.end()));
        testsupport::CaptureConsole();
    }
    void TearDown() override {
        testsupport::StopConsoleCapture();
        area_.reset();
        SkeletonSpriteTest::TearDown();
    }
    void Write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir_ + name, std::ios::binary) << bytes;
    }
    std::optional<testsupport::TempSaveArea> area_;
    std::string dir_;
};

TEST_F(SkeletonFileTest, PathFormsNameTheSameTwoFiles) {
    for (const char* path : {"rig/hero.json", "rig\\hero.json", "rig/hero", "rig/hero.JSON"}) {
        SCOPED_TRACE(path);
        testsupport::ConsoleLines().clear();
        CSkeletonSprite sprite(path);
        EXPECT_TRUE(sprite.HasData());
        EXPECT_TRUE(testsupport::Logged("First region name: r1, x: 0, y: 0"));
        EXPECT_TRUE(testsupport::Logged("First page name: p1.png, size: 4, 4"));
        EXPECT_TRUE(testsupport::Logged("Default skin name: default"));
        // p2.png is missing: that page has no texture, never slot 0.
        EXPECT_GE(sprite.GetAtlasTextureID(0), 0);
        EXPECT_EQ(sprite.GetAtlasTextureID(1), -1);
    }
}

TEST_F(SkeletonFileTest, MissingFilesAndPathsWithoutAFolderGiveNoData) {
    CSkeletonSprite missing("rig/villain.json");
    EXPECT_FALSE(missing.HasData());
    Write("broken.json", "{\"bones\": [");
    Write("broken.atlas", AtlasOfPages(1));
    CSkeletonSprite broken("rig/broken.json");
    EXPECT_FALSE(broken.HasData());
    EXPECT_TRUE(testsupport::Logged("Error: "));
    // A bare name is refused before any file is read.
    std::ofstream(area_->SaveArea() + "hero.json") << kDrawSkeleton;
    std::ofstream(area_->SaveArea() + "hero.atlas") << AtlasOfPages(2);
    CSkeletonSprite bare("hero.json");
    EXPECT_FALSE(bare.HasData());
    EXPECT_TRUE(testsupport::Logged("Skeleton file \"hero.json\" has no folder separator"));
}

} // namespace
