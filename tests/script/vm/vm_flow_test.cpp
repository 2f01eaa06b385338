// Calls, returns, with-environments and break sub-operations run through the machine.
#include <string>
#include <vector>

#include "engine/runner/rooms/room.h"
#include "engine/runner/rooms/room_instances.h"
#include "engine/script/code/variable_names.h"
#include "tests/script/vm/vm_program_fixture.h"

namespace {

using vmfixture::VMProgramTest;

std::vector<OvObjectBase*> g_seen;

void RecordSelf(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    g_seen.push_back(reinterpret_cast<OvObjectBase*>(self));
    InitUndefined(result);
}

class VMFlowTest : public VMProgramTest {
protected:
    void SetUp() override {
        VMProgramTest::SetUp();
        Run_Room = &room_;
        g_seen.clear();
        record_ = Builtin("record_self", RecordSelf, 0);
    }
    void TearDown() override {
        room_.Clear();
        VMProgramTest::TearDown();
    }
    CInstance* InRoom(int object) {
        CInstance* in = Make(0, 0, object);
        Room_InsertActiveSorted(&room_, in);
        return in;
    }
    // The argument-n read of the text notation.
    static std::string Arg(int n) { return "arg.#" + std::to_string(g_nStartGlobalVariables + 2 + n); }
    // Pushes the real x as a value.
    static std::string Value(double x) {
        return "push.d " + std::to_string(x) + "\npop.v.d local.#100007\npush.v local.#100007\n";
    }
    std::string With(const std::string& target) {
        return target + "\npushenv done\nbody:\ncall.i " + std::to_string(record_) +
               ", 0\npopz.v\ndone:\npopenv body\ncall.i " + std::to_string(record_) + ", 0\n";
    }

    CRoom room_;
    int record_ = -1;
};

TEST_F(VMFlowTest, ScriptCallsPadReturnAndEnd) {
    // Declares three arguments, is given one: argument 2 is undefined.
    int third = Script("push.v " + Arg(2) + "\nret.v", 3);
    RValue r = Run(Value(5) + "call.i " + std::to_string(third) + ", 1");
    EXPECT_EQ(KindOf(r), VALUE_UNDEFINED);
    int first = Script("push.v " + Arg(0) + "\nret.v", 3);
    EXPECT_DOUBLE_EQ(Real(Run(Value(5) + "call.i " + std::to_string(first) + ", 1")), 5);

    // By id in the top value: one argument fewer.
    std::string byValue = Value(7) + "push.i " + std::to_string(first) +
                          "\npop.v.i local.#100006\npush.v local.#100006\ncall.i 499999, 2";
    EXPECT_DOUBLE_EQ(Real(Run(byValue)), 7);

    int falls = Script("push.d 1\npopz.d");
    r = Run("call.i " + std::to_string(falls) + ", 0");
    EXPECT_EQ(KindOf(r), VALUE_REAL);
    EXPECT_DOUBLE_EQ(r.val, 0);
    int exits = Script(Value(3) + "popz.v\nexit");
    EXPECT_EQ(KindOf(Run("call.i " + std::to_string(exits) + ", 0")), VALUE_UNDEFINED);
    // A return at depth 0 ends the run with the value on top.
    EXPECT_DOUBLE_EQ(Real(Run(Value(9) + "ret.v\n" + Value(1))), 9);
}

TEST_F(VMFlowTest, BranchesFollowTheBool) {
    std::string program =
        "push.i 1\npush.i 2\ncmp.i.i lt\nbt yes\n" + Value(1) + "b done\nyes:\n" + Value(2) + "done:\n";
    EXPECT_DOUBLE_EQ(Real(Run(program)), 2);
    program = "push.i 1\npush.i 2\ncmp.i.i gt\nbf no\n" + Value(1) + "b done\nno:\n" + Value(3) + "done:\n";
    EXPECT_DOUBLE_EQ(Real(Run(program)), 3);
}

TEST_F(VMFlowTest, WithVisitsInstancesInItsOrder) {
    CInstance* self = Make();
    for (int count : {0, 1, 2, 4}) {
        SCOPED_TRACE(count);
        int object = Object();
        std::vector<CInstance*> made;
        for (int k = 0; k < count; ++k)
            made.push_back(InRoom(object));
        g_seen.clear();
        RValue r = Run(With("pushim " + std::to_string(object)) + "popz.v\n" + Value(0), self);
        FREE_RValue(&r);
        std::vector<OvObjectBase*> expected;
        if (count == 4)
            expected.assign(made.rbegin(), made.rend());
        else
            expected.assign(made.begin(), made.end());
        expected.push_back(self); // self is restored after the body
        EXPECT_EQ(g_seen, expected);
    }
    g_seen.clear();
    Run(With("push.i 123456") + "popz.v\n" + Value(0), self);
    EXPECT_EQ(g_seen, std::vector<OvObjectBase*>{self});
}

TEST_F(VMFlowTest, WithOverSelfAndOther) {
    CInstance* self = Make();
    CInstance* other = Make();
    g_seen.clear();
    RValue r = Run(With("pushim -2") + "popz.v\n" + Value(0), self, other);
    FREE_RValue(&r);
    EXPECT_EQ(g_seen, (std::vector<OvObjectBase*>{other, self}));
    EXPECT_NE(
        Error("pushim -7\npushenv done\nbody:\ndone:\npopenv body\n" + Value(0)).find("Cannot use local"),
        std::string::npos);
}

TEST_F(VMFlowTest, BreakChecksArrayIndices) {
    EXPECT_NE(Error("push.i 32000\nbreak -1\npopz.i\n" + Value(0)).find("Array index must be < 32000"),
              std::string::npos);
    EXPECT_NE(Error("push.i -1\nbreak -1\npopz.i\n" + Value(0)).find("Array index must be positive"),
              std::string::npos);
    EXPECT_DOUBLE_EQ(Real(Run("push.i 31999\nbreak -1\npopz.i\n" + Value(4))), 4);
    EXPECT_NE(Error("break -99\n" + Value(0)).find("break"), std::string::npos);
}

TEST_F(VMFlowTest, StackGrowthInACallMovesTheArguments) {
    // 2000 declared arguments do not fit the first stack: the call grows it.
    int wide = Script("push.v " + Arg(0) + "\nret.v", 2000);
    EXPECT_DOUBLE_EQ(Real(Run(Value(11) + "call.i " + std::to_string(wide) + ", 1")), 11);
    int last = Script("push.v " + Arg(1999) + "\nret.v", 2000);
    EXPECT_EQ(KindOf(Run(Value(11) + "call.i " + std::to_string(last) + ", 1")), VALUE_UNDEFINED);
}

TEST_F(VMFlowTest, MissingScriptsAreReported) {
    EXPECT_NE(Error("call.i 100999, 0").find("call to non-existent script"), std::string::npos);
}

} // namespace
