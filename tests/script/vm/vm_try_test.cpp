// try, catch and finally in bytecode: throws caught in the same run, in a
// caller's frame and in an outer run that started the throwing one; finally
// blocks passing a throw on; re-throws from a catch; throws nothing catches;
// what the stacks a throw abandons hold is released.
#include <regex>
#include <string>
#include <vector>

#include "engine/script/code/builtin_globals.h"
#include "engine/script/object/error_objects.h"
#include "engine/script/value/ref_string.h"
#include "tests/script/vm/vm_program_fixture.h"

namespace {

using vmfixture::VMProgramTest;

std::vector<double> g_notes;
CCode* (*g_codeOf)(int id) = nullptr;

// note(x): records x; the result is the number of notes so far.
void Note(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    g_notes.push_back(argc > 0 && KindOf(args[0]) == VALUE_REAL ? args[0].val : -1);
    InitReal(result, (double)g_notes.size());
}

// run_nested(script id): runs the script in a run of its own.
void RunNested(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    VM::Exec(g_codeOf((int)args[0].asReal()), reinterpret_cast<OvObjectBase*>(self),
             reinterpret_cast<OvObjectBase*>(other), &result, nullptr, 0, nullptr, 0, nullptr);
}

void Fail(RValue& result, CInstance*, CInstance*, int, RValue*) {
    InitUndefined(result);
    OvError("builtin failed");
}

// held(): a new reference to a string the test keeps a count on.
RValue g_held;
void HeldCopy(RValue& result, CInstance*, CInstance*, int, RValue*) {
    COPY_RValue(&result, &g_held);
}

void Undefined(RValue& result, CInstance*, CInstance*, int, RValue*) {
    InitUndefined(result);
}

class VMTryTest : public VMProgramTest {
protected:
    void SetUp() override {
        VMProgramTest::SetUp();
        g_notes.clear();
        s_self = this;
        g_codeOf = [](int id) { return s_self->scripts_[(size_t)(id - 100000)]->m_pCode; };
        hook_ = Builtin("@@try_hook@@", F_JSTryHook, 2);
        unhook_ = Builtin("@@try_unhook@@", F_JSTryUnHook, 0);
        throw_ = Builtin("@@throw@@", F_JSThrow, 1);
        finishCatch_ = Builtin("@@finish_catch@@", F_JSFinishCatch, 0);
        finishFinally_ = Builtin("@@finish_finally@@", F_JSFinishFinally, 0);
        note_ = Builtin("note", Note, 1);
        nested_ = Builtin("run_nested", RunNested, 1);
        fail_ = Builtin("fail", Fail, 0);
        held_ = Builtin("held", HeldCopy, 0);
        undefined_ = Builtin("undefined_value", Undefined, 0);
        InitKind(g_held, VALUE_STRING);
        g_held.pRefString = RefString::Create("kept", false);
    }
    void TearDown() override {
        FREE_RValue(&g_held);
        InitReal(g_held, 0);
        FREE_RValue(&g_exceptionVar);
        InitReal(g_exceptionVar, 0);
        g_fThrownExceptionUnwinding = false;
        g_fDoExceptionUnwind = false;
        g_caughtExec = nullptr;
        VMProgramTest::TearDown();
    }

    static std::string Call(int id, int argc) {
        return "call.i " + std::to_string(id) + ", " + std::to_string(argc) + "\n";
    }
    // A try over the labels (or -1) of its catch and finally blocks.
    std::string Try(const std::string& c, const std::string& f) const {
        return "pushim " + f + "\nconv.i.v\npushim " + c + "\nconv.i.v\n" + Call(hook_, 2) + "popz.v\n";
    }
    std::string Unhook() const { return Call(unhook_, 0) + "popz.v\n"; }
    std::string Throw(double x) const {
        return "push.d " + std::to_string(x) + "\nconv.d.v\n" + Call(throw_, 1) + "popz.v\n";
    }
    std::string NoteTop() const { return Call(note_, 1) + "popz.v\n"; }
    std::string NoteOf(double x) const { return "push.d " + std::to_string(x) + "\nconv.d.v\n" + NoteTop(); }
    std::string FinishCatch() const { return Call(finishCatch_, 0) + "popz.v\n"; }
    std::string FinishFinally() const { return Call(finishFinally_, 0) + "popz.v\n"; }
    std::string Nested(int script) const {
        return "push.i " + std::to_string(script) + "\nconv.i.v\n" + Call(nested_, 1) + "popz.v\n";
    }
    static std::string Value(double x) { return "push.d " + std::to_string(x) + "\nconv.d.v\n"; }

