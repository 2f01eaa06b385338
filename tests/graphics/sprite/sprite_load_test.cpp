// The "SPRT" chunk through the data-file loader: every record layout made by
// the writer, the table it fills, and broken records that must fail the load
// with a message instead of reading outside the file.
#include "engine/graphics/sprite/sprite_load.h"

#include <gtest/gtest.h>

#include <climits>

#include "engine/graphics/graphics_services.h"
#include "engine/graphics/sprite/sprite_table.h"
#include "engine/render/skeleton_sprite.h"
#include "engine/sequence/sequence.h"
#include "tests/runner/loader_fixture.h"

namespace {

using datafile::GameDataFile;
using datafile::Sprite;
using datafile::TexturePageEntry;
using loader_test::Cap;
using loader_test::LoaderTest;

// Three 8 x 4 page entries labelled "e0".."e2".
std::vector<TexturePageEntry> Entries() {
    std::vector<TexturePageEntry> out;
    for (int i = 0; i < 3; ++i) {
        TexturePageEntry e;
        e.x = (int16_t)(8 * i);
        e.w = e.cropw = e.ow = 8;
        e.h = e.croph = e.oh = 4;
        e.label = "e" + std::to_string(i);
        out.push_back(e);
    }
    return out;
}

class SpriteLoad : public LoaderTest {
protected:
    // Loads a file of the header (generation 2 sets g_isTarsel), the entries
    // and the sprites; answers the load's result.
    bool LoadSprites(const std::vector<std::optional<Sprite>>& sprites, bool tarsel = true) {
        GameDataFile f;
        datafile::Header h = loader_test::SmallHeader();
        h.generation = tarsel ? 2 : 1;
        f.Add(datafile::HeaderChunk(h));
        f.Add(datafile::TexturePageEntriesChunk(Entries()));
        f.Add(datafile::SpritesChunk(sprites, tarsel));
        bytes_ = f.Build();
        return Walk();
    }
    // Both walks of bytes_ (the first one reads g_isTarsel from the header).
    bool Walk() {
        const bool ok = BothWalks(bytes_);
        image_ = g_pGameFileBuffer;
        return ok;
    }
    // A file offset of the loaded image.
    uint32_t At(const void* p) const { return (uint32_t)(static_cast<const unsigned char*>(p) - image_); }
    // The offset of entry i in the loaded "TPAG" chunk.
    uint32_t EntryAt(int i) const {
        const uint32_t tpag = loader_test::FindChunk(bytes_, "TPAG") + 8;
        return Wad_ReadU32(image_ + tpag + 4 + 4 * i);
    }
    static bool Logged(const std::string& start) {
        for (const std::string& l : Cap().lines)
            if (l.rfind(start, 0) == 0) return true;
        return false;
    }

