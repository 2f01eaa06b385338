// The byte buffer: growth, wrapping and alignment, every data type's bytes,
// strings, seeks, resize, fill and copy, the fast kind, the 64-bit limits;
// then the buffer table and the builtins' edge cases.
#include "engine/builtins/buffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/builtins/buffer_builtins.h"
#include "engine/builtins/builtins_lifecycle.h"
#include "tests/builtins/value_builtin_fixture.h"

namespace {

using testvalues::Make;
using testvalues::Num;
using valuebuiltins::ValueBuiltinTest;

class BufferTest : public ValueBuiltinTest {
protected:
    void TearDown() override {
        BufferTable_Reset();
        ValueBuiltinTest::TearDown();
    }
    static std::vector<uint8_t> Bytes(const IBuffer& b, int from, int count) {
        return std::vector<uint8_t>(b.GetData() + from, b.GetData() + from + count);
    }
    static int Put(IBuffer& b, eBuffer_Type type, double x) {
        RValue v = Num(x);
        return b.Write(type, &v);
    }
    static int PutText(IBuffer& b, eBuffer_Type type, const char* text) {
        RValue v = Text(text);
        int rc = b.Write(type, &v);
        FREE_RValue(&v);
        return rc;
    }
    // The value read (kind and number) and the code.
    static OvRValue Get(IBuffer& b, eBuffer_Type type, int* code = nullptr) {
        OvRValue out;
        int rc = b.Read(type, &out);
        if (code != nullptr) *code = rc;
        return out;
    }
    static uint32_t Kind(const RValue& v) { return v.kind & MASK_KIND_RVALUE; }
};

TEST_F(BufferTest, GrowBuffersDoubleFromFourAndFixedOnesRefuseTheEnd) {
    Buffer_Standard grow(0, eBuffer_Format_Grow, 1);
    EXPECT_EQ(Put(grow, eBuffer_U8, 7), 0);
    EXPECT_EQ(grow.GetSize(), 4);
    EXPECT_EQ(grow.GetUsedSize(), 1);
    EXPECT_EQ(grow.GetCursor(), 1);

    Buffer_Standard ten(10, eBuffer_Format_Grow, 1);
    ten.Seek(eBuffer_Seek_Start, 10);
    EXPECT_EQ(Put(ten, eBuffer_F64, 1.5), 0);
    EXPECT_EQ(ten.GetSize(), 20);

    Buffer_Standard fixed(10, eBuffer_Format_Fixed, 1);
    fixed.Seek(eBuffer_Seek_Start, 9);
    EXPECT_EQ(Put(fixed, eBuffer_U16, 0xABCD), -2);
    EXPECT_EQ(fixed.GetData()[9], 0) << "nothing written";
    EXPECT_EQ(fixed.GetUsedSize(), 0);
    EXPECT_EQ(Put(fixed, eBuffer_U8, 5), 0);
    EXPECT_EQ(Put(fixed, eBuffer_U8, 6), -2);
    EXPECT_EQ(fixed.GetUsedSize(), 10);
}

TEST_F(BufferTest, WrapBuffersCarryTheAlignmentPhaseAcrossTheEnd) {
    Buffer_Standard wrap(10, eBuffer_Format_Wrap, 4);
    for (double x : {0x11111111, 0x22222222, 0x44332211})
        ASSERT_EQ(Put(wrap, eBuffer_S32, x), 0);
    EXPECT_EQ(Bytes(wrap, 0, 10),
              (std::vector<uint8_t>{0x33, 0x44, 0x11, 0x11, 0x22, 0x22, 0x22, 0x22, 0x11, 0x22}));
    EXPECT_EQ(wrap.GetCursor(), 2);
    EXPECT_EQ(wrap.m_AlignmentOffset, 2);
    EXPECT_EQ(wrap.GetUsedSize(), 10);
    // The next aligned position of the stream is offset 2 again.
    EXPECT_EQ(Put(wrap, eBuffer_U8, 9), 0);
    EXPECT_EQ(wrap.GetData()[2], 9);

    Buffer_Standard four(4, eBuffer_Format_Wrap, 1);
    EXPECT_EQ(Put(four, eBuffer_S32, -1), 0);
    EXPECT_EQ(four.GetCursor(), 0);
    EXPECT_EQ(four.GetUsedSize(), 4);

    // Reading back round the end gives the same value.
    wrap.Seek(eBuffer_Seek_Start, 8);
    EXPECT_EQ(Get(wrap, eBuffer_S32).v32, 0x44332211);
}

TEST_F(BufferTest, AlignedWritesSkipBytesWithoutTouchingThem) {
    Buffer_Standard b(16, eBuffer_Format_Fixed, 4);
    b.GetData()[1] = 0xEE;
    ASSERT_EQ(Put(b, eBuffer_U8, 1), 0);
    ASSERT_EQ(Put(b, eBuffer_S32, 2), 0);
    EXPECT_EQ(Bytes(b, 0, 8), (std::vector<uint8_t>{1, 0xEE, 0, 0, 2, 0, 0, 0}));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b.GetData()) % 4, 0u);

    const std::pair<int, int> rounding[] = {{0, 1},      {1, 1},      {2, 2},      {3, 4},
                                            {5, 8},      {100, 128},  {257, 512},  {512, 512},
                                            {513, 1024}, {600, 1024}, {1024, 1024}};
    for (auto [asked, got] : rounding)
        EXPECT_EQ(IBuffer::RoundAlignment(asked), got) << asked;
}

