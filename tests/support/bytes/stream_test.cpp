// CStream: byte layouts, growth, bounded reads, compressed sections, hex text,
// files in the save area and scrambled sections.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/support/files/load_save.h"
#include "engine/support/console.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/ov_assert.h"
#include "engine/support/bytes/stream.h"
#include "tests/common/temp_save_area.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Written(const CStream& s) {
    const uint8_t* p = static_cast<const uint8_t*>(s.GetMemory());
    return Bytes(p, p + s.GetPosition());
}

Bytes Content(const CStream& s) {
    const uint8_t* p = static_cast<const uint8_t*>(s.GetMemory());
    return p ? Bytes(p, p + s.GetSize()) : Bytes();
}

// A stream holding exactly these bytes, position 0.
CStream* StreamOf(const Bytes& bytes) {
    CStream* s = new CStream(0);
    s->Write(bytes.data(), (int64_t)bytes.size());
    s->SetPosition(0);
    return s;
}

std::vector<std::string> g_asserts;
void RecordAssert(const char* condition, const char*, int) {
    g_asserts.push_back(condition);
}

std::vector<std::string> g_debugLines;
void RecordConsole(bool debug, const char* text) {
    if (debug) g_debugLines.push_back(text);
}

} // namespace

TEST(StreamLayout, TypedItemsHaveTheirFixedBytes) {
    struct Case {
        const char* name;
        void (*write)(CStream&);
        Bytes bytes;
    } cases[] = {
        {"integer -2", [](CStream& s) { s.WriteInteger(-2); }, {0xFE, 0xFF, 0xFF, 0xFF}},
        {"text abc", [](CStream& s) { s.WriteString("abc"); }, {3, 0, 0, 0, 'a', 'b', 'c'}},
        {"null text", [](CStream& s) { s.WriteString(nullptr); }, {0, 0, 0, 0}},
        {"true", [](CStream& s) { s.WriteBoolean(true); }, {1, 0, 0, 0}},
        {"false", [](CStream& s) { s.WriteBoolean(false); }, {0, 0, 0, 0}},
        {"integer64", [](CStream& s) { s.WriteInteger64(0x0102030405060708LL); }, {8, 7, 6, 5, 4, 3, 2, 1}},
        {"real 1.0", [](CStream& s) { s.WriteReal(1.0); }, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
    };
    for (const Case& c : cases) {
        CStream s(0);
        c.write(s);
        EXPECT_EQ(Written(s), c.bytes) << c.name;
    }
}

TEST(StreamLayout, ItemsReadBackInOrder) {
    CStream s(0);
    s.WriteInteger(-2);
    s.WriteString("abc");
    s.WriteString(nullptr);
    s.WriteString("");
    s.WriteBoolean(true);
    s.WriteInteger64(-5000000000LL);
    s.WriteReal(-0.25);
    int32_t any = 7;
    s.Write(&any, 4); // a boolean word with a value other than 1
    s.SetPosition(0);

    EXPECT_EQ(s.ReadInteger(), -2);
    char* text = s.ReadString();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "abc");
    OV_FREE(text);
    EXPECT_EQ(s.ReadString(), nullptr);
    EXPECT_EQ(s.ReadString(), nullptr);
    EXPECT_TRUE(s.ReadBoolean());
    EXPECT_EQ(s.ReadInteger64(), -5000000000LL);
    EXPECT_EQ(s.ReadReal(), -0.25);
    EXPECT_TRUE(s.ReadBoolean());
}

TEST(StreamLayout, ShortReadYieldsZeroAndKeepsThePosition) {
    CStream s(6);
    s.SetPosition(4);
    EXPECT_EQ(s.ReadInteger(), 0);
    EXPECT_EQ(s.ReadInteger64(), 0);
    EXPECT_EQ(s.ReadReal(), 0.0);
    EXPECT_FALSE(s.ReadBoolean());
    EXPECT_EQ(s.GetPosition(), 4);
    EXPECT_EQ(s.ReadString(), nullptr); // fewer than 4 bytes for the count
    uint8_t buf[8];
    EXPECT_EQ(s.Read(buf, 8), 2);
    EXPECT_EQ(s.Read(buf, 8), 0);
    EXPECT_EQ(s.Read(nullptr, 8), 0);
}

