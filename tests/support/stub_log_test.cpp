// The stand-in log: a services default reports its first call once, on the
// debug console and to the stub listener.
#include "engine/support/stub_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/support/console.h"

namespace {

std::vector<std::string> g_console;
std::vector<std::string> g_calls;

class StubLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        StubLog_Reset();
        g_console.clear();
        g_calls.clear();
        g_pConsoleListener = [](bool debug, const char* text) {
            if (debug) g_console.push_back(text);
        };
        g_pStubCallListener = [](const char* function, const char* detail) {
            g_calls.push_back(std::string(function) + "/" + (detail ? detail : ""));
        };
    }
    void TearDown() override {
        g_pConsoleListener = nullptr;
        g_pStubCallListener = nullptr;
        StubLog_Reset();
    }
};

TEST_F(StubLogTest, DefaultsReportTheirFirstCallOnceEach) {
    static const char* const kFirst = "Owner_First";
    static const char* const kSecond = "Owner_Second";
    for (int i = 0; i < 3; ++i) {
        StubDefault(kFirst);
        StubDefault(kSecond);
    }
    EXPECT_EQ(g_console, (std::vector<std::string>{"Not built yet, default used: Owner_First\n",
                                                   "Not built yet, default used: Owner_Second\n"}));
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Owner_First/default", "Owner_Second/default"}));

    // A new start reports them again.
    StubLog_Reset();
    StubDefault(kFirst);
    EXPECT_EQ(g_console.size(), 3u);
}

} // namespace
