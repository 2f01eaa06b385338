// Texture file kinds by their tags, and the raw and PVR headers checked
// against the data they come with.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/graphics/image/texture_file_kinds.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes With(Bytes file, size_t at, const std::string& tag) {
    if (file.size() < at + tag.size()) file.resize(at + tag.size());
    std::copy(tag.begin(), tag.end(), file.begin() + long(at));
    return file;
}

Bytes Cut(Bytes file, size_t size) {
    file.resize(size);
    return file;
}

Bytes WithWord(Bytes file, size_t at, uint32_t v) {
    if (file.size() < at + 4) file.resize(at + 4);
    for (int i = 0; i < 4; ++i)
        file[at + i] = uint8_t(v >> (8 * i));
    return file;
}

TEST(TextureFileKinds, TagsAtTheStartComeBeforeThePVRTag) {
    const Bytes blank(64, 0);
    const struct {
        const char* name;
        Bytes file;
        TextureFileKind kind;
    } cases[] = {
        {"raw", With(blank, 0, "RAW "), TextureFileKind::Raw},
        {"png", With(blank, 0, "\x89PNG"), TextureFileKind::PNG},
        {"qoi", With(blank, 0, "fioq"), TextureFileKind::QOIF},
        {"packed qoi", With(blank, 0, "2zoq"), TextureFileKind::PackedQOIF},
        {"pvr", With(Bytes(44, 0), 44, "PVR!"), TextureFileKind::PVR},
        {"raw with a pvr tag", With(With(blank, 44, "PVR!"), 0, "RAW "), TextureFileKind::Raw},
        {"pvr tag cut short", Cut(With(blank, 44, "PVR!"), 47), TextureFileKind::Unknown},
        {"three bytes", Bytes{'R', 'A', 'W'}, TextureFileKind::Unknown},
        {"other", With(blank, 0, "GIF8"), TextureFileKind::Unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetTextureFileKind(c.file.data(), c.file.size()), c.kind);
    }
    EXPECT_EQ(GetTextureFileKind(nullptr, 100), TextureFileKind::Unknown);
}

Bytes Raw(uint32_t w, uint32_t h, uint32_t format, size_t pixelBytes) {
    Bytes file = WithWord(WithWord(WithWord(With({}, 0, "RAW "), 4, w), 8, h), 12, format);
    file.resize(16 + pixelBytes, 0xAB);
    return file;
}

TEST(TextureFileKinds, RawHeadersMustFitTheirData) {
    const struct {
        const char* name;
        Bytes file;
        bool ok;
        bool is4444;
    } cases[] = {
        {"32-bit", Raw(3, 2, 0, 24), true, false},
        {"4444", Raw(3, 2, 1, 12), true, true},
        {"other formats are 32-bit", Raw(3, 2, 7, 24), true, false},
        {"one byte short", Raw(3, 2, 0, 23), false, false},
        {"4444 one byte short", Raw(3, 2, 1, 11), false, false},
        {"zero width", Raw(0, 2, 0, 24), false, false},
        {"sizes whose product wraps 32 bits", Raw(0x10000, 0x10000, 0, 24), false, false},
        {"header cut short", Cut(Raw(1, 1, 0, 4), 15), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawTextureFile raw{-1, -1, false, nullptr};
        ASSERT_EQ(ReadRawTextureHeader(c.file.data(), c.file.size(), &raw), c.ok);
        if (!c.ok) {
            EXPECT_EQ(raw.width, -1);
            continue;
        }
        EXPECT_EQ(raw.width, 3);
        EXPECT_EQ(raw.height, 2);
        EXPECT_EQ(raw.is4444, c.is4444);
        EXPECT_EQ(raw.pixels, c.file.data() + 16);
    }
}

TEST(TextureFileKinds, PVRSizesComeFromAHeaderInsideTheData) {
    const Bytes header = WithWord(WithWord(WithWord(With(Bytes(52, 0), 44, "PVR!"), 0, 52), 4, 16), 8, 32);
    const struct {
        const char* name;
        Bytes file;
        bool ok;
    } cases[] = {
        {"header only", header, true},
        {"header size past the data", WithWord(header, 0, 53), false},
        {"header size below the header", WithWord(header, 0, 44), false},
        {"zero height", WithWord(header, 4, 0), false},
        {"huge width", WithWord(header, 8, 0x80000000u), false},
        {"cut inside the header", Cut(header, 51), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int w = -1, h = -1;
        ASSERT_EQ(ReadPVRTextureSize(c.file.data(), c.file.size(), &w, &h), c.ok);
        EXPECT_EQ(w, c.ok ? 32 : -1);
        EXPECT_EQ(h, c.ok ? 16 : -1);
    }
}

} // namespace