TEST(StreamGrowth, GrowsToTwiceTheSizeOrWhatIsNeeded) {
    CStream s(0);
    EXPECT_EQ(s.GetMemory(), nullptr);
    const uint8_t five[5] = {1, 2, 3, 4, 5};
    EXPECT_EQ(s.Write(five, 5), 5);
    EXPECT_EQ(s.GetSize(), 5);
    EXPECT_EQ(s.Write(five, 1), 1);
    EXPECT_EQ(s.GetSize(), 10);
    EXPECT_EQ(Content(s), (Bytes{1, 2, 3, 4, 5, 1, 0, 0, 0, 0}));
    EXPECT_EQ(s.Write(five, 0), 0);
    EXPECT_EQ(s.Write(nullptr, 3), 0);
    EXPECT_EQ(s._AllocExtraSpace(-1), 0);
    EXPECT_EQ(s._AllocExtraSpace(100), 100);
    EXPECT_EQ(s.GetSize(), 106);
    EXPECT_EQ(s.GetPosition(), 6);

    CStream fresh(3);
    EXPECT_EQ(Content(fresh), (Bytes{0, 0, 0}));
}

TEST(StreamBounds, SeekAndSetPositionStayInsideTheStorage) {
    CStream s(10);
    struct Case {
        int64_t offset;
        int origin;
        int64_t from;
        int64_t expected;
    } cases[] = {
        {4, 0, 0, 4},  {-3, 0, 5, 0}, {20, 0, 0, 10}, {2, 1, 5, 7},   {-9, 1, 5, 0},
        {9, 1, 5, 10}, {-4, 2, 0, 6}, {3, 2, 0, 10},  {-30, 2, 0, 0}, {3, 7, 5, 5},
    };
    for (const Case& c : cases) {
        s.SetPosition(c.from);
        EXPECT_EQ(s.Seek(c.offset, c.origin), c.expected) << c.offset << " from " << c.origin;
        EXPECT_EQ(s.GetPosition(), c.expected);
    }
    s.SetPosition(-1);
    EXPECT_EQ(s.GetPosition(), 0);
    s.SetPosition(11);
    EXPECT_EQ(s.GetPosition(), 10);
}

TEST(StreamBounds, CountsFromTheDataNeverReachPastTheEnd) {
    // A count (little-endian) followed by three bytes.
    auto broken = [](int32_t count) {
        Bytes b(4);
        memcpy(b.data(), &count, 4);
        b.insert(b.end(), {'x', 'y', 'z'});
        return b;
    };
    for (int32_t count : {4, 0x7FFFFFFF, -1, INT32_MIN}) {
        CStream* s = StreamOf(broken(count));
        EXPECT_EQ(s->ReadString(), nullptr) << count;
        EXPECT_EQ(s->GetPosition(), s->GetSize());

        s->SetPosition(0);
        CStream* nested = s->ReadStream();
        ASSERT_NE(nested, nullptr);
        EXPECT_EQ(nested->GetSize(), 0) << count;
        EXPECT_EQ(s->GetPosition(), s->GetSize());
        delete nested;

        s->SetPosition(0);
        EXPECT_EQ(s->ReadCompressedStream(), nullptr) << count;
        EXPECT_EQ(s->GetPosition(), s->GetSize());

        s->SetPosition(0);
        EXPECT_EQ(s->SkipCompressedStream(), s->GetSize()) << count;
        delete s;
    }

    // A count that fits is read exactly.
    CStream* s = StreamOf(broken(3));
    char* text = s->ReadString();
    EXPECT_STREQ(text, "xyz");
    OV_FREE(text);
    s->SetPosition(0);
    CStream* nested = s->ReadStream();
    EXPECT_EQ(Content(*nested), (Bytes{'x', 'y', 'z'}));
    EXPECT_EQ(nested->GetPosition(), 0);
    delete nested;
    s->SetPosition(0);
    EXPECT_EQ(s->SkipCompressedStream(), 7);
    delete s;
}