TEST_F(BufferTest, SeeksPastTheEnd) {
    Buffer_Standard grow(10, eBuffer_Format_Grow, 1);
    grow.GetData()[9] = 0x99;
    EXPECT_EQ(grow.Seek(eBuffer_Seek_Start, 100), 100);
    int code = 0;
    OvRValue v = Get(grow, eBuffer_U8, &code);
    EXPECT_EQ(code, -1);
    EXPECT_EQ(v.val, -3.0);
    EXPECT_EQ(Put(grow, eBuffer_U8, 1), 0);
    EXPECT_EQ(grow.GetSize(), 160);
    EXPECT_EQ(grow.GetData()[9], 0x99);
    EXPECT_EQ(Bytes(grow, 10, 90), std::vector<uint8_t>(90, 0));
    EXPECT_EQ(grow.GetData()[100], 1);

    Buffer_Standard fixed(10, eBuffer_Format_Fixed, 1);
    fixed.Seek(eBuffer_Seek_Start, 100);
    EXPECT_EQ(Put(fixed, eBuffer_U8, 1), -2);
    EXPECT_EQ(fixed.Seek(eBuffer_Seek_End, 3), 7);
    EXPECT_EQ(fixed.Seek(eBuffer_Seek_End, 30), 0);
    EXPECT_EQ(fixed.Seek(eBuffer_Seek_Relative, -5), 0);
    EXPECT_EQ(fixed.Seek(7, 5), 0) << "an unknown origin changes nothing";

    Buffer_Standard wrap(10, eBuffer_Format_Wrap, 4);
    EXPECT_EQ(wrap.Seek(eBuffer_Seek_Relative, 25), 5);
    EXPECT_EQ(wrap.m_AlignmentOffset, 0) << "two turns of 10 move the phase by 20 mod 4";
    EXPECT_EQ(wrap.Seek(eBuffer_Seek_Relative, -6), 9);
    EXPECT_EQ(wrap.m_AlignmentOffset, 2);
}

