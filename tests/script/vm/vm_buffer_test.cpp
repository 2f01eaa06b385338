// Bytecode buffers: decoding choices, the shared decoding cache, the code
// checker's refusals, and the emitter.
#include <memory>
#include <string>

#include "engine/script/code/function_table.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/rvalue.h"
#include "engine/script/vm/vm_handlers.h"
#include "tests/script/vm/vm_fixture.h"

using namespace vmtest;

namespace {

void F_Noop(RValue&, CInstance*, CInstance*, int, RValue*) {}

class VMBufferTest : public VMTest {
protected:
    void SetUp() override {
        VMTest::SetUp();
        Function_Add("noop", F_Noop, 0, false); // builtin id 0
    }
    // The handler the decoding chose for instruction index i.
    static VMHandler Chosen(std::initializer_list<uint32_t> words, int i) {
        std::unique_ptr<VMBuffer> b(MakeBuffer(words));
        EXPECT_TRUE(b->convertBuffer()) << b->DecodeError();
        return b->m_pConvertedBuffer != nullptr ? b->m_pConvertedBuffer[i] : nullptr;
    }
};

TEST_F(VMBufferTest, CallIdsAndStoresPickTheirDecodedHandlers) {
    const uint32_t call = Word(eVMO_Call, eVMT_Int32, 0, 1) | kOperand;
    struct Case {
        uint32_t id;
        VMHandler expected;
    } cases[] = {
        {0, DoCallLibrary}, {100000, DoCallFRL}, {499999, DoCall}, {500000, DoCallFRL}, {500001, DoCall}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(Chosen({PushImm(1), ToValue(), call, c.id, Exit()}, 2), c.expected);
    }
    // A store into a local (both types variable, target -7) has its own handler.
    const uint32_t local = Word(eVMO_Pop, eVMT_Variable, eVMT_Variable, (uint16_t)-7) | kOperand;
    const uint32_t ref = 0xA0000000u | 3; // no index, immediate target, slot 3
    EXPECT_EQ(Chosen({PushImm(1), ToValue(), local, ref, Exit()}, 2), DoPopLocalVariable);
    const uint32_t store = Word(eVMO_Pop, eVMT_Int32, eVMT_Variable, (uint16_t)-7) | kOperand;
    EXPECT_EQ(Chosen({PushImm(1), ToValue(), store, ref, Exit()}, 2), DoPop);
    // int32 -> variable without a mode is the decoded conversion.
    EXPECT_EQ(Chosen({PushImm(1), Word(eVMO_Conv, eVMT_Int32, eVMT_Variable), Exit()}, 1),
              DoConvIntToVariable);
}

TEST_F(VMBufferTest, LengthsAndTheOffsetMap) {
    // An int16 with the operand bit carries no operand; a double carries 8 bytes.
    const uint32_t int16 = Word(eVMO_Push, eVMT_Int16, 0, 9) | kOperand;
    const uint32_t dbl = Word(eVMO_Push, eVMT_Double) | kOperand;
    std::unique_ptr<VMBuffer> b(MakeBuffer({int16, dbl, 0, 0x40000000, Word(eVMO_PopNull, eVMT_Double),
                                            Word(eVMO_PopNull, eVMT_Int32), Exit()}));
    ASSERT_TRUE(b->convertBuffer());
    const int32_t expected[] = {0, 1, -1, -1, 2, 3, 4, 5};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(b->m_pJumpBuffer[i], expected[i]) << "word " << i;

    // Unreached code is decoded too, without reading an operand it lacks.
    std::unique_ptr<VMBuffer> dead(MakeBuffer({Exit(), Word(eVMO_Call, eVMT_Int32, 0, 0)}));
    ASSERT_TRUE(dead->convertBuffer());
    EXPECT_EQ(dead->m_pConvertedBuffer[1], DoCall);

    // Size 0: one spare handler slot and one map entry.
    VMBuffer empty(0, 0, 0, nullptr);
    empty.m_borrowed = true;
    ASSERT_TRUE(empty.convertBuffer());
    EXPECT_EQ(empty.m_pJumpBuffer[0], 0);
    EXPECT_EQ(empty.m_pConvertedBuffer[0], nullptr);
}

TEST_F(VMBufferTest, DecodingKnowsWhetherCodeNamesLocals) {
    const uint32_t plain = 0xA0000000u | 3; // no index, immediate target, slot 3
    const uint32_t fromStack = 0x80000000u | 3;
    auto push = [](int16_t target) { return Word(eVMO_Push, eVMT_Variable, 0, (uint16_t)target) | kOperand; };
    const uint32_t popz = Word(eVMO_PopNull, eVMT_Variable);
    struct Case {
        const char* what;
        std::initializer_list<uint32_t> words;
        bool names;
    } cases[] = {
        {"no variables", {PushImm(1), ToValue(), Exit()}, false},
        {"self", {push(-1), plain, popz, Exit()}, false},
        {"global", {push(-5), plain, popz, Exit()}, false},
        {"local push",
         {Word(eVMO_PushLocal, eVMT_Variable, 0, (uint16_t)-7) | kOperand, plain, popz, Exit()},
         true},
        {"local read", {push(-7), plain, popz, Exit()}, true},
        {"enclosing scope", {push(-12), plain, popz, Exit()}, true},
        {"captured", {push(-13), plain, popz, Exit()}, true},
        {"local store",
         {PushImm(1), ToValue(), Word(eVMO_Pop, eVMT_Variable, eVMT_Variable, (uint16_t)-7) | kOperand, plain,
          Exit()},
         true},
        {"target from the stack", {PushImm(-1), push(0), fromStack, popz, Exit()}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<VMBuffer> b(MakeBuffer(c.words));
        ASSERT_TRUE(b->convertBuffer()) << b->DecodeError();
        EXPECT_EQ(b->m_namesLocals, c.names);
    }
}

TEST_F(VMBufferTest, BuffersOverOneCodeShareOneDecoding) {
    VMBuffer* owner = MakeBuffer({PushImm(1), ToValue(), Exit()});
    VMBuffer* other = new VMBuffer(owner->m_size, 0, 0, owner->m_pBuffer);
    other->m_borrowed = true;
    ASSERT_TRUE(owner->convertBuffer());
    ASSERT_TRUE(other->convertBuffer());
    EXPECT_EQ(other->m_pConvertedBuffer, owner->m_pConvertedBuffer);
    EXPECT_EQ(other->m_pJumpBuffer, owner->m_pJumpBuffer);
    EXPECT_EQ(VM_DecodeOwner(owner->m_pBuffer), owner);
    delete other; // the non-owner lets go: the owner's lists stay
    EXPECT_EQ(owner->m_pConvertedBuffer[0], g_instructions[eVMO_PushImmediate]);
    // The owner lets go while another still uses the lists: they outlive it.
    VMBuffer* third = new VMBuffer(owner->m_size, 0, 0, owner->m_pBuffer);
    third->m_borrowed = true;
    ASSERT_TRUE(third->convertBuffer());
    unsigned char* code = owner->m_pBuffer;
    owner->m_borrowed = true; // keep the code for the third buffer
    delete owner;
    EXPECT_EQ(third->m_pConvertedBuffer[0], g_instructions[eVMO_PushImmediate]);
    delete third;
    EXPECT_EQ(VM_DecodeOwner(code), nullptr) << "the last one out removes the entry";
    MemoryManager::Free(code);
}

TEST_F(VMBufferTest, MalformedCodeIsRefusedNamingTheOffset) {
    const uint32_t popValue = Word(eVMO_PopNull, eVMT_Variable);
    const uint32_t call = Word(eVMO_Call, eVMT_Int32, 0, 0) | kOperand;
    struct Case {
        const char* name;
        std::vector<uint32_t> words;
        const char* what;
    } cases[] = {
        {"operand cut off",
         {PushImm(1), Word(eVMO_Push, eVMT_Double) | kOperand, 0},
         "operand runs past the end of the code at offset 4"},
        {"branch into an operand",
         {Word(eVMO_Push, eVMT_Int32) | kOperand, 5, Branch(eVMO_Branch, -1)},
         "branch target is not an instruction at offset 8"},
        {"branch outside", {Branch(eVMO_Branch, 9)}, "branch target is not an instruction at offset 0"},
        {"pop from an empty stack", {popValue}, "stack underflow at offset 0"},
        {"int32 popped as a value", {PushImm(1), popValue}, "stack entry has the wrong type at offset 4"},
        {"paths meet unevenly",
         {PushImm(1), Branch(eVMO_BranchTrue, 2), PushImm(2), ToValue(), Exit()},
         "paths meet with different stack depths at offset 12"},
        {"float pair for add",
         {PushImm(1), PushImm(1), Word(eVMO_Add, eVMT_Float, eVMT_Float)},
         "operand types not valid for the operator at offset 8"},
        {"unknown builtin", {call, 99999}, "call of an unknown builtin at offset 0"},
        {"negative builtin", {call, (uint32_t)-1}, "call of an unknown builtin at offset 0"},
        {"breakpoint word", {VM_BREAKPOINT_WORD}, "breakpoint word in code at offset 0"},
        {"run ends on an int32", {PushImm(1), Exit()}, "code ends with a non-value on the stack at offset 4"},
        {"with without its pop",
         {PushImm(-1), Branch(eVMO_PushEnv, 1)},
         "with statement does not end in its environment pop at offset 4"},
        {"return of an int32", {PushImm(1), Word(eVMO_Ret, eVMT_Int32)}, "return of a non-value at offset 4"},
        {"string outside the table",
         {Word(eVMO_Push, eVMT_String) | kOperand, 0},
         "string index outside the string table at offset 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        size_t size = c.words.size() * 4;
        unsigned char* code =
            static_cast<unsigned char*>(MemoryManager::Alloc(size, __FILE__, __LINE__, true));
        memcpy(code, c.words.data(), size);
        VMBuffer b((int)size, 0, 0, code);
        EXPECT_FALSE(b.convertBuffer());
        EXPECT_EQ(std::string(b.DecodeError()), c.what);
        EXPECT_EQ(b.m_pConvertedBuffer, nullptr);
        EXPECT_EQ(VM_DecodeOwner(code), nullptr);
    }
}

TEST_F(VMBufferTest, CheckerFollowsWithFramesMovesAndDuplicates) {
    // with (-1) { } : the body loops back with the frame, the pop leaves it.
    std::unique_ptr<VMBuffer> with(
        MakeBuffer({PushImm(-1), Branch(eVMO_PushEnv, 1), Branch(eVMO_PopEnv, 0), Exit()}));
    EXPECT_TRUE(with->convertBuffer()) << with->DecodeError();
    // with over a value takes the value only when the target is the constant -9.
    std::unique_ptr<VMBuffer> byValue(MakeBuffer(
        {PushImm(1), ToValue(), PushImm(-9), Branch(eVMO_PushEnv, 1), Branch(eVMO_PopEnv, 0), Exit()}));
    EXPECT_TRUE(byValue->convertBuffer()) << byValue->DecodeError();
    // Duplicating two values, then discarding all three.
    const uint32_t popValue = Word(eVMO_PopNull, eVMT_Variable);
    std::unique_ptr<VMBuffer> dup(
        MakeBuffer({PushImm(1), ToValue(), PushImm(2), ToValue(), Word(eVMO_Dup, eVMT_Variable, 0, 1),
                    popValue, popValue, popValue, popValue, Exit()}));
    EXPECT_TRUE(dup->convertBuffer()) << dup->DecodeError();
    std::unique_ptr<VMBuffer> tooMany(
        MakeBuffer({PushImm(1), ToValue(), Word(eVMO_Dup, eVMT_Variable, 0, 99)}));
    EXPECT_FALSE(tooMany->convertBuffer());
    // A function that starts after the parent's exit is an entry point; dead
    // code that does not check out with an empty stack is not.
    std::unique_ptr<VMBuffer> functions(
        MakeBuffer({Exit(), PushImm(1), ToValue(), RetValue(), Word(eVMO_PopNull, eVMT_Int32), Exit()}));
    ASSERT_TRUE(functions->convertBuffer()) << functions->DecodeError();
    EXPECT_NE(functions->m_pInfo[1] & 2, 0) << "the second function's start";
    EXPECT_EQ(functions->m_pInfo[4] & 2, 0) << "dead code";
}

TEST_F(VMBufferTest, EmitterGrowsFromNothing) {
    VMWriteBuffer w(0);
    w.Add(2, 0x11111111u, 0x22222222u);
    w.AddVal(1.5);
    w.AddVal(7LL);
    w.AddVal(true);
    w.AddVal(2.0f);
    ASSERT_EQ(w.Written(), 32);
    EXPECT_GE(w.m_size, 32);
    uint32_t words[8];
    memcpy(words, w.m_pBuffer, sizeof words);
    EXPECT_EQ(words[1], 0x22222222u);
    double d;
    memcpy(&d, &words[2], 8);
    EXPECT_EQ(d, 1.5);
    EXPECT_EQ(words[4], 7u);
    EXPECT_EQ(words[5], 0u) << "the high word of 7 follows the low one";
    EXPECT_EQ(words[6], 1u);
}

TEST_F(VMBufferTest, BoxTypeTurnsEntriesIntoValues) {
    unsigned char entry[16] = {0};
    RValue out;
    int32_t i = -3;
    memcpy(entry, &i, 4);
    EXPECT_EQ(boxType(out, eVMT_Int32, entry), entry + 4);
    EXPECT_EQ(out.kind, (uint32_t)VALUE_REAL);
    EXPECT_EQ(out.val, -3);
    EXPECT_EQ(boxType(out, eVMT_Bool, entry), entry + 4);
    EXPECT_EQ(out.kind, (uint32_t)VALUE_BOOL);
    EXPECT_EQ(boxType(out, eVMT_Undefined, entry), entry);
    EXPECT_EQ(out.kind, (uint32_t)VALUE_UNDEFINED);
    EXPECT_EQ(ParamSize(eVMT_Int16), 0);
    EXPECT_EQ(ParamSizeOnStack(eVMT_Variable), 16);
    EXPECT_EQ(ParamSizeOnStack(eVMT_PatchString), 0);
}

} // namespace

namespace {

TEST_F(VMBufferTest, StackStringsConvertToDoublesInPlace) {
    RValue text;
    OvCreateString(&text, "  2.5e1xyz");
    unsigned char entry[8];
    VM_Poke(entry, text.pRefString);
    const unsigned char* at = entry;
    double value = 0;
    unsigned char kinds[2] = {6, 6};
    EXPECT_EQ(ConvertStackEntryStringToDouble(&at, &value, &kinds[0], &kinds[1], 0, nullptr, "DoSub"),
              &value);
    EXPECT_EQ(value, 25);
    EXPECT_EQ(at, reinterpret_cast<const unsigned char*>(&value));
    EXPECT_EQ(kinds[0], 0);
    EXPECT_EQ(kinds[1], 0);

    RValue word;
    OvCreateString(&word, "abc");
    VM_Poke(entry, word.pRefString);
    at = entry;
    g_fSuppressErrors = true; // the reports return
    EXPECT_EQ(ConvertStackEntryStringToDouble(&at, &value, &kinds[0], &kinds[1], 0, nullptr, "DoSub"),
              nullptr);
    EXPECT_EQ(at, entry);
    EXPECT_TRUE(Code_Error_Occured);
    FREE_RValue(&text);
    FREE_RValue(&word);
}

} // namespace