TEST(StreamBounds, ReadStringRefusesAnOccupiedResult) {
    g_asserts.clear();
    g_pAssertHook = RecordAssert;
    CStream s(0);
    s.WriteString("new");
    s.SetPosition(0);
    char old[] = "old";
    char* result = old;
    s.ReadString(&result);
    EXPECT_EQ(result, old);
    EXPECT_EQ(s.GetPosition(), 0);
    EXPECT_EQ(g_asserts, std::vector<std::string>{"Result == NULL"});

    result = nullptr;
    s.ReadString(&result);
    EXPECT_STREQ(result, "new");
    OV_FREE(result);
    g_pAssertHook = OvAssertDefault;
}

TEST(StreamCopy, ViewCopyAndWholeStream) {
    CStream* src = StreamOf({1, 2, 3, 4, 5, 6});
    src->SetPosition(2);

    CStream view(4);
    EXPECT_EQ(view.CopyFrom(src, 3, true), 3);
    EXPECT_TRUE(view.m_borrowed);
    EXPECT_EQ(view.GetMemory(), (uint8_t*)src->GetMemory() + 2);
    EXPECT_EQ(view.GetSize(), 3);
    EXPECT_EQ(view.GetPosition(), 3);
    EXPECT_EQ(src->GetPosition(), 5);
    // A borrowed view never grows into someone else's storage.
    EXPECT_EQ(view.Write("x", 1), 0);

    // More than is left: the view is clamped to the source's end.
    src->SetPosition(4);
    EXPECT_EQ(view.CopyFrom(src, 100, true), 2);
    EXPECT_EQ(Content(view), (Bytes{5, 6}));
    EXPECT_EQ(src->GetPosition(), 6);

    // Leaving the view takes a private copy, so the source is never touched.
    src->SetPosition(0);
    view.SetPosition(2);
    EXPECT_EQ(view.CopyFrom(src, 2), 2);
    EXPECT_FALSE(view.m_borrowed);
    EXPECT_NE(view.GetMemory(), (uint8_t*)src->GetMemory() + 4);
    EXPECT_EQ(Written(view), (Bytes{5, 6, 1, 2}));
    EXPECT_EQ(Content(*src), (Bytes{1, 2, 3, 4, 5, 6}));

    CStream copy(0);
    src->SetPosition(3);
    EXPECT_EQ(copy.CopyFrom(src, 0), 6);
    EXPECT_EQ(Written(copy), Content(*src));
    EXPECT_EQ(src->GetPosition(), 6);
    EXPECT_EQ(copy.CopyFrom(src, 5), 0); // nothing left
    delete src;
}

TEST(StreamHex, ConvertToString) {
    CStream s(0);
    const uint8_t bytes[3] = {0x01, 0xAB, 0xFF};
    s.Write(bytes, 3);
    char* text = nullptr;
    s.ConvertToString(&text);
    EXPECT_STREQ(text, "01ABFF");
    OV_FREE(text);

    s.SetPosition(0);
    text = (char*)"stale";
    s.ConvertToString(&text);
    EXPECT_EQ(text, nullptr); // position 0: nothing, even with bytes stored
}

TEST(StreamHex, ConvertFromStringStopsAtTheFirstInvalidPair) {
    struct Case {
        const char* text;
        Bytes bytes;
    } cases[] = {
        {"0a1B2", {0x0A, 0x1B}},
        {"0G12", {}},
        {"ffFF00", {0xFF, 0xFF, 0x00}},
        {"12 34", {0x12}},
    };
    for (const Case& c : cases) {
        CStream s(0);
        s.WriteInteger(99);
        s.ConvertFromString(c.text);
        EXPECT_EQ(Content(s), c.bytes) << c.text;
        EXPECT_EQ(s.GetPosition(), 0) << c.text;
    }

    CStream s(0);
    s.WriteInteger(99);
    s.ConvertFromString("");
    s.ConvertFromString(nullptr);
    EXPECT_EQ(Written(s), (Bytes{99, 0, 0, 0}));
}

TEST(StreamHex, DigitHelpers) {
    EXPECT_EQ(IntToHex(0), '0');
    EXPECT_EQ(IntToHex(10), 'A');
    EXPECT_EQ(IntToHex(0x1F), 'F');
    for (const char* digits : {"0123456789ABCDEF", "0123456789abcdef"})
        for (int i = 0; i < 16; ++i) {
            EXPECT_TRUE(isHexdigit(digits[i]));
            EXPECT_EQ(Hex2Int(digits[i]), i);
        }
    for (int c : {'G', 'g', '/', ':', '@', '`', ' ', '\0'})
        EXPECT_FALSE(isHexdigit(c)) << c;
}