TEST_F(BufferTest, EveryTypeStoresLittleEndianAndReadsBackAsItsKind) {
    struct Case {
        eBuffer_Type type;
        double written;
        std::vector<uint8_t> bytes;
        uint32_t kind;
        double read;
    };
    const Case cases[] = {
        {eBuffer_U8, 300, {44}, VALUE_INT32, 44},
        {eBuffer_S8, 255, {0xFF}, VALUE_INT32, -1},
        {eBuffer_U16, 65535, {0xFF, 0xFF}, VALUE_INT32, 65535},
        {eBuffer_S16, -2, {0xFE, 0xFF}, VALUE_INT32, -2},
        {eBuffer_U32, 4294967295.0, {0xFF, 0xFF, 0xFF, 0xFF}, VALUE_INT64, 4294967295.0},
        {eBuffer_S32, -2, {0xFE, 0xFF, 0xFF, 0xFF}, VALUE_INT32, -2},
        {eBuffer_F16, 1.0, {0x00, 0x3C}, VALUE_REAL, 1.0},
        {eBuffer_F16, 65504, {0xFF, 0x7B}, VALUE_REAL, 65504},
        {eBuffer_F16, 100000, {0x00, 0x7C}, VALUE_REAL, INFINITY},
        {eBuffer_F16, -INFINITY, {0x00, 0xFC}, VALUE_REAL, -INFINITY},
        {eBuffer_F16, -2.0, {0x00, 0xC0}, VALUE_REAL, -2.0},
        {eBuffer_F16, 1e-10, {0x00, 0x00}, VALUE_REAL, 0.0},
        {eBuffer_F16, 1e-15, {0x00, 0x00}, VALUE_REAL, 0.0},
        {eBuffer_F16, std::ldexp(3.0, -24), {0x03, 0x00}, VALUE_REAL, std::ldexp(3.0, -24)},
        {eBuffer_F16, 1.0 + std::ldexp(1.0, -11), {0x01, 0x3C}, VALUE_REAL, 1.0 + std::ldexp(1.0, -10)},
        {eBuffer_F32, 0.5, {0, 0, 0, 0x3F}, VALUE_REAL, 0.5},
        {eBuffer_F64, 1.0, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}, VALUE_REAL, 1.0},
        {eBuffer_Bool, 0.7, {1}, VALUE_INT32, 1},
        {eBuffer_U64, 4294967296.0, {0, 0, 0, 0, 1, 0, 0, 0}, VALUE_INT64, 4294967296.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.written));
        Buffer_Standard b(8, eBuffer_Format_Fixed, 1);
        ASSERT_EQ(Put(b, c.type, c.written), 0);
        EXPECT_EQ(b.GetCursor(), IBuffer::SizeOf(c.type));
        EXPECT_EQ(Bytes(b, 0, (int)c.bytes.size()), c.bytes);
        OvRValue v;
        b.Peek(0, c.type, &v);
        ASSERT_EQ(Kind(v), c.kind);
        const double got = c.kind == VALUE_INT32 ? v.v32 : c.kind == VALUE_INT64 ? (double)v.v64 : v.val;
        EXPECT_EQ(got, c.read);
    }
    Buffer_Standard nan(2, eBuffer_Format_Fixed, 1);
    ASSERT_EQ(Put(nan, eBuffer_F16, std::nan("")), 0);
    EXPECT_EQ(Bytes(nan, 0, 2), (std::vector<uint8_t>{0x00, 0x7E}));
    EXPECT_TRUE(std::isnan(Get(nan, eBuffer_F16).val) ||
                (nan.Seek(0, 0), std::isnan(Get(nan, eBuffer_F16).val)));

    // A bool keeps any stored byte; a type outside the table gives -1.
    Buffer_Standard b(4, eBuffer_Format_Fixed, 1);
    b.GetData()[0] = 200;
    EXPECT_EQ(Get(b, eBuffer_Bool).v32, 200);
    int code = 0;
    OvRValue v = Get(b, static_cast<eBuffer_Type>(14), &code);
    EXPECT_EQ(code, -1);
    EXPECT_EQ(v.val, 0.0);
    EXPECT_EQ(Put(b, static_cast<eBuffer_Type>(0), 1), -1);
    EXPECT_EQ(IBuffer::SizeOf(eBuffer_Text), 0);
    EXPECT_EQ(IBuffer::SizeOf(eBuffer_String), 0);
}

TEST_F(BufferTest, StringsAndTextsStopAtTheirZeroOrTheEnd) {
    Buffer_Standard b(16, eBuffer_Format_Fixed, 1);
    ASSERT_EQ(PutText(b, eBuffer_String, "abc"), 0);
    EXPECT_EQ(b.GetCursor(), 4);
    ASSERT_EQ(PutText(b, eBuffer_Text, "de"), 0);
    EXPECT_EQ(b.GetCursor(), 6);
    b.Seek(eBuffer_Seek_Start, 0);
    EXPECT_EQ(TextOf(Get(b, eBuffer_Text)), "abc");
    EXPECT_EQ(TextOf(Get(b, eBuffer_String)), "de") << "type 13 has no zero; the buffer's zero ends it";

    Buffer_Standard full(3, eBuffer_Format_Fixed, 1);
    memcpy(full.GetData(), "xyz", 3);
    EXPECT_EQ(TextOf(Get(full, eBuffer_String)), "xyz");
    EXPECT_EQ(full.GetCursor(), 4);
    int code = 0;
    EXPECT_EQ(Get(full, eBuffer_U8, &code).val, -3.0);
    EXPECT_EQ(code, -1);

    // A poke that cannot hold the text and its zero writes nothing.
    Buffer_Standard small(4, eBuffer_Format_Fixed, 1);
    RValue text = Text("four");
    small.Poke(0, eBuffer_String, &text);
    EXPECT_EQ(small.GetUsedSize(), 0);
    EXPECT_EQ(small.GetData()[0], 0);
    small.Poke(0, eBuffer_Text, &text);
    EXPECT_EQ(small.GetUsedSize(), 4);
    FREE_RValue(&text);

    // The engine's text helpers: a missing text is the byte 4.
    Buffer_Standard grow(0, eBuffer_Format_Grow, 1);
    grow.Write(static_cast<const char*>(nullptr));
    grow.Write("hi");
    grow.Seek(eBuffer_Seek_Start, 0);
    char* first = grow.ReadString();
    char* second = grow.ReadString();
    EXPECT_STREQ(first, "\x04");
    EXPECT_STREQ(second, "hi");
    OvStrFree(first);
    OvStrFree(second);
}

