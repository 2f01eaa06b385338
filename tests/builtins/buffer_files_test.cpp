// Buffer files, Base64, digests and compression, called by name as compiled
// code calls them: files in a temporary save area, the published digest and
// Base64 vectors, and zlib streams checked against python3's zlib.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/builtins/buffer.h"
#include "engine/builtins/builtin_families.h"
#include "engine/host/engine_services.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ref_string.h"
#include "engine/support/console.h"
#include "tests/builtins/call_by_name.h"
#include "tests/common/temp_save_area.h"
#include "tests/script/value_builders.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

std::vector<std::string> g_log;

OvRValue R(double x) {
    return NumArg(x);
}
OvRValue S(const std::string& text) {
    return TextArg(text);
}
std::string Text(const RValue& v) {
    return (v.kind & MASK_KIND_RVALUE) == VALUE_STRING && v.pRefString != nullptr ? v.pRefString->get()
                                                                                  : "<not a string>";
}

class BufferFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        InitBufferFunctions();
        g_fErrorsThrow = true;
        g_log.clear();
        g_pConsoleListener = [](bool debug, const char* text) {
            if (!debug) g_log.emplace_back(text);
        };
    }
    void TearDown() override {
        g_pConsoleListener = nullptr;
        Engine_ResetForTests();
    }

    static OvRValue Call(const char* name, std::vector<OvRValue> args) {
        return CallBuiltinByName(name, std::move(args));
    }
    static double Num(const char* name, std::vector<OvRValue> args) {
        OvRValue r = Call(name, std::move(args));
        EXPECT_EQ(r.kind & MASK_KIND_RVALUE, VALUE_REAL) << name;
        return r.val;
    }
    // A new buffer of the kind holding bytes (used size = their count).
    static int Holding(const Bytes& bytes, eBuffer_Format kind = eBuffer_Format_Fixed, int alignment = 1) {
        const int index = CreateBuffer(static_cast<int>(bytes.size()), kind, alignment);
        IBuffer* b = GetIBuffer(index);
        for (size_t i = 0; i < bytes.size(); ++i)
            b->GetData()[i] = bytes[i];
        b->m_UsedSize = static_cast<int>(bytes.size());
        return index;
    }
    static int Holding(const std::string& text, eBuffer_Format kind = eBuffer_Format_Fixed) {
        return Holding(Bytes(text.begin(), text.end()), kind);
    }
    static Bytes Contents(int index) {
        IBuffer* b = GetIBuffer(index);
        EXPECT_NE(b, nullptr);
        return b == nullptr ? Bytes{} : Bytes(b->GetData(), b->GetData() + b->GetSize());
    }
    static Bytes FileBytes(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void PutFile(const fs::path& path, const Bytes& bytes) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    static bool Logged(const std::string& line) {
        for (const std::string& l : g_log)
            if (l == line) return true;
        return false;
    }
};

const Bytes kTen = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};

