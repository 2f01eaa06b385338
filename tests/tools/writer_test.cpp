// Tests of the data-file writer: byte builder, string pool, framing, chunk layouts, command line.
#include "tools/datafile/json_description.h"
#include "tools/datafile/writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace datafile {
namespace {

using Bytes = std::vector<uint8_t>;

uint32_t U32At(const Bytes& b, size_t at) {
    EXPECT_LE(at + 4, b.size());
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(b[at + i]) << (8 * i);
    return v;
}
int32_t S32At(const Bytes& b, size_t at) {
    return static_cast<int32_t>(U32At(b, at));
}
int16_t S16At(const Bytes& b, size_t at) {
    return static_cast<int16_t>(b[at] | b[at + 1] << 8);
}
float F32At(const Bytes& b, size_t at) {
    uint32_t v = U32At(b, at);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}
// The NUL-terminated text at a file offset (checks the terminator lies inside the file).
std::string StrAt(const Bytes& b, size_t at) {
    EXPECT_LT(at, b.size());
    size_t end = at;
    while (end < b.size() && b[end] != 0)
        ++end;
    EXPECT_LT(end, b.size()) << "text at " << at << " is not terminated";
    return std::string(b.begin() + at, b.begin() + end);
}

// Walks the chunks as the loader does; returns the body offset of `tag` (0 when absent).
size_t FindChunk(const Bytes& file, const std::string& tag) {
    for (size_t off = 8; off + 8 <= file.size(); off += 8 + U32At(file, off + 4)) {
        if (std::string(file.begin() + off, file.begin() + off + 4) == tag) return off + 8;
    }
    return 0;
}

Bytes BuildOne(Chunk c) {
    GameDataFile f;
    f.Add(std::move(c));
    return f.Build();
}

TEST(WriterBytes, ScalarsAreLittleEndian) {
    ByteBuilder b;
    b.U8(0x01);
    b.U16(0x0302);
    b.U32(0x07060504);
    b.S32(-2);
    b.U64(0x0F0E0D0C0B0A0908ull);
    b.F32(1.0f);
    b.F64(-2.0);
    b.S16(-3);
    const Bytes expect = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0xFE, 0xFF, 0xFF, 0xFF,
                          0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x00, 0x00, 0x80,
                          0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0xFD, 0xFF};
    EXPECT_EQ(b.Bytes(), expect);
}

TEST(WriterBytes, AlignAndPatch) {
    ByteBuilder b;
    b.U8(9);
    b.Align(4, 0xAA);
    EXPECT_EQ(b.Pos(), 4u);
    b.Align(4);
    EXPECT_EQ(b.Pos(), 4u) << "already aligned: no padding";
    size_t at = b.ReserveU32();
    b.CString("hi");
    b.PatchU32(at, 0xDEADBEEF);
    EXPECT_EQ(b.Bytes(), (Bytes{9, 0xAA, 0xAA, 0xAA, 0xEF, 0xBE, 0xAD, 0xDE, 'h', 'i', 0}));
    EXPECT_EQ(b.ReadU32(at), 0xDEADBEEFu);
    EXPECT_THROW(b.PatchU32(b.Pos() - 2, 1), WriteError);
}

TEST(WriterBytes, ReferencesResolveAgainstBase) {
    ByteBuilder b;
    b.U32Ref("target", 2);         // 0: absolute label + addend
    b.S32RelRef("target");         // 4: label - field
    b.U32Local(12);                // 8: local position
    b.Mark("target");              // 12
    b.U32Ref(Ref{});               // 12: null ref
    size_t later = b.ReserveU32(); // 16: reserved, bound afterwards
    b.RefAt(later, "target");
    b.U32Str("s"); // 20

    Bytes r = b.ResolveLocal(100, {{"s", 40}});
    EXPECT_EQ(U32At(r, 0), 114u);
    EXPECT_EQ(S32At(r, 4), 8);
    EXPECT_EQ(U32At(r, 8), 112u);
    EXPECT_EQ(U32At(r, 12), 0u);
    EXPECT_EQ(U32At(r, 16), 112u);
    EXPECT_EQ(U32At(r, 20), 140u);

    ByteBuilder outer;
    outer.Zeros(8);
    outer.Append(b); // labels and local references move with the bytes
    Bytes o = outer.ResolveLocal(0, {{"s", 0}});
    EXPECT_EQ(U32At(o, 8), 22u);
    EXPECT_EQ(U32At(o, 16), 20u);
    EXPECT_EQ(U32At(o, 24), 20u);

    ByteBuilder missing;
    missing.U32Ref("nowhere");
    EXPECT_THROW(missing.ResolveLocal(), WriteError);
    EXPECT_THROW(b.Mark("target"), WriteError);
}

