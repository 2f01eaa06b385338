// The bytecode assembler, its text notation and the disassembler; reference
// chains and debug lines read back by the engine's chunk readers.
#include "tools/datafile/bytecode_assembler.h"
#include "tools/datafile/bytecode_disassembler.h"
#include "tools/datafile/bytecode_random.h"
#include "tools/datafile/bytecode_text.h"
#include "tools/datafile/json_description.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/host/engine_services.h"
#include "engine/runner/load/code_chunks.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/script/code/function_table.h"
#include "engine/script/code/variable_names.h"

namespace datafile {
namespace bytecode {
namespace {

std::vector<uint32_t> Words(const std::vector<uint8_t>& bytes) {
    std::vector<uint32_t> w(bytes.size() / 4);
    std::memcpy(w.data(), bytes.data(), w.size() * 4);
    return w;
}
std::vector<uint32_t> Assemble(const std::string& text, StringPool* pool = nullptr) {
    return Words(AssembleText(text, pool).bytes);
}
std::vector<uint8_t> Bytes(const std::vector<uint32_t>& words) {
    std::vector<uint8_t> b(words.size() * 4);
    std::memcpy(b.data(), words.data(), b.size());
    return b;
}

// Every opcode and every type form of the notation against its words.
TEST(BytecodeAssembler, EveryFormAssemblesToItsWords) {
    struct Case {
        const char* text;
        std::vector<uint32_t> words;
    };
    const Case cases[] = {
        {"push.d 1.5", {0x40000000, 0x00000000, 0x3FF80000}},
        {"push.f 0.5", {0x40010000, 0x3F000000}},
        {"push.i -3", {0x40020000, 0xFFFFFFFD}},
        {"push.l 4294967297", {0x40030000, 1, 1}},
        {"push.b true", {0x40040000, 1}},
        {"push.b 7", {0x40040000, 7}},
        {"push.s #9", {0x40060000, 9}},
        {"push.p 7", {0x40070000, 7}},
        {"push.e -7", {0x000FFFF9}},
        {"push.u", {0x00090000}},
        {"push.x", {0x00080000}},
        {"push.t12", {0x000C0000}},
        {"push.v self.#3", {0x4005FFFF, 0xA0000003}},
        {"push.v 7.#3", {0x40050007, 0xA0000003}},
        {"push.v 100005.#1[]", {0x40050005, 0x60000001}},
        {"push.v stack.#2!", {0x40050000, 0x90000002}},
        {"push.v static.#134217727", {0x4005FFF0, 0xA7FFFFFF}},
        {"pushloc.v local.#0", {0x4105FFF9, 0xA0000000}},
        {"pushglb.v global.#4", {0x4205FFFB, 0xA0000004}},
        {"pushbltn.v builtin.#9", {0x4305FFFA, 0xA0000009}},
        {"pushim -5", {0x0400FFFB}},
        {"pop.v.v local.#2", {0x4555FFF9, 0xA0000002}},
        {"pop.i.v arg.#1[]", {0x4552FFF1, 0x20000001}},
        {"pop.v.x member.#0", {0x4585FFF6, 0xA0000000}},
        {"pop.e.v 2 1", {0x055F0102}},
        {"dup.i 0", {0x06020000}},
        {"dup.v 1", {0x06050001}},
        {"dup.i swap 1 2", {0x06029001}},
        {"conv.i.v", {0x07520000}},
        {"conv.v.b 1", {0x07450100}},
        {"mul.i.i", {0x08220000}},
        {"div.d.d", {0x09000000}},
        {"rem.l.l", {0x0A330000}},
        {"mod.i.d", {0x0B020000}},
        {"add.v.v 1", {0x0C550100}},
        {"sub.s.d", {0x0D060000}},
        {"and.b.b", {0x0E440000}},
        {"or.i.i 2", {0x0F220200}},
        {"xor.l.i", {0x10230000}},
        {"neg.d", {0x11000000}},
        {"not.b 1", {0x12040100}},
        {"shl.i.i", {0x13220000}},
        {"shr.i.i unsigned", {0x14228000}},
        {"cmp.d.d eq", {0x15000300}},
        {"cmp.v.v sne", {0x15550F00}},
        {"cmp.i.i 7", {0x15220700}},
        {"call.i 99999, 2", {0x59020002, 99999}},
        {"call.i -1, 0", {0x59020000, 0xFFFFFFFF}},
        {"call.v 1", {0x19050001}},
        {"ret.v", {0x1C050000}},
        {"exit", {0x1D000000}},
        {"popz.i", {0x1E020000}},
        {"break.e.e 0", {0xFFFF0000}},
        {"break -1", {0xFFFFFFFF}},
        {"break.e.i -5", {0xFF2FFFFB}},
        {"popenv exit", {0x1BF00000}},
        {".word 0xDEADBEEF", {0xDEADBEEF}},
        {".word -1", {0xFFFFFFFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Assemble(c.text), c.words);
    }
}

TEST(BytecodeAssembler, LabelsResolveForwardAndBackward) {
    auto w = Assemble(R"(top:
    pushenv end          ; 0
body: popenv body        ; 4
end:
    b top                ; 8
    bt fwd               ; 12 -> 24
    bf top               ; 16
    pushenv struct top   ; 20
fwd:
)");
    EXPECT_EQ(
        w, (std::vector<uint32_t>{0x1A000002, 0x1B000000, 0x167FFFFE, 0x17000003, 0x187FFFFC, 0x1AFFFFFB}));
    // The C++ builder: a label bound after its use, another before.
    Assembler a;
    a.Branch(kBranch, "later");
    a.PushDouble(2.0);
    a.Bind("later");
    a.Branch(kBranchFalse, "later");
    Program p = a.Finish();
    EXPECT_EQ(Words(p.bytes)[0], 0x16000004u);
    EXPECT_EQ(Words(p.bytes)[4], 0x18000000u);
    EXPECT_EQ(p.Label("later"), 16u);
}

TEST(BytecodeAssembler, StringsArePooledInTheFileTable) {
    StringPool pool;
    pool.Add("first");
    auto w =
        Assemble("push.s \"hello\"\npush.s \"first\"\npush.s \"hello\"\npush.s \"a\\\"b\\n\\x01\"", &pool);
    EXPECT_EQ(w, (std::vector<uint32_t>{0x40060000, 1, 0x40060000, 0, 0x40060000, 1, 0x40060000, 2}));
    EXPECT_EQ(pool.Texts(), (std::vector<std::string>{"first", "hello", std::string("a\"b\n\x01")}));
    // Without a pool the block keeps its own table.
    Program p = AssembleText("push.s \"x\"\npush.s \"y\"\npush.s \"x\"");
    EXPECT_EQ(p.strings, (std::vector<std::string>{"x", "y"}));
}

TEST(BytecodeAssembler, DebugLinesRecordTheNextInstruction) {
    Program p = AssembleText(".line 0\npush.i 1\n.line 12\n.line 13\npopz.i\nexit\n.line 40\n");
    EXPECT_EQ(p.debug_lines, (std::vector<uint32_t>{0, 0, 8, 12, 8, 13, 16, 40}));
}

TEST(BytecodeAssembler, TextErrorsNameTheLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"exit\nfrob.i", "line 2: unknown instruction 'frob'"},
        {"push.q 1", "line 1: unknown type 'q'"},
        {"push.i", "line 1: missing int32"},
        {"push.i 4294967296", "line 1: int32 '4294967296' out of range"},
        {"push.d one", "line 1: expected double, not 'one'"},
        {"push.s \"open", "line 1: string is not closed"},
        {"push.s \"\\q\"", "line 1: unknown escape \\q"},
        {"push.v hp", "line 1: variable 'hp' has no target"},
        {"push.v self.2x", "line 1: bad variable name '2x'"},
        {"push.v 50000.x", "line 1: target 50000 does not fit"},
        {"pop.d.v self.x", "line 1: a variable reference needs a first type of 4 operand bytes"},
        {"exit 3", "line 1: unexpected '3'"},
        {"exit\n\n  b nowhere", "line 3: unknown label 'nowhere'"},
        {"a:\na:", "line 2: label 'a' is bound twice"},
        {"pushim 40000", "line 1: int16 '40000' out of range"},
        {"cmp.d.d huh", "line 1: expected mode, not 'huh'"},
        {"add.i.i unsigned", "line 1: expected mode, not 'unsigned'"},
        {"break.d 0", "line 1: break takes a first type without operand bytes"},
        {"neg.d.d", "line 1: neg takes one type"},
        {"b.i x", "line 1: b takes no type"},
        {"dup.i swap 2048 1", "line 1: count '2048' out of range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            AssembleText(c.text);
            ADD_FAILURE() << "no error";
        } catch (const TextError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// Text in the disassembler's own form comes back unchanged, names included.
TEST(BytecodeDisassembler, CanonicalTextRoundTrips) {
    const std::string text = R"(start:
    .line 3
    push.d 0.1
    push.d -inf
    push.f 3.25
    push.i -2147483648
    push.l 9223372036854775807
    push.b false
    push.s "tab\there"
    push.s #7
    push.p 2
    push.e -1
    push.u
    push.v self.hp
    push.v 100003.#12[]!
    push.v stack.speed[]
    pushloc.v local.i
    pushglb.v global.score
    pushbltn.v builtin.#20
    pushim 300
    pop.v.v local.i
    pop.i.v scope.#1
    pop.e.i 3 1
    dup.v 1
    dup.i swap 1 2
    conv.i.v
    conv.v.b 2
    add.v.v 1
    shr.i.i 1 unsigned
    cmp.d.d le
    cmp.i.i
    neg.v
    not.b 1
loop:
    pushenv struct done
    popenv loop
done:
    popenv exit
    bt start
    bf end
    call.i show_message, 1
    call.i 500001, 0
    call.v 2
    popz.v
    break.e.e -3
    break.e.i 0
    .word 0x1f000000
    ret.v
    exit
end:
)";
    Program p = AssembleText(text);
    EXPECT_EQ(Disassemble(p), text);
}

// Any words come back as the same words, through text.
TEST(BytecodeDisassembler, WordsRoundTripThroughText) {
    std::mt19937 rng(1234);
    const uint32_t interesting[] = {0x40000000, 0x40050000, 0x4005FFF9, 0x16000000, 0x1A800000,
                                    0x1BF00000, 0xFF0F0000, 0x59020003, 0x15550300, 0x7FF80001};
    for (int round = 0; round < 2000; ++round) {
        std::vector<uint32_t> words(1 + rng() % 12);
        for (auto& w : words) {
            uint32_t r = rng();
            switch (rng() % 4) {
            case 0:
                w = r;
                break;
            case 1:
                w = interesting[r % 10];
                break;
            case 2:
                w = interesting[r % 10] ^ (1u << (rng() % 32));
                break;
            default:
                w = (r & 0x1F0F0000) | (rng() % 3 == 0 ? 0x40000000 : 0) | (r & 0xFF);
                break;
            }
        }
        std::vector<uint8_t> bytes = Bytes(words);
        std::string text = Disassemble(bytes.data(), bytes.size());
        SCOPED_TRACE(text);
        ASSERT_EQ(AssembleText(text).bytes, bytes);
    }
    EXPECT_THROW(Disassemble(Bytes({1}).data(), 3), WriteError);
    // A branch into an operand, a NaN payload: raw words.
    auto odd = Bytes({0x16000002, 0x40000000, 0x00000001, 0x7FF00000});
    EXPECT_EQ(Disassemble(odd.data(), odd.size()),
              "    .word 0x16000002\n    .word 0x40000000\n    .word 0x00000001\n    .word 0x7ff00000\n");
}

// Random programs: the same for a seed, and every word in a form the notation
// writes (so no branch lands inside an instruction).
TEST(BytecodeRandom, ProgramsAreRepeatableAndWellFormed) {
    EXPECT_EQ(RandomProgram(7).bytes, RandomProgram(7).bytes);
    EXPECT_NE(RandomProgram(7).bytes, RandomProgram(8).bytes);
    for (uint32_t seed = 0; seed < 200; ++seed) {
        Program p = RandomProgram(seed, {3, 10, 2});
        std::string text = Disassemble(p.bytes.data(), p.bytes.size());
        SCOPED_TRACE(text);
        ASSERT_EQ(text.find(".word"), std::string::npos);
        ASSERT_EQ(AssembleText(text).bytes, p.bytes);
        ASSERT_EQ(Words(p.bytes).back(), 0x1C050000u); // ret.v
    }
}

// --- in a data file -----------------------------------------------------------------------

uint32_t U32(const unsigned char* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// A built file and the chunk readers' view of it.
struct Image {
    std::vector<unsigned char> bytes;
    explicit Image(const GameDataFile& f) : bytes(f.Build()) {}
    unsigned char* Body(const char* tag, uint32_t* length) {
        for (size_t at = 8; at + 8 <= bytes.size(); at += 8 + U32(&bytes[at + 4]))
            if (std::memcmp(&bytes[at], tag, 4) == 0) {
                *length = U32(&bytes[at + 4]);
                return &bytes[at + 8];
            }
        ADD_FAILURE() << "no chunk " << tag;
        *length = 0;
        return nullptr;
    }
    bool Read(const char* tag, bool (*reader)(unsigned char*, uint32_t, unsigned char*, uint32_t)) {
        uint32_t length;
        unsigned char* body = Body(tag, &length);
        return body && reader(body, length, bytes.data(), (uint32_t)bytes.size());
    }
    // File offset of code entry `entry`'s bytecode, through its CODE record.
    size_t Bytecode(int entry) {
        uint32_t length;
        unsigned char* body = Body("CODE", &length);
        uint32_t rec = U32(body + 4 + 4 * entry);
        return rec + 12 + (int32_t)U32(bytes.data() + rec + 12);
    }
    // The u16 argument word of code entry `entry`'s record.
    uint32_t Args(int entry) {
        uint32_t length;
        unsigned char* body = Body("CODE", &length);
        return U32(bytes.data() + U32(body + 4 + 4 * entry) + 8) >> 16;
    }
};

void NoBuiltin(RValue&, CInstance*, CInstance*, int, RValue*) {}

class AssembledCode : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        g_subFunctionsOption = true;
        Function_Add("filler", NoBuiltin, 0, false);
        Function_Add("show_message", NoBuiltin, 1, false);
        Function_Add("draw_text", NoBuiltin, 3, false);
    }
    void TearDown() override { Engine_ResetForTests(); }
};

const char kGame[] = R"({"header": {"version": 15}, "strings": ["first"],
  "code": [
    {"name": "main", "locals": 2, "asm": "push.v self.hp\npop.v.v global.score[]\ncall.i show_message, 1\nsub: push.v self.hp!\npushloc.v local.tmp\ncall.i draw_text, 3\npush.s \"hi\"\nret.v"},
    {"name": "main_sub", "parent": "main", "offset_in_parent": "sub", "args": 1},
    {"name": "second", "asm": "push.v self.hp\ncall.i show_message, 0\npush.s \"first\"\nexit"}]})";

TEST_F(AssembledCode, ReferenceChainsArePatchedByTheLoader) {
    GameDataFile f = FileFromJson(kGame);
    Image img(f);
    ASSERT_TRUE(img.Read("VARI", VARI_Load));
    ASSERT_TRUE(img.Read("FUNC", FUNC_Load));
    const unsigned char* main = img.bytes.data() + img.Bytecode(0);
    const unsigned char* sub = img.bytes.data() + img.Bytecode(1);
    const unsigned char* second = img.bytes.data() + img.Bytecode(2);
    EXPECT_EQ(sub, main + 24);
    EXPECT_EQ(img.Args(1), 1u);

    int hp = Code_Variable_Find("hp"), score = Code_Variable_Find("score"), tmp = Code_Variable_Find("tmp");
    ASSERT_GE(hp, 0);
    ASSERT_GE(score, 0);
    ASSERT_GE(tmp, 0);
    EXPECT_EQ(U32(main + 4), 0xA0000000u | (uint32_t)hp);
    EXPECT_EQ(U32(main + 12), 0x20000000u | (uint32_t)score); // indexed: bit 31 clear
    EXPECT_EQ(U32(main + 28), 0xB0000000u | (uint32_t)hp);    // bit 28 kept
    EXPECT_EQ(U32(main + 36), 0xA0000000u | (uint32_t)tmp);
    EXPECT_EQ(U32(second + 4), 0xA0000000u | (uint32_t)hp); // the chain crosses entries

    int show = -1, draw = -1;
    ASSERT_TRUE(Code_Function_Find("show_message", &show));
    ASSERT_TRUE(Code_Function_Find("draw_text", &draw));
    EXPECT_EQ((int)U32(main + 20), show);
    EXPECT_EQ((int)U32(main + 44), draw);
    EXPECT_EQ((int)U32(second + 12), show);
    EXPECT_EQ(U32(main + 16), 0x59020001u); // the words themselves are untouched
    EXPECT_EQ(U32(second + 8), 0x59020000u);

    // Strings: "first" from the description keeps index 0, "hi" follows.
    EXPECT_EQ(U32(main + 52), 1u);
    EXPECT_EQ(U32(second + 20), 0u);
    ASSERT_EQ(f.Strings().Texts(), (std::vector<std::string>{"first", "hi"}));
}

TEST_F(AssembledCode, DescriptionErrorsNameTheEntryAndLine) {
    const char* bad[][2] = {
        {R"({"code": [{"name": "m", "asm": "exit\npush.i x"}]})", "code[0].asm: line 2: expected int32"},
        {R"({"code": [{"name": "m", "asm": "exit", "bytecode": "00"}]})", "code[0].asm: not allowed"},
        {R"({"code": [{"name": "m", "asm": "exit"}, {"name": "s", "parent": "m", "offset_in_parent": "nope"}]})",
         "code[1].offset_in_parent: unknown label 'nope'"},
        {R"({"header": {"version": 14}, "code": [{"name": "m", "asm": "exit"}]})", "version 15 or later"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b[0]);
        try {
            FileFromJson(b[0]);
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(b[1]), std::string::npos) << e.what();
        }
    }
}

TEST_F(AssembledCode, DebugLinesReadBackFromTheDebugFile) {
    GameDataFile d = FileFromJson(R"({"debug": {"code_to_record": [0],
        "records": [{"asm": ".line 5\npush.i 1\n.line 17\nret.i"}]}})");
    std::vector<unsigned char> bytes = d.Build();
    ASSERT_TRUE(LoadDebugInfo(bytes.data(), (unsigned)bytes.size()));
    const unsigned char* rec = GetDebugInfo(0);
    ASSERT_NE(rec, nullptr);
    ASSERT_EQ(U32(rec), 4u);
    EXPECT_EQ(U32(rec + 4), 0u);
    EXPECT_EQ(U32(rec + 8), 5u);
    EXPECT_EQ(U32(rec + 12), 8u);
    EXPECT_EQ(U32(rec + 16), 17u);
    ClearDebugInfo();
}

} // namespace
} // namespace bytecode
} // namespace datafile
