// The texture load manager on a headless device with one job worker: a group
// of page files loads across frames, decoding on the worker; aborting while
// the pages decode; synchronous loads; unloading; failures; completions that
// come for requests that are gone; page file names.
#include "engine/graphics/texture/texture_load_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/graphics/gl/textures.h"
#include "engine/support/memory/memory_manager.h"
#include "tests/graphics/texture_load_fixture.h"

namespace {

constexpr uint32_t kRed = 0xFF0000FFu;

class LoadManager : public texload::TextureLoadTest {
protected:
    // A group "grp" of load type 1 in folder "pages" with n page files
    // "pages/grp_<i>.png" (PNG of 4 x 4 of one colour each); the slot ids.
    std::vector<int> FileGroup(int n, bool writeFiles = true) {
        datafile::TextureGroup group;
        group.name = "grp";
        group.directory = "pages";
        group.load_type = 1;
        std::vector<int> ids;
        for (int i = 0; i < n; ++i) {
            ids.push_back(PageSlot(i, i));
            group.pages.push_back(ids.back());
            if (writeFiles)
                WriteFile("pages/grp_" + std::to_string(i) + ".png", texfiles::SolidPNG(4, 4, kRed + i));
        }
        LoadGroups({group});
        return ids;
    }
    static int TextureRecords() {
        int n = 0;
        for (Texture* t = Texture::ms_pFirst; t != nullptr; t = t->next)
            ++n;
        return n;
    }
};

TEST_F(LoadManager, AGroupOfEightPageFilesLoadsAcrossFramesWithDecodesOnTheWorker) {
    const std::vector<int> ids = FileGroup(8);
    EXPECT_EQ(TextureGroupInfo_GetStatus(0), 0);
    EXPECT_FALSE(g_pTexLoadMan->LoadGroup(0, true, true)) << "an asynchronous start answers false";
    EXPECT_EQ(PendingTextureRequests(), 8);
    EXPECT_EQ(TextureGroupInfo_GetStatus(0), 1);
    EXPECT_FALSE(g_pTexLoadMan->LoadGroup(0, true, true));
    EXPECT_EQ(PendingGroupRequests(), 1) << "a pending load is not asked for twice";

    const int frames =
        texload::TextureLoadTest::FramesUntil([] { return TextureGroupInfo_GetStatus(0) == 3; });
    EXPECT_EQ(TextureGroupInfo_GetStatus(0), 3);
    EXPECT_GE(frames, 3) << "read and decode start, decoded and uploaded, group complete";
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const RTexture* r = GR_Texture_Get_NoLoad(ids[i]);
        ASSERT_TRUE(Present(ids[i]));
        EXPECT_TRUE(r->texture->HasGLTexture()) << "uploaded from the worker's pixels";
        EXPECT_EQ(r->width, 4);
        EXPECT_EQ(r->texelW, 0.25f);
        EXPECT_TRUE(Logged("Loaded texture - pages/grp_" + std::to_string(i) + ".png - " +
                           std::to_string(r->texture->fileSize) + "(" +
                           [&] {
                               char hex[16];
                               snprintf(hex, sizeof hex, "%08x", r->texture->fileSize);
                               return std::string(hex);
                           }() +
                           ")\n"));
    }
    FramesUntil([] { return PendingTextureRequests() + PendingGroupRequests() == 0; });
    EXPECT_EQ(PendingTextureRequests() + PendingGroupRequests(), 0) << "finished requests leave the lists";
    EXPECT_FALSE(g_pTexLoadMan->LoadGroup(0, true, true)) << "already loaded";
    EXPECT_EQ(PendingGroupRequests(), 0);
}

