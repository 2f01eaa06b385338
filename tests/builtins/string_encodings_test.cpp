// String encodings and digests, called by name from the platform family's
// registration: Base64 both ways, the digests of strings in both forms, and
// the digests of files found in the save area or the bundle.
#include "engine/builtins/string_encodings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/builtins/builtin_families.h"
#include "engine/host/engine_services.h"
#include "engine/script/code/function_table.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ref_string.h"
#include "tests/builtins/call_by_name.h"
#include "tests/common/temp_save_area.h"

namespace {

namespace fs = std::filesystem;

OvRValue S(const std::string& text) {
    OvRValue v;
    OvCreateString(&v, text.c_str());
    return v;
}

class StringEncodingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        InitOvkinFunctions();
        g_fErrorsThrow = true;
    }
    void TearDown() override { Engine_ResetForTests(); }

    // The text a row gives for one argument.
    static std::string OfValue(const char* name, OvRValue arg) {
        OvRValue r = CallBuiltinByName(name, {arg});
        EXPECT_EQ(r.kind & MASK_KIND_RVALUE, VALUE_STRING) << name;
        return (r.kind & MASK_KIND_RVALUE) == VALUE_STRING ? r.pRefString->get() : "";
    }
    static std::string Of(const char* name, const std::string& text) { return OfValue(name, S(text)); }
};

TEST_F(StringEncodingsTest, RowsStandTogetherWithOneArgumentEach) {
    const char* names[] = {"base64_encode", "base64_decode",       "md5_string_unicode", "md5_string_utf8",
                           "md5_file",      "sha1_string_unicode", "sha1_string_utf8",   "sha1_file"};
    int first = -1;
    ASSERT_TRUE(Code_Function_Find(names[0], &first));
    for (int i = 0; i < 8; ++i) {
        int id = -1;
        EXPECT_TRUE(Code_Function_Find(names[i], &id)) << names[i];
        EXPECT_EQ(id, first + i) << names[i];
        EXPECT_EQ(the_functions[id].f_argnumb, 1) << names[i];
    }
}

TEST_F(StringEncodingsTest, Base64EncodesAndDecodesUpToTheFirstBadCharacter) {
    const std::pair<std::string, std::string> encode[] = {
        {"", ""}, {"abc", "YWJj"}, {"ab", "YWI="}, {"a", "YQ=="}};
    for (const auto& [plain, text] : encode)
        EXPECT_EQ(Of("base64_encode", plain), text) << plain;
    const std::pair<std::string, std::string> decode[] = {
        {"YWJj", "abc"},      {"YWI", "ab"}, {"YWJj=junk", "abc"}, {"YW\nJj", "a"}, {"Y", ""}, {"", ""},
        {"YQBi", "a"}, // the zero byte the data holds ends the string
        {"w6k=", "\xC3\xA9"},
    };
    for (const auto& [text, plain] : decode)
        EXPECT_EQ(Of("base64_decode", text), plain) << text;
    // A number is taken as its text.
    OvRValue seven;
    InitReal(seven, 7);
    EXPECT_EQ(OfValue("base64_encode", seven), "Nw==");
}

TEST_F(StringEncodingsTest, DigestsOfTheBytesAndOfSixteenBitUnits) {
    EXPECT_EQ(Of("md5_string_utf8", ""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Of("md5_string_utf8", "abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Of("sha1_string_utf8", "abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(Of("sha1_string_utf8", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    // 16-bit little-endian units: "abc" is 61 00 62 00 63 00; U+1F601 is the
    // units 01 F6 and 01 00, not a surrogate pair.
    EXPECT_EQ(Of("md5_string_unicode", "abc"), "ce1473cf80c6b3fda8e3dfc006adc315");
    EXPECT_EQ(Of("sha1_string_unicode", "abc"), "9f04f41a848514162050e3d68c1a7abb441dc2b5");
    const std::string mixed = "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x81"; // U+00E9, U+20AC, U+1F601
    EXPECT_EQ(Of("md5_string_unicode", mixed), "3e3f610bb358734081693be8700e4073");
    EXPECT_EQ(Of("sha1_string_unicode", mixed), "d2be4e8d99d6bb33a8d62c8c03828eb0997e368f");
}

TEST_F(StringEncodingsTest, FileDigestsPreferTheSaveAreaCopy) {
    testsupport::TempSaveArea area("string_encodings");
    const fs::path bundle = area.SetGameFile("bundle/game.dat").parent_path();
    fs::create_directories(area.SaveArea());
    std::ofstream(area.SaveArea() + "both.txt") << "abc";
    std::ofstream(bundle / "both.txt") << "message digest";
    std::ofstream(bundle / "bundle.txt") << "message digest";
    EXPECT_EQ(Of("md5_file", "both.txt"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Of("sha1_file", "both.txt"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(Of("md5_file", "bundle.txt"), "f96b697d7cb7938d525a2f31aaf161d0");
    EXPECT_EQ(Of("sha1_file", "bundle.txt"), "c12252ceda8be8994d5fa0290a47231c1d16aae3");
    EXPECT_EQ(Of("md5_file", "missing.txt"), "");
    EXPECT_EQ(Of("sha1_file", "missing.txt"), "");
}

} // namespace
