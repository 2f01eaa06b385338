// Secure map files and buffers, called by name: the device header's rule,
// the exact file content, loading on this device and refusing another device
// or a changed header, and the buffer forms. The JSON text of maps may still be
// a stand-in; then the tests check the text handed to it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/builtins/buffer.h"
#include "engine/builtins/builtin_families.h"
#include "engine/builtins/ds_builtins.h"
#include "engine/host/engine_services.h"
#include "engine/host/os/device_id.h"
#include "engine/runner/load/text_utils.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ref_string.h"
#include "engine/support/bytes/sha1.h"
#include "engine/support/stub_log.h"
#include "tests/builtins/call_by_name.h"
#include "tests/common/temp_save_area.h"
#include "tests/script/value_builders.h"

namespace {

namespace fs = std::filesystem;

OvRValue R(double x) {
    return NumArg(x);
}
OvRValue S(const std::string& text) {
    return TextArg(text);
}

std::string Base64(const std::string& bytes) {
    std::vector<char> out(4 * ((bytes.size() + 2) / 3) + 1);
    base64_encode(bytes.data(), static_cast<int>(bytes.size()), out.data(), static_cast<int>(out.size()));
    return out.data();
}

std::string Sha1Words(const std::string& textWithZero) {
    SHA1Context c;
    SHA1Reset(&c);
    SHA1Input(&c, textWithZero.data(), static_cast<uint32_t>(textWithZero.size()));
    SHA1Result(&c);
    char hex[41];
    SHA1Hex(&c, hex);
    return hex;
}

// The texts handed to the JSON reader while it is a stand-in.
std::vector<std::string> g_handed;

class DsMapSecureTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        InitDataStructuresFunctions();
        InitBufferFunctions();
        g_fErrorsThrow = true;
        g_handed.clear();
        g_pStubCallListener = [](const char* function, const char* detail) {
            if (std::string(function) == "JSONToDSMap")
                g_handed.emplace_back(detail != nullptr ? detail : "");
        };
    }
    void TearDown() override {
        g_pStubCallListener = nullptr;
        Engine_ResetForTests();
    }

    static double Num(const char* name, std::vector<OvRValue> args) {
        OvRValue r = CallBuiltinByName(name, std::move(args));
        EXPECT_EQ(r.kind & MASK_KIND_RVALUE, VALUE_REAL) << name;
        return r.val;
    }
    static std::string Header() {
        char header[81];
        DsMapSecureHeader(UDID::UDID().c_str(), header);
        return header;
    }
    static std::string FileText(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void PutText(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }
    // Loading gave a map with the JSON text `json`: with the JSON reader built,
    // a new empty map for "{ }"; with its stand-in, that text was handed over.
    static void ExpectLoaded(double result, const std::string& json) {
        if (!g_handed.empty()) {
            EXPECT_EQ(g_handed, std::vector<std::string>{json});
            return;
        }
        ASSERT_GE(result, 0);
        if (json == "{ }") {
            EXPECT_EQ(Num("ds_map_size", {R(result)}), 0);
        }
    }
};

TEST_F(DsMapSecureTest, HeaderInsertsAThreeDigitCodeInsideTheIdAndAlternatesTheDigests) {
    for (const std::string& id :
         {std::string("NOT YET SUPPORTED"), std::string("0123456789abcdef0123456789abcdef01234567"),
          std::string("x")}) {
        SCOPED_TRACE(id);
        char header[81];
        DsMapSecureHeader(id.c_str(), header);
        const std::string h = header;
        ASSERT_EQ(h.size(), 80u);
        EXPECT_EQ(h.find_first_not_of("0123456789abcdef"), std::string::npos);
        std::string a, b;
        for (int i = 0; i < 5; ++i) {
            a += h.substr(16 * i, 8);
            b += h.substr(16 * i + 8, 8);
        }
        // Some code 000..999 gives digest B, and the same code inserted at a
        // position inside the id gives digest A.
        int found = 0;
        for (int code = 0; code < 1000; ++code) {
            char digits[4];
            snprintf(digits, sizeof digits, "%03d", code);
            if (Sha1Words(std::string(digits, 4)) != b) continue;
            for (size_t p = 0; p < id.size(); ++p)
                if (Sha1Words(id.substr(0, p) + digits + id.substr(p) + '\0') == a) ++found;
        }
        EXPECT_EQ(found, 1);
    }
    char one[81], other[81];
    DsMapSecureHeader("0123456789abcdef0123456789abcdef01234567", one);
    DsMapSecureHeader("0123456789abcdef0123456789abcdef01234568", other);
    EXPECT_STRNE(one, other);
}