TEST_F(LoadManager, AbortingWhileThePagesDecodeEndsEveryRequestWithoutTextures) {
    const std::vector<int> ids = FileGroup(8);
    const int records = TextureRecords();
    HoldWorker();
    g_pTexLoadMan->LoadGroup(0, true, true);
    g_pTexLoadMan->Process(); // read, then the decodes queue behind the held worker
    g_pTexLoadMan->Process();
    std::vector<STextureLoadRequest*> pages;
    for (STextureLoadRequest* r = g_pTexLoadMan->m_textureRequests.m_pFirst; r != nullptr; r = r->m_pNext) {
        EXPECT_EQ(r->state, kTexReqDecoding);
        pages.push_back(r);
    }
    ASSERT_EQ(pages.size(), 8u);
    STextureGroupLoadRequest* group = g_pTexLoadMan->m_groupRequests.m_pFirst;
    ASSERT_NE(group, nullptr);

    g_pTexLoadMan->AbortTextureGroupLoadRequests(0, true);
    for (const STextureLoadRequest* r : pages)
        EXPECT_TRUE(r->aborted) << "the cascade reaches the pages";
    ReleaseWorker();
    // The decodes call back (no pass runs meanwhile, so the requests stay).
    for (int wait = 0; wait < 20000; ++wait) {
        int decoding = 0;
        for (const STextureLoadRequest* r : pages)
            decoding += r->state == kTexReqDecoding ? 1 : 0;
        if (decoding == 0) break;
        Timing_Sleep(200, false);
    }
    // One pass: every decoded page notices the abort.
    g_pTexLoadMan->ProcessTextureLoadRequests();
    for (const STextureLoadRequest* r : pages)
        EXPECT_EQ(r->state, kTexReqAborted);
    g_pTexLoadMan->ProcessTextureGroupLoadRequests();
    EXPECT_EQ(group->state, kGroupReqAborted);
    FramesUntil([] { return PendingTextureRequests() + PendingGroupRequests() == 0; });
    EXPECT_EQ(PendingTextureRequests() + PendingGroupRequests(), 0);
    for (int id : ids)
        EXPECT_FALSE(Present(id));
    EXPECT_EQ(TextureRecords(), records) << "no texture was created";
}

TEST_F(LoadManager, ASynchronousLoadEndsLoadedAndAMissingPageFailsTheGroup) {
    const std::vector<int> ids = FileGroup(3);
    EXPECT_TRUE(g_pTexLoadMan->LoadGroup("grp", false, false));
    EXPECT_EQ(TextureGroupInfo_GetStatus(0), 2) << "loaded, decoded at the first bind";
    EXPECT_EQ(PendingTextureRequests() + PendingGroupRequests(), 0) << "nothing left behind";
    EXPECT_TRUE(g_pTexLoadMan->LoadGroup(0, true, false));
    EXPECT_EQ(TextureGroupInfo_GetStatus(0), 3);

    // Unloading frees the pages; they keep their slots.
    EXPECT_TRUE(g_pTexLoadMan->UnloadGroup("grp"));
    EXPECT_EQ(TextureGroupInfo_GetStatus(0), 0);
    for (int id : ids) {
        EXPECT_FALSE(Present(id));
        EXPECT_NE(GR_Texture_Get_NoLoad(id), nullptr);
    }

    // A page whose file is missing sets the group's failed flag.
    LoadSave::RemoveSaveFile("pages/grp_1.png");
    EXPECT_FALSE(g_pTexLoadMan->LoadGroup(0, false, false));
    EXPECT_TRUE(TextureGroupInfo_GetFromIndex(0)->failed);
    EXPECT_EQ(GR_Texture_Get_NoLoad(ids[1])->loadFailed, 0xFFFFFFFFu);
}