TEST_F(BufferTest, ReadsPastTheEndLeaveTheAlignedCursor) {
    Buffer_Standard b(7, eBuffer_Format_Fixed, 2);
    b.Seek(eBuffer_Seek_Start, 3);
    int code = 0;
    EXPECT_EQ(Get(b, eBuffer_S32, &code).val, -3.0);
    EXPECT_EQ(code, -1);
    EXPECT_EQ(b.GetCursor(), 4);
}

TEST_F(BufferTest, PeekAndPokeLeaveTheCursorAndRespectTheEnd) {
    Buffer_Standard b(4, eBuffer_Format_Fixed, 4);
    RValue v = Num(0x0102);
    b.Poke(1, eBuffer_U16, &v); // pokes ignore the alignment
    EXPECT_EQ(Bytes(b, 0, 4), (std::vector<uint8_t>{0, 2, 1, 0}));
    EXPECT_EQ(b.GetCursor(), 0);
    EXPECT_EQ(b.GetUsedSize(), 3);
    b.Poke(3, eBuffer_U16, &v);
    b.Poke(-1, eBuffer_U8, &v);
    EXPECT_EQ(b.GetData()[3], 0);

    OvRValue out;
    InitUndefined(out);
    b.Peek(3, eBuffer_U16, &out);
    EXPECT_EQ(Kind(out), VALUE_UNDEFINED) << "out of range leaves the value";
    b.Peek(-1, eBuffer_U8, &out);
    EXPECT_EQ(Kind(out), VALUE_UNDEFINED);
    b.Peek(1, static_cast<eBuffer_Type>(0), &out);
    EXPECT_EQ(Kind(out), VALUE_REAL);

    Buffer_Standard wrap(4, eBuffer_Format_Wrap, 1);
    RValue w = Num(0x04030201);
    wrap.Poke(7, eBuffer_S32, &w);
    EXPECT_EQ(Bytes(wrap, 0, 4), (std::vector<uint8_t>{2, 3, 4, 1}));
    OvRValue back;
    wrap.Peek(11, eBuffer_S32, &back);
    EXPECT_EQ(back.v32, 0x04030201);
}

TEST_F(BufferTest, ResizeKeepsContentsAndRefusesNegativeSizes) {
    Buffer_Standard b(8, eBuffer_Format_Fixed, 1);
    memcpy(b.GetData(), "abcdefgh", 8);
    b.Seek(eBuffer_Seek_Start, 6);
    EXPECT_EQ(b.Resize(4), 4);
    EXPECT_EQ(b.GetCursor(), 0);
    EXPECT_EQ(b.Resize(6), 6);
    EXPECT_EQ(Bytes(b, 0, 6), (std::vector<uint8_t>{'a', 'b', 'c', 'd', 0, 0}));
    EXPECT_EQ(b.Resize(-1), 6);
    EXPECT_EQ(Bytes(b, 0, 4), (std::vector<uint8_t>{'a', 'b', 'c', 'd'}));
}

TEST_F(BufferTest, FillRepeatsAtTheAlignmentAndZeroesTheGaps) {
    Buffer_Standard b(10, eBuffer_Format_Fixed, 4);
    memset(b.GetData(), 0xEE, 10);
    RValue v = Num(0x0102);
    b.Fill(0, -1, eBuffer_U16, &v, -1, true);
    EXPECT_EQ(Bytes(b, 0, 10), (std::vector<uint8_t>{2, 1, 0, 0, 2, 1, 0, 0, 2, 1}));
    EXPECT_EQ(b.GetUsedSize(), 10);
    EXPECT_EQ(b.GetCursor(), 0);

    // An unaligned start is a gap; a stride packs elements; a short tail ends the fill.
    memset(b.GetData(), 0xEE, 10);
    b.Fill(1, 6, eBuffer_U16, &v, -1, true);
    EXPECT_EQ(Bytes(b, 0, 10), (std::vector<uint8_t>{0xEE, 0, 0, 0, 2, 1, 0, 0xEE, 0xEE, 0xEE}));
    memset(b.GetData(), 0xEE, 10);
    b.Fill(0, 9, eBuffer_U16, &v, 3, false);
    EXPECT_EQ(Bytes(b, 0, 10), (std::vector<uint8_t>{2, 1, 0xEE, 2, 1, 0xEE, 2, 1, 0xEE, 0xEE}));

    Buffer_Standard wrap(6, eBuffer_Format_Wrap, 1);
    RValue x = Num(7);
    wrap.Fill(-2, 3, eBuffer_U8, &x, -1, true);
    EXPECT_EQ(Bytes(wrap, 0, 6), (std::vector<uint8_t>{7, 0, 0, 0, 7, 7}));
}