TEST(StreamCompressed, SectionRoundTripLeavesThePositionAfterIt) {
    CStream source(0);
    for (int i = 0; i < 20000; ++i)
        source.WriteInteger(i % 251);
    source.SetPosition(123);

    CStream s(0);
    s.WriteInteger(42);
    EXPECT_EQ(s.WriteCompressedStream(&source), 123);
    EXPECT_EQ(source.GetPosition(), 123);
    s.WriteInteger(-7);
    s.SetPosition(0);

    g_debugLines.clear();
    g_pConsoleListener = RecordConsole;
    EXPECT_EQ(s.ReadInteger(), 42);
    CStream* out = s.ReadCompressedStream();
    g_pConsoleListener = nullptr;
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(Content(*out), Content(source));
    EXPECT_EQ(out->GetPosition(), 0);
    EXPECT_EQ(s.ReadInteger(), -7);
    ASSERT_EQ(g_debugLines.size(), 2u);
    EXPECT_EQ(g_debugLines[1], "Done ZDecompressStream\n");
    delete out;

    // Skipping lands on the same place.
    s.SetPosition(4);
    s.SkipCompressedStream();
    EXPECT_EQ(s.ReadInteger(), -7);
}

TEST(StreamCompressed, CountZeroInflatesTheWholeStream) {
    CStream plain(0);
    plain.WriteString("the whole stream is one zlib stream");
    plain.SetPosition(0);
    CStream packed(0);
    ASSERT_EQ(CStream::ZCompressStream(&plain, &packed), 0);

    packed.SetPosition(packed.GetSize()); // at the end: the count reads as 0
    CStream* out = packed.ReadCompressedStream();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(Content(*out), Written(plain));
    EXPECT_EQ(packed.GetPosition(), packed.GetSize());
    delete out;
}

TEST(StreamCompressed, BrokenInputFailsCleanly) {
    CStream plain(0);
    for (int i = 0; i < 5000; ++i)
        plain.WriteInteger(i);
    plain.SetPosition(0);
    CStream packed(0);
    ASSERT_EQ(CStream::ZCompressStream(&plain, &packed), 0);
    int64_t len = packed.GetPosition();

    struct Case {
        const char* name;
        Bytes bytes;
        int expected;
    } cases[] = {
        {"truncated", Bytes((uint8_t*)packed.GetMemory(), (uint8_t*)packed.GetMemory() + len / 2), -3},
        {"not zlib", Bytes(64, 0xAA), -3},
        {"empty", {}, -3},
    };
    for (const Case& c : cases) {
        CStream* in = StreamOf(c.bytes);
        CStream out(0);
        EXPECT_EQ(CStream::ZDecompressStream(in, &out), c.expected) << c.name;

        CStream section(0);
        section.WriteInteger((int32_t)c.bytes.size());
        section.Write(c.bytes.data(), (int64_t)c.bytes.size());
        section.SetPosition(0);
        EXPECT_EQ(section.ReadCompressedStream(), nullptr) << c.name;
        delete in;
    }
}

TEST(StreamCompressed, InflationStopsAtTheOutputLimit) {
    // Four MiB of zeros deflate to a few KiB.
    CStream zeros(4 << 20);
    zeros.SetPosition(0);
    CStream bomb(0);
    ASSERT_EQ(CStream::ZCompressStream(&zeros, &bomb), 0);
    ASSERT_LT(bomb.GetPosition(), 64 << 10);
    bomb.SetPosition(0);

    CStream limited(0);
    EXPECT_EQ(CStream::ZDecompressStream(&bomb, &limited, 1 << 20), -5);
    EXPECT_LE(limited.GetPosition(), 1 << 20);

    bomb.SetPosition(0);
    CStream full(0);
    EXPECT_EQ(CStream::ZDecompressStream(&bomb, &full), 0);
    EXPECT_EQ(full.GetPosition(), 4 << 20);
}

class StreamFile : public ::testing::Test {
protected:
    void SetUp() override {
        m_area.emplace("stream_test");
        m_home = m_area->Folder();
    }
    void TearDown() override { m_area.reset(); }
    std::optional<testsupport::TempSaveArea> m_area;
    std::filesystem::path m_home;
};