TEST_F(LoadManager, UnknownAndEmbeddedGroupsAreRefusedWithTheirMessages) {
    datafile::TextureGroup embedded;
    embedded.name = "wad";
    LoadGroups({embedded});
    EXPECT_FALSE(g_pTexLoadMan->LoadGroup(4, true, false));
    EXPECT_FALSE(g_pTexLoadMan->LoadGroup("nope", true, false));
    EXPECT_FALSE(g_pTexLoadMan->UnloadGroup(4));
    EXPECT_FALSE(g_pTexLoadMan->UnloadGroup("nope"));
    EXPECT_FALSE(g_pTexLoadMan->UnloadGroup("wad"));
    for (const char* line :
         {"TextureLoadManager::LoadGroup(): Texture group with index 4 not found\n",
          "TextureLoadManager::LoadGroup(): Texture group nope not found\n",
          "TextureLoadManager::UnloadGroup(): Texture group with index 4 not found\n",
          "TextureLoadManager::UnloadGroup(): Texture group nope not found\n",
          "TextureLoadManager::UnloadGroup(): Texture group wad is in WAD and can't be unloaded\n"})
        EXPECT_TRUE(Logged(line)) << line;
}

TEST_F(LoadManager, PageFileNamesFollowTheGroupAndANameTooLongFailsTheRequest) {
    datafile::TextureGroup plain, deep;
    plain.name = "flat";
    plain.extension = ".tex";
    plain.load_type = 1;
    plain.pages = {PageSlot(0, 5)};
    deep.name = "deep";
    deep.directory = std::string(300, 'd');
    deep.load_type = 1;
    deep.pages = {PageSlot(1, 0)};
    const int loose = PageSlot(7, 0);
    LoadGroups({plain, deep});
    WriteFile("flat_5.tex", texfiles::Raw(1, 1, 0, {1, 2, 3, 4}));
    WriteFile("texture_7.ovtex", texfiles::Raw(1, 1, 0, {1, 2, 3, 4}));

    EXPECT_TRUE(g_pTexLoadMan->LoadGroup("flat", false, false));
    EXPECT_TRUE(Present(plain.pages[0]));
    STextureLoadRequest single(loose, false);
    g_pTexLoadMan->ProcessTextureLoadRequest(&single, false);
    EXPECT_STREQ(single.fileName, "texture_7.ovtex");
    EXPECT_TRUE(Present(loose));

    STextureLoadRequest tooLong(deep.pages[0], false);
    g_pTexLoadMan->ProcessTextureLoadRequest(&tooLong, false);
    EXPECT_EQ(tooLong.fileName, nullptr) << "no cut-short name is tried";
    EXPECT_EQ(GR_Texture_Get_NoLoad(deep.pages[0])->loadFailed, 0xFFFFFFFFu);
    EXPECT_TRUE(TextureGroupInfo_GetFromIndex(1)->failed);
}

TEST_F(LoadManager, CompletionsForRequestsThatAreGoneFreeWhatTheyBring) {
    // Large blocks, counted in the manager's bytes in use while they live.
    constexpr size_t kSize = 256 * 1024;
    const int64_t before = MemoryManager::m_InUse;
    auto* pixels = static_cast<unsigned char*>(MemoryManager::Alloc(kSize, __FILE__, __LINE__, false));
    auto* bytes = static_cast<unsigned char*>(MemoryManager::Alloc(kSize, __FILE__, __LINE__, false));
    ASSERT_GE(MemoryManager::m_InUse - before, int64_t(2 * kSize));
    TextureDecompressAsyncFunc(pixels, 256, 256, 4242);
    TextureLoadRequestAsyncFunc(bytes, (unsigned)kSize, 4243);
    EXPECT_EQ(MemoryManager::m_InUse, before);
}

TEST_F(LoadManager, RequestIdsCountUpFromZeroForEachKind) {
    EXPECT_EQ(GetNextTextureLoadRequestID(), 0);
    EXPECT_EQ(GetNextTextureLoadRequestID(), 1);
    EXPECT_EQ(GetNextTextureGroupLoadRequestID(), 0);
    STextureLoadRequest r(0, true);
    EXPECT_EQ(r.id, 2);
    EXPECT_EQ(r.state, kTexReqNew);
    EXPECT_EQ(r.decoder, -1);
}

} // namespace