    std::vector<uint8_t> bytes_;
    unsigned char* image_ = nullptr;
};

Sprite Frames(int n) {
    Sprite s;
    s.width = 8;
    s.height = 4;
    for (int i = 0; i < n; ++i)
        s.frames.push_back("e" + std::to_string(i));
    return s;
}

TEST_F(SpriteLoad, EveryBitmapLayoutFindsItsFramesAndMasks) {
    struct Case {
        const char* what;
        bool tarsel;
        bool extended;
        int version;
        bool countAt60;
        int frames, masks;
        int expectFrames;
    };
    const Case cases[] = {
        {"plain", true, false, 0, false, 2, 2, 2},
        {"plain, count 0 then the real count at 60", true, false, 0, true, 3, 1, 3},
        {"plain without the newer runtime", false, false, 0, false, 3, 0, 3},
        {"extended v1: count at 76", true, true, 1, false, 2, 0, 2},
        {"extended v2: count at 80", true, true, 2, false, 3, 3, 3},
        {"extended v3: count at 84", true, true, 3, false, 1, 1, 1},
        {"extended without the newer runtime: no count word", false, true, 3, false, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sprite s = Frames(c.frames);
        s.extended = c.extended;
        s.version = c.version;
        s.count_at_60 = c.countAt60;
        for (int m = 0; m < c.masks; ++m)
            s.masks.push_back(std::vector<uint8_t>(4, (uint8_t)(0x80 | m))); // 1 byte a row, 4 rows
        ASSERT_TRUE(LoadSprites({s}, c.tarsel));
        CSprite* sprite = Sprite_Data(0);
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->i_kind, SPRITE_KIND_BITMAP);
        ASSERT_EQ(sprite->i_numFrames, c.expectFrames);
        for (int i = 0; i < c.expectFrames; ++i)
            EXPECT_EQ(At(sprite->i_ppTPE[i]), EntryAt(i));
        EXPECT_EQ(sprite->i_numMasks, c.masks);
        if (c.masks == 0) {
            EXPECT_EQ(sprite->i_pMaskData, nullptr);
        } else {
            ASSERT_NE(sprite->i_pMaskData, nullptr);
            EXPECT_EQ(sprite->i_pMaskData[4 * (c.masks - 1)], 0x80 | (c.masks - 1)) << "last mask";
            EXPECT_EQ(sprite->i_sepMasks, c.masks == c.frames);
        }
        ResetLoader();
    }
}

TEST_F(SpriteLoad, RecordFieldsPlaybackRadiusAndNineSlice) {
    Sprite s = Frames(1);
    s.name = "spr_hero";
    s.width = 64;
    s.height = 32;
    s.x_origin = s.y_origin = 16;
    s.bbox_left = 1, s.bbox_right = 60, s.bbox_bottom = 30, s.bbox_top = 2;
    s.transparent = false, s.smooth = true, s.preload = false;
    s.bbox_mode = 2;
    s.collision_kind = 2;
    s.extended = true;
    s.playback_speed = 12.5f;
    s.playback_speed_type = 1;
    s.nine_slice = datafile::SpriteNineSlice{3, 4, 5, 6, true, {0, 1, 2, 3, 4}};
    ASSERT_TRUE(LoadSprites({std::nullopt, s}));

    EXPECT_EQ(Sprite_Number(), 2);
    EXPECT_EQ(Sprite_Data(0), nullptr) << "offset 0 leaves the slot empty";
    CSprite* sprite = Sprite_Data(1);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->i_index, 1);
    EXPECT_STREQ(sprite->i_pName, "spr_hero");
    EXPECT_EQ(Sprite_Find("spr_hero"), 1);
    EXPECT_EQ(sprite->i_bbox.left, 1.0f);
    EXPECT_EQ(sprite->i_bbox.top, 2.0f);
    EXPECT_EQ(sprite->i_bbox.right, 60.0f);
    EXPECT_EQ(sprite->i_bbox.bottom, 30.0f);
    EXPECT_FALSE(sprite->i_transparent);
    EXPECT_TRUE(sprite->i_smooth);
    EXPECT_FALSE(sprite->i_preload);
    EXPECT_EQ(sprite->i_bboxMode, 2);
    EXPECT_FALSE(sprite->i_precise);
    EXPECT_TRUE(sprite->i_rotatedRect);
    EXPECT_EQ(sprite->i_playbackSpeed, 12.5f);
    EXPECT_EQ(sprite->i_playbackSpeedType, 1);
    // Corners at 22.63, 50.60, 22.63 and 50.60 pixels.
    EXPECT_EQ(sprite->i_radius, 51);

    CNineSliceData* nine = sprite->i_pNineSlice;
    ASSERT_NE(nine, nullptr);
    EXPECT_EQ((std::vector<int>{nine->left, nine->top, nine->right, nine->bottom}),
              (std::vector<int>{3, 4, 5, 6}));
    EXPECT_TRUE(nine->enabled);
    EXPECT_EQ(nine->tilemode[4], 4);
    EXPECT_TRUE(nine->cache.dirty);
}

TEST_F(SpriteLoad, SequenceGivesTheOriginAndKeepsTheRadius) {
    Sprite s = Frames(1);
    s.extended = true;
    s.version = 2;
    s.sequence = datafile::SpriteSequence{"seq_intro", 5, -3};
    ASSERT_TRUE(LoadSprites({s}));
    CSprite* sprite = Sprite_Data(0);
    ASSERT_NE(sprite->i_pSequence, nullptr);
    EXPECT_EQ(sprite->i_xOrigin, 5);
    EXPECT_EQ(sprite->i_yOrigin, -3);
    EXPECT_EQ(sprite->i_radius, 9) << "from the record's origin (0, 0): the 8 x 4 corner";
}