TEST_F(BufferTest, CopiesCutGrowOrWrap) {
    Buffer_Standard src(6, eBuffer_Format_Fixed, 1);
    memcpy(src.GetData(), "abcdef", 6);

    Buffer_Standard fixed(4, eBuffer_Format_Fixed, 1);
    src.Copy(1, -1, &fixed, 1);
    EXPECT_EQ(Bytes(fixed, 0, 4), (std::vector<uint8_t>{0, 'b', 'c', 'd'}));
    EXPECT_EQ(fixed.GetUsedSize(), 4);

    Buffer_Standard grow(0, eBuffer_Format_Grow, 1);
    src.Copy(0, 3, &grow, 2);
    EXPECT_EQ(grow.GetSize(), 5) << "grows to exactly what the copy needs";
    EXPECT_EQ(Bytes(grow, 2, 3), (std::vector<uint8_t>{'a', 'b', 'c'}));

    Buffer_Standard wrap(4, eBuffer_Format_Wrap, 1);
    src.Copy(0, 6, &wrap, 3);
    EXPECT_EQ(Bytes(wrap, 0, 4), (std::vector<uint8_t>{'f', 'c', 'd', 'e'})) << "the last bytes win";
    EXPECT_EQ(wrap.GetUsedSize(), 4);

    // From a wrap source the range goes round its end; the position wraps too.
    uint8_t out[4] = {};
    EXPECT_EQ(IBuffer::CopyMemoryToMemory(out, 4, wrap.GetData(), 4, 2, 4, 0, false, true), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 4), "defc");
    EXPECT_EQ(IBuffer::CopyMemoryToMemory(out, 4, wrap.GetData(), 4, 2, 2, 1, false, true), 3);
    EXPECT_EQ(IBuffer::CopyMemoryToMemory(out, 4, wrap.GetData(), 4, 0, 4, 4, false, false), -1);
    EXPECT_EQ(IBuffer::CopyMemoryToBuffer(nullptr, out, 4, 0, 4, 0, true, false, false), -1);
}

TEST_F(BufferTest, FastBuffersTakeBytesOnly) {
    Buffer_Fast b(2, eBuffer_Format_Fast, 1);
    EXPECT_EQ(Put(b, eBuffer_U16, 1), -4);
    EXPECT_EQ(Put(b, eBuffer_U8, 300), 0);
    EXPECT_EQ(b.GetUsedSize(), 1);
    b.Seek(eBuffer_Seek_Start, 0);
    OvRValue v = Get(b, eBuffer_U8);
    EXPECT_EQ(Kind(v), VALUE_REAL);
    EXPECT_EQ(v.val, 44.0);
    b.Seek(eBuffer_Seek_Start, 2);
    int code = 0;
    EXPECT_EQ(Get(b, eBuffer_U8, &code).val, 0.0);
    EXPECT_EQ(code, -2);
}

// Sizes, cursors and their sums are 64-bit: nothing passes what an int32 holds,
// and a wrap buffer of size 0 answers every operation without looping.
TEST_F(BufferTest, LimitsAreRefusedAndEmptyWrapBuffersStayIntact) {
    Buffer_Standard grow(4, eBuffer_Format_Grow, 1);
    grow.Seek(eBuffer_Seek_Start, std::numeric_limits<int>::max() - 2);
    EXPECT_EQ(Put(grow, eBuffer_F64, 1), -2);
    EXPECT_EQ(grow.GetSize(), 4);
    EXPECT_EQ(grow.Write("abc", 1, 3), 0);
    EXPECT_EQ(grow.GetSize(), 4);
    EXPECT_EQ(grow.Seek(eBuffer_Seek_Relative, 100), std::numeric_limits<int>::max() - 2);
    Buffer_Standard aligned(4, eBuffer_Format_Grow, 8);
    aligned.Seek(eBuffer_Seek_Start, std::numeric_limits<int>::max());
    EXPECT_EQ(Put(aligned, eBuffer_U8, 1), -2);
    EXPECT_EQ(aligned.GetSize(), 4);

    Buffer_Standard wrap(0, eBuffer_Format_Wrap, 4);
    RValue v = Num(1);
    EXPECT_EQ(wrap.Write(eBuffer_U8, &v), -2);
    int code = 0;
    EXPECT_EQ(Get(wrap, eBuffer_U8, &code).val, -3.0);
    wrap.Poke(0, eBuffer_U8, &v);
    OvRValue out;
    wrap.Peek(0, eBuffer_U8, &out);
    wrap.Fill(0, 10, eBuffer_U8, &v, -1, true);
    EXPECT_EQ(wrap.Seek(eBuffer_Seek_Relative, -5), 0);
    EXPECT_EQ(wrap.Write("ab", 1, 2), 0);
    EXPECT_EQ(wrap.GetSize(), 0);
    EXPECT_EQ(wrap.GetUsedSize(), 0);
}