TEST(WriterStringPool, StoresEachTextOnceAndPointsAtItsBytes) {
    StringPool pool;
    EXPECT_EQ(pool.Add("ab"), 0u);
    EXPECT_EQ(pool.Add(""), 1u);
    EXPECT_EQ(pool.Add("ab"), 0u);
    EXPECT_EQ(pool.Index(""), 1u);
    EXPECT_THROW(pool.Index("zz"), WriteError);

    std::map<std::string, size_t> pos;
    Bytes body = pool.Body(pos).ResolveLocal(0);
    // count, 2 offsets, then {len, bytes, NUL} 4-aligned.
    const Bytes expect = {2, 0, 0, 0, 16, 0, 0, 0, 24, 0, 0, 0, 2, 0, 0, 0, 'a', 'b', 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(body, expect);
    EXPECT_EQ(pos.at("ab"), 16u);
    EXPECT_EQ(pos.at(""), 24u);
}

TEST(WriterFile, FramesChunksAndPoolsStrings) {
    GameDataFile f;
    Chunk a("AAAA");
    a.body.U8(7); // 1 byte: padded to 4, length stays 1
    a.body.U32Str("name");
    Chunk b("BBBB");
    b.body.U32Ref("mark"); // a label in a later chunk
    b.body.U32Str("name"); // same text, same offset
    Chunk c("CCCC");
    c.body.Mark("mark");
    c.body.U32(5);
    f.Add(std::move(a));
    f.Add(std::move(b));
    f.Add(std::move(c));
    Bytes out = f.Build();

    ASSERT_EQ(std::string(out.begin(), out.begin() + 4), "FORM");
    EXPECT_EQ(U32At(out, 4), out.size() - 8);
    EXPECT_EQ(std::string(out.begin() + 8, out.begin() + 12), "AAAA");
    EXPECT_EQ(U32At(out, 12), 8u) << "padding counts in the length";
    EXPECT_EQ(out[16], 7);
    // AAAA body 16..21 padded to 24; BBBB head at 24, body 32; CCCC head at 40, body 48; STRG at 52.
    EXPECT_EQ(std::string(out.begin() + 24, out.begin() + 28), "BBBB");
    EXPECT_EQ(U32At(out, 32), 48u);
    EXPECT_EQ(std::string(out.begin() + 40, out.begin() + 44), "CCCC");
    EXPECT_EQ(std::string(out.begin() + 52, out.begin() + 56), "STRG");
    EXPECT_EQ(U32At(out, 17), U32At(out, 36));
    EXPECT_EQ(StrAt(out, U32At(out, 36)), "name");
    size_t strg = FindChunk(out, "STRG");
    EXPECT_EQ(U32At(out, strg), 1u);
    EXPECT_EQ(U32At(out, strg + 4), U32At(out, 36));
    EXPECT_EQ(out.size() % 4, 0u);
}

TEST(WriterFile, PlacesExplicitStringConstantsFirst) {
    GameDataFile f;
    f.Strings().Add("const0");
    f.AddStringTable();
    Chunk c("XXXX");
    c.body.U32Str("later");
    f.Add(std::move(c));
    Bytes out = f.Build();
    EXPECT_EQ(std::string(out.begin() + 8, out.begin() + 12), "STRG") << "pool placed where it was asked for";
    size_t strg = FindChunk(out, "STRG");
    ASSERT_EQ(U32At(out, strg), 2u);
    EXPECT_EQ(StrAt(out, U32At(out, strg + 4)), "const0");
    EXPECT_EQ(StrAt(out, U32At(out, strg + 8)), "later");
}

TEST(WriterFile, MalformedVariants) {
    { // unpadded chunk: the next head is misaligned
        GameDataFile f;
        Chunk odd = RawChunk("ODD_", {1, 2, 3});
        odd.pad = false;
        f.Add(std::move(odd));
        f.Add(RawChunk("NEXT", {}));
        Bytes out = f.Build();
        EXPECT_EQ(std::string(out.begin() + 19, out.begin() + 23), "NEXT");
        EXPECT_EQ(U32At(out, 23), 0u) << "zero-length chunk";
        EXPECT_EQ(out.size(), 27u);
    }
    { // length past the end, unknown tag
        Chunk c = RawChunk("ZZZZ", {1, 2, 3, 4});
        c.length_override = 1000;
        Bytes out = BuildOne(std::move(c));
        EXPECT_EQ(U32At(out, 12), 1000u);
        EXPECT_EQ(out.size(), 20u);
    }
    { // offset table pointing outside the file, with a count that disagrees
        Bytes out = BuildOne(OffsetTableChunk("SCPT", {0xFFFFFFF0u}, 3));
        EXPECT_EQ(U32At(out, 16), 3u);
        EXPECT_EQ(U32At(out, 20), 0xFFFFFFF0u);
    }
    { // old header tags and a FORM length that lies
        GameDataFile f;
        Header h;
        h.tag = "GEN7";
        f.Add(HeaderChunk(h));
        f.SetFormLength(4);
        Bytes out = f.Build();
        EXPECT_EQ(U32At(out, 4), 4u);
        EXPECT_NE(FindChunk(out, "GEN7"), 0u);
    }
    {
        GameDataFile f;
        f.Add(RawChunk("TOOLONG", {}));
        EXPECT_THROW(f.Build(), WriteError);
    }
}

// Header layout by version: room-order position R, window fields, tail.
TEST(WriterHeader, LayoutFollowsVersion) {
    struct Case {
        int version;
        uint32_t r;
    };
    for (Case c : {Case{7, 44}, Case{8, 100}, Case{9, 100}, Case{10, 104}, Case{11, 112}, Case{12, 120},
                   Case{13, 124}, Case{14, 128}, Case{15, 128}}) {
        SCOPED_TRACE(c.version);
        Header h;
        h.version = static_cast<uint8_t>(c.version);
        h.config.reset();
        h.room_order = {3, 1};
        h.width = 800;
        h.screen_flags = 0x1001;
        h.debugger_port = 7000;
        h.game_speed = 30.0f;
        Bytes out = BuildOne(HeaderChunk(h));
        size_t body = FindChunk(out, "GEN8");
        EXPECT_EQ(HeaderRoomOrderOffset(c.version), c.r);
        EXPECT_EQ(out[body + 1], c.version);
        EXPECT_EQ(U32At(out, body + 8), 0u) << "absent configuration name";
        EXPECT_EQ(StrAt(out, U32At(out, body + 4)), "Game");
        EXPECT_EQ(U32At(out, body + c.r), 2u);
        EXPECT_EQ(S32At(out, body + c.r + 4), 3);
        EXPECT_EQ(S32At(out, body + c.r + 8), 1);
        size_t len = U32At(out, body - 4);
        if (c.version >= 14) {
            EXPECT_EQ(len, c.r + 44 + 8 + 4);
            EXPECT_FLOAT_EQ(F32At(out, body + c.r + 44 + 8), 30.0f);
            EXPECT_EQ(U32At(out, body + 124), 7000u);
        } else {
            EXPECT_EQ(len, c.r + 44 + 8);
        }
        if (c.version >= 8) {
            EXPECT_EQ(S32At(out, body + 44), 2) << "generation";
            EXPECT_EQ(S32At(out, body + 60), 800);
            EXPECT_EQ(U32At(out, body + 68), 0x1001u);
        }
        if (c.version >= 12) {
            EXPECT_EQ(U32At(out, body + 112), 0xFFFFFFFFu);
        }
        if (c.version >= 10) {
            EXPECT_EQ(StrAt(out, U32At(out, body + 100)), "Game");
        }
    }
}

TEST(WriterCode, CodeRecordsAndReferenceChains) {
    std::vector<CodeEntry> code = {{"main", {1, 2, 3, 4, 5, 6, 7, 8}, 2, 3, 1, "", 0},
                                   {"inner", {}, 1, 0, 0, "main", 4}};
    GameDataFile f;
    f.Add(CodeChunk(code, 15));
    f.Add(VariablesChunk({1, 0, 2, {{"x", -1, 7, 1, Ref{"code:main", 4}}}}, 15));
    f.Add(FunctionsChunk({{{"fn", 1, Ref{"code:main"}}}, {{"main", {"a", "b"}}}}, 15));
    Bytes out = f.Build();

    size_t code_body = FindChunk(out, "CODE");
    ASSERT_EQ(U32At(out, code_body), 2u);
    size_t main_rec = U32At(out, code_body + 4), inner_rec = U32At(out, code_body + 8);
    EXPECT_EQ(StrAt(out, U32At(out, main_rec)), "main");
    EXPECT_EQ(U32At(out, main_rec + 4), 8u);
    EXPECT_EQ(out[main_rec + 8], 2);
    EXPECT_EQ(U32At(out, main_rec + 8) >> 16, 3u | 1u << 13);
    size_t bytecode = main_rec + 12 + S32At(out, main_rec + 12);
    EXPECT_EQ(out[bytecode], 1);
    EXPECT_EQ(out[bytecode + 7], 8);
    EXPECT_EQ(U32At(out, main_rec + 16), 0u);
    EXPECT_EQ(inner_rec + 12 + S32At(out, inner_rec + 12), bytecode + 4) << "child points into the parent";
    EXPECT_EQ(U32At(out, inner_rec + 16), 4u);

    size_t vari = FindChunk(out, "VARI");
    EXPECT_EQ(U32At(out, vari - 4), 12u + 20u);
    EXPECT_EQ(StrAt(out, U32At(out, vari + 12)), "x");
    EXPECT_EQ(S32At(out, vari + 16), -1);
    EXPECT_EQ(S32At(out, vari + 20), 7);
    EXPECT_EQ(U32At(out, vari + 28), bytecode + 4);

    size_t func = FindChunk(out, "FUNC");
    EXPECT_EQ(U32At(out, func), 1u);
    EXPECT_EQ(U32At(out, func + 12), bytecode);
    size_t locals = func + 16;
    EXPECT_EQ(U32At(out, locals), 1u);
    EXPECT_EQ(U32At(out, locals + 4), 2u);
    EXPECT_EQ(StrAt(out, U32At(out, locals + 8)), "main");
    EXPECT_EQ(StrAt(out, U32At(out, locals + 16)), "a");
    EXPECT_EQ(StrAt(out, U32At(out, locals + 24)), "b");
}

TEST(WriterCode, OldLayoutsAndErrors) {
    GameDataFile f;
    f.Add(CodeChunk({{"a", {0xAA, 0xBB, 0xCC, 0xDD, 0xEE}, 0, 0, 0, "", 0}}, 14));
    f.Add(VariablesChunk({9, 9, 9, {{"v", -1, 5, 1, Ref{"code:a"}}}}, 14));
    f.Add(FunctionsChunk({{{"g", 0, {}}}, {}}, 14));
    Bytes out = f.Build();
    size_t code = FindChunk(out, "CODE");
    size_t rec = U32At(out, code + 4);
    EXPECT_EQ(U32At(out, rec + 4), 5u);
    EXPECT_EQ(out[rec + 8], 0xAA) << "bytecode inline";
    size_t vari = FindChunk(out, "VARI");
    EXPECT_EQ(U32At(out, vari - 4), 12u) << "no counts, 12-byte records";
    EXPECT_EQ(S32At(out, vari + 4), 1);
    EXPECT_EQ(U32At(out, vari + 8), rec + 8);
    EXPECT_EQ(U32At(out, FindChunk(out, "FUNC") - 4), 12u);

    EXPECT_THROW(CodeChunk({{"c", {}, 0, 0, 0, "p", 0}}, 14), WriteError);
    EXPECT_THROW(CodeChunk({{"c", {}, 0, 0, 0, "missing", 0}}, 15), WriteError);
    EXPECT_THROW(FunctionsChunk({{}, {{"m", {}}}}, 14), WriteError);
}

TEST(WriterAssets, ScriptsListsFeaturesTextures) {
    GameDataFile f;
    f.Add(ScriptsChunk({Script{"s0", 4, std::nullopt}, std::nullopt, Script{"s2", 0, std::string("src")}}));
    f.Add(CodeIndexListChunk("GLOB", {2, -1}));
    f.Add(FeaturesChunk({std::string("audio-fx"), std::nullopt}));
    f.Add(TexturePageEntriesChunk({{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1, "tpe"}, {}}));
    f.Add(TexturePagesChunk({{1, 2, 16, 8, 5, {0x89, 'P'}, false}, {0, 0, 64, 32, 0, {1, 2, 3}, true}}));
    Bytes out = f.Build();

    size_t scpt = FindChunk(out, "SCPT");
    EXPECT_EQ(U32At(out, scpt), 3u);
    EXPECT_EQ(U32At(out, scpt + 8), 0u) << "empty slot";
    size_t s0 = U32At(out, scpt + 4), s2 = U32At(out, scpt + 12);
    EXPECT_EQ(StrAt(out, U32At(out, s0)), "s0");
    EXPECT_EQ(U32At(out, s0 + 4), 4u);
    EXPECT_EQ(StrAt(out, U32At(out, s2 + 4)), "src");

    size_t glob = FindChunk(out, "GLOB");
    EXPECT_EQ(U32At(out, glob), 2u);
    EXPECT_EQ(S32At(out, glob + 8), -1);
    size_t feat = FindChunk(out, "FEAT");
    EXPECT_EQ(StrAt(out, U32At(out, feat + 4)), "audio-fx");
    EXPECT_EQ(U32At(out, feat + 8), 0u);

    size_t tpag = FindChunk(out, "TPAG");
    size_t e0 = U32At(out, tpag + 4), e1 = U32At(out, tpag + 8);
    EXPECT_EQ(e0 % 4, 0u);
    EXPECT_EQ(e1 % 4, 0u);
    EXPECT_EQ(S16At(out, e0 + 8), 5);
    EXPECT_EQ(S16At(out, e0 + 20), 1) << "page number at byte 20";

    size_t txtr = FindChunk(out, "TXTR");
    size_t p0 = U32At(out, txtr + 4), p1 = U32At(out, txtr + 8);
    EXPECT_EQ(U32At(out, p0), 1u);
    EXPECT_EQ(U32At(out, p0 + 4), 2u);
    EXPECT_EQ(U32At(out, p0 + 8), 2u);
    EXPECT_EQ(U32At(out, p0 + 12), 16u);
    EXPECT_EQ(U32At(out, p0 + 20), 5u);
    size_t data = U32At(out, p0 + 24);
    EXPECT_EQ(out[data], 0x89);
    EXPECT_EQ(out[data + 1], 'P');
    EXPECT_EQ(U32At(out, p1 + 24), 0u) << "external page";
    EXPECT_EQ(U32At(out, p1 + 8), 3u);
}

// Object records by version: where physics, vertices and events land.
TEST(WriterAssets, ObjectRecordsByVersion) {
    Object o;
    o.name = "obj";
    o.solid = true;
    o.managed = true;
    o.parent = 4;
    o.depth = -10;
    o.friction = 0.5f;
    o.vertices = {{1.0f, 2.0f}};
    o.events = {{3, 0, 11}, {4, 2, 12}, {3, 1, 13}};
    struct Case {
        int version;
        size_t events_at;
    };
    for (Case c : {Case{5, 36}, Case{6, 80}, Case{9, 92}}) {
        SCOPED_TRACE(c.version);
        Object obj = o;
        if (c.version < 6) obj.vertices.clear();
        Bytes out = BuildOne(ObjectsChunk({std::nullopt, obj}, c.version));
        size_t objt = FindChunk(out, "OBJT");
        EXPECT_EQ(U32At(out, objt), 2u);
        EXPECT_EQ(U32At(out, objt + 4), 0u);
        size_t rec = U32At(out, objt + 8);
        EXPECT_EQ(StrAt(out, U32At(out, rec)), "obj");
        EXPECT_EQ(S32At(out, rec + 8), 1);
        EXPECT_EQ(S32At(out, rec + 12), 1);
        EXPECT_EQ(S32At(out, rec + 16), 1);
        EXPECT_EQ(S32At(out, rec + 20), -10);
        EXPECT_EQ(S32At(out, rec + 28), 4);
        if (c.version >= 6) {
            EXPECT_EQ(S32At(out, rec + 68), 1);
        }
        if (c.version >= 9) {
            EXPECT_FLOAT_EQ(F32At(out, rec + 72), 0.5f);
        }
        if (c.version >= 6) {
            EXPECT_FLOAT_EQ(F32At(out, rec + c.events_at - 8), 1.0f);
        }

        size_t ev = rec + c.events_at;
        ASSERT_EQ(U32At(out, ev), 15u);
        size_t step = U32At(out, ev + 4 + 4 * 3);
        ASSERT_EQ(U32At(out, step), 2u);
        size_t e1 = U32At(out, step + 8);
        EXPECT_EQ(S32At(out, e1), 1) << "events keep their order within a type";
        size_t action = U32At(out, e1 + 8);
        EXPECT_EQ(S32At(out, action + 32), 13);
        size_t coll = U32At(out, ev + 4 + 4 * 4);
        EXPECT_EQ(U32At(out, coll), 1u);
        EXPECT_EQ(S32At(out, U32At(out, coll + 4)), 2);
        EXPECT_EQ(U32At(out, U32At(out, ev + 4)), 0u) << "empty lists are present";
    }
    Object bad = o;
    bad.events = {{15, 0, 0}};
    EXPECT_THROW(ObjectsChunk({bad}, 15), WriteError);
    EXPECT_THROW(ObjectsChunk({o}, 5), WriteError) << "vertices need version 6";
}

TEST(WriterAssets, OptionsBothLayouts) {
    Options o;
    o.flags = (1ull << kOptFullscreen) | (1ull << kOptCloseEsc) | (1ull << kOptCreationEventOrder);
    o.scale = 77;
    o.window_color = 0x123456;
    o.vsync = 2;
    o.priority = 3;
    o.load_alpha = 200;
    o.constants = {{"@@SleepMargin", "5"}, {"VersionMajor", "2"}};

    Bytes fl = BuildOne(OptionsChunk(o));
    size_t b = FindChunk(fl, "OPTN");
    EXPECT_EQ(S32At(fl, b), -1);
    EXPECT_EQ(S32At(fl, b + 4), 2);
    EXPECT_EQ(U32At(fl, b + 8), o.flags);
    EXPECT_EQ(S32At(fl, b + 16), 77);
    EXPECT_EQ(U32At(fl, b + 20), 0x123456u);
    EXPECT_EQ(S32At(fl, b + 36), 2);
    EXPECT_EQ(S32At(fl, b + 40), 3);
    EXPECT_EQ(U32At(fl, b + 56), 200u);
    EXPECT_EQ(U32At(fl, b + 60), 2u);
    EXPECT_EQ(StrAt(fl, U32At(fl, b + 64)), "@@SleepMargin");
    EXPECT_EQ(StrAt(fl, U32At(fl, b + 68)), "5");

    o.flag_layout = false;
    Bytes wl = BuildOne(OptionsChunk(o));
    b = FindChunk(wl, "OPTN");
    EXPECT_EQ(U32At(wl, b), 1u) << "fullscreen word";
    EXPECT_EQ(U32At(wl, b + 16), 0u) << "show cursor not in the flags";
    EXPECT_EQ(S32At(wl, b + 20), 77);
    EXPECT_EQ(U32At(wl, b + 32), 0x123456u);
    EXPECT_EQ(S32At(wl, b + 56), 2);
    EXPECT_EQ(U32At(wl, b + 76), 0u);
    EXPECT_EQ(U32At(wl, b + 80), 1u) << "close on escape";
    EXPECT_EQ(S32At(wl, b + 84), 3);
    EXPECT_EQ(U32At(wl, b + 112), 200u);
    EXPECT_EQ(U32At(wl, b + 136), 1u) << "creation event order";
    EXPECT_EQ(U32At(wl, b + 140), 2u);
    EXPECT_EQ(StrAt(wl, U32At(wl, b + 152)), "VersionMajor");
}

TEST(WriterAssets, LanguagesAndTags) {
    Languages l;
    l.ids = {std::string("hello"), std::string("bye")};
    l.languages = {{std::string("en"), std::string("US"), {std::string("Hello"), std::nullopt}},
                   {std::string("fr"), std::nullopt, {std::string("Bonjour"), std::string("Salut")}}};
    Tags t;
    t.texts = {"enemy", "boss"};
    t.assets = {{1, 5, {std::string("boss"), std::nullopt}}};
    GameDataFile f;
    f.Add(LanguagesChunk(l));
    f.Add(TagsChunk(t));
    Bytes out = f.Build();

    size_t lang = FindChunk(out, "LANG");
    EXPECT_EQ(S32At(out, lang + 4), 2);
    EXPECT_EQ(S32At(out, lang + 8), 2);
    EXPECT_EQ(StrAt(out, U32At(out, lang + 16)), "bye");
    size_t fr = lang + 20 + 16;
    EXPECT_EQ(StrAt(out, U32At(out, fr)), "fr");
    EXPECT_EQ(U32At(out, fr + 4), 0u);
    EXPECT_EQ(StrAt(out, U32At(out, fr + 12)), "Salut");
    EXPECT_EQ(U32At(out, lang + 20 + 12), 0u) << "missing text";

    size_t tags = FindChunk(out, "TAGS");
    EXPECT_EQ(U32At(out, tags), 1u);
    EXPECT_EQ(S32At(out, tags + 4), 2);
    EXPECT_EQ(S32At(out, tags + 16), 1);
    size_t rec = U32At(out, tags + 20);
    EXPECT_EQ(U32At(out, rec), (1u << 24) | 5u);
    EXPECT_EQ(S32At(out, rec + 4), 2);
    EXPECT_EQ(U32At(out, rec + 8), U32At(out, tags + 12)) << "same text, same offset";
    EXPECT_EQ(U32At(out, rec + 12), 0u);

    l.languages[0].texts.pop_back();
    EXPECT_THROW(LanguagesChunk(l), WriteError);
}

TEST(WriterDebugFile, ChunksAndLengthWord) {
    DebugInfo d;
    d.code_to_record = {1, -1};
    d.records = {std::nullopt, std::vector<uint32_t>{7, 8}};
    d.instance_names = {"inst_1"};
    d.sources = {std::string("x = 1;"), std::nullopt};
    Bytes out = DebugFile(d).Build();
    EXPECT_EQ(U32At(out, 4), out.size() - 8);
    size_t dbgi = FindChunk(out, "DBGI");
    EXPECT_EQ(U32At(out, dbgi), 2u);
    EXPECT_EQ(U32At(out, dbgi + 12), 2u);
    EXPECT_EQ(U32At(out, dbgi + 16), 0u);
    size_t rec = U32At(out, dbgi + 20);
    EXPECT_EQ(U32At(out, rec), 2u);
    EXPECT_EQ(U32At(out, rec + 8), 8u);
    EXPECT_EQ(StrAt(out, U32At(out, FindChunk(out, "INST") + 4)), "inst_1");
    size_t scpt = FindChunk(out, "SCPT");
    EXPECT_EQ(StrAt(out, U32At(out, U32At(out, scpt + 4))), "x = 1;");
    EXPECT_EQ(U32At(out, scpt + 8), 0u);
}

// ---------------------------------------------------------------------------
// JSON descriptions and the command line.

class WriterCommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("writer_test_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string Write(const std::string& name, const std::string& text) {
        std::string p = (dir_ / name).string();
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    static Bytes Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    int Run(const std::string& in, const std::string& out, std::string* err = nullptr) {
        std::string prog = "mkgamedata";
        char* argv[] = {prog.data(), const_cast<char*>(in.c_str()), const_cast<char*>(out.c_str()), nullptr};
        ::testing::internal::CaptureStderr();
        int rc = RunCommandLine(3, argv);
        std::string e = ::testing::internal::GetCapturedStderr();
        if (err) *err = e;
        return rc;
    }

    std::filesystem::path dir_;
};

TEST_F(WriterCommandLine, SampleDescriptionBuilds) {
    std::string sample = std::string(FAROLT_TEST_SOURCE_DIR) + "/../tools/samples/minimal.json";
    std::string out = (dir_ / "minimal.ios").string();
    std::string err;
    ASSERT_EQ(Run(sample, out, &err), 0) << err;
    Bytes file = Read(out);
    size_t gen8 = FindChunk(file, "GEN8");
    ASSERT_NE(gen8, 0u);
    EXPECT_EQ(StrAt(file, U32At(file, gen8 + 4)), "Minimal");
    EXPECT_EQ(S32At(file, gen8 + 60), 320);
    // No scripts: velmora has no compiled code for them (it runs the sample).
    for (const char* tag : {"OPTN", "OBJT", "STRG", "FEAT", "TAGS", "ROOM"})
        EXPECT_NE(FindChunk(file, tag), 0u) << tag;
    size_t objt = FindChunk(file, "OBJT");
    EXPECT_EQ(StrAt(file, U32At(file, U32At(file, objt + 4))), "obj_player");
    size_t room = FindChunk(file, "ROOM");
    EXPECT_EQ(StrAt(file, U32At(file, U32At(file, room + 4))), "rm_start");
}

TEST_F(WriterCommandLine, DescriptionFieldsReachTheFile) {
    Write("page.bin", "PNGDATA");
    std::string in = Write("d.json", R"({
        "header": {"version": 14, "function_classifications": "0x200000000000000", "guid": "000102030405060708090a0b0c0d0e0f"},
        "strings": ["k0"],
        "code": [{"name": "c", "bytecode": "01 02 03 04"}],
        "variables": {"globals": 1, "list": [{"name": "v", "ref_count": 1, "first_ref": {"label": "code:c", "addend": 2}}]},
        "options": {"layout": "words", "flags": ["fullscreen"], "constants": {"a": "b"}},
        "texture_pages": [{"width": 4, "height": 4, "data_file": "page.bin"}],
        "chunks": [{"tag": "ABCD", "hex": "ff", "length": 99}]
    })");
    std::string out = (dir_ / "d.ios").string();
    std::string err;
    ASSERT_EQ(Run(in, out, &err), 0) << err;
    Bytes f = Read(out);
    size_t gen8 = FindChunk(f, "GEN8");
    EXPECT_EQ(f[gen8 + 1], 14);
    EXPECT_EQ(U32At(f, gen8 + 116), 0x02000000u);
    EXPECT_EQ(f[gen8 + 24 + 15], 0x0F);
    size_t strg = FindChunk(f, "STRG");
    EXPECT_EQ(StrAt(f, U32At(f, strg + 4)), "k0") << "explicit strings come first";
    size_t vari = FindChunk(f, "VARI");
    size_t rec = U32At(f, FindChunk(f, "CODE") + 4);
    EXPECT_EQ(U32At(f, vari + 8), rec + 10)
        << "version 14: old 12-byte records, reference into inline bytecode";
    EXPECT_EQ(U32At(f, FindChunk(f, "OPTN")), 1u);
    size_t page = U32At(f, FindChunk(f, "TXTR") + 4);
    EXPECT_EQ(StrAt(f, U32At(f, page + 24)).substr(0, 7), "PNGDATA");
    // The raw chunk is last and its false length is kept.
    EXPECT_EQ(std::string(f.end() - 12, f.end() - 8), "ABCD");
    EXPECT_EQ(U32At(f, f.size() - 8), 99u);
}

