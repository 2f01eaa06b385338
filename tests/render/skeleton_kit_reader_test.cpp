// The kit's two text readers: the atlas text and the skeleton JSON, read
// in full from the fixture, and refused (with the reader's error, nothing
// read past the text) when malformed or cut short.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "tests/render/skeleton_kit_fixture.h"

namespace {

// A copy of the first n bytes in a block of exactly n bytes, so that the
// sanitizer build catches any read past the end.
std::unique_ptr<char[]> Exact(const std::string& text, size_t n) {
    std::unique_ptr<char[]> block(new char[n ? n : 1]);
    std::memcpy(block.get(), text.data(), n);
    return block;
}

TEST(KitAtlas, ReadsPagesAndRegions) {
    KitFixture fx;
    ASSERT_NE(fx.atlas, nullptr) << spAtlas_getError();
    spAtlasPage* p1 = fx.atlas->pages;
    ASSERT_NE(p1, nullptr);
    ASSERT_NE(p1->next, nullptr);
    EXPECT_EQ(p1->next->next, nullptr);
    EXPECT_STREQ(p1->name, "page1.png");
    EXPECT_EQ(p1->width, 64);
    EXPECT_EQ(p1->height, 32);
    EXPECT_EQ(p1->format, SP_ATLAS_RGBA8888);
    EXPECT_EQ(p1->minFilter, SP_ATLAS_LINEAR);
    EXPECT_EQ(p1->uWrap, SP_ATLAS_CLAMPTOEDGE);
    EXPECT_STREQ(p1->next->name, "page2.png");

    spAtlasRegion* body = spAtlas_findRegion(fx.atlas, "body");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->page, p1);
    EXPECT_EQ(body->width, 16);
    EXPECT_EQ(body->originalWidth, 20);
    EXPECT_EQ(body->offsetX, 2);
    EXPECT_FLOAT_EQ(body->u2, 0.25f);
    EXPECT_FLOAT_EQ(body->v2, 0.5f);
    spAtlasRegion* arm = spAtlas_findRegion(fx.atlas, "arm");
    ASSERT_NE(arm, nullptr);
    EXPECT_TRUE(arm->rotate);
    EXPECT_EQ(arm->degrees, 90);
    // Turned: 16 px across and 8 down in its page.
    EXPECT_FLOAT_EQ(arm->u, 0.25f);
    EXPECT_FLOAT_EQ(arm->u2, 0.5f);
    EXPECT_FLOAT_EQ(arm->v2, 0.25f);
    spAtlasRegion* head = spAtlas_findRegion(fx.atlas, "head");
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->page, p1->next);
    EXPECT_EQ(head->originalHeight, 32);
    EXPECT_FLOAT_EQ(head->u2, 1.0f);
    EXPECT_EQ(spAtlas_findRegion(fx.atlas, "nope"), nullptr);
}

TEST(KitAtlas, RefusesMalformedText) {
    const char* cases[] = {
        "",
        "\n\n",
        "page.png\nsize: 64,x\n",
        "page.png\nsize: 64\n",
        "page.png\nr\n  xy: 1, 2\n",    // region without size
        "page.png\nr\n  size: 4\n",     // one value where two are needed
        "page.png\nr\n  size: -4, 4\n", // negative size
        "page.png\nr\n  size: 4, 4\n  rotate: sideways\n",
        "page.png\nr\n  bounds: 1, 2, 3\n",
        "page\x01.png\n", // control character
        "page.png\nr\n  size: 99999999999, 4\n",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        std::string s(text);
        auto block = Exact(s, s.size());
        EXPECT_EQ(spAtlas_create(block.get(), static_cast<int>(s.size()), "", nullptr), nullptr);
        EXPECT_STRNE(spAtlas_getError(), "");
    }
}

TEST(KitAtlas, EveryCutOfTheTextIsReadSafely) {
    // Cut at every byte: the reader never reads past the cut, and a cut
    // inside a region's lines is refused.
    const std::string full(kKitAtlas);
    int refused = 0;
    for (size_t n = 0; n < full.size(); ++n) {
        auto block = Exact(full, n);
        spAtlas* a = spAtlas_create(block.get(), static_cast<int>(n), "", nullptr);
        refused += a == nullptr;
        spAtlas_dispose(a);
    }
    EXPECT_GT(refused, 0);
    size_t cut = full.find("  size: 16, 16");
    auto block = Exact(full, cut);
    EXPECT_EQ(spAtlas_create(block.get(), static_cast<int>(cut), "", nullptr), nullptr);
    EXPECT_NE(std::string(spAtlas_getError()).find("region without size"), std::string::npos);
}

