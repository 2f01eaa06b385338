// Texture group status on a headless device: embedded groups are loaded from
// the start and fetched once every page is on the GPU, an empty group is
// fetched at its first refresh, a page file that cannot be read marks its
// group failed and ends the group's load; the debug table.
#include "engine/graphics/texture/texture_groups.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/graphics/gl/textures.h"
#include "tests/graphics/draw_capture.h"
#include "tests/graphics/overlay_text.h"
#include "tests/graphics/texture_load_fixture.h"

namespace {

class TextureGroups : public texload::TextureLoadTest {};

TEST_F(TextureGroups, EmbeddedGroupsAreLoadedAndFetchedOnceEveryPageIsUploaded) {
    std::vector<int> pages;
    for (int i = 0; i < 2; ++i) {
        const std::vector<uint8_t> png = texfiles::SolidPNG(2, 2, 0xFF0000FFu);
        pages.push_back(GR_Texture_Create(texfiles::Managed(png), (uint32_t)png.size(), false, false));
    }
    datafile::TextureGroup wad, empty;
    wad.name = "wad";
    wad.pages = {pages[0], pages[1]};
    empty.name = "empty";
    empty.load_type = 1;
    LoadGroups({wad, empty});
    EXPECT_EQ(TextureGroupInfo_GetStatus(0), 2);
    Graphics::PrefetchTexture(GR_Texture_Get_NoLoad(pages[0])->texture);
    EXPECT_EQ(TextureGroupInfo_GetStatus(0), 2) << "one page of two on the GPU";
    Graphics::PrefetchTexture(GR_Texture_Get_NoLoad(pages[1])->texture);
    EXPECT_EQ(TextureGroupInfo_GetStatus(0), 3);
    Graphics::FlushTexture(GR_Texture_Get_NoLoad(pages[1])->texture);
    EXPECT_EQ(TextureGroupInfo_GetStatus(0), 2) << "a flush refreshes the group";

    EXPECT_EQ(TextureGroupInfo_GetStatus(1), 0);
    TextureGroupInfo_RefreshTextureState(1);
    EXPECT_EQ(TextureGroupInfo_GetStatus(1), 3) << "nothing to load";

    EXPECT_EQ(TextureGroupInfo_GetStatus(2), -1);
    EXPECT_EQ(TextureGroupInfo_GetStatus(-1), -1);
    const std::vector<std::string> names = {TextureGroupInfo_StatusName(0), TextureGroupInfo_StatusName(1),
                                            TextureGroupInfo_StatusName(2), TextureGroupInfo_StatusName(3),
                                            TextureGroupInfo_StatusName(-1)};
    EXPECT_EQ(names, (std::vector<std::string>{"Unloaded", "Loading", "Loaded", "Fetched", "Unknown"}));
}

TEST_F(TextureGroups, APageThatCannotBeReadFailsTheGroupAndEndsItsLoad) {
    datafile::TextureGroup group;
    group.name = "grp";
    group.load_type = 1;
    group.pages = {PageSlot(0, 0), PageSlot(1, 1)};
    LoadGroups({group});
    WriteFile("grp_0.png", texfiles::SolidPNG(2, 2, 0xFF0000FFu));
    g_pTexLoadMan->LoadGroup(0, true, true);
    FramesUntil([] { return PendingGroupRequests() + PendingTextureRequests() == 0; });
    EXPECT_EQ(PendingGroupRequests(), 0) << "the group request has ended";
    const TextureGroupInfo* g = TextureGroupInfo_GetFromIndex(0);
    EXPECT_TRUE(g->failed);
    EXPECT_TRUE(Present(group.pages[0]));
    EXPECT_FALSE(Present(group.pages[1]));
    EXPECT_EQ(TextureGroupInfo_GetStatus(0), 0);
}

TEST_F(TextureGroups, TheDebugTableListsEveryGroupButTheEnginesOwn) {
    datafile::TextureGroup a, own, b;
    a.name = "alpha";
    own.name = "__Ov__hidden";
    b.name = "beta";
    LoadGroups({a, own, b});
    drawcap::Install();
    TextureGroupInfo_DrawDebugDisplay();
    EXPECT_TRUE(overlaytext::Texts(drawcap::Take(), 0xFFFFFFFFu).empty())
        << "only while the manager's debug display is on";
    g_pTexLoadMan->debugDisplay = 1;
    TextureGroupInfo_DrawDebugDisplay();
    // The overlay's texts read back without their spaces.
    const std::string alpha = TextureGroupInfo_StatusName(TextureGroupInfo_GetStatus(0));
    const std::string beta = TextureGroupInfo_StatusName(TextureGroupInfo_GetStatus(2));
    EXPECT_EQ(
        overlaytext::Texts(drawcap::Take(), 0xFFFFFFFFu),
        (std::vector<std::string>{"TextureGroupInfo", "Name:", "Status:", "alpha", alpha, "beta", beta}))
        << "a name and a status for each of the two visible groups";
}

} // namespace
