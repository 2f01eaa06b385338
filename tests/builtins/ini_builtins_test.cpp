// The ini builtins over the single open ini, their fast paths, and the file
// family's registration table.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/builtins/builtin_families.h"
#include "engine/builtins/ini_builtins.h"
#include "engine/host/engine_services.h"
#include "engine/script/code/function_table.h"
#include "engine/script/code/ov_error.h"
#include "engine/support/memory/memory_manager.h"
#include "tests/builtins/call_by_name.h"
#include "tests/common/temp_save_area.h"

namespace {

std::string Text(const RValue& v) {
    return (v.kind & MASK_KIND_RVALUE) == VALUE_STRING && v.pRefString != nullptr ? v.pRefString->get()
                                                                                  : "<not a string>";
}

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class IniBuiltinsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        FINALIZE_Code_Function();
        InitFileFunctions();
        g_fErrorsThrow = true;
    }
    void TearDown() override {
        MemoryManager::Free(OvFRL_ini_close());
        FINALIZE_Code_Function();
        Engine_ResetForTests();
    }
    static std::string Str(const char* name, std::vector<OvRValue> args = {}) {
        return Text(CallBuiltinByName(name, std::move(args)));
    }
    testsupport::TempSaveArea m_area{"ini_builtins"};
};

} // namespace

TEST_F(IniBuiltinsTest, ReadsWritesAndClosesToText) {
    CallBuiltinByName("ini_open_from_string", {TextArg("[a]\nx=1\ny=2\n[b]\nz=3\nw=abc\n")});
    EXPECT_EQ(Str("ini_read_string", {TextArg("a"), TextArg("x"), TextArg("d")}), "1");
    EXPECT_EQ(Str("ini_read_string", {TextArg("a"), TextArg("none"), NumArg(1.5)}), "1.50");
    EXPECT_EQ(CallBuiltinNumber("ini_read_real", {TextArg("b"), TextArg("w"), NumArg(7)}), 0.0);
    EXPECT_EQ(CallBuiltinNumber("ini_read_real", {TextArg("b"), TextArg("none"), NumArg(7)}), 7.0);
    EXPECT_EQ(CallBuiltinNumber("ini_key_exists", {TextArg("a"), TextArg("y")}), 1.0);
    EXPECT_EQ(CallBuiltinNumber("ini_section_exists", {TextArg("c")}), 0.0);

    CallBuiltinByName("ini_write_real", {TextArg("s"), TextArg("volume"), NumArg(0.5)});
    EXPECT_EQ(Str("ini_read_string", {TextArg("s"), TextArg("volume"), TextArg("")}), "0.500000");
    EXPECT_EQ(CallBuiltinNumber("ini_read_real", {TextArg("s"), TextArg("volume"), NumArg(0)}), 0.5);
    CallBuiltinByName("ini_key_delete", {TextArg("b"), TextArg("w")});
    CallBuiltinByName("ini_section_delete", {TextArg("s")});
    CallBuiltinByName("ini_write_string", {TextArg("a"), TextArg("n"), NumArg(3)});
    // From a string: the text comes back, no file is written.
    EXPECT_EQ(Str("ini_close"), "[b]\r\nz=\"3\"\r\n[a]\r\nn=\"3\"\r\ny=\"2\"\r\nx=\"1\"\r\n");
    EXPECT_TRUE(!std::filesystem::exists(m_area.SaveArea()) || std::filesystem::is_empty(m_area.SaveArea()));
    EXPECT_EQ(Str("ini_close"), "");
}

TEST_F(IniBuiltinsTest, OpeningAnotherFileWritesTheChangedOne) {
    CallBuiltinByName("ini_open", {TextArg("first.ini")});
    CallBuiltinByName("ini_write_string", {TextArg("s"), TextArg("k"), TextArg("v")});
    CallBuiltinByName("ini_open", {TextArg("")}); // empty name: the first stays open
    EXPECT_EQ(Str("ini_read_string", {TextArg("s"), TextArg("k"), TextArg("")}), "v");
    CallBuiltinByName("ini_open", {TextArg("second.ini")});
    EXPECT_EQ(FileText(m_area.SaveArea() + "first.ini"), "[s]\r\nk=\"v\"\r\n");
    Str("ini_close");
    EXPECT_FALSE(std::filesystem::exists(m_area.SaveArea() + "second.ini")); // unchanged: not written

    OvFRL_ini_open("first.ini");
    EXPECT_EQ(OvFRL_ini_read_real("s", "missing", 2.5), 2.5);
    OvFRL_ini_write_real("s", "r", 3.5);
    char* text = OvFRL_ini_close();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "[s]\r\nr=\"3.500000\"\r\nk=\"v\"\r\n");
    MemoryManager::Free(text);
    EXPECT_EQ(OvFRL_ini_close(), nullptr);
}

