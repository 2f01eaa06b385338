// In-memory files over real files in a temporary save area and bundle: open
// modes, write back on close, and the byte-level reads and writes.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

#include "engine/support/console.h"
#include "engine/support/files/load_save.h"
#include "engine/support/files/ov_file.h"
#include "tests/support/files/file_layer_fixture.h"

namespace fs = std::filesystem;

namespace {

class OvFileTest : public FileLayerTest {
protected:
    void SetUp() override {
        FileLayerTest::SetUp();
        fs::create_directories(save);
    }

    static void Put(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string Get(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return in ? std::string(std::istreambuf_iterator<char>(in), {}) : "<missing>";
    }
    // A write-only handle holding bytes, at position 0.
    static _OvFILE* Holding(const std::string& bytes) {
        _OvFILE* f = LoadSave::fopen("scratch", "w");
        EXPECT_NE(f, nullptr);
        LoadSave::fwrite(bytes.data(), 1, bytes.size(), f);
        LoadSave::fseek(f, 0, 0);
        return f;
    }
    // Drops a scratch handle without writing it back.
    static void Drop(_OvFILE* f) {
        f->writeBack = false;
        LoadSave::fclose(f);
    }
};

const std::string kBom = "\xEF\xBB\xBF";

} // namespace

TEST_F(OvFileTest, OpenModesReadPositionAndWriteBack) {
    struct Case {
        const char* mode;
        std::optional<std::string> before; // the save-area file, or none
        bool opens;
        int position;      // after fopen
        std::string after; // the file after fclose without a write
    };
    const Case cases[] = {
        {"r", std::nullopt, false, 0, "<missing>"},
        {"r", "abc", true, 0, "abc"},
        {"rt", kBom, true, 3, kBom}, // the mark alone: position 3 is the end
        {"rt", kBom + "x", true, 3, kBom + "x"},
        {"r", kBom + "x", true, 0, kBom + "x"}, // binary reads keep the mark
        {"a", "abc", true, 3, "abc"},
        {"rw", "abc", true, 0, "abc"}, // updates in place; no write keeps it
        {"r+", std::nullopt, true, 0, ""},
        {"w", "abc", true, 0, ""}, // replaces
        {"w+", std::nullopt, true, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " on " + (c.before ? "\"" + *c.before + "\"" : "a missing file"));
        fs::remove(save + "f.txt");
        if (c.before) Put(save + "f.txt", *c.before);
        _OvFILE* f = LoadSave::fopen("f.txt", c.mode);
        ASSERT_EQ(f != nullptr, c.opens);
        if (f == nullptr) continue;
        EXPECT_EQ(LoadSave::ftell(f), c.position);
        EXPECT_EQ(f->buffer.size, (int)c.after.size());
        EXPECT_EQ(LoadSave::ovfeof(f), c.position >= (int)c.after.size());
        EXPECT_EQ(f->textMode, std::string(c.mode).find('t') != std::string::npos);
        LoadSave::fclose(f);
        EXPECT_EQ(Get(save + "f.txt"), c.after);
    }
}

TEST_F(OvFileTest, WritesReachTheSaveAreaOnClose) {
    Put(save + "log.txt", "one\r\n");
    _OvFILE* f = LoadSave::fopen("log.txt", "a");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(LoadSave::fputs(f, "two\n"), 5);
    EXPECT_EQ(Get(save + "log.txt"), "one\r\n"); // nothing before the close
    LoadSave::fclose(f);
    EXPECT_EQ(Get(save + "log.txt"), "one\r\ntwo\r\n");

    // A bundle file opened for update is read from the bundle and written to
    // the save area; the bundle stays as it was.
    Put(bundle + "level_1.txt", "L1");
    f = LoadSave::fopen("Level 1.txt", "r+");
    ASSERT_NE(f, nullptr);
    LoadSave::fseek(f, 0, 2);
    LoadSave::fwrite("!", 1, 1, f);
    LoadSave::fclose(f);
    EXPECT_EQ(Get(bundle + "level_1.txt"), "L1");
    EXPECT_EQ(Get(save + "Level 1.txt"), "L1!");

    // Writing after a seek past the end fills the gap with zeros; a seek
    // back does not shorten what is written.
    f = LoadSave::fopen("gap.bin", "w");
    LoadSave::fseek(f, 3, 0);
    EXPECT_EQ(LoadSave::fwrite("xy", 1, 2, f), 2u);
    LoadSave::fseek(f, 0, 0);
    EXPECT_EQ(LoadSave::fwrite("ab", 2, 1, f), 2u);
    LoadSave::fclose(f);
    EXPECT_EQ(Get(save + "gap.bin"), std::string("ab\0xy", 5));
}

TEST_F(OvFileTest, WritingModesRefuseNamesOutsideTheSaveArea) {
    g_pConsoleListener = [](bool, const char*) {};
    for (const char* mode : {"w", "a", "r+"}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(LoadSave::fopen("/etc/velmora-test.txt", mode), nullptr);
        EXPECT_EQ(LoadSave::fopen("../escape.txt", mode), nullptr);
    }
    g_pConsoleListener = nullptr;
    EXPECT_FALSE(fs::exists(root / "escape.txt"));
    EXPECT_EQ(LoadSave::fopen(nullptr, "r"), nullptr);
    EXPECT_EQ(LoadSave::fopen("f.txt", nullptr), nullptr);
}

TEST_F(OvFileTest, FputsWritesLineFeedsAsCrLf) {
    // Each text and what it writes; the answer is the count written.
    const std::pair<std::string, std::string> cases[] = {
        {"a\r\nb\nc", "a\r\nb\r\nc"}, {"\n", "\r\n"}, {"\n\n", "\r\n\r\n"}, {"\r\n", "\r\n"}, {"", ""},
    };
    for (const auto& [text, written] : cases) {
        SCOPED_TRACE(testing::PrintToString(text));
        _OvFILE* f = Holding("");
        EXPECT_EQ(LoadSave::fputs(f, text.c_str()), (int)written.size());
        EXPECT_EQ(LoadSave::ftell(f), (int)written.size());
        EXPECT_EQ(std::string(reinterpret_cast<char*>(f->buffer.data), f->buffer.size), written);
        Drop(f);
    }
}

TEST_F(OvFileTest, ByteReadsAtAndPastTheEnd) {
    _OvFILE* f = Holding("A\x90\xFF\r\n");
    EXPECT_EQ(LoadSave::fgetc(f), 'A');
    EXPECT_EQ(LoadSave::fgetc(f), -112); // 0x90 is signed
    EXPECT_FALSE(LoadSave::ovfeoln(f));
    EXPECT_EQ(LoadSave::fgetc(f), -1); // 0xFF reads as -1 too
    EXPECT_TRUE(LoadSave::ovfeoln(f));
    EXPECT_EQ(LoadSave::ftell(f), 3); // nothing consumed
    char two[4] = {};
    EXPECT_EQ(LoadSave::fread(two, 1, 4, f), 2u); // what is left
    EXPECT_TRUE(LoadSave::ovfeof(f));
    EXPECT_EQ(LoadSave::fgetc(f), -1);
    EXPECT_EQ(LoadSave::ftell(f), 6); // moves one on at the end
    EXPECT_EQ(LoadSave::fread(two, 1, 4, f), 0u);

    struct Seek {
        int from;
        long offset;
        int whence, to;
    };
    const Seek seeks[] = {
        {2, 1, 0, 1},        {2, -4, 0, 0},
        {2, 2, 1, 4},        {2, -9, 1, 0},
        {2, 1, 2, 4},        {2, -3, 2, 5},
        {2, 6, 2, 0},        {2, 1, 7, 2},
        {0, 99, 0, 99},      {0, LONG_MAX, 1, (int)kReadFileLimit},
        {0, LONG_MIN, 1, 0},
    };
    for (const Seek& s : seeks) {
        SCOPED_TRACE(testing::Message() << s.from << " " << s.offset << " " << s.whence);
        LoadSave::fseek(f, s.from, 0);
        EXPECT_EQ(LoadSave::fseek(f, s.offset, s.whence), s.to);
        EXPECT_EQ(LoadSave::ftell(f), s.to);
    }
    // At the limit, a write is refused instead of growing the file to it.
    LoadSave::fseek(f, LONG_MAX, 0);
    g_pConsoleListener = [](bool, const char*) {};
    EXPECT_EQ(LoadSave::fwrite("x", 1, 1, f), 0u);
    EXPECT_EQ(LoadSave::fwrite("x", SIZE_MAX, 2, f), 0u); // the product overflows
    g_pConsoleListener = nullptr;
    EXPECT_EQ(f->buffer.size, 5);
    Drop(f);

    EXPECT_EQ(LoadSave::fgetc(nullptr), -1);
    EXPECT_TRUE(LoadSave::ovfeof(nullptr));
    EXPECT_TRUE(LoadSave::ovfeoln(nullptr));
}

TEST_F(OvFileTest, ReadRealSkipsSpaceAndStopsAfterTheNumber) {
    struct Case {
        std::string text;
        double value;
        int used, positionAfter;
    };
    const Case cases[] = {
        {"  12.5abc", 12.5, 4, 6}, {"\t\xC2\xA0-3e2\r\n", -300, 4, 7}, // a no-break space is white space
        {"0x10,", 16, 4, 4},       {"7", 7, 1, 1}, // the number runs to the end of the file
        {"  abc", 0, 0, 2},        {"", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        _OvFILE* f = Holding(c.text);
        double value = NAN;
        EXPECT_EQ(LoadSave::freadreal(f, &value), c.used);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(LoadSave::ftell(f), c.positionAfter);
        Drop(f);
    }
}