TEST_F(WriterCommandLine, BadDescriptionsNameTheField) {
    struct Case {
        const char* json;
        const char* message;
    };
    const Case cases[] = {
        {R"({"header": {"width": "wide"}})", "header.width: expected an integer"},
        {R"({"header": {"version": 300}})", "header.version: integer out of range"},
        {R"({"header": {"tag": "GEN"}})", "header.tag"},
        {R"({"objects": [null, {"depht": 1}]})", "objects[1].depht: unknown field"},
        {R"({"objects": [{"events": [{"type": 15}]}]})", "objects[0].events[0].type"},
        {R"({"options": {"flags": ["fullscreen", "bogus"]}})", "options.flags[1]: unknown option flag"},
        {R"({"languages": {"ids": ["a"], "languages": [{"texts": []}]}})", "languages.languages[0].texts"},
        {R"({"code": [{"name": "c", "bytecode": "0g"}]})", "code[0].bytecode"},
        {R"({"variables": {"list": [{"name": "v", "first_ref": "nowhere"}]}})", "unknown label 'nowhere'"},
        {R"({"texture_pages": [{"data_file": "missing.png"}]})", "texture_pages[0].data_file: cannot read"},
        {R"({"scripts": [{"code_index": 1}]})", "scripts[0].name: required"},
        {R"({"rooms": [{"flags": ["bogus"]}]})", "rooms[0].flags[0]: unknown room flag"},
        {R"({"rooms": [{"flags": 65536}]})", "rooms[0].flags: integer out of range"},
        {R"({"rooms": [{"layout": "flat"}]})", "rooms[0].layout"},
        {R"({"rooms": [{"layers": [{"type": "water"}]}]})", "rooms[0].layers[0].type: unknown layer type"},
        {R"({"rooms": [{"layers": [{"tilemap": {"cells": [-1]}}]}]})", "rooms[0].layers[0].tilemap.cells[0]"},
        {R"({"rooms": [{"instances": [{"speed": 1}]}]})", "rooms[0].instances[0].speed: unknown field"},
        {R"({"rooms": [{"layout": "legacy", "layers": [{}]}]})", "layers need the layer layout"},
        {R"({"sprites": [{"frames": [5]}]})", "sprites[0].frames[0]: no texture_page_entries[5]"},
        {R"({"sprites": [{"width": 2, "height": 1, "masks": [["#x"]]}]})",
         "sprites[0].masks[0][0]: mask rows are made of '#' (solid) and '.' (clear)"},
        {R"({"sprites": [{"width": 2, "height": 2, "masks": [["##"]]}]})",
         "sprites[0].masks[0]: expected 2 rows"},
        {R"({"sprites": [{"width": 9, "height": 1, "masks": ["ff"]}]})",
         "sprites[0].masks[0]: expected 2 bytes"},
        {R"({"sprites": [{"collision_kind": "round"}]})",
         "sprites[0].collision_kind: unknown collision kind"},
        {R"({"header": {}, "sprites": [{"extended": true, "nine_slice": {"tile_modes": [0]}}]})",
         "sprites[0].nine_slice.tile_modes: expected five modes"},
        {R"({"debug": {}, "rooms": []})", "rooms: not allowed beside \"debug\""},
        {R"({"debug": {"records": [[-1]]}})", "debug.records[0][0]"},
        {R"({"extra": 1})", "extra: unknown field"},
        {R"({"header": {} )", "not valid JSON"},
        {R"([1, 2])", "expected an object"},
    };
    std::string out = Write("keep.ios", "previous");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        std::string in = Write("bad.json", c.json);
        std::string err;
        EXPECT_EQ(Run(in, out, &err), 1);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_EQ(Read(out), (Bytes{'p', 'r', 'e', 'v', 'i', 'o', 'u', 's'})) << "existing output untouched";
    }
    std::string err;
    EXPECT_EQ(Run((dir_ / "none.json").string(), out, &err), 1);
    EXPECT_NE(err.find("cannot read"), std::string::npos);
    std::string ok = Write("ok.json", "{}");
    EXPECT_EQ(Run(ok, (dir_ / "no_dir" / "x.ios").string(), &err), 1);
    EXPECT_NE(err.find("cannot open"), std::string::npos) << err;
}

TEST_F(WriterCommandLine, OnlyRegularFilesAreReplaced) {
    namespace fs = std::filesystem;
    std::string in = Write("d.json", "{}");
    ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    fs::create_directory(dir_ / "folder");
    std::string target = Write("target", "kept");
    fs::create_symlink(target, dir_ / "link");
    std::string err;
    for (const char* name : {"fifo", "folder", "link"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Run(in, (dir_ / name).string(), &err), 1);
        EXPECT_NE(err.find("is not a regular file"), std::string::npos) << err;
    }
    EXPECT_EQ(fs::status(dir_ / "fifo").type(), fs::file_type::fifo);
    EXPECT_TRUE(fs::is_directory(dir_ / "folder"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "link"));
    EXPECT_EQ(Read(target), (Bytes{'k', 'e', 'p', 't'}));
    // A regular file (or a new name) is written, and nothing is left beside it.
    EXPECT_EQ(Run(in, target, &err), 0) << err;
    EXPECT_EQ(Run(in, (dir_ / "new.win").string(), &err), 0) << err;
    EXPECT_EQ(Read(target)[0], 'F');
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 6);
}

} // namespace
} // namespace datafile
