// UTF-8 stepping: decoding, encoding, counting and the backward search,
// including text cut short in the middle of a character.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/builtins/utf8.h"

namespace {

// A heap copy of exactly the text's bytes plus the terminator, so that the
// sanitizer build catches any read past the end.
std::unique_ptr<char[]> Exact(const char* text) {
    size_t n = std::strlen(text) + 1;
    std::unique_ptr<char[]> copy(new char[n]);
    std::memcpy(copy.get(), text, n);
    return copy;
}

} // namespace

TEST(Utf8, DecodesAndEncodesOneToFourByteCharacters) {
    auto text = Exact("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"); // a, e-acute, euro, U+1F600
    const uint32_t expected[] = {97, 233, 8364, 128512};
    const int sizes[] = {1, 2, 3, 4};
    const char* cursor = text.get();
    char encoded[16] = {};
    char* out = encoded;
    for (int i = 0; i < 4; ++i) {
        const char* before = cursor;
        EXPECT_EQ(utf8_extract_char(&cursor), expected[i]);
        EXPECT_EQ(cursor - before, sizes[i]);
        EXPECT_EQ(utf8_add_char(&out, expected[i]), sizes[i]);
    }
    EXPECT_EQ(utf8_extract_char(&cursor), 0u);
    EXPECT_EQ(*cursor, '\0');
    EXPECT_STREQ(encoded, text.get());
    EXPECT_EQ(utf8_strlen(text.get()), 4);
    EXPECT_EQ(utf8_strlen(nullptr), 0);
}

TEST(Utf8, LenientLeadBytesFollowTheSizeTable) {
    // C0 80 is an overlong zero, decoded as it stands.
    auto overlong = Exact("\xC0\x80x");
    const char* cursor = overlong.get();
    EXPECT_EQ(utf8_extract_char(&cursor), 0u);
    EXPECT_EQ(cursor - overlong.get(), 2);
    // A stray continuation byte (A9) and F8 each lead a 3-byte character.
    EXPECT_EQ(utf8_strlen("\xA9\x80\x80x"), 2);
    EXPECT_EQ(utf8_strlen("\xF8\x80\x80x"), 2);
}

TEST(Utf8, TruncatedSequencesStopAtTheTerminator) {
    for (const char* text : {"\xE2\x82", "a\xF0\x9F\x98", "\xF0", "\xA9", "x\xC3"}) {
        SCOPED_TRACE(testing::PrintToString(text));
        auto copy = Exact(text);
        const char* end = copy.get() + std::strlen(text);
        const char* cursor = copy.get();
        while (*cursor)
            utf8_extract_char(&cursor);
        EXPECT_EQ(cursor, end);
        EXPECT_GE(utf8_strlen(copy.get()), 1);
        EXPECT_EQ(utf8_strrchr(copy.get(), '/', '\\'), nullptr);
    }
}

TEST(Utf8, StrrchrFindsTheLastOfEitherCodePoint) {
    auto text = Exact("a/b\\c");
    EXPECT_EQ(utf8_strrchr(text.get(), '/', '\\'), text.get() + 3);
    EXPECT_EQ(utf8_strrchr(text.get(), '/', '/'), text.get() + 1);
    EXPECT_EQ(utf8_strrchr(text.get(), 'x', 'y'), nullptr);
    EXPECT_EQ(utf8_strrchr(text.get(), 0, 0), text.get() + 5);
    EXPECT_EQ(utf8_strrchr(static_cast<const char*>(nullptr), '/', '/'), nullptr);

    // Multi-byte characters around the target are stepped over whole.
    auto wide = Exact("\xE2\x82\xAC/\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(utf8_strrchr(wide.get(), 0xE9, 0xE9), wide.get() + 4);
    EXPECT_EQ(utf8_strrchr(wide.get(), 0x20AC, 0x20AC), wide.get());
    EXPECT_EQ(utf8_strrchr(wide.get(), '/', '/'), wide.get() + 3);
    // Text that starts with continuation bytes: the scan stops at the start.
    auto stray = Exact("\x80\x80/");
    EXPECT_EQ(utf8_strrchr(stray.get(), 'q', 'q'), nullptr);
}
