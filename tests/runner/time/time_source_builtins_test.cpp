// The time-source builtins, "call_later" / "call_cancel" and the index API's
// messages and failure values.
#include <cmath>

#include "tests/runner/time_source_fixture.h"

namespace timesource_test {
namespace {

class TimeSourceBuiltinsTest : public TimeSourceTest {
protected:
    // time_source_create(parent, period, units, callback, [tag], reps) -> id.
    int Create(int parent, double period, int units, double tag, long long reps = 1) {
        RValue r = Call(F_TimeSourceCreate, {Num(parent), Num(period), Num(units), BuiltinCallback(),
                                             Numbers({tag}), Num((double)reps)});
        return (int)r.val;
    }
    static bool IsUndefined(const RValue& v) { return (v.kind & MASK_KIND_RVALUE) == VALUE_UNDEFINED; }
    static std::string Missing(int id) {
        return "Error: Index " + std::to_string(id) + " does not correspond to an existing time source\n";
    }
};

TEST_F(TimeSourceBuiltinsTest, ArgumentCountErrors) {
    RValue cb = BuiltinCallback();
    EXPECT_EQ(Error(F_TimeSourceCreate, {Num(0), Num(1), Num(0)}),
              "time_source_create: 4-7 arguments are required");
    EXPECT_EQ(Error(F_TimeSourceCreate, {Num(0), Num(1), Num(0), cb, Numbers({}), Num(1), Num(1), Num(0)}),
              "time_source_create: 4-7 arguments are required");
    EXPECT_EQ(Error(F_TimeSourceReconfigure, {Num(3)}),
              "time_source_reconfigure: 4-7 arguments are required");
    EXPECT_EQ(Error(F_CallLater, {Num(1), Num(0)}), "call_later: at least 3 arguments are required");
    EXPECT_EQ(Error(F_CallLater, {}), "call_later: at least 3 arguments are required");
    EXPECT_EQ(CountTimeSources(), 0);
    // A bad setting is a script error too, after the lookup.
    EXPECT_EQ(Error(F_TimeSourceCreate, {Num(0), Num(1), Num(0), cb, Numbers({}), Num(0)}),
              "Illegal time source repetition value: 0");
}

TEST_F(TimeSourceBuiltinsTest, CreateReadsOptionalArguments) {
    RValue cb = BuiltinCallback();
    int a = (int)Call(F_TimeSourceCreate, {Num(1), Num(2), Num(1), cb}).val;
    int b = (int)Call(F_TimeSourceCreate, {Num(a), Num(0.5), Num(0), cb, Numbers({4}), Num(-1), Num(0)}).val;
    EXPECT_EQ(Call(F_TimeSourceGetPeriod, {Num(a)}).val, 2);
    EXPECT_EQ(Call(F_TimeSourceGetRepsRemaining, {Num(a)}).val, 1);
    EXPECT_EQ(Call(F_TimeSourceGetUnits, {Num(b)}).val, 0);
    EXPECT_EQ(Call(F_TimeSourceGetPeriod, {Num(b)}).val, 0.5);
    EXPECT_EQ(Call(F_TimeSourceGetParent, {Num(b)}).val, a);
    EXPECT_EQ(Call(F_TimeSourceGetParent, {Num(a)}).val, 1);
    // Repeating without end: the remaining count reads as undefined.
    EXPECT_TRUE(IsUndefined(Call(F_TimeSourceGetRepsRemaining, {Num(b)})));
    EXPECT_EQ(Call(F_TimeSourceGetState, {Num(b)}).val, eTimeSourceState_Initial);
    EXPECT_EQ(Call(F_TimeSourceGetTimeRemaining, {Num(b)}).val, 0.5);

    Call(F_TimeSourceReconfigure, {Num(b), Num(3), Num(1), cb, Numbers({5}), Num(2)});
    EXPECT_EQ(Call(F_TimeSourceGetUnits, {Num(b)}).val, 1);
    EXPECT_EQ(Call(F_TimeSourceGetRepsRemaining, {Num(b)}).val, 2);

    RValue children = Call(F_TimeSourceGetChildren, {Num(1)});
    Keep(children);
    EXPECT_EQ(Elements(children), std::vector<double>{(double)a});
}

TEST_F(TimeSourceBuiltinsTest, UnknownIdsGiveFailureValues) {
    const int id = 99;
    struct Case {
        const char* name;
        Builtin fn;
        bool undefined; // else the number -1
    } cases[] = {
        {"period", F_TimeSourceGetPeriod, true},
        {"completed", F_TimeSourceGetRepsCompleted, true},
        {"remaining", F_TimeSourceGetRepsRemaining, true},
        {"time remaining", F_TimeSourceGetTimeRemaining, true},
        {"parent", F_TimeSourceGetParent, true},
        {"children", F_TimeSourceGetChildren, true},
        {"units", F_TimeSourceGetUnits, false},
        {"state", F_TimeSourceGetState, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_console.clear();
        RValue r = Call(c.fn, {Num(id)});
        if (c.undefined)
            EXPECT_TRUE(IsUndefined(r));
        else
            EXPECT_EQ(r.val, -1);
        EXPECT_EQ(g_console, std::vector<std::string>{Missing(id)});
    }
    for (Builtin fn : {F_TimeSourceStart, F_TimeSourceStop, F_TimeSourcePause, F_TimeSourceResume,
                       F_TimeSourceReset, F_TimeSourceDestroy}) {
        g_console.clear();
        Call(fn, {Num(id)});
        EXPECT_EQ(g_console, std::vector<std::string>{Missing(id)});
    }
    g_console.clear();
    EXPECT_EQ(Call(F_TimeSourceExists, {Num(id)}).kind, VALUE_BOOL);
    EXPECT_EQ(Call(F_TimeSourceExists, {Num(id)}).val, 0);
    EXPECT_TRUE(g_console.empty());
    // A bad argument kind is the reader's script error.
    EXPECT_NE(Error(F_TimeSourceStart, {Text("x")}), "<no error>");
}

TEST_F(TimeSourceBuiltinsTest, RootsRefuseWhatTheyCannotDo) {
    int a = Create(1, 1, 1, 1);
    int b = Create(1, 1, 1, 2);
    Call(F_TimeSourceStop, {Num(a)}); // never started: nothing
    struct Case {
        Builtin fn;
        std::vector<RValue> args;
        const char* message;
    } cases[] = {
        {F_TimeSourceDestroy, {Num(1)}, "Error: Cannot destroy a built-in time source\n"},
        {F_TimeSourceDestroy,
         {Num(0), testvalues::Bool(false)},
         "Error: Cannot destroy a built-in time source\n"},
        {F_TimeSourceStop, {Num(1)}, "Error: Cannot stop a built-in time source\n"},
        {F_TimeSourceReset, {Num(0)}, "Error: Cannot reset a built-in time source\n"},
        {F_TimeSourceStart, {Num(0)}, "Error: Cannot change the state of a stateless built-in time source\n"},
        {F_TimeSourcePause, {Num(0)}, "Error: Cannot change the state of a stateless built-in time source\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        g_console.clear();
        std::vector<RValue> args = c.args;
        RValue r;
        c.fn(r, nullptr, nullptr, (int)args.size(), args.data());
        EXPECT_EQ(g_console, std::vector<std::string>{c.message});
    }
    g_console.clear();
    EXPECT_EQ(Call(F_TimeSourceGetState, {Num(0)}).val, -1);
    EXPECT_EQ(Call(F_TimeSourceGetPeriod, {Num(1)}).kind, VALUE_UNDEFINED);
    EXPECT_TRUE(g_console.empty()) << "getters on roots write nothing";
    EXPECT_EQ(Call(F_TimeSourceGetState, {Num(1)}).val, eTimeSourceState_Active);

    // Starting the game root starts every game source, never-started ones too.
    Call(F_TimeSourceStart, {Num(1)});
    EXPECT_EQ(Call(F_TimeSourceGetState, {Num(a)}).val, eTimeSourceState_Active);
    // With the tree flag the game root loses every source and stays.
    Call(F_TimeSourceDestroy, {Num(1), testvalues::Bool(true)});
    EXPECT_FALSE(TimeSource_Exists(a) || TimeSource_Exists(b));
    EXPECT_EQ(CountTimeSources(), 0);
    EXPECT_EQ(Call(F_TimeSourceGetState, {Num(1)}).val, eTimeSourceState_Active);
}

TEST_F(TimeSourceBuiltinsTest, DestroyingASourceWithChildrenNeedsTheTreeFlag) {
    int parent = Create(0, 2, 1, 1, -1);
    Create(parent, 2, 1, 2, -1);
    Call(F_TimeSourceStart, {Num(parent)});
    g_console.clear();
    Call(F_TimeSourceDestroy, {Num(parent)});
    EXPECT_EQ(g_console, std::vector<std::string>{"Error: Cannot destroy the time source (index " +
                                                  std::to_string(parent) +
                                                  ") until its children have been destroyed\n"});
    Frames(2);
    EXPECT_EQ(g_calls, (std::vector<double>{1, 2})) << "left running";
    Call(F_TimeSourceDestroy, {Num(parent), testvalues::Bool(true)});
    EXPECT_EQ(CountTimeSources(), 0);
}

TEST_F(TimeSourceBuiltinsTest, CallLaterAndCancel) {
    RValue cb = BuiltinCallback();
    int once = (int)Call(F_CallLater, {Num(2), Num(1), cb}).val;
    int loop = (int)Call(F_CallLater, {Num(1), Num(1), cb, testvalues::Bool(true)}).val;
    int script = Create(0, 1, 1, 1);

    // The two id spaces do not meet.
    g_console.clear();
    EXPECT_FALSE(TimeSource_Exists(once));
    EXPECT_TRUE(IsUndefined(Call(F_TimeSourceGetPeriod, {Num(once)})));
    Call(F_CallCancel, {Num(script)});
    Call(F_CallCancel, {Num(2)});
    EXPECT_EQ(g_console, (std::vector<std::string>{Missing(once), Missing(script),
                                                   "Error: Cannot destroy a built-in time source\n"}));

    Frames(4);
    EXPECT_EQ(g_calls.size(), 5u) << "one call, then four of the loop";
    EXPECT_EQ(g_SDTimeSourceParent.FindSourceWithId(once), nullptr) << "deleted itself";

    // Cancelling from inside its own callback: marked, deleted in the same
    // phase, never called again.
    g_calls.clear();
    g_onCall = [&] {
        Call(F_CallCancel, {Num(loop)});
        EXPECT_NE(g_SDTimeSourceParent.FindSourceWithId(loop), nullptr);
    };
    Frames(3);
    EXPECT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_SDTimeSourceParent.GetNumChildren(), 0);
}

TEST_F(TimeSourceBuiltinsTest, TempoConversionsAndCount) {
    const double inf = INFINITY;
    struct Case {
        Builtin fn;
        double in, out;
    } cases[] = {
        {F_TimeSecondsToBPM, 0.5, 120}, {F_TimeSecondsToBPM, 0, inf},  {F_TimeBPMToSeconds, 120, 0.5},
        {F_TimeBPMToSeconds, 0, inf},   {F_TimeBPMToSeconds, -3, inf}, {F_TimeBPMToSeconds, NAN, inf},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Call(c.fn, {Num(c.in)}).val, c.out) << c.in;

    int a = Create(0, 1, 1, 1);
    Create(a, 1, 1, 2);
    RValue cb = BuiltinCallback();
    Call(F_CallLater, {Num(1), Num(1), cb});
    EXPECT_EQ(CountTimeSources(), 3);
}

} // namespace
} // namespace timesource_test
