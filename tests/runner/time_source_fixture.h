// A small world for the time-source tests: the collector world of the value
// builtin tests (errors thrown), clean time-source trees, recording callbacks
// and a capture of the debug console.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/support/console.h"
#include "engine/runner/time/time_source.h"
#include "engine/runner/time/time_source_builtins.h"
#include "engine/script/code/function_table.h"
#include "engine/script/value/ov_rvalue.h"
#include "engine/script/value/rvalue.h"
#include "tests/builtins/value_builtin_fixture.h"

namespace timesource_test {

using testvalues::ErrorOf;
using testvalues::Num;
using valuebuiltins::Builtin;

// What the recording callbacks saw: the first argument of each call (-1
// without one), in order.
inline std::vector<double> g_calls;
// Run inside each recording call, after it is recorded.
inline std::function<void()> g_onCall;
inline std::vector<std::string> g_console;

inline void Record(int argc, RValue* first) {
    g_calls.push_back(argc > 0 && first != nullptr ? first->val : -1.0);
    if (!g_onCall) return;
    g_onCall();
    // Read the argument again: whatever the hook did, it must still be there.
    if (argc > 0 && first != nullptr) g_calls.back() = first->val;
}

// A compiled function: what methods made with Method() run.
inline OvRValue& RecordingFunction(CInstance*, CInstance*, OvRValue& result, int argc, OvRValue** args) {
    Record(argc, argc > 0 ? args[0] : nullptr);
    return result;
}

// A builtin routine: what builtin-id callbacks run.
inline void RecordingBuiltin(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Record(argc, args);
    InitUndefined(result);
}

class TimeSourceTest : public valuebuiltins::ValueBuiltinTest {
protected:
    void SetUp() override {
        ValueBuiltinTest::SetUp();
        g_calls.clear();
        g_onCall = nullptr;
        g_console.clear();
        g_pConsoleListener = [](bool, const char* text) { g_console.emplace_back(text); };
        if (!Code_Function_Find("ts_test_record", &builtinId_))
            Function_Add("ts_test_record", RecordingBuiltin, -1, false);
        Code_Function_Find("ts_test_record", &builtinId_);
    }
    void TearDown() override {
        g_onCall = nullptr;
        ValueBuiltinTest::TearDown();
    }

    // A new method value that runs RecordingFunction (kept alive only by
    // whoever holds it).
    static RValue Method() {
        RValue v = testvalues::Make(VALUE_UNDEFINED);
        OvSetScriptRef(&v, RecordingFunction, nullptr);
        return v;
    }
    RValue BuiltinCallback() const { return Num(builtinId_); }

    // A source below `parent` with a one-element argument array [tag], started.
    CConfigurableTimeSource* Started(CTimeSource& parent, double period, eTimeSourceUnits units, double tag,
                                     long long reps = 1,
                                     eTimeSourceExpiryType expiry = eTimeSourceExpiry_After) {
        RValue cb = BuiltinCallback();
        RValue args = Numbers({tag});
        CConfigurableTimeSource* s = parent.AddChild(period, units, &cb, &args, reps, expiry);
        s->Start();
        return s;
    }

    // One frame: real time fed, then the time-source phase with the step delta.
    static void Frame(long long realMicros, long long stepMicros) {
        TimeSource_FeedFrame(realMicros);
        TimeSource_RunPhase(stepMicros);
    }
    static void Frames(int n, long long micros = 16667) {
        for (int i = 0; i < n; ++i)
            Frame(micros, micros);
    }

    static bool ConsoleHas(const std::string& text) {
        for (const auto& line : g_console)
            if (line == text) return true;
        return false;
    }

    int builtinId_ = -1;
};

} // namespace timesource_test