TEST_F(DsMapSecureTest, FileIsTheHeaderThenTheBase64OfTheTextAndItsZero) {
    testsupport::TempSaveArea area("ds_map_secure");
    // No map 5: "{ }" is stored.
    EXPECT_EQ(Num("ds_map_secure_save", {R(5), S("saves/m.sav")}), 0);
    const std::string text = FileText(area.SaveArea() + "saves/m.sav");
    EXPECT_EQ(text, Header() + Base64(std::string("{ }\0", 4)));
    EXPECT_EQ(text.substr(80), "eyB9AA==");

    const double loaded = Num("ds_map_secure_load", {S("saves/m.sav")});
    ExpectLoaded(loaded, "{ }");
}

TEST_F(DsMapSecureTest, AnotherDeviceOrAChangedHeaderLoadsNothing) {
    testsupport::TempSaveArea area("ds_map_secure");
    ASSERT_EQ(Num("ds_map_secure_save", {R(5), S("m.sav")}), 0);
    const std::string saved = FileText(area.SaveArea() + "m.sav");

    std::string changed = saved;
    changed[0] = changed[0] == 'a' ? 'b' : 'a';
    PutText(area.SaveArea() + "changed.sav", changed);
    PutText(area.SaveArea() + "short.sav", saved.substr(0, 79));
    for (const char* name : {"changed.sav", "short.sav", "missing.sav"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Num("ds_map_secure_load", {S(name)}), -1);
    }
    // The same file on a device with another id.
    PutText(area.SaveArea() + "device_id", "00112233445566778899aabbccddeeff");
    EXPECT_EQ(Num("ds_map_secure_load", {S("m.sav")}), -1);
    EXPECT_TRUE(g_handed.empty()) << "nothing reaches the JSON reader";
}

TEST_F(DsMapSecureTest, AnEditedPayloadLoadsAsEditedAndIsTerminatedFirst) {
    testsupport::TempSaveArea area("ds_map_secure");
    // No zero byte after the text: the loader ends the text itself.
    const std::string json = "{ \"a\": 1 }";
    PutText(area.SaveArea() + "edited.sav", Header() + Base64(json));
    const double loaded = Num("ds_map_secure_load", {S("edited.sav")});
    if (!g_handed.empty()) {
        EXPECT_EQ(g_handed, std::vector<std::string>{json});
        return;
    }
    ASSERT_GE(loaded, 0);
    EXPECT_EQ(Num("ds_map_find_value", {R(loaded), S("a")}), 1);
}

TEST_F(DsMapSecureTest, BuffersHoldTheSameTextAtTheirCursor) {
    const int grow = CreateBuffer(0, eBuffer_Format_Grow, 1);
    GetIBuffer(grow)->Seek(eBuffer_Seek_Start, 3);
    EXPECT_EQ(Num("ds_map_secure_save_buffer", {R(5), R(grow)}), 0);
    IBuffer* b = GetIBuffer(grow);
    const std::string expected = Header() + "eyB9AA==";
    EXPECT_EQ(b->GetCursor(), 3 + 88);
    EXPECT_EQ(b->GetUsedSize(), 3 + 88) << "no zero byte follows";
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b->GetData()) + 3, 88), expected);

    b->Seek(eBuffer_Seek_Start, 3);
    ExpectLoaded(Num("ds_map_secure_load_buffer", {R(grow)}), "{ }");

    // A buffer that ends right after the text, read from a wrap buffer that
    // must not go round to its start again.
    const int wrap = CreateBuffer(88, eBuffer_Format_Wrap, 1);
    memcpy(GetIBuffer(wrap)->GetData(), expected.data(), 88);
    g_handed.clear();
    ExpectLoaded(Num("ds_map_secure_load_buffer", {R(wrap)}), "{ }");

    const int full = CreateBuffer(40, eBuffer_Format_Fixed, 1);
    EXPECT_EQ(Num("ds_map_secure_save_buffer", {R(5), R(full)}), -2);
    EXPECT_EQ(testvalues::ErrorOf([&] {
                  CallBuiltinByName("ds_map_secure_save_buffer", {R(5), R(99)});
              }),
              "Illegal Buffer Index 99");
    EXPECT_EQ(Num("ds_map_secure_load_buffer", {R(99)}), -1);
    EXPECT_EQ(Num("ds_map_secure_load_buffer", {R(full)}), -1);
}

} // namespace