TEST_F(BufferTest, RawWritesGrowToExactlyWhatTheyNeed) {
    Buffer_Standard b(0, eBuffer_Format_Grow, 1);
    std::string all;
    for (int i = 0; i < 1000; ++i) {
        const std::string piece = std::to_string(i);
        ASSERT_EQ(b.Write(piece.data(), 1, (int)piece.size()), (int)piece.size());
        all += piece;
        ASSERT_EQ(b.GetSize(), (int)all.size());
    }
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b.GetData()), all.size()), all);
    EXPECT_EQ(b.GetUsedSize(), (int)all.size());
    // Growing again past the reserved block keeps the new bytes zero.
    b.Seek(eBuffer_Seek_Start, (int)all.size() + 10);
    b.Write("x", 1, 1);
    EXPECT_EQ(Bytes(b, (int)all.size(), 10), std::vector<uint8_t>(10, 0));

    Buffer_Standard fixed(3, eBuffer_Format_Fixed, 1);
    EXPECT_EQ(fixed.Write("abcdef", 1, 6), 3);
    EXPECT_EQ(fixed.WriteArray(eBuffer_U8, reinterpret_cast<const uint8_t*>("a"), 1), -2);
    EXPECT_EQ(fixed.WriteArray(eBuffer_S8, reinterpret_cast<const uint8_t*>("a"), 1), -4);
    char back[3] = {};
    fixed.Seek(eBuffer_Seek_Start, 1);
    EXPECT_EQ(fixed.Read(back, 1, 3), 2);
    EXPECT_EQ(std::string(back, 2), "bc");
}

// --- the table and the builtins ----------------------------------------------------

TEST_F(BufferTest, TableReusesTheLowestSlotAndDoubles) {
    EXPECT_EQ(CreateBuffer(1, eBuffer_Format_Fixed, 1), 0);
    EXPECT_EQ(CreateBuffer(1, eBuffer_Format_Fixed, 1), 1);
    FreeIBuffer(0);
    EXPECT_EQ(CreateBuffer(1, eBuffer_Format_Fast, 1), 0);
    EXPECT_NE(dynamic_cast<Buffer_Fast*>(GetIBuffer(0)), nullptr);
    EXPECT_EQ(BufferTableCapacity(), 32);
    for (int i = 2; i < 32; ++i)
        CreateBuffer(1, eBuffer_Format_Fixed, 1);
    EXPECT_EQ(CreateBuffer(1, eBuffer_Format_Fixed, 1), 32);
    EXPECT_EQ(BufferTableCapacity(), 64);
    int last = 0, capacity = 0;
    EXPECT_EQ(CountBuffers(&last, &capacity), 33);
    EXPECT_EQ(last, 32);
    EXPECT_EQ(capacity, 64);
    EXPECT_EQ(GetIBuffer(64), nullptr);
    EXPECT_EQ(GetIBuffer(-1), nullptr);

    uint8_t bytes[3] = {1, 2, 3};
    const int fast = AllocateIBuffer(bytes, 3, false, eBuffer_Format_Fast, 1);
    EXPECT_EQ(GetIBuffer(fast)->GetCursor(), 3);
    EXPECT_EQ(GetIBuffer(fast)->GetUsedSize(), 3);
    EXPECT_NE(GetIBuffer(fast)->GetData(), bytes) << "a fast buffer copies";
    const int adopted = AllocateIBuffer(bytes, 3, false, eBuffer_Format_Fixed, 1);
    EXPECT_EQ(GetIBuffer(adopted)->GetData(), bytes);
    FreeIBuffer(adopted); // does not free memory it does not own
}

