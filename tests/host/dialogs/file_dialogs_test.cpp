// The file panels: the filter grammar, the chooser's arguments and answers
// (a fake "zenity" first on PATH), cancel, no chooser, and headless runs.
#include "engine/host/dialogs/file_dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/host/engine_services.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/run_globals.h"
#include "tests/common/fake_program.h"

namespace {

class FileDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        g_fHeadless = false;
    }
    void TearDown() override {
        g_fHeadless = false;
        Engine_ResetForTests();
    }
};

// The answer as a string ("<null>" for none), freed.
std::string Answer(char* path) {
    std::string text = path != nullptr ? path : "<null>";
    MemoryManager::Free(path);
    return text;
}

TEST_F(FileDialogsTest, FilterGrammar) {
    using List = std::vector<std::string>;
    const struct {
        const char* filter;
        bool restricted;
        List extensions;
    } cases[] = {
        {"Images|*.png;*.jpg|Text|*.txt", true, {"png", "jpg", "txt"}},
        {"Text files|*.txt", true, {"txt"}},
        {"Images|*.png|Text", true, {"png"}}, // the last description has no patterns
        {"*.txt;*.log", true, {"txt", "log"}},
        {"*.*", false, {}},
        {".*", false, {}},
        {"*", false, {}},
        {"*.", false, {}},
        {nullptr, false, {}},
    };
    for (const auto& c : cases) {
        auto list = parseFilterString(c.filter);
        const char* name = c.filter != nullptr ? c.filter : "(null)";
        ASSERT_EQ(list != nullptr, c.restricted) << name;
        if (list) {
            EXPECT_EQ(*list, c.extensions) << name;
        }
    }
}

TEST_F(FileDialogsTest, ChooserArgumentsAndItsAnswer) {
    testsupport::FakeProgram zenity("zenity", "echo '/home/user/My Pictures/cat.png'");
    EXPECT_EQ(Answer(OvGetOpenFileName("Images|*.png;*.jpg|Text|*.txt", "cat.png", "/home/user/pics",
                                       "Pick one; $(rm -rf ~)")),
              "/home/user/My Pictures/cat.png");
    EXPECT_EQ(
        zenity.WaitForCall(),
        (std::vector<std::string>{"--file-selection", "--title=Pick one; $(rm -rf ~)",
                                  "--filename=/home/user/pics/cat.png", "--file-filter=*.png *.jpg *.txt"}));

    testsupport::FakeProgram save("zenity", "echo /tmp/out.sav");
    EXPECT_EQ(Answer(OvGetSaveFileName("*.*", nullptr, "/tmp/", nullptr)), "/tmp/out.sav");
    EXPECT_EQ(save.WaitForCall(),
              (std::vector<std::string>{"--file-selection", "--save", "--filename=/tmp/"}))
        << "no restriction for every file";
}

TEST_F(FileDialogsTest, CancelNoChooserAndHeadlessAnswerNull) {
    {
        testsupport::FakeProgram cancel("zenity", "exit 1");
        EXPECT_EQ(Answer(OvGetOpenFileName("Text|*.txt", nullptr, nullptr, nullptr)), "<null>");
        EXPECT_EQ(cancel.WaitForCall(),
                  (std::vector<std::string>{"--file-selection", "--file-filter=*.txt"}));
    }
    {
        testsupport::FakeProgram empty("zenity", "");
        EXPECT_EQ(Answer(OvGetSaveFileName(nullptr, nullptr, nullptr, nullptr)), "<null>")
            << "no path printed";
    }
    {
        // No chooser on PATH at all.
        testsupport::FakeProgram other("not-zenity", "");
        std::string oldPath = getenv("PATH");
        setenv("PATH", other.Folder().c_str(), 1);
        EXPECT_EQ(Answer(OvGetOpenFileName(nullptr, nullptr, nullptr, nullptr)), "<null>");
        setenv("PATH", oldPath.c_str(), 1);
    }
    {
        testsupport::FakeProgram zenity("zenity", "echo /tmp/x");
        g_fHeadless = true;
        EXPECT_EQ(Answer(OvGetOpenFileName(nullptr, nullptr, nullptr, nullptr)), "<null>");
        EXPECT_EQ(Answer(OvGetSaveFileName(nullptr, nullptr, nullptr, nullptr)), "<null>");
        EXPECT_TRUE(zenity.Calls().empty()) << "nothing is started headless";
    }
}

} // namespace
