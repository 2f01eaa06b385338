// Skeleton sprite texts and stored blocks for the skeleton sprite, drawing
// and collision tests: a skeleton of two overlapping region slots on two
// atlas pages (the second additive) and a triangle bounding box, one with a
// square bounding box, and one without any.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "engine/render/skeleton_sprite.h"
#include "engine/render/skeleton_text_key.h"
#include "tools/datafile/image_encoders.h"

#include <png.h>

namespace skeltest {

// Page p<n>.png holds region r<n>; page sizes differ so that a page tells
// which texture record it took.
inline std::string AtlasOfPages(int pages) {
    std::string text;
    for (int p = 1; p <= pages; ++p)
        text += "\np" + std::to_string(p) + ".png\nsize: " + std::to_string(4 * p) + "," +
                std::to_string(4 * p) + "\nr" + std::to_string(p) + "\n  bounds: 0, 0, 4, 4\n";
    return text;
}

// "back" (r1, 8 x 8 about the origin), "glow" (r2, 4 x 4 centred at x = 2,
// additive) and "hit" (a triangle bounding box).
inline const char* const kDrawSkeleton = R"({
"skeleton": {"spine": "3.8.99"},
"bones": [{"name": "root"}],
"slots": [
  {"name": "back", "bone": "root", "attachment": "r1"},
  {"name": "glow", "bone": "root", "attachment": "r2", "blend": "additive"},
  {"name": "hit", "bone": "root", "attachment": "tri"}
],
"skins": [{"name": "default", "attachments": {
  "back": {"r1": {"width": 8, "height": 8}},
  "glow": {"r2": {"x": 2, "width": 4, "height": 4}},
  "hit": {"tri": {"type": "boundingbox", "vertexCount": 3, "vertices": [0, 0, 10, 0, 0, 10]}}
}}],
"animations": {"idle": {}, "other": {}}
})";

// A square bounding box of side 20 about the origin.
inline const char* const kBoxSkeleton = R"({
"skeleton": {"spine": "3.8.99"},
"bones": [{"name": "root"}],
"slots": [{"name": "hit", "bone": "root", "attachment": "box"}],
"skins": [{"name": "default", "attachments": {
  "hit": {"box": {"type": "boundingbox", "vertexCount": 4, "vertices": [-10, -10, 10, -10, 10, 10, -10, 10]}}
}}],
"animations": {"idle": {}}
})";

// One region slot and no bounding box.
inline const char* const kPlainSkeleton = R"({
"skeleton": {"spine": "3.8.99"},
"bones": [{"name": "root"}],
"slots": [{"name": "back", "bone": "root", "attachment": "r1"}],
"skins": [{"name": "default", "attachments": {"back": {"r1": {"width": 8, "height": 8}}}}],
"animations": {"idle": {}}
})";

// A PNG of w x h opaque white pixels.
inline std::vector<uint8_t> WhitePng(int w, int h) {
    std::vector<uint8_t> rgba((size_t)w * (size_t)h * 4, 0xFF);
    return EncodePNG(rgba.data(), w, h, PNG_FORMAT_RGBA);
}

struct TextureRecord {
    int width, height;
    std::vector<uint8_t> bytes;
};

// The stored form of a version 2 or 3 block from the JSON text on: the
// scrambled texts, then the texture records.
inline std::vector<uint8_t> StoredBlock(const std::string& json, const std::string& atlas,
                                        const std::vector<TextureRecord>& textures) {
    std::vector<uint8_t> out(json.begin(), json.end());
    SkeletonTextScramble(kSkeletonTextKey, out.data(), out.size());
    std::vector<uint8_t> a(atlas.begin(), atlas.end());
    SkeletonTextScramble(kSkeletonTextKey, a.data(), a.size());
    out.insert(out.end(), a.begin(), a.end());
    for (const TextureRecord& t : textures) {
        const int32_t words[3] = {t.width, t.height, (int32_t)t.bytes.size()};
        const uint8_t* w = reinterpret_cast<const uint8_t*>(words);
        out.insert(out.end(), w, w + sizeof words);
        out.insert(out.end(), t.bytes.begin(), t.bytes.end());
    }
    return out;
}

// A skeleton sprite built from a stored block with one white texture record
// per page.
inline CSkeletonSprite* MakeSprite(const std::string& json, int pages = 2) {
    std::vector<TextureRecord> textures;
    for (int p = 1; p <= pages; ++p)
        textures.push_back({4 * p, 4 * p, WhitePng(4 * p, 4 * p)});
    const std::string atlas = AtlasOfPages(pages);
    const std::vector<uint8_t> block = StoredBlock(json, atlas, textures);
    return new CSkeletonSprite(block.data(), (int)json.size(), (int)atlas.size(), (int)textures.size());
}

} // namespace skeltest
