// UTF-8 stepping: decoding, encoding, counting and the backward search,
// including text cut short in the middle of a character.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>

#include "engine/support/utf8.h"
#include "engine/support/memory/memory_manager.h"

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

TEST(Utf8, SizesAndGetChar) {
    const std::pair<uint32_t, int> sizes[] = {{0, 1},     {0x7F, 1},   {0x80, 2},    {0x7FF, 2},
                                              {0x800, 3}, {0xFFFF, 3}, {0x10000, 4}, {0x1FFFFF, 4}};
    for (auto [cp, size] : sizes)
        EXPECT_EQ(utf8_char_size(cp), size) << cp;
    auto text = Exact("\xE2\x82\xAC!");
    EXPECT_EQ(utf8_get_char(text.get()), 8364u);
    EXPECT_EQ(utf8_get_char(text.get() + 3), uint32_t('!'));
    EXPECT_EQ(utf8_get_char(text.get() + 4), 0u);
    // Skipping stops at the terminator, whatever the count.
    EXPECT_EQ(utf8_skip_chars(text.get(), 1), text.get() + 3);
    EXPECT_EQ(utf8_skip_chars(text.get(), 99), text.get() + 4);
    EXPECT_EQ(utf8_skip_chars(text.get(), -3), text.get());
    auto cut = Exact("\xF0\x9F");
    EXPECT_EQ(utf8_next_char(cut.get()), cut.get() + 2);
    EXPECT_EQ(utf8_next_char(cut.get() + 2), cut.get() + 2);
    char copy[8];
    EXPECT_EQ(utf8_strcpy(copy, text.get()), copy);
    EXPECT_STREQ(copy, text.get());
}

TEST(Utf8, ComparisonsByCodePoint) {
    struct Case {
        const char* a;
        const char* b;
        int n; // -1: the unbounded comparisons
        int expected;
    };
    const Case cases[] = {
        {"abc", "abd", 2, 0},
        {"ab", "abc", 3, -99},
        {"abc", "ab", 3, 99},
        {"ab", "ab", 5, 0},
        {"abc", "abd", -1, -1},
        {"\xC3\xA9", "e", -1, 233 - 101},
        {"", "", -1, 0},
        {"a\xC0\x80", "a", -1, 1}, // an overlong zero is still a character
        {"a\xE2\x82", "a\xE2\x82", -1, 0},
        {"x", "y", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.a) + " " + testing::PrintToString(c.b));
        auto a = Exact(c.a);
        auto b = Exact(c.b);
        int got = c.n < 0 ? utf8_strcmp(a.get(), b.get()) : utf8_strncmp(a.get(), b.get(), c.n);
        EXPECT_EQ(got, c.expected);
    }
    // Case-insensitive: Unicode lower-case forms, differences of the raw code points.
    EXPECT_EQ(utf8_stricmp("\xC3\x84"
                           "B",
                           "\xC3\xA4"
                           "b"),
              0);
    EXPECT_EQ(utf8_stricmp("\xD0\x96x", "\xD0\xB6X"), 0);
    EXPECT_EQ(utf8_stricmp("a", "B"), 'a' - 'B');
    EXPECT_EQ(utf8_stricmp("ab", "A"), 'b');
}

TEST(Utf8, SearchSpaceAndAscii) {
    auto text = Exact("a\xE2\x82\xAC"
                      "b\xE2\x82\xAC");
    EXPECT_EQ(utf8_strstr(text.get(), "\xE2\x82\xAC"), text.get() + 1);
    EXPECT_EQ(utf8_strstr(text.get(), "b\xE2\x82\xAC"), text.get() + 4);
    EXPECT_EQ(utf8_strstr(text.get(), "\x82\xAC"), nullptr); // not at a character start
    EXPECT_EQ(utf8_strstr(text.get(), "\xE2\x82\xAC"
                                      "c"),
              nullptr);
    EXPECT_EQ(utf8_strstr(text.get(), ""), text.get());
    EXPECT_EQ(utf8_strstr("", ""), nullptr);
    auto cut = Exact("ab\xE2\x82");
    EXPECT_EQ(utf8_strstr(cut.get(), "\xE2\x82\xAC"), nullptr);

    for (const char* space : {" ", "\t", "\r", "\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80", "\xE2\x80\x8D",
                              "\xE2\x80\xAF", "\xE2\x81\xA0", "\xE3\x80\x80", "\xEF\xBB\xBF"})
        EXPECT_TRUE(utf8_is_space(space)) << testing::PrintToString(space);
    for (const char* other : {"", "x", "\xE2\x80\x8E", "\xC2\xA1", "\x0E"})
        EXPECT_FALSE(utf8_is_space(other)) << testing::PrintToString(other);

    char* ascii = UTF8ToASCII("na\xC3\xAFve\xC0\x80!");
    EXPECT_STREQ(ascii, "nave!");
    OV_FREE(ascii);
    EXPECT_EQ(UTF8ToASCII(""), nullptr);
    EXPECT_EQ(UTF8ToASCII(nullptr), nullptr);
}
