// The writer's skeleton sprite blocks: texts stored scrambled with the shared
// key, and the "skeleton" entry of a sprite description.
#include "tools/datafile/image_encoders.h"
#include "tools/datafile/json_description.h"
#include "tools/datafile/writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <png.h>

namespace datafile {
namespace {

// The offset of a byte string inside a built file, or npos.
size_t Find(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& what) {
    auto at = std::search(bytes.begin(), bytes.end(), what.begin(), what.end());
    return at == bytes.end() ? std::string::npos : (size_t)(at - bytes.begin());
}

std::vector<uint8_t> Scrambled(const std::string& text) {
    std::vector<uint8_t> out(text.begin(), text.end());
    SkeletonTextScramble(kSkeletonTextKey, out.data(), out.size());
    return out;
}

TEST(SkeletonWriter, TextsAreStoredScrambledAndReadBackWithTheSameKey) {
    Sprite s;
    s.extended = true;
    s.kind = 2;
    s.skeleton_json = R"({"bones": [{"name": "root"}]})";
    s.skeleton_atlas = "p.png\nsize: 2,2\n";
    GameDataFile file;
    file.Add(SpritesChunk({s}, true));
    std::vector<uint8_t> bytes = file.Build();
    EXPECT_EQ(Find(bytes, std::vector<uint8_t>(s.skeleton_json.begin(), s.skeleton_json.end())),
              std::string::npos)
        << "plain text stored";
    const size_t json = Find(bytes, Scrambled(s.skeleton_json));
    ASSERT_NE(json, std::string::npos);
    // Each text starts again from the seed.
    EXPECT_EQ(Find(bytes, Scrambled(s.skeleton_json + s.skeleton_atlas)), std::string::npos);
    EXPECT_EQ(Find(bytes, Scrambled(s.skeleton_atlas)), json + s.skeleton_json.size());
    SkeletonTextDescramble(kSkeletonTextKey, bytes.data() + json, s.skeleton_json.size());
    EXPECT_EQ(std::string(bytes.begin() + (long)json, bytes.begin() + (long)(json + s.skeleton_json.size())),
              s.skeleton_json);
}

TEST(SkeletonWriter, DescriptionEntryMatchesTheFlatFields) {
    const char kEntry[] = R"({"sprites": [{"name": "spr_rig", "extended": true, "kind": 2,
      "skeleton": {"version": 2, "json": {"bones": [{"name": "root"}]}, "atlas": "p.png\n",
                   "textures": [{"width": 2, "height": 1, "data": "aabb"}, {"width": 1, "height": 1, "fill": "ff0000ff"}]}}]})";
    Sprite s;
    s.name = "spr_rig";
    s.extended = true;
    s.kind = 2;
    s.skeleton_version = 2;
    s.skeleton_json = R"({"bones":[{"name":"root"}]})";
    s.skeleton_atlas = "p.png\n";
    const uint8_t red[4] = {0xFF, 0, 0, 0xFF};
    s.skeleton_textures = {{2, 1, {0xAA, 0xBB}}, {1, 1, EncodePNG(red, 1, 1, PNG_FORMAT_RGBA)}};
    GameDataFile expected;
    expected.AddStringTable();
    expected.Add(SpritesChunk({s}, false));
    EXPECT_EQ(FileFromJson(kEntry).Build(), expected.Build());

    for (const char* bad :
         {R"({"sprites": [{"extended": true, "kind": 2, "skeleton": {}, "skeleton_json": "{}"}]})",
          R"({"sprites": [{"extended": true, "kind": 2, "skeleton": {"textures": [{"fill": "ff"}]}}]})",
          R"({"sprites": [{"extended": true, "kind": 0, "skeleton": {}}]})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(FileFromJson(bad), DescriptionError);
    }
}

} // namespace
} // namespace datafile