TEST_F(IniBuiltinsTest, WithNoIniOpenEachGroupRaisesItsError) {
    const struct {
        const char* name;
        int argc;
        const char* error;
    } cases[] = {
        {"ini_read_string", 3, "Trying to read from undefined INI file"},
        {"ini_read_real", 3, "Trying to read from undefined INI file"},
        {"ini_key_exists", 2, "Trying to read from undefined INI file"},
        {"ini_section_exists", 1, "Trying to read from undefined INI file"},
        {"ini_write_string", 3, "Trying to write to undefined INI file"},
        {"ini_write_real", 3, "Trying to write to undefined INI file"},
        {"ini_key_delete", 2, "Trying to change undefined INI file"},
        {"ini_section_delete", 1, "Trying to change undefined INI file"},
    };
    for (const auto& c : cases) {
        std::vector<OvRValue> args;
        for (int i = 0; i < c.argc; ++i)
            args.push_back(TextArg("1"));
        EXPECT_EQ(CallBuiltinError(c.name, std::move(args)), c.error) << c.name;
    }
}

// A comma-decimal process locale changes neither what is written nor what is
// read. Without one installed, one is compiled into the test's folder.
TEST_F(IniBuiltinsTest, NumbersIgnoreTheProcessLocale) {
    bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    if (!comma) {
        const std::string folder = m_area.SaveArea() + "locales";
        std::filesystem::create_directories(folder);
        const std::string command = "localedef -i de_DE -f UTF-8 " + folder + "/de_DE.UTF-8 >/dev/null 2>&1";
        if (std::system(command.c_str()) == 0) {
            setenv("LOCPATH", folder.c_str(), 1);
            comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
            unsetenv("LOCPATH");
        }
    }
    if (!comma) GTEST_SKIP() << "no comma-decimal locale available";
    ASSERT_EQ(std::string(localeconv()->decimal_point), ",");
    OvFRL_ini_open_from_string("[s]\nv=0.25\n");
    OvFRL_ini_write_real("s", "w", 0.5);
    const double read = OvFRL_ini_read_real("s", "v", 0);
    char* text = OvFRL_ini_close();
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(read, 0.25);
    EXPECT_STREQ(text, "[s]\r\nw=\"0.500000\"\r\nv=\"0.25\"\r\n");
    MemoryManager::Free(text);
}

TEST(FileFamilyTable, SixtyFourRowsInOrderWithTheirCounts) {
    FINALIZE_Code_Function();
    InitFileFunctions();
    const std::pair<const char*, int> rows[] = {
        {"file_bin_open", 2},
        {"file_bin_rewrite", 1},
        {"file_bin_close", 1},
        {"file_bin_position", 1},
        {"file_bin_size", 1},
        {"file_bin_seek", 2},
        {"file_bin_read_byte", 1},
        {"file_bin_write_byte", 2},
        {"file_text_open_from_string", 1},
        {"file_text_open_read", 1},
        {"file_text_open_write", 1},
        {"file_text_open_append", 1},
        {"file_text_close", 1},
        {"file_text_read_string", 1},
        {"file_text_read_real", 1},
        {"file_text_readln", 1},
        {"file_text_eof", 1},
        {"file_text_eoln", 1},
        {"file_text_write_string", 2},
        {"file_text_write_real", 2},
        {"file_text_writeln", 1},
        {"file_exists", 1},
        {"file_delete", 1},
        {"file_rename", 2},
        {"file_copy", 2},
        {"directory_exists", 1},
        {"directory_create", 1},
        {"directory_destroy", 1},
        {"file_find_first", 2},
        {"file_find_next", 0},
        {"file_find_close", 0},
        {"file_attributes", 2},
        {"filename_name", 1},
        {"filename_path", 1},
        {"filename_dir", 1},
        {"filename_drive", 1},
        {"filename_ext", 1},
        {"filename_change_ext", 2},
        {"parameter_count", 0},
        {"parameter_string", 1},
        {"environment_get_variable", 1},
        {"ini_open_from_string", 1},
        {"ini_open", 1},
        {"ini_close", 0},
        {"ini_read_string", 3},
        {"ini_read_real", 3},
        {"ini_write_string", 3},
        {"ini_write_real", 3},
        {"ini_key_exists", 2},
        {"ini_section_exists", 1},
        {"ini_key_delete", 2},
        {"ini_section_delete", 1},
        {"http_post_string", 2},
        {"http_get", 1},
        {"http_get_file", 2},
        {"http_request", 4},
        {"http_get_request_crossorigin", 0},
        {"http_set_request_crossorigin", 1},
        {"json_encode", 1},
        {"json_decode", 1},
        {"json_stringify", 1},
        {"json_parse", 1},
        {"zip_unzip", 2},
        {"load_csv", 1},
    };
    ASSERT_EQ(the_numb, 64);
    for (int i = 0; i < 64; ++i) {
        EXPECT_STREQ(the_functions[i].f_name, rows[i].first) << i;
        EXPECT_EQ(the_functions[i].f_argnumb, rows[i].second) << rows[i].first;
    }
    // A stand-in answers the failure result of its row.
    EXPECT_EQ(CallBuiltinNumber("file_text_open_read", {TextArg("x.txt")}), -1.0);
    FINALIZE_Code_Function();
}