TEST_F(BufferTest, CreateRefusesBadSizesAlignmentsAndKinds) {
    struct Case {
        double size, kind, alignment;
        const char* error;
    };
    const Case cases[] = {
        {-1, 0, 1, "buffer_create: Illegal size -1"},
        {16, 0, 0, "buffer_create: Illegal alignment size 0"},
        {16, 0, 1025, "buffer_create: Illegal alignment size 1025"},
        {8, 7, 1,
         "Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, "
         "buffer_vbuffer"},
    };
    for (const Case& c : cases) {
        EXPECT_NE(Error(F_BUFFER_Create, {Num(c.size), Num(c.kind), Num(c.alignment)}).find(c.error),
                  std::string::npos)
            << c.error;
        g_fErrorsThrow = false;
        EXPECT_EQ(Call(F_BUFFER_Create, {Num(c.size), Num(c.kind), Num(c.alignment)}).val, -1.0);
        g_fErrorsThrow = true;
    }
    int last = 0, capacity = 0;
    EXPECT_EQ(CountBuffers(&last, &capacity), 0) << "no slot kept";
    EXPECT_EQ(Call(F_BUFFER_Create, {Num(0), Num(1), Num(1)}).val, 0.0);
}

TEST_F(BufferTest, BuiltinsReadWriteAndReportOutsideReads) {
    const double fixed = Call(F_BUFFER_Create, {Num(2), Num(0), Num(1)}).val;
    const double fast = Call(F_BUFFER_Create, {Num(1), Num(3), Num(1)}).val;
    EXPECT_EQ(Call(F_BUFFER_Write, {Num(fixed), Num(eBuffer_U16), Num(513)}).val, 0.0);
    EXPECT_EQ(Call(F_BUFFER_Write, {Num(fixed), Num(eBuffer_U8), Num(1)}).val, -2.0);
    EXPECT_EQ(Call(F_BUFFER_Write, {Num(fast), Num(eBuffer_U16), Num(1)}).val, -4.0);
    EXPECT_EQ(Call(F_BUFFER_Tell, {Num(fixed)}).val, 2.0);
    EXPECT_EQ(Call(F_BUFFER_Seek, {Num(fixed), Num(0), Num(0)}).val, 0.0);
    EXPECT_EQ(Call(F_BUFFER_Read, {Num(fixed), Num(eBuffer_U16)}).v32, 513);
    EXPECT_EQ(Error(F_BUFFER_Read, {Num(fixed), Num(eBuffer_U8)})
                      .find("Attempting to read from outside the buffer, returning 0") != std::string::npos,
              true);
    Call(F_BUFFER_Seek, {Num(fast), Num(0), Num(1)});
    EXPECT_EQ(Error(F_BUFFER_Read, {Num(fast), Num(eBuffer_U8)}), "<no error>");
    EXPECT_EQ(Call(F_BUFFER_Read, {Num(fast), Num(eBuffer_U8)}).val, 0.0);

    EXPECT_EQ(Kind(Call(F_BUFFER_Peek, {Num(fixed), Num(5), Num(eBuffer_U8)})), VALUE_UNDEFINED);
    OvRValue zero = Call(F_BUFFER_Peek, {Num(fixed), Num(0), Num(0)});
    EXPECT_EQ(Kind(zero), VALUE_REAL);
    EXPECT_EQ(zero.val, 0.0);
    EXPECT_EQ(Call(F_BUFFER_Get_Size, {Num(fixed)}).val, 2.0);
    EXPECT_EQ(Call(F_BUFFER_Sizeof, {Num(eBuffer_F64)}).val, 8.0);
    OvRValue address = Call(F_BUFFER_Get_Address, {Num(fixed)});
    EXPECT_EQ(Kind(address), VALUE_PTR);
    EXPECT_EQ(address.ptr, GetIBuffer((int)fixed)->GetData());
    EXPECT_NE(Error(F_BUFFER_Tell, {Num(40)}).find("Illegal Buffer Index 40"), std::string::npos);
}

TEST_F(BufferTest, ExistenceTypeAndAlignmentNeverRaise) {
    const double b = Call(F_BUFFER_Create, {Num(4), Num(2), Num(8)}).val;
    RValue three = Text("0");
    RValue undefined = Make(VALUE_UNDEFINED);
    struct Case {
        RValue arg;
        bool exists;
    };
    const Case cases[] = {
        {Num(b), true}, {three, true}, {Num(5), false}, {undefined, false}, {Num(-1), false}};
    for (const Case& c : cases) {
        EXPECT_EQ(Error(F_BUFFER_Exists, {c.arg}), "<no error>");
        EXPECT_EQ(Call(F_BUFFER_Exists, {c.arg}).kind & MASK_KIND_RVALUE, (uint32_t)VALUE_BOOL);
        EXPECT_EQ(Call(F_BUFFER_Exists, {c.arg}).val != 0, c.exists);
        EXPECT_EQ(Call(F_BUFFER_Get_Type, {c.arg}).val, c.exists ? 2.0 : -1.0);
        EXPECT_EQ(Call(F_BUFFER_Get_Alignment, {c.arg}).val, c.exists ? 8.0 : -1.0);
    }
    FREE_RValue(&three);
    EXPECT_EQ(Error(F_BUFFER_Delete, {Num(30)}), "<no error>");
}