TEST(KitJson, ReadsTheWholeSkeleton) {
    KitFixture fx;
    ASSERT_NE(fx.data, nullptr) << fx.json->error;
    spSkeletonData* d = fx.data;
    EXPECT_EQ(fx.json->error, nullptr);
    EXPECT_STREQ(d->hash, "h");
    EXPECT_FLOAT_EQ(d->width, 40);
    ASSERT_EQ(d->bonesCount, 3);
    EXPECT_EQ(d->bones[2]->parent, d->bones[1]);
    EXPECT_EQ(d->bones[2]->transformMode, SP_TRANSFORMMODE_NOSCALE);
    EXPECT_FLOAT_EQ(d->bones[1]->length, 20);
    ASSERT_EQ(d->slotsCount, 4);
    spSlotData* arm = spSkeletonData_findSlot(d, "arm");
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(arm->boneData, d->bones[1]);
    EXPECT_EQ(arm->blendMode, SP_BLEND_MODE_ADDITIVE);
    EXPECT_NEAR(arm->color.g, 128 / 255.0f, 1e-6f);
    EXPECT_NEAR(arm->color.a, 128 / 255.0f, 1e-6f);
    ASSERT_NE(arm->darkColor, nullptr);
    EXPECT_NEAR(arm->darkColor->b, 0x30 / 255.0f, 1e-6f);
    EXPECT_EQ(d->slots[0]->darkColor, nullptr);
    ASSERT_EQ(d->skinsCount, 2);
    EXPECT_EQ(d->defaultSkin, d->skins[0]);
    spSkin* red = spSkeletonData_findSkin(d, "red");
    ASSERT_NE(red, nullptr);
    auto* head = static_cast<spRegionAttachment*>(spSkin_getAttachment(red, 0, "body"));
    ASSERT_NE(head, nullptr);
    EXPECT_STREQ(head->region->name, "head"); // "name" picks the region
    EXPECT_FLOAT_EQ(head->color.g, 0);
    auto* clip = static_cast<spClippingAttachment*>(spSkin_getAttachment(d->defaultSkin, 2, "clip"));
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->endSlot, arm);
    ASSERT_EQ(d->eventsCount, 1);
    EXPECT_STREQ(d->events[0]->stringValue, "dflt");
    EXPECT_FLOAT_EQ(d->events[0]->floatValue, 0.5f);
    ASSERT_EQ(d->animationsCount, 5);
    spAnimation* walk = spSkeletonData_findAnimation(d, "walk");
    ASSERT_NE(walk, nullptr);
    EXPECT_FLOAT_EQ(walk->duration, 1);
    ASSERT_EQ(walk->timelinesCount, 2);
    EXPECT_EQ(walk->timelines[0]->type, SP_TIMELINE_ROTATE);
    ASSERT_EQ(walk->timelines[1]->type, SP_TIMELINE_EVENT);
    auto* events = static_cast<spEventTimeline*>(walk->timelines[1]);
    ASSERT_EQ(events->framesCount, 2);
    EXPECT_FLOAT_EQ(events->events[1]->time, 0.75f);
    EXPECT_EQ(events->events[1]->intValue, 2);
    EXPECT_FLOAT_EQ(events->events[1]->floatValue, 0.5f);
}

TEST(KitJson, SkinsAsAnObjectAndTextAfterTheValue) {
    // The older layout of skins keyed by name; anything after the first
    // value (as in a data block where the atlas follows) is not read.
    std::string text = R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
        "skins": {"default": {"s": {"box": {"type": "boundingbox", "vertexCount": 3,
        "vertices": [0, 0, 1, 0, 0, 1]}}}}}atlas text follows)";
    spAtlas* atlas = spAtlas_create("p.png\n", 6, "", nullptr); // a page without regions
    ASSERT_NE(atlas, nullptr);
    spSkeletonJson* json = spSkeletonJson_create(atlas);
    auto block = Exact(text, text.size());
    spSkeletonData* d =
        spSkeletonJson_readSkeletonDataLength(json, block.get(), static_cast<int>(text.size()));
    ASSERT_NE(d, nullptr) << json->error;
    ASSERT_NE(d->defaultSkin, nullptr);
    EXPECT_NE(spSkin_getAttachment(d->defaultSkin, 0, "box"), nullptr);
    spSkeletonData_dispose(d);
    spSkeletonJson_dispose(json);
    spAtlas_dispose(atlas);
}

