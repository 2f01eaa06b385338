// CSprite's model (defaults, bounding box and radius, frame bitmaps, own
// textures and local entries, the nine-slice record) and the sprite table.
#include "engine/graphics/sprite/sprite.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unordered_map>

#include "engine/graphics/sprite/sprite_table.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/graphics/texture_entries.h"
#include "engine/host/engine_services.h"
#include "engine/script/gc/gc_collector.h"
#include "engine/script/value/ref_string.h"
#include "engine/support/memory/memory_manager.h"
#include "tests/builtins/value_builtin_fixture.h"

namespace {

class SpriteModel : public ::testing::Test {
protected:
    void SetUp() override { Engine_ResetForTests(); }
    void TearDown() override {
        g_fGarbageCollection = true;
        Engine_ResetForTests();
    }

    // A run-time style sprite of w x h frames, each a bitmap of one colour
    // (alpha 0 for colour 0).
    static CSprite* WithBitmaps(int w, int h, std::initializer_list<unsigned> colours) {
        auto* s = new CSprite();
        s->i_width = w;
        s->i_height = h;
        s->i_numFrames = (int)colours.size();
        MemoryManager::SetLength(reinterpret_cast<void**>(&s->i_bitmaps.arr), colours.size() * sizeof(CBitmap32*),
                                 __FILE__, __LINE__);
        for (unsigned c : colours) {
            auto* b = new CBitmap32(w, h, c);
            if (c == 0) b->SetAlpha(0);
            s->i_bitmaps.arr[s->i_bitmaps.length++] = b;
        }
        return s;
    }
};

TEST_F(SpriteModel, ConstructionGivesTheDefaultState) {
    CSprite s;
    EXPECT_EQ(s.i_width, 1);
    EXPECT_EQ(s.i_height, 1);
    EXPECT_TRUE(s.i_transparent);
    EXPECT_TRUE(s.i_preload);
    EXPECT_TRUE(s.i_precise);
    EXPECT_TRUE(s.i_sepMasks);
    EXPECT_FALSE(s.i_smooth);
    EXPECT_FALSE(s.i_localTPE);
    EXPECT_EQ(s.i_playbackSpeed, 30.0f);
    EXPECT_EQ(s.i_kind, SPRITE_KIND_BITMAP);
    EXPECT_EQ(s.i_ppTPE, nullptr);
    EXPECT_EQ(s.GetTexture(0), -1) << "no frames";

    // Clear keeps the playback settings and the collision kind.
    s.i_playbackSpeed = 5.0f;
    s.i_rotatedRect = true;
    s.i_width = 40;
    s.Clear();
    EXPECT_EQ(s.i_playbackSpeed, 5.0f);
    EXPECT_TRUE(s.i_rotatedRect);
    EXPECT_EQ(s.i_width, 1);
}

TEST_F(SpriteModel, BoundingBoxModes) {
    // Two frames: the union of their present pixels; a frame with none adds nothing.
    CSprite* s = WithBitmaps(4, 3, {0, 0});
    s->i_bitmaps.arr[0]->Pixels()[1 * 4 + 2] |= 0xFF000000u; // (2, 1)
    s->i_bitmaps.arr[1]->Pixels()[2 * 4 + 1] |= 0xFF000000u; // (1, 2)
    s->ComputeBoundingBox();
    EXPECT_EQ((std::vector<float>{s->i_bbox.left, s->i_bbox.top, s->i_bbox.right, s->i_bbox.bottom}),
              (std::vector<float>{1, 1, 2, 2}));
    EXPECT_EQ(s->i_radius, 5) << "corner (4, 3) from (0, 0)";

    // Fully transparent frames keep the start box: left beyond right.
    CSprite* empty = WithBitmaps(4, 3, {0});
    empty->ComputeBoundingBox();
    EXPECT_EQ((std::vector<float>{empty->i_bbox.left, empty->i_bbox.top, empty->i_bbox.right, empty->i_bbox.bottom}),
              (std::vector<float>{3, 2, 0, 0}));

    // Mode 1: the full frame; the box is set only in manual mode; mode 3 and
    // the current mode change nothing.
    empty->SetBoundingBoxMode(SPRITE_BBOX_FULL);
    EXPECT_EQ(empty->i_bbox.right, 3.0f);
    tagOvRECT manual = {1, 1, 2, 2};
    empty->SetBoundingBox(&manual);
    EXPECT_EQ(empty->i_bbox.left, 0.0f);
    empty->i_bbox.right = 99.0f;
    empty->SetBoundingBoxMode(SPRITE_BBOX_FULL);
    empty->SetBoundingBoxMode(3);
    EXPECT_EQ(empty->i_bbox.right, 99.0f) << "no recomputation";
    empty->SetBoundingBoxMode(SPRITE_BBOX_MANUAL);
    empty->SetBoundingBox(&manual);
    EXPECT_EQ(empty->i_bbox.left, 1.0f);

    // No frames: a zero box (also when opaque).
    CSprite none;
    none.i_transparent = false;
    none.i_width = 10;
    none.ComputeBoundingBox();
    EXPECT_EQ(none.i_bbox.right, 0.0f);
    delete s;
    delete empty;
}

TEST_F(SpriteModel, FrameBitmapsAreReadBackFromTheirPageAndFreedAfterTheBox) {
    // A 4 x 2 page: the entry's 2 x 2 image (one present pixel at page (3, 1))
    // sits at (1, 1) of a 4 x 4 frame.
    const int page = GR_Texture_Create_Empty(4, 2, false, false, 0);
    uint32_t pixels[8] = {};
    pixels[1 * 4 + 3] = 0xFF0000FFu;
    TDWordArray fill = {8, pixels};
    ASSERT_TRUE(GR_Texture_Fill(page, &fill));
    OvTPageEntry entry = {2, 0, 2, 2, 1, 1, 2, 2, 4, 4, (int16_t)page};
    CSprite s;
    s.i_width = s.i_height = 4;
    s.i_numFrames = 1;
    s.i_ppTPE = static_cast<OvTPageEntry**>(MemoryManager::Alloc(sizeof(OvTPageEntry*), __FILE__, __LINE__, true));
    s.i_ppTPE[0] = &entry;

    s.ComputeBoundingBox();
    EXPECT_EQ((std::vector<float>{s.i_bbox.left, s.i_bbox.top, s.i_bbox.right, s.i_bbox.bottom}),
              (std::vector<float>{2, 2, 2, 2}));
    EXPECT_EQ(s.i_bitmaps.length, 0) << "made for the box only";

    ASSERT_TRUE(s.GenerateBitmapData());
    ASSERT_EQ(s.i_bitmaps.length, 1);
    EXPECT_EQ(s.i_bitmaps.arr[0]->i_width, 4);
    EXPECT_EQ(s.i_bitmaps.arr[0]->Pixels()[2 * 4 + 2], 0xFF0000FFu);

    // A page that cannot be had stops the frames.
    entry.tp = 999;
    EXPECT_FALSE(s.GenerateBitmapData());
    s.i_kind = SPRITE_KIND_SKELETON;
    EXPECT_FALSE(s.GenerateBitmapData());
}

TEST_F(SpriteModel, OwnTexturesAndLocalEntriesFollowTheFrameBitmaps) {
    CSprite* s = WithBitmaps(3, 2, {0x0000FF, 0x00FF00});
    s->InitTexture();
    s->InitLocalTPE();
    ASSERT_EQ(s->i_textures.length, 2);
    ASSERT_TRUE(s->i_localTPE);
    EXPECT_EQ(s->i_numLocalTPE, 2);
    const OvTPageEntry* e = s->i_ppTPE[1];
    EXPECT_EQ((std::vector<int>{e->x, e->y, e->w, e->h, e->cropw, e->croph, e->ow, e->oh, e->tp}),
              (std::vector<int>{0, 0, 3, 2, 3, 2, 3, 2, s->i_textures.arr[1]}));
    EXPECT_EQ(TextureEntry_FromScript((int64_t)(intptr_t)e), e) << "scripts may name the entry";

    // Frames wrap, negative ones from the end.
    EXPECT_EQ(s->GetTexture(-1), reinterpret_cast<intptr_t>(s->i_ppTPE[1]));
    EXPECT_EQ(s->GetTexture(2), reinterpret_cast<intptr_t>(s->i_ppTPE[0]));

    const int texture = s->i_textures.arr[0];
    s->FreeTexture();
    EXPECT_EQ(s->i_textures.arr[0], -1);
    EXPECT_EQ(GR_Texture_Get_NoLoad(texture), nullptr);
    delete s;
    EXPECT_EQ(TextureEntry_FromScript((int64_t)(intptr_t)e), nullptr) << "forgotten with the sprite";

    // Without entries the texture id is the answer; five frames, -1 is frame 4.
    CSprite ids;
    ids.i_numFrames = 5;
    MemoryManager::SetLength(reinterpret_cast<void**>(&ids.i_textures.arr), 5 * sizeof(int32_t), __FILE__, __LINE__);
    ids.i_textures.length = 5;
    for (int i = 0; i < 5; ++i)
        ids.i_textures.arr[i] = -1; // none of them a real texture
    ids.i_textures.arr[4] = -7;
    EXPECT_EQ(ids.GetTexture(-1), -7);
    ids.i_kind = SPRITE_KIND_VECTOR;
    EXPECT_EQ(ids.GetTexture(-1), -1);
}

TEST_F(SpriteModel, SkeletonSpritesGetNoFrameTextures) {
    CSprite s;
    s.i_kind = SPRITE_KIND_SKELETON;
    s.i_numFrames = INT32_MAX;
    s.InitTexture();
    EXPECT_EQ(s.i_textures.length, 0);
}

TEST_F(SpriteModel, NineSliceRecordIsReplacedOrKeptThroughTheProxy) {
    g_fGarbageCollection = false;
    CSprite plain;
    plain.Set_NineSliceData(new CNineSliceData());
    auto* second = new CNineSliceData();
    plain.Set_NineSliceData(second); // the first is deleted
    plain.Set_NineSliceData(second); // the same record again stays alive
    EXPECT_EQ(plain.i_pNineSlice, second);
    EXPECT_EQ(plain.i_pProxy, nullptr);
    plain.Clear();
    EXPECT_EQ(plain.i_pNineSlice, nullptr);

}

class SpriteProxy : public valuebuiltins::ValueBuiltinTest {};

TEST_F(SpriteProxy, NineSliceRecordLivesThroughTheProxyUntilDetached) {
    auto* sprite = new CSprite();
    auto* record = new CNineSliceData();
    const int recordSlot = record->m_slot;
    sprite->Set_NineSliceData(record);
    Sprite_GCProxy* proxy = sprite->i_pProxy;
    ASSERT_NE(proxy, nullptr);
    const int proxySlot = proxy->m_slot;
    EXPECT_EQ(proxy->m_kind, OBJECT_KIND_CONTAINER);
    EXPECT_TRUE(g_pGCObjectContainer->Contains(proxy));
    DoFullGC();
    DoFullGC();
    ASSERT_TRUE(Alive(record, recordSlot)) << "kept by the proxy, a root";

    sprite->Set_NineSliceData(nullptr);
    EXPECT_EQ(sprite->i_pProxy, nullptr);
    EXPECT_EQ(proxy->m_pSprite, nullptr);
    DoFullGC();
    DoFullGC();
    EXPECT_FALSE(Alive(record, recordSlot));
    EXPECT_FALSE(Alive(proxy, proxySlot));
    delete sprite;
}

TEST_F(SpriteModel, TableNumbersNamesAndLookup) {
    EXPECT_EQ(Sprite_Find("spr_none"), -1);
    const int a = Sprite_Add(new CSprite());
    const int b = Sprite_Add(new CSprite());
    EXPECT_EQ(b, a + 1);
    EXPECT_STREQ(Sprite_Name(b), "__newsprite1");
    EXPECT_EQ(Sprite_Data(b)->i_index, b);
    EXPECT_EQ(Sprite_Find("__newsprite1"), b);
    Sprite_SetSlot(a, nullptr, nullptr);
    EXPECT_EQ(Sprite_Find("__newsprite0"), -1) << "a cleared slot's name leaves the map";
    EXPECT_EQ(CountSprites(), 1);
    EXPECT_EQ(Sprite_Number(), 2);
    EXPECT_FALSE(Sprite_Exists(a));
    EXPECT_STREQ(Sprite_Name(a), "<undefined>");
    EXPECT_EQ(Sprite_Data(-1), nullptr);
    EXPECT_EQ(Sprite_Data(2), nullptr);

    Sprite_Free();
    EXPECT_EQ(Sprite_Number(), 0);
    Sprite_Init();
    EXPECT_EQ(Sprite_Find("__newsprite1"), -1);
}

TEST_F(SpriteModel, FindComparesNamesNotOnlyTheirHashes) {
    // Two names whose stored hashes (31 bits) are equal.
    std::unordered_map<uint32_t, std::string> seen;
    std::string first, second;
    char text[32];
    for (int i = 0; second.empty(); ++i) {
        snprintf(text, sizeof text, "spr_%d", i);
        const uint32_t h = CHashMap<const char*, int, 7>::StoredHash(text);
        auto [at, fresh] = seen.emplace(h, text);
        if (!fresh) {
            first = at->second;
            second = text;
        }
    }
    const int n = Sprite_Add(new CSprite());
    Sprite_SetSlot(n, Sprite_Data(n), OvStrDup(first.c_str()));
    EXPECT_EQ(Sprite_Find(first.c_str()), n);
    EXPECT_EQ(Sprite_Find(second.c_str()), -1) << first << " and " << second << " share a hash";
}

} // namespace
