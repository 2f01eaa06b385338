// The console: where one line goes (standard output, the remote debugger, the
// system log, each console's own file) and what is cut to 4095 bytes.
#include "engine/support/console.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/support/support_services.h"

namespace {

std::vector<std::string> g_debugger;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        Support_InstallServices();
        g_debugger.clear();
        std::string base =
            (std::filesystem::temp_directory_path() / ("console_test_" + std::to_string(getpid()) + "_"))
                .string();
        m_output = base + "output.txt";
        m_debugOutput = base + "debugoutput.txt";
        std::filesystem::remove(m_output);
        std::filesystem::remove(m_debugOutput);
    }
    void TearDown() override {
        g_ConsoleOutput = g_DebugConsoleOutput = false;
        g_ConsoleOutputFileName = g_DebugConsoleOutputFileName = nullptr;
        g_fInhibitDefaultOutput = g_OutputDebugOutput = g_bSendDebuggerOutput = false;
        Support_InstallServices();
        std::filesystem::remove(m_output);
        std::filesystem::remove(m_debugOutput);
    }
    void UseFiles() {
        g_ConsoleOutput = g_DebugConsoleOutput = true;
        g_ConsoleOutputFileName = m_output.c_str();
        g_DebugConsoleOutputFileName = m_debugOutput.c_str();
    }
    std::string m_output, m_debugOutput;
};

TEST_F(ConsoleTest, EachConsoleAppendsToItsOwnFileEvenWithoutStandardOutput) {
    UseFiles();
    g_fInhibitDefaultOutput = true;
    testing::internal::CaptureStdout();
    rel_csol.Output("release %d\n", 1);
    dbg_csol.Output("debug %s", "a");
    dbg_csol.Output("%s\n", "b");
    rel_csol.Output(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(ReadAll(m_output), "release 1\n");
    EXPECT_EQ(ReadAll(m_debugOutput), "debug ab\n") << "no line end of its own, appended per line";

    // A switch off writes no file even with a name set.
    g_DebugConsoleOutput = false;
    dbg_csol.Output("more\n");
    EXPECT_EQ(ReadAll(m_debugOutput), "debug ab\n");
}

TEST_F(ConsoleTest, LongLineIsWholeOnStandardOutputAndCutElsewhere) {
    UseFiles();
    g_bSendDebuggerOutput = true;
    g_OutputDebugOutput = true;
    g_SupportServices.debugBufferOutput = [](const char* text) { g_debugger.emplace_back(text); };
    std::string line(5000, 'x');
    testing::internal::CaptureStdout();
    rel_csol.Output("%s", line.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), line);
    ASSERT_EQ(g_debugger.size(), 1u);
    EXPECT_EQ(g_debugger[0], line.substr(0, 4095));
    EXPECT_EQ(ReadAll(m_output), line.substr(0, 4095));

    // The debugger gets nothing once it no longer asks.
    g_bSendDebuggerOutput = false;
    rel_csol.Output("quiet\n");
    EXPECT_EQ(g_debugger.size(), 1u);
}

TEST_F(ConsoleTest, TextWithFormatDirectivesReachesTheSystemLogAsData) {
    // A game's text may carry '%' directives; read as a format they would
    // fetch arguments that were never passed.
    g_OutputDebugOutput = true;
    g_fInhibitDefaultOutput = true;
    UseFiles();
    rel_csol.Output("%s", "100%% %s%s%s%n %x\n");
    EXPECT_EQ(ReadAll(m_output), "100%% %s%s%s%n %x\n");
}

} // namespace