TEST_F(BufferFilesTest, SaveWritesTheUsedRangeIntoTheSaveArea) {
    testsupport::TempSaveArea area("buffer_files");
    const int ten = Holding(kTen);
    const struct {
        const char* name;
        int offset, length;
        Bytes expected;
    } cases[] = {
        {"last.bin", 10, 5, {'9'}}, // the offset is pulled back to the last used byte
        {"tail.bin", 3, -1, {'3', '4', '5', '6', '7', '8', '9'}},
        {"cut.bin", -4, 3, {'0', '1', '2'}},
        {"dir/long.bin", 8, 100, {'8', '9'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Call("buffer_save_ext", {R(ten), S(c.name), R(c.offset), R(c.length)}).kind,
                  VALUE_UNDEFINED);
        EXPECT_EQ(FileBytes(area.SaveArea() + c.name), c.expected);
    }
    EXPECT_EQ(Num("buffer_save", {R(ten), S("all.bin")}), 0);
    EXPECT_EQ(FileBytes(area.SaveArea() + "all.bin"), kTen);
    // Only the used size counts: a grow buffer of 16 bytes with nothing written.
    const int empty = CreateBuffer(16, eBuffer_Format_Grow, 1);
    EXPECT_EQ(Num("buffer_save", {R(empty), S("empty.bin")}), 0);
    ASSERT_TRUE(fs::exists(area.SaveArea() + "empty.bin"));
    EXPECT_EQ(fs::file_size(area.SaveArea() + "empty.bin"), 0u);
    EXPECT_EQ(testvalues::ErrorOf([&] { Call("buffer_save", {R(99), S("x")}); }), "Illegal Buffer Index 99");
}

TEST_F(BufferFilesTest, LoadReadsTheSaveAreaBeforeTheBundle) {
    testsupport::TempSaveArea area("buffer_files");
    const fs::path bundle = area.SetGameFile("bundle/game.dat").parent_path();
    PutFile(area.SaveArea() + "ten.bin", kTen);
    PutFile(bundle / "ten.bin", {'b'});
    PutFile(bundle / "only_bundle.bin", {'x', 'y'});
    PutFile(area.SaveArea() + "empty.bin", {});

    const int loaded = static_cast<int>(Num("buffer_load", {S("ten.bin")}));
    ASSERT_GE(loaded, 0);
    IBuffer* b = GetIBuffer(loaded);
    EXPECT_EQ(b->m_Type, eBuffer_Format_Grow);
    EXPECT_EQ(b->GetSize(), 10);
    EXPECT_EQ(b->GetUsedSize(), 10);
    EXPECT_EQ(b->GetCursor(), 0);
    EXPECT_EQ(Contents(loaded), kTen);
    EXPECT_EQ(Contents(static_cast<int>(Num("buffer_load", {S("only_bundle.bin")}))), (Bytes{'x', 'y'}));
    const int empty = static_cast<int>(Num("buffer_load", {S("empty.bin")}));
    ASSERT_GE(empty, 0);
    EXPECT_EQ(GetIBuffer(empty)->GetSize(), 0);

    int last = 0, capacity = 0;
    const int before = CountBuffers(&last, &capacity);
    for (const char* name : {"missing.bin", "http://example.invalid/ten.bin", "https://example.invalid/x"}) {
        SCOPED_TRACE(name);
        g_log.clear();
        EXPECT_EQ(Num("buffer_load", {S(name)}), -1);
        EXPECT_TRUE(Logged(std::string("ERROR!!! :: Failed to open file: ") + name + " for buffer_load()\n"));
    }
    EXPECT_EQ(CountBuffers(&last, &capacity), before) << "a failed load keeps no slot";
}

TEST_F(BufferFilesTest, LoadExtAndPartialCopyIntoExistingBuffers) {
    testsupport::TempSaveArea area("buffer_files");
    PutFile(area.SaveArea() + "ten.bin", kTen);

    const int fixed = CreateBuffer(4, eBuffer_Format_Fixed, 1);
    Call("buffer_load_ext", {R(fixed), S("ten.bin"), R(0)});
    EXPECT_EQ(Contents(fixed), (Bytes{'0', '1', '2', '3'}));

    const int grow = CreateBuffer(4, eBuffer_Format_Grow, 1);
    Call("buffer_load_ext", {R(grow), S("ten.bin"), R(2)});
    EXPECT_EQ(GetIBuffer(grow)->GetSize(), 12) << "exactly offset + file length";
    EXPECT_EQ(Contents(grow), (Bytes{0, 0, '0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}));

    const int wrap = Holding(std::string("abcd"), eBuffer_Format_Wrap);
    Call("buffer_load_partial", {R(wrap), S("ten.bin"), R(2), R(3), R(3)});
    EXPECT_EQ(Contents(wrap), (Bytes{'3', '4', 'c', '2'})) << "the copy goes round the end";

    const int part = Holding(std::string("......"));
    Call("buffer_load_partial", {R(part), S("ten.bin"), R(2), R(3), R(0)});
    Call("buffer_load_partial", {R(part), S("ten.bin"), R(50), R(3), R(4)});
    EXPECT_EQ(Contents(part), (Bytes{'2', '3', '4', '.', '9', '.'}))
        << "a far source offset is the last byte";

    Call("buffer_load_ext", {R(part), S("missing.bin"), R(0)});
    EXPECT_EQ(Contents(part), (Bytes{'2', '3', '4', '.', '9', '.'})) << "a missing file changes nothing";
}

TEST_F(BufferFilesTest, Base64FollowsTheStandardAndItsEdgeCases) {
    // RFC 4648, section 10.
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : vectors) {
        SCOPED_TRACE(plain);
        const int b = Holding(plain, eBuffer_Format_Grow);
        EXPECT_EQ(Text(Call("buffer_base64_encode", {R(b), R(0), R(-1)})), encoded);
        if (encoded.empty()) continue;
        const int decoded = static_cast<int>(Num("buffer_base64_decode", {S(encoded)}));
        ASSERT_GE(decoded, 0);
        EXPECT_EQ(Contents(decoded), Bytes(plain.begin(), plain.end()));
        EXPECT_EQ(GetIBuffer(decoded)->m_Type, eBuffer_Format_Grow);
    }
    const int foobar = Holding(std::string("foobar"));
    EXPECT_EQ(Text(Call("buffer_base64_encode", {R(foobar), R(1), R(2)})), "b28=");

    EXPECT_EQ(Num("buffer_base64_decode", {S("")}), -1);
    EXPECT_EQ(GetIBuffer(static_cast<int>(Num("buffer_base64_decode", {S("Zm9v")})))->GetSize(), 3);
    // The length follows the text's length while decoding stops at the blank.
    const int blank = static_cast<int>(Num("buffer_base64_decode", {S("Zm vY")}));
    EXPECT_EQ(Contents(blank), (Bytes{'f', 0, 0}));

    const int into = Holding(std::string("......"));
    Call("buffer_base64_decode_ext", {R(into), S("Zm9v"), R(2)});
    EXPECT_EQ(Contents(into), (Bytes{'.', '.', 'f', 'o', 'o', '.'}));
}

TEST_F(BufferFilesTest, DigestsMatchThePublishedVectorsOverTheSizeRange) {
    // RFC 1321 appendix A.5 and RFC 3174 section 7.3.
    const struct {
        std::string text, md5, sha1;
    } vectors[] = {
        {"a", "0cc175b9c0f1b6a831c399e269772661", "86f7e437faa5a7fce15d1ddcb9eaeaea377667b8"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0", "c12252ceda8be8994d5fa0290a47231c1d16aae3"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "8215ef0796a20bcaaae116d3876c664a",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a", "50abf5706a150990a08b2c5ea40fa0e585554732"},
    };
    for (const auto& v : vectors) {
        SCOPED_TRACE(v.text);
        const int b = Holding(v.text);
        EXPECT_EQ(Text(Call("buffer_md5", {R(b), R(0), R(-1)})), v.md5);
        EXPECT_EQ(Text(Call("buffer_sha1", {R(b), R(0), R(-1)})), v.sha1);
    }
    const int abc = Holding(std::string("abc"));
    EXPECT_EQ(Num("buffer_crc32", {R(abc), R(0), R(-1)}), 3403398717.0);

    // Wrap buffers run on from offset 0; other kinds stop at the end.
    const int wrap = Holding(std::string("abcd"), eBuffer_Format_Wrap);
    const int fixed = Holding(std::string("abcd"));
    const auto md5Of = [&](const std::string& text) {
        return Text(Call("buffer_md5", {R(Holding(text)), R(0), R(-1)}));
    };
    EXPECT_EQ(Text(Call("buffer_md5", {R(wrap), R(2), R(4)})), md5Of("cdab"));
    EXPECT_EQ(Text(Call("buffer_md5", {R(wrap), R(-3), R(9)})), md5Of("bcdabcdab"));
    EXPECT_EQ(Text(Call("buffer_sha1", {R(wrap), R(6), R(3)})),
              Text(Call("buffer_sha1", {R(Holding(std::string("cda"))), R(0), R(-1)})));
    EXPECT_EQ(Text(Call("buffer_md5", {R(fixed), R(2), R(4)})), md5Of("cd"));
    EXPECT_EQ(Text(Call("buffer_md5", {R(fixed), R(9), R(-1)})), md5Of("d"));

    // The size counts, not the used size; an empty range gives the start values.
    const int zeros = CreateBuffer(3, eBuffer_Format_Grow, 1);
    EXPECT_EQ(Text(Call("buffer_md5", {R(zeros), R(0), R(-1)})), md5Of(std::string(3, '\0')));
    const int none = CreateBuffer(0, eBuffer_Format_Grow, 1);
    EXPECT_EQ(Call("buffer_md5", {R(none), R(0), R(-1)}).kind, VALUE_UNDEFINED);
    EXPECT_EQ(Text(Call("buffer_sha1", {R(none), R(0), R(-1)})), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(Num("buffer_crc32", {R(none), R(0), R(-1)}), 4294967295.0);
    EXPECT_EQ(Num("buffer_crc32", {R(abc), R(0), R(0)}), 4294967295.0);
}

// --- compression ---------------------------------------------------------------------

// Runs python3's zlib over a file: "inflate" writes the inflated bytes,
// "deflate" a zlib stream and "gzip" a gzip file, to out.
bool Python(const char* action, const fs::path& in, const fs::path& out) {
    const std::string program = std::string("import sys, zlib, gzip\n") +
                                "data = open(sys.argv[1], 'rb').read()\n"
                                "action = '" +
                                action +
                                "'\n"
                                "out = zlib.decompress(data) if action == 'inflate' else "
                                "zlib.compress(data, 9) if action == 'deflate' else gzip.compress(data)\n"
                                "open(sys.argv[2], 'wb').write(out)\n";
    fs::create_directories(out.parent_path());
    const fs::path script = in.parent_path() / "zlib_check.py";
    std::ofstream(script) << program;
    const std::string command =
        "python3 '" + script.string() + "' '" + in.string() + "' '" + out.string() + "'";
    return std::system(command.c_str()) == 0;
}

Bytes Patterned(size_t n) {
    Bytes bytes(n);
    uint32_t x = 12345;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        bytes[i] = i % 3 == 0 ? uint8_t(x >> 24) : uint8_t('a' + i % 7);
    }
    return bytes;
}

TEST_F(BufferFilesTest, CompressAndDecompressKeepTheBytesKindAndAlignment) {
    const Bytes data = Patterned(20000); // inflates past the first 8192-byte block
    for (eBuffer_Format kind :
         {eBuffer_Format_Fixed, eBuffer_Format_Grow, eBuffer_Format_Wrap, eBuffer_Format_Fast}) {
        SCOPED_TRACE(kind);
        const int source = Holding(data, kind, kind == eBuffer_Format_Fast ? 1 : 8);
        const int packed = static_cast<int>(Num("buffer_compress", {R(source), R(0), R(-1)}));
        ASSERT_GE(packed, 0);
        EXPECT_LT(GetIBuffer(packed)->GetSize(), 20000);
        const int unpacked = static_cast<int>(Num("buffer_decompress", {R(packed)}));
        ASSERT_GE(unpacked, 0);
        EXPECT_EQ(Contents(unpacked), data);
        for (int made : {packed, unpacked}) {
            IBuffer* b = GetIBuffer(made);
            EXPECT_EQ(b->m_Type, kind);
            EXPECT_EQ(b->m_Alignment, GetIBuffer(source)->m_Alignment);
            EXPECT_EQ(b->GetUsedSize(), b->GetSize());
            EXPECT_EQ(b->GetCursor(), kind == eBuffer_Format_Fast ? b->GetSize() : 0);
        }
    }
    const int part = Holding(data);
    const int packed = static_cast<int>(Num("buffer_compress", {R(part), R(100), R(50)}));
    EXPECT_EQ(Contents(static_cast<int>(Num("buffer_decompress", {R(packed)}))),
              Bytes(data.begin() + 100, data.begin() + 150));

    EXPECT_EQ(Num("buffer_compress", {R(CreateBuffer(8, eBuffer_Format_Grow, 1)), R(0), R(-1)}), -1);
    EXPECT_EQ(Num("buffer_decompress", {R(CreateBuffer(8, eBuffer_Format_Grow, 1))}), -1);
    EXPECT_EQ(testvalues::ErrorOf([&] {
                  Call("buffer_compress", {R(77), R(0), R(-1)});
              }),
              "Error in buffer_compress(): Illegal Buffer Index");
    EXPECT_EQ(testvalues::ErrorOf([&] { Call("buffer_decompress", {R(77)}); }),
              "Error in buffer_decompress(): Illegal Buffer Index");
}

TEST_F(BufferFilesTest, OurStreamsInflateElsewhereAndOthersInflateHere) {
    testsupport::TempSaveArea area("buffer_files");
    // Incompressible bytes: the output needs more than the input.
    Bytes noise(5000);
    uint32_t x = 99;
    for (uint8_t& byte : noise) {
        x = x * 1664525u + 1013904223u;
        byte = uint8_t(x >> 24);
    }
    for (const Bytes& data : {Patterned(30000), noise, Bytes{'z'}}) {
        const int packed = static_cast<int>(Num("buffer_compress", {R(Holding(data)), R(0), R(-1)}));
        Call("buffer_save", {R(packed), S("ours.z")});
        const fs::path ours = area.SaveArea() + "ours.z";
        ASSERT_TRUE(Python("inflate", ours, area.Folder() / "theirs.bin"));
        EXPECT_EQ(FileBytes(area.Folder() / "theirs.bin"), data);
    }
    PutFile(area.Folder() / "plain.bin", Patterned(40000));
    ASSERT_TRUE(Python("deflate", area.Folder() / "plain.bin", area.SaveArea() + "theirs.z"));
    const int theirs = static_cast<int>(Num("buffer_load", {S("theirs.z")}));
    EXPECT_EQ(Contents(static_cast<int>(Num("buffer_decompress", {R(theirs)}))), Patterned(40000));
}

TEST_F(BufferFilesTest, BrokenStreamsGiveMinusOneAndTheirLogLine) {
    testsupport::TempSaveArea area("buffer_files");
    PutFile(area.Folder() / "plain.bin", Patterned(1000));
    ASSERT_TRUE(Python("gzip", area.Folder() / "plain.bin", area.SaveArea() + "data.gz"));
    const int gz = static_cast<int>(Num("buffer_load", {S("data.gz")}));
    g_log.clear();
    EXPECT_EQ(Num("buffer_decompress", {R(gz)}), -1);
    EXPECT_TRUE(Logged("inflate failed with error:-3 incorrect header check\n"));

    // A stream cut short, and one with a wrong checksum.
    const int packed = static_cast<int>(Num("buffer_compress", {R(Holding(Patterned(3000))), R(0), R(-1)}));
    Bytes stream = Contents(packed);
    Bytes cut(stream.begin(), stream.end() - 10);
    g_log.clear();
    EXPECT_EQ(Num("buffer_decompress", {R(Holding(cut))}), -1);
    EXPECT_TRUE(Logged("inflate failed with error:-5 \n"));
    stream.back() ^= 1;
    g_log.clear();
    EXPECT_EQ(Num("buffer_decompress", {R(Holding(stream))}), -1);
    EXPECT_TRUE(Logged("inflate failed with error:-3 incorrect data check\n"));
}

TEST_F(BufferFilesTest, InflatedOutputStopsAtTheLimit) {
    // 1 MiB of zeros packs into about a kilobyte.
    const Bytes zeros(1 << 20, 0);
    const int packed = static_cast<int>(Num("buffer_compress", {R(Holding(zeros)), R(0), R(-1)}));
    ASSERT_LT(GetIBuffer(packed)->GetSize(), 4096);
    Buffer_SetInflateLimit((1 << 20) - 1);
    g_log.clear();
    EXPECT_EQ(Num("buffer_decompress", {R(packed)}), -1);
    EXPECT_TRUE(Logged("inflate failed: the data inflates to more than 1048575 bytes\n"));
    Buffer_SetInflateLimit(1 << 20);
    const int exact = static_cast<int>(Num("buffer_decompress", {R(packed)}));
    EXPECT_EQ(Contents(exact), zeros);
}

} // namespace