TEST(KitJson, RefusesMalformedSkeletons) {
    struct Case {
        const char* json;
        const char* error; // part of the reader's error
    } cases[] = {
        {"", "Empty"},
        {"[]", "not an object"},
        {"{\"bones\": [", "ends early"},
        {"{\"bones\": 5}", "not an array"},
        {"{\"bones\": [{\"name\": \"a\", \"parent\": \"b\"}]}", "Parent bone not found: b"},
        {"{\"bones\": [{\"name\": \"a\"}, {\"name\": \"a\"}]}", "Duplicate bone"},
        {"{\"bones\": [{\"name\": \"a\", \"x\": \"1\"}]}", "not a number"},
        {"{\"bones\": [{\"name\": \"a\", \"transform\": \"wobble\"}]}", "Unknown transform mode"},
        {"{\"bones\": [{\"name\": \"a\"}], \"slots\": [{\"name\": \"s\", \"bone\": \"x\"}]}",
         "Slot bone not found"},
        {"{\"bones\": [{\"name\": \"a\"}], \"slots\": [{\"name\": \"s\", \"bone\": \"a\", \"color\": "
         "\"zz0000ff\"}]}",
         "bad colour"},
        {"{\"bones\": [{\"name\": \"a\"}], \"slots\": [{\"name\": \"s\", \"bone\": \"a\"}], \"skins\": "
         "[{\"name\": "
         "\"default\", \"attachments\": {\"s\": {\"x\": {}}}}]}",
         "Region not found: x"},
        {"{\"bones\": [{\"name\": \"a\"}], \"slots\": [{\"name\": \"s\", \"bone\": \"a\"}], \"skins\": "
         "[{\"name\": "
         "\"default\", \"attachments\": {\"s\": {\"body\": {\"type\": \"mesh\", \"uvs\": [0,0,1,0,1,1], "
         "\"triangles\": [0,1,3], \"vertices\": [0,0,1,0,1,1]}}}}]}",
         "triangle index out of range"},
        {"{\"bones\": [{\"name\": \"a\"}], \"slots\": [{\"name\": \"s\", \"bone\": \"a\"}], \"skins\": "
         "[{\"name\": "
         "\"default\", \"attachments\": {\"s\": {\"b\": {\"type\": \"boundingbox\", \"vertexCount\": 1, "
         "\"vertices\": [1, 7, 0, 0, 1]}}}}]}",
         "bone out of range"},
        {"{\"bones\": [{\"name\": \"a\"}], \"animations\": {\"x\": {\"bones\": {\"a\": {\"rotate\": "
         "[{\"time\": 1}, {\"time\": 0.5}]}}}}}",
         "not in time order"},
        {"{\"bones\": [{\"name\": \"a\"}], \"animations\": {\"x\": {\"bones\": {\"b\": {}}}}}",
         "Bone not found: b"},
        {"{\"bones\": [{\"name\": \"a\"}], \"animations\": {\"x\": {\"bones\": {\"a\": {\"spin\": []}}}}}",
         "Unknown bone timeline"},
        {"{\"bones\": [{\"name\": \"a\"}], \"slots\": [{\"name\": \"s\", \"bone\": \"a\"}], \"animations\": "
         "{\"x\": "
         "{\"drawOrder\": [{\"offsets\": [{\"slot\": \"s\", \"offset\": 1}]}]}}}",
         "draw order offset out of range"},
        {"{\"animations\": {\"x\": {\"events\": [{\"name\": \"boom\"}]}}}", "Event not found: boom"},
        // A refused event text leaves the event owning a live string (it was
        // once freed before the read and freed again with the data).
        {"{\"events\": {\"e\": {\"string\": 5}}}", "\"string\" is not a string"},
    };
    spAtlas* atlas = spAtlas_create(kKitAtlas, static_cast<int>(std::strlen(kKitAtlas)), "", nullptr);
    ASSERT_NE(atlas, nullptr);
    spSkeletonJson* json = spSkeletonJson_create(atlas);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        std::string text(c.json);
        auto block = Exact(text, text.size());
        EXPECT_EQ(spSkeletonJson_readSkeletonDataLength(json, block.get(), static_cast<int>(text.size())),
                  nullptr);
        ASSERT_NE(json->error, nullptr);
        EXPECT_NE(std::string(json->error).find(c.error), std::string::npos) << json->error;
    }
    spSkeletonJson_dispose(json);
    spAtlas_dispose(atlas);
}

TEST(KitJson, EveryCutOfTheTextIsRefused) {
    KitFixture fx;
    ASSERT_NE(fx.data, nullptr);
    const std::string full(kKitSkeleton);
    for (size_t n = 0; n < full.size(); n += 7) {
        auto block = Exact(full, n);
        spSkeletonData* d = spSkeletonJson_readSkeletonDataLength(fx.json, block.get(), static_cast<int>(n));
        EXPECT_EQ(d, nullptr) << n;
        spSkeletonData_dispose(d);
        ASSERT_NE(fx.json->error, nullptr);
    }
}

} // namespace