    // `@name` becomes the byte offset of label name.
    static std::string Resolve(const std::string& text) {
        static const std::regex ref("@([A-Za-z_][A-Za-z_0-9]*)");
        datafile::bytecode::Program draft =
            datafile::bytecode::AssembleText(std::regex_replace(text, ref, "0"));
        std::string out;
        auto end = std::sregex_iterator();
        size_t last = 0;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), ref); it != end; ++it) {
            out += text.substr(last, (size_t)it->position() - last);
            out += std::to_string(draft.Label((*it)[1].str()));
            last = (size_t)(it->position() + it->length());
        }
        return out + text.substr(last);
    }

    static inline VMTryTest* s_self = nullptr;
    int hook_ = -1, unhook_ = -1, throw_ = -1, finishCatch_ = -1, finishFinally_ = -1;
    int note_ = -1, nested_ = -1, fail_ = -1, held_ = -1, undefined_ = -1;
};

TEST_F(VMTryTest, ThrowsReachTheirHandlersAcrossCallsAndRuns) {
    // Each case: an inner script (called or run nested by the outer code), the
    // outer code, and the notes the run leaves; the outer code ends with 99.
    const std::string catchNotes = "c:\n" + NoteTop() + Unhook() + FinishCatch() + "done:\n" + Value(99);
    struct Case {
        const char* name;
        std::string inner;
        std::string outer; // $ is the inner script's id
        std::vector<double> notes;
    } cases[] = {
        {"caught in the same frame",
         "",
         Try("@c", "-1") + NoteOf(1) + Throw(7) + NoteOf(2) + Unhook() + "b done\n" + catchNotes,
         {1, 7}},
        {"a finally block passes the throw to the enclosing try",
         "",
         Try("@c", "-1") + Try("-1", "@fin") + Throw(7) + Value(0) + "fin:\npopz.v\n" + NoteOf(2) + Unhook() +
             FinishFinally() + Unhook() + "b done\n" + catchNotes,
         {2, 7}},
        {"a finally after a finished catch passes nothing on",
         "",
         Try("@c", "@fin") + Throw(7) + Value(0) + "b fin\nc:\n" + NoteTop() + FinishCatch() + Value(0) +
             "fin:\npopz.v\n" + NoteOf(3) + Unhook() + FinishFinally() + Value(99),
         {7, 3}},
        {"a called script's finally runs before the caller catches",
         Try("-1", "@fin") + Throw(7) + Value(0) + "fin:\npopz.v\n" + NoteOf(2) + Unhook() + FinishFinally() +
             Value(0) + "ret.v\n",
         Try("@c", "-1") + "call.i $, 0\npopz.v\n" + Unhook() + "b done\n" + catchNotes,
         {2, 7}},
        {"a throw in a nested run is caught by the outer run",
         NoteOf(1) + Throw(7) + NoteOf(2) + Value(0),
         Try("@c", "-1") + "NESTED" + Unhook() + "b done\n" + catchNotes,
         {1, 7}},
        {"a re-throw from a catch in a nested run reaches the outer run",
         Try("@ic", "-1") + Throw(7) + Unhook() +
             "b idone\nic:\npop.v.v local.#100007\npush.v local.#100007\n" + NoteTop() + Unhook() +
             "push.v local.#100007\n" + Call(throw_, 1) + "popz.v\nidone:\n" + Value(0),
         Try("@c", "-1") + "NESTED" + Unhook() + "b done\n" + catchNotes,
         {7, 7}},
        {"a throw inside the catch is caught again by its record",
         "",
         Try("@c", "-1") + Throw(7) + Unhook() + "b done\nc:\n" + Call(note_, 1) +
             "push.d 2\ncmp.d.v lt\nbf last\n" + Throw(8) + "last:\n" + Unhook() + FinishCatch() + "done:\n" +
             Value(99),
         {7, 8}},
        {"a script error in a nested run is caught as a throw",
         Call(fail_, 0) + "popz.v\n" + NoteOf(2) + Value(0),
         Try("@c", "-1") + "NESTED" + Unhook() + "b done\nc:\npopz.v\n" + NoteOf(5) + Unhook() +
             FinishCatch() + "done:\n" + Value(99),
         {5}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_notes.clear();
        std::string outer = c.outer;
        if (!c.inner.empty()) {
            int id = Script(Resolve(c.inner));
            outer = std::regex_replace(outer, std::regex("\\$"), std::to_string(id));
            outer = std::regex_replace(outer, std::regex("NESTED"), Nested(id));
        }
        RValue r;
        try {
            r = Run(Resolve(outer));
        } catch (std::exception& e) {
            ADD_FAILURE() << e.what();
            continue;
        } catch (OvFRLException& e) {
            ADD_FAILURE() << e.Message();
            continue;
        }
        EXPECT_EQ(KindOf(r), VALUE_REAL);
        EXPECT_DOUBLE_EQ(r.val, 99) << "the outer code ran to its end";
        EXPECT_EQ(g_notes, c.notes);
        EXPECT_FALSE(g_fThrownExceptionUnwinding) << "the catch ended the throw";
        EXPECT_FALSE(g_fDoExceptionUnwind);
        EXPECT_EQ(g_pCurrentExec, nullptr);
        EXPECT_EQ(stackPages.inUse, 0) << "the nested run gave its page back";
    }
}

TEST_F(VMTryTest, ThrowsNothingCatchesAreReported) {
    struct Case {
        const char* name;
        std::string inner; // run nested
        std::string outer;
        const char* error;
        std::vector<double> notes;
    } cases[] = {
        {"a string from a nested run",
         "push.s \"boom\"\nconv.s.v\n" + Call(throw_, 1) + "popz.v\n" + Value(0),
         "NESTED" + Value(0),
         "Unable to find a handler for exception boom",
         {}},
        {"after the only finally block ran",
         Try("-1", "@fin") + Throw(7) + Value(0) + "fin:\npopz.v\n" + NoteOf(2) + Unhook() + FinishFinally() +
             Value(0),
         NoteOf(1) + "NESTED" + NoteOf(3) + Value(0),
         "Unable to find a handler for exception 7",
         {1, 2}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_notes.clear();
        int id = Script(Resolve(c.inner));
        std::string message = Error(Resolve(std::regex_replace(c.outer, std::regex("NESTED"), Nested(id))));
        EXPECT_NE(message.find(c.error), std::string::npos) << message;
        EXPECT_EQ(g_notes, c.notes);
        EXPECT_EQ(g_pCurrentExec, nullptr);
        EXPECT_EQ(stackPages.inUse, 0) << "both runs gave their pages back";
        g_fThrownExceptionUnwinding = false;
    }
}

// What a throw leaves behind on the stacks is released, whether a handler in
// the same frame, in a caller or in an outer run catches it, or nothing does:
// the string the test keeps a count on shows every release.
TEST_F(VMTryTest, ThrowsReleaseWhatTheAbandonedStacksHold) {
    const std::string held = Call(held_, 0), drop = "popz.v\n", zero = Value(0);
    const std::string endTry =
        Unhook() + "b done\nc:\n" + drop + Unhook() + FinishCatch() + "done:\n" + Value(99);
    struct Case {
        const char* name;
        std::string inner; // called ($) or run nested (NESTED) by the outer code
        std::string outer;
        bool caught;
    } cases[] = {
        {"caught in the same frame", "", Try("@c", "-1") + held + held + Throw(7) + drop + drop + endTry,
         true},
        {"the thrown value itself", "", Try("@c", "-1") + held + Call(throw_, 1) + drop + endTry, true},
        {"a called script's frame", held + held + Throw(7) + drop + drop + zero + "ret.v\n",
         Try("@c", "-1") + held + "call.i $, 0\n" + drop + drop + endTry, true},
        {"a nested run", held + Throw(7) + drop + zero, Try("@c", "-1") + held + "NESTED" + drop + endTry,
         true},
        {"nothing catches", held + held + Throw(7) + drop + drop + zero, held + "NESTED" + drop + zero,
         false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string outer = c.outer;
        if (!c.inner.empty()) {
            int id = Script(Resolve(c.inner));
            outer = std::regex_replace(outer, std::regex("\\$"), std::to_string(id));
            outer = std::regex_replace(outer, std::regex("NESTED"), Nested(id));
        }
        bool threw = false;
        try {
            RValue r = Run(Resolve(outer));
            EXPECT_DOUBLE_EQ(r.asReal(), 99) << "the outer code ran to its end";
            FREE_RValue(&r);
        } catch (OvFRLException& e) {
            threw = true;
            if (c.caught) ADD_FAILURE() << e.Message();
        }
        EXPECT_EQ(threw, !c.caught);
        FREE_RValue(&g_exceptionVar);
        InitReal(g_exceptionVar, 0);
        g_fThrownExceptionUnwinding = false;
        EXPECT_EQ(g_held.pRefString->m_refCount.load(), 1)
            << "every copy on the abandoned stacks was released";
        EXPECT_EQ(stackPages.inUse, 0);
    }
}

// An operator that refuses its right operand (undefined) releases the left
// one, still on the stack when the error is raised.
TEST_F(VMTryTest, AFailingOperatorReleasesItsOperands) {
    for (const char* op : {"add.v.v", "sub.v.v", "mul.v.v", "div.v.v"}) {
        SCOPED_TRACE(op);
        EXPECT_NE(Error(Call(held_, 0) + Call(undefined_, 0) + op + "\n"), "");
        EXPECT_EQ(g_held.pRefString->m_refCount.load(), 1);
    }
}

} // namespace