TEST_F(SpriteLoad, SequenceOriginIsTruncatedTowardZero) {
    // A sequence's origin is a float; the sprite keeps its integer part.
    static float origin[2];
    g_GraphicsServices.spriteSequenceLoad = [](const unsigned char*, size_t, const unsigned char*, size_t,
                                               float* x, float* y) {
        *x = origin[0];
        *y = origin[1];
        return new CSequence();
    };
    const float cases[][4] = {{10.9f, -0.5f, 10, 0}, {-7.99f, 3.0f, -7, 3}};
    for (const auto& c : cases) {
        origin[0] = c[0];
        origin[1] = c[1];
        Sprite s = Frames(1);
        s.extended = true;
        s.version = 2;
        s.sequence = datafile::SpriteSequence{};
        ASSERT_TRUE(LoadSprites({s}));
        EXPECT_EQ(Sprite_Data(0)->i_xOrigin, (int)c[2]);
        EXPECT_EQ(Sprite_Data(0)->i_yOrigin, (int)c[3]);
        Sprite_FreeAll();
    }
}

TEST_F(SpriteLoad, VectorRecordReadsItsEntriesAndHandsOnTheData) {
    Sprite s;
    s.extended = true;
    s.kind = SPRITE_KIND_VECTOR;
    s.vector_entries = {"e2", ""};
    s.vector_data = {1, 2, 3, 4};
    ASSERT_TRUE(LoadSprites({s}));
    CSprite* sprite = Sprite_Data(0);
    EXPECT_EQ(sprite->i_kind, SPRITE_KIND_VECTOR);
    EXPECT_TRUE(sprite->i_vectorFromData);
    EXPECT_EQ(At(sprite->i_ppTPE[0]), EntryAt(2));
    EXPECT_EQ(sprite->i_ppTPE[1], nullptr);
    EXPECT_EQ(sprite->i_numVectorEntries, 2) << "the vector data checks its entry indices against it";
    EXPECT_EQ(sprite->GetTexture(-1), -1) << "vector sprites have no frame textures";
}

TEST_F(SpriteLoad, SkeletonRecordsBuildOrReportTheirSkeleton) {
    for (uint32_t version : {1u, 3u}) {
        for (bool broken : {false, true}) {
            SCOPED_TRACE(version * 2 + broken);
            Sprite s;
            s.name = "spr_rig";
            s.extended = true;
            s.kind = SPRITE_KIND_SKELETON;
            s.skeleton_version = version;
            s.skeleton_json = broken ? "{\"bones\": [" : "{\"bones\": [{\"name\": \"root\"}]}";
            s.skeleton_atlas = "p1.png\nsize: 2,2\n\np2.png\nsize: 1,1\n";
            s.skeleton_textures = {{2, 2, std::vector<uint8_t>(16, 7)}, {1, 1, {1, 2, 3, 4}}};
            ASSERT_TRUE(LoadSprites({s}));
            CSprite* sprite = Sprite_Data(0);
            EXPECT_EQ(sprite->i_kind, SPRITE_KIND_SKELETON);
            EXPECT_EQ(sprite->i_numFrames, INT32_MAX);
            ASSERT_NE(sprite->i_pSkeleton, nullptr);
            EXPECT_EQ(sprite->i_ppTPE, nullptr);
            EXPECT_EQ(sprite->i_pSkeleton->HasData(), !broken);
            // A skeleton without data says so between two pairs of bars.
            EXPECT_EQ(Logged("Spine Error Detected: spr_rig - "), broken);
            EXPECT_EQ(CountLines(std::string(77, '!') + "\n"), broken ? 4 : 0);
            Cap().lines.clear();
            ResetLoader();
        }
    }

    Sprite later;
    later.name = "spr_future";
    later.extended = true;
    later.kind = SPRITE_KIND_SKELETON;
    later.skeleton_version = 4;
    ASSERT_TRUE(LoadSprites({later}));
    EXPECT_EQ(Sprite_Data(0)->i_pSkeleton, nullptr);
    EXPECT_TRUE(Logged("Sprite spr_future: skeleton version 4 is not supported"));
}

