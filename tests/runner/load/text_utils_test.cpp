// Text utilities: Base64, the string builder and the small conversions.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "engine/runner/load/text_utils.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ref_string.h"
#include "engine/support/memory/memory_manager.h"

namespace {

std::string Encode(const std::string& bytes, int outputSize = 64) {
    char out[64];
    base64_encode(bytes.data(), (int)bytes.size(), out, outputSize);
    return out;
}

TEST(TextUtils, Base64EncodePadsTheLastGroup) {
    EXPECT_EQ(Encode("Man"), "TWFu");
    EXPECT_EQ(Encode("Ma"), "TWE=");
    EXPECT_EQ(Encode("M"), "TQ==");
    EXPECT_EQ(Encode(""), "");
    EXPECT_EQ(Encode(std::string("\xFF\xFE\x00\x01", 4)), "//4AAQ==");
    EXPECT_EQ(Encode("Man", 5), "TWFu"); // four characters and the zero just fit
}

TEST(TextUtils, Base64EncodeRefusesASmallBufferWithoutWritingPastIt) {
    bool throws = g_fErrorsThrow, aborted = aborterror;
    int newRoom = New_Room;
    g_fErrorsThrow = false; // the error is shown instead of thrown
    char out[8];
    memset(out, '#', sizeof out);
    base64_encode("Man", 3, out, 4);
    EXPECT_NE(std::string(Error_LastMessage()).find("encoded size 4, buffer size 4"), std::string::npos);
    EXPECT_EQ(out[0], '\0');
    EXPECT_EQ(out[4], '#');
    g_fErrorsThrow = throws;
    aborterror = aborted; // a shown error may end the game
    New_Room = newRoom;
}

TEST(TextUtils, Base64Decode) {
    struct Case {
        const char* text;
        std::string bytes;
        int length; // base64_decoded_length
    };
    const Case cases[] = {
        {"TWFu", "Man", 3},
        {"TWE=", "Ma", 2},
        {"TQ==", "M", 1},
        {"", "", 0},
        {"TWFuTWE=", "ManMa", 5},
        {"TW Fu", "M", 3}, // decoding stops at the space; the length counts the groups before the last
        {"//4AAQ==", std::string("\xFF\xFE\x00\x01", 4), 4},
        {"T", "", 0},
    };
    for (const Case& c : cases) {
        unsigned char out[16];
        memset(out, 0xAA, sizeof out);
        int n = base64_decode(c.text, sizeof out, out, true);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), n), c.bytes) << c.text;
        EXPECT_EQ(out[n], 0) << c.text;
        EXPECT_EQ(base64_decoded_length(c.text), c.length) << c.text;
    }
    // The output size bounds what is written; no terminator without room.
    unsigned char small[2] = {0xAA, 0xAA};
    EXPECT_EQ(base64_decode("TWFu", 2, small, true), 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(small), 2), "Ma");
}

TEST(TextUtils, StringBuilderGrowsByHalfAgain) {
    OvStrBuilderOv b;
    b.AddFormat("x");
    EXPECT_EQ(b.m_capacity, 24u);
    EXPECT_EQ(b.m_length, 1u);
    b.AddFormat("%d-%s", 42, "abc");
    EXPECT_STREQ(b.Text(), "x42-abc");

    // A format much longer than its text needs the retry path.
    std::string big(1000, 'z');
    b.AddFormat("%s|%s", big.c_str(), big.c_str());
    EXPECT_EQ(b.m_length, 7u + 2001u);
    EXPECT_EQ(strlen(b.Text()), b.m_length);
    EXPECT_EQ(std::string(b.Text()).substr(0, 8), "x42-abcz");
    EXPECT_GT(b.m_capacity, b.m_length);
}

TEST(TextUtils, UrlEncode) {
    char* out = urlEncode("a b/\xC3\xA9-._~Z9");
    EXPECT_STREQ(out, "a%20b%2F%C3%A9-._~Z9");
    OvStrFree(out);
    EXPECT_EQ(urlEncode(""), nullptr);
}

TEST(TextUtils, IntegerToTextInAnyBase) {
    struct Case {
        int value, base;
        const char* text;
    };
    const Case cases[] = {
        {-255, 16, "-ff"},
        {255, 1, ""},
        {255, 37, ""},
        {0, 10, "0"},
        {35, 36, "z"},
        {5, 2, "101"},
        {INT_MIN, 10, "-2147483648"},
        {INT_MIN, 2, "-10000000000000000000000000000000"},
        {INT_MAX, 36, "zik0zj"},
    };
    for (const Case& c : cases) {
        char buffer[40];
        EXPECT_EQ(_itoa(c.value, buffer, c.base), buffer);
        EXPECT_STREQ(buffer, c.text) << c.value << " base " << c.base;
    }
}

TEST(TextUtils, InPlaceConversions) {
    char text[] = "Mixed \"Case\" 9\xC3\xA9";
    EXPECT_STREQ(strlwr(text), "mixed \"case\" 9\xC3\xA9");
    EXPECT_STREQ(strupr(text), "MIXED \"CASE\" 9\xC3\xA9");
    EXPECT_STREQ(RemoveQuotes(text), "MIXED  CASE  9\xC3\xA9");
}

TEST(TextUtils, WideningAndNarrowing) {
    uint16_t* wide = ASCIIToUnicode("A\xE9");
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide[0], 0x41);
    EXPECT_EQ(wide[1], 0xFFE9); // widened as a signed byte
    EXPECT_EQ(wide[2], 0);
    char* narrow = UnicodeToASCII(wide);
    EXPECT_STREQ(narrow, "A\xE9");
    OV_FREE(wide);
    OV_FREE(narrow);
    EXPECT_EQ(ASCIIToUnicode(nullptr), nullptr);
}

TEST(TextUtils, DecodeStringRotatesFourBuffers) {
    std::string plain = "secret";
    std::string scrambled;
    for (char c : plain)
        scrambled += (char)((unsigned char)c ^ kDecodeStringKey);
    const char* first = DecodeString(scrambled.c_str());
    EXPECT_STREQ(first, "secret");
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(DecodeString(scrambled.c_str()), first);
    EXPECT_EQ(DecodeString(""), first); // the fifth call reuses the first buffer
    std::string longText(5000, (char)('a' ^ kDecodeStringKey));
    EXPECT_EQ(strlen(DecodeString(longText.c_str())), 4095u);
}

} // namespace