TEST_F(BufferTest, UsedSizeOnlyRisesAndCopiesNeedTwoBuffers) {
    const double b = Call(F_BUFFER_Create, {Num(100), Num(0), Num(1)}).val;
    GetIBuffer((int)b)->m_UsedSize = 10;
    Call(F_BUFFER_Set_Used_Size, {Num(b), Num(0)});
    EXPECT_EQ(GetIBuffer((int)b)->GetUsedSize(), 10);
    Call(F_BUFFER_Set_Used_Size, {Num(b), Num(1000)});
    EXPECT_EQ(GetIBuffer((int)b)->GetUsedSize(), 100);
    EXPECT_NE(Error(F_BUFFER_Set_Used_Size, {Num(b), Num(-1)})
                  .find("Illegal size passed to buffer_set_used_size -1"),
              std::string::npos);

    EXPECT_NE(Error(F_BUFFER_Copy, {Num(b), Num(0), Num(10), Num(b), Num(5)})
                  .find("Source and Destination buffers can't be the same"),
              std::string::npos);
    EXPECT_NE(
        Error(F_BUFFER_Copy, {Num(9), Num(0), Num(10), Num(b), Num(5)}).find("Illegal Source Buffer Index 9"),
        std::string::npos);
    EXPECT_NE(Error(F_BUFFER_Copy, {Num(b), Num(0), Num(10), Num(9), Num(5)})
                  .find("Illegal Destination Buffer Index 9"),
              std::string::npos);

    GetIBuffer((int)b)->m_RefCount = 1;
    EXPECT_NE(Error(F_BUFFER_Delete, {Num(b)}).find("Cannot delete buffer, it's in use by 1 others"),
              std::string::npos);
    EXPECT_NE(GetIBuffer((int)b), nullptr);
    GetIBuffer((int)b)->m_RefCount = 0;
    Call(F_BUFFER_Delete, {Num(b)});
    EXPECT_EQ(GetIBuffer((int)b), nullptr);
}

TEST_F(BufferTest, RowsAreRegisteredInTheirOrder) {
    const char* names[] = {"buffer_create",
                           "buffer_delete",
                           "buffer_write",
                           "buffer_read",
                           "buffer_poke",
                           "buffer_peek",
                           "buffer_seek",
                           "buffer_save",
                           "buffer_save_ext",
                           "buffer_load",
                           "buffer_load_ext",
                           "buffer_load_partial",
                           "buffer_save_async",
                           "buffer_load_async",
                           "buffer_async_group_begin",
                           "buffer_async_group_end",
                           "buffer_async_group_option",
                           "buffer_copy",
                           "buffer_exists",
                           "buffer_get_type",
                           "buffer_get_alignment",
                           "buffer_fill",
                           "buffer_get_size",
                           "buffer_tell",
                           "buffer_resize",
                           "buffer_md5",
                           "buffer_sha1",
                           "buffer_crc32",
                           "buffer_base64_encode",
                           "buffer_base64_decode",
                           "buffer_base64_decode_ext",
                           "buffer_sizeof",
                           "buffer_get_address",
                           "buffer_get_surface",
                           "buffer_set_surface",
                           "buffer_set_used_size",
                           "buffer_create_from_vertex_buffer",
                           "buffer_create_from_vertex_buffer_ext",
                           "buffer_copy_from_vertex_buffer",
                           "buffer_compress",
                           "buffer_decompress"};
    const int counts[] = {3, 1, 3, 2, 4, 3, 3, 2, 4, 1, 3, 5, 4, 4, 1, 0, 2, 5, 1, 1, 1,
                          5, 1, 1, 2, 3, 3, 3, 3, 1, 3, 1, 1, 3, 3, 2, 3, 5, 5, 3, 1};
    ASSERT_EQ(g_BufferBuiltinRowCount, 41);
    for (int i = 0; i < 41; ++i) {
        EXPECT_STREQ(g_BufferBuiltinRows[i].name, names[i]);
        EXPECT_EQ(g_BufferBuiltinRows[i].argc, counts[i]) << names[i];
    }
}

} // namespace