// Broken records: the load fails with "Corrupt game data: chunk SPRT", and the
// sprites read before the broken one stay in the table.
TEST_F(SpriteLoad, BrokenRecordsFailTheLoadWithAMessage) {
    struct Case {
        const char* what;
        void (*edit)(Sprite&);
        // Bytes to patch after building: offset from the second record, value.
        int patchAt;
        uint32_t patch;
    };
    const Case cases[] = {
        {"entry offset outside the file", nullptr, 60, 0x7FFFFFF0u},
        {"frame count far past the record", nullptr, 56, 0x10000000u},
        {"frame count below -1", nullptr, 56, 0xFFFFFFF0u},
        {"negative mask count", nullptr, 64, 0xFFFFFFFFu},
        {"mask count past the end", nullptr, 64, 1000000u},
        {"name outside the file", nullptr, 0, 0xFFFFFF00u},
        {"width so large a mask's size overflows an int", nullptr, 4, 0x7FFFFFFFu},
        {"skeleton text longer than the file",
         [](Sprite& s) {
             s.extended = true;
             s.kind = SPRITE_KIND_SKELETON;
         },
         84 + 8, 0x7FFFFF00u},
        {"skeleton texture larger than the file",
         [](Sprite& s) {
             s.extended = true;
             s.kind = SPRITE_KIND_SKELETON;
             s.skeleton_textures = {{1, 1, {1, 2, 3, 4}}};
         },
         84 + 28, 0x7FFFFF00u},
        {"nine-slice block outside the file",
         [](Sprite& s) {
             s.extended = true;
             s.nine_slice = datafile::SpriteNineSlice{};
         },
         80, 0xFFFFFFF0u},
        {"vector entry count past the end",
         [](Sprite& s) {
             s.extended = true;
             s.kind = SPRITE_KIND_VECTOR;
         },
         88, 0x20000000u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sprite good = Frames(1);
        good.name = "spr_good";
        Sprite bad = Frames(1);
        bad.name = "spr_bad";
        bad.masks = {std::vector<uint8_t>(4, 0xFF)};
        if (c.edit != nullptr) c.edit(bad);
        GameDataFile f;
        datafile::Header h = loader_test::SmallHeader();
        f.Add(datafile::HeaderChunk(h));
        f.Add(datafile::TexturePageEntriesChunk(Entries()));
        f.Add(datafile::SpritesChunk({good, bad}));
        bytes_ = f.Build();
        const uint32_t sprt = loader_test::FindChunk(bytes_, "SPRT") + 8;
        const uint32_t record = Wad_ReadU32(bytes_.data() + sprt + 8);
        for (int b = 0; b < 4; ++b)
            bytes_[record + c.patchAt + b] = (uint8_t)(c.patch >> (8 * b));
        EXPECT_FALSE(Walk());
        EXPECT_TRUE(Logged("Corrupt game data: chunk SPRT at offset "));
        EXPECT_STREQ(Sprite_Name(0), "spr_good");
        EXPECT_FALSE(Sprite_Exists(1));
        ResetLoader();
    }
}

TEST_F(SpriteLoad, ChunkCountsAreCheckedAgainstTheChunk) {
    for (const std::vector<uint8_t>& body :
         {std::vector<uint8_t>{1, 0}, std::vector<uint8_t>{2, 0, 0, 0, 0, 0, 0, 0},
          std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}}) {
        GameDataFile f;
        f.Add(datafile::RawChunk("SPRT", body));
        bytes_ = f.Build();
        EXPECT_FALSE(Walk());
        EXPECT_TRUE(Logged("Corrupt game data: chunk SPRT"));
        EXPECT_EQ(Sprite_Number(), 0);
        ResetLoader();
    }
}

} // namespace