TEST_F(StreamFile, SaveWritesUpToThePositionAndLoadSkips) {
    CStream s(64);
    s.WriteInteger(0x04030201);
    s.WriteString("hi");
    ASSERT_TRUE(s.SaveToFile("streams/data.bin"));
    EXPECT_EQ(std::filesystem::file_size(m_home / "velmora" / "streams" / "data.bin"), 10u);

    CStream in(0);
    in.SetPosition(0);
    ASSERT_TRUE(in.LoadFromFile("streams/data.bin", 2));
    EXPECT_EQ(Content(in), (Bytes{3, 4, 2, 0, 0, 0, 'h', 'i'}));

    // A skip past the end (or below 0) never makes the size negative.
    ASSERT_TRUE(in.LoadFromFile("streams/data.bin", 50));
    EXPECT_EQ(in.GetSize(), 0);
    EXPECT_EQ(in.GetMemory(), nullptr);
    ASSERT_TRUE(in.LoadFromFile("streams/data.bin", -5));
    EXPECT_EQ(in.GetSize(), 10);
    EXPECT_EQ(in.ReadInteger(), 0x04030201);

    // A missing file releases the storage and reads nothing.
    EXPECT_FALSE(in.LoadFromFile("streams/missing.bin"));
    EXPECT_EQ(in.GetSize(), 0);

    CStream empty(0);
    EXPECT_FALSE(empty.SaveToFile("streams/none.bin"));
}

namespace {

// The writer's side of a scrambled section: the steps of the reader, inverted.
Bytes Scramble(Bytes s, const uint8_t perm[256]) {
    const int64_t n = (int64_t)s.size();
    for (int64_t i = 0; i < n; ++i)
        std::swap(s[i], s[std::max<int64_t>(0, i - perm[i & 255])]);
    for (int64_t x = 1; x < n; ++x)
        s[x] = perm[(uint8_t)(s[x] + x + s[x - 1])];
    return s;
}

void PutInt(Bytes& b, int32_t v) {
    uint8_t w[4];
    memcpy(w, &v, 4);
    b.insert(b.end(), w, w + 4);
}

} // namespace

TEST(StreamScrambled, ReadEncryptedStreamUndoesTheWriter) {
    uint8_t perm[256];
    for (int i = 0; i < 256; ++i)
        perm[i] = (uint8_t)((i * 167 + 13) & 255); // odd factor: a permutation
    Bytes plain;
    for (int i = 0; i < 700; ++i)
        plain.push_back((uint8_t)(i * 31 + (i >> 3)));

    Bytes section;
    PutInt(section, 2);
    PutInt(section, 3);
    for (int i = 0; i < 2; ++i)
        PutInt(section, 0x11111111);
    section.insert(section.end(), perm, perm + 256);
    for (int i = 0; i < 3; ++i)
        PutInt(section, 0x22222222);
    PutInt(section, (int32_t)plain.size());
    Bytes scrambled = Scramble(plain, perm);
    ASSERT_NE(scrambled, plain);
    section.insert(section.end(), scrambled.begin(), scrambled.end());
    section.push_back(0x5A);

    CStream* s = StreamOf(section);
    CStream* out = s->ReadEncryptedStream();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(Content(*out), plain);
    EXPECT_EQ(out->GetPosition(), 0);
    EXPECT_EQ(s->GetPosition(), s->GetSize() - 1);
    delete out;
    delete s;
}

TEST(StreamScrambled, FillerAndLengthCountsAreBounded) {
    Bytes header;
    PutInt(header, 0x7FFFFFFF); // filler far past the end
    PutInt(header, -4);
    header.resize(300, 0);
    CStream* s = StreamOf(header);
    EXPECT_EQ(s->ReadEncryptedStream(), nullptr);
    EXPECT_LE(s->GetPosition(), s->GetSize());
    delete s;

    Bytes longer;
    PutInt(longer, 0);
    PutInt(longer, 0);
    longer.resize(8 + 256, 1);
    PutInt(longer, 1000); // more bytes than the section holds
    longer.resize(longer.size() + 10, 7);
    s = StreamOf(longer);
    EXPECT_EQ(s->ReadEncryptedStream(), nullptr);
    EXPECT_EQ(s->GetPosition(), s->GetSize());
    delete s;
}
