// The dialogs' tests share this fixture: a clean engine, the stand-in calls
// (name and detail) and the console lines of the test, and a delegate
// without a window that the C entry points reach.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/host/app/app_delegate.h"
#include "engine/host/engine_services.h"
#include "engine/support/console.h"
#include "engine/support/run_globals.h"
#include "engine/support/stub_log.h"

namespace testdialogs {

using Call = std::pair<std::string, std::string>;

inline std::vector<Call>& Calls() {
    static std::vector<Call> calls;
    return calls;
}
inline std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
}

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        Calls().clear();
        Lines().clear();
        g_pStubCallListener = [](const char* name, const char* detail) {
            Calls().emplace_back(name, detail != nullptr ? detail : "");
        };
        g_pConsoleListener = [](bool, const char* text) { Lines().emplace_back(text); };
        g_fInhibitDefaultOutput = true;
        macRunnerDelegate = &d_;
    }
    void TearDown() override {
        g_fHeadless = false;
        Engine_ResetForTests();
    }
    // The details of every call of one stand-in, in order.
    static std::vector<std::string> Details(const std::string& name) {
        std::vector<std::string> details;
        for (const Call& c : Calls())
            if (c.first == name) details.push_back(c.second);
        return details;
    }
    static bool Logged(const std::string& part) {
        for (const std::string& line : Lines())
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
    Mac_RunnerAppDelegate d_;
};

} // namespace testdialogs
