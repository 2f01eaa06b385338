// The message boxes' buttons from the panels' slots, the error, question and
// text-input panels answered at once when windows cannot be shown, the login
// panel's answers (never its password in the log), and the debug window's
// actions.
#include "engine/host/dialogs/message_windows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/host/app/host_setup.h"
#include "engine/runner/frame/frame_loop.h"
#include "tests/host/dialogs/dialog_fixture.h"

namespace {

using testdialogs::DialogTest;

class MessageWindowsTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        g_fHeadless = true; // nothing may wait for a player in a test
    }
};

TEST_F(MessageWindowsTest, MessageBoxButtonsFollowTheLabelledSlots) {
    const uint32_t kReturn = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    const uint32_t kEscape = SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    struct Case {
        std::vector<const char*> labels;
        std::vector<int> ids;
        std::vector<uint32_t> flags;
    };
    const Case cases[] = {
        {{"OK", "No"}, {0, 1}, {kReturn, kEscape}},
        {{"OK", "", "Cancel"}, {0, 2}, {kReturn, kEscape}}, // slot 1 has no button
        {{"", nullptr, "Only"}, {2}, {kReturn | kEscape}},
        {{"OK"}, {0}, {kReturn | kEscape}},
        {{"", ""}, {}, {}},
    };
    for (const Case& c : cases) {
        auto buttons = MessageBoxButtons(c.labels.data(), (int)c.labels.size());
        std::vector<int> ids;
        std::vector<uint32_t> flags;
        for (const SDL_MessageBoxButtonData& b : buttons) {
            ids.push_back(b.buttonid);
            flags.push_back(b.flags);
            EXPECT_STREQ(b.text, c.labels[b.buttonid]);
        }
        EXPECT_EQ(ids, c.ids) << c.labels.size() << " slots";
        EXPECT_EQ(flags, c.flags);
    }
}

TEST_F(MessageWindowsTest, WindowsAnswerAtOnceWithTheirFirstButtonWhenTheyCannotBeShown) {
    EXPECT_FALSE(Dialogs_CanShow());

    ShowMessage("boom");
    EXPECT_TRUE(Logged("Farolt: boom\n"));
    EXPECT_TRUE(Details("InputQuery::SetResult").empty()) << "an engine message answers no request";

    showMessage("Title", "hello", 5);
    EXPECT_EQ(Details("InputQuery::SetResult"), std::vector<std::string>{"id=5 status=1 text=OK"});
    EXPECT_EQ(g_idDialog, -1);
    EXPECT_TRUE(Logged("hello"));

    DisplayQuestionView("Sure?");
    EXPECT_EQ(Details("InputQueryQuestionHandleReturn"), std::vector<std::string>{"1"});
    EXPECT_FALSE(QuestionQueryVisible());

    // The text-input panel answers its default text, with and without a delegate.
    DisplayMessageView("caption", "Name?", "Bob");
    macRunnerDelegate = nullptr;
    DisplayMessageView("caption", "Name?", "Ann");
    EXPECT_EQ(Details("InputQueryHandleReturn"), (std::vector<std::string>{"Bob", "Ann"}));
    EXPECT_FALSE(InputQueryVisible());
    EXPECT_TRUE(Logged("Name?"));
}

TEST_F(MessageWindowsTest, EngineMessageLeavesAPendingDialogUnanswered) {
    g_idDialog = 7; // an input dialog is up
    ShowMessage("a script error");
    EXPECT_TRUE(Details("InputQuery::SetResult").empty());
    EXPECT_EQ(g_idDialog, 7);
}

TEST_F(MessageWindowsTest, LoginPanelAnswers) {
    EXPECT_EQ(LoginAnswerText("", "s#cret"), "#s#cret");
    EXPECT_EQ(LoginAnswerText("bob", "pw"), "bob#pw");
    struct Case {
        const char* name;
        const char* user;
        bool ok;
        int request;
        const char* detail; // of SetUserNamePassword, "" for no call
    };
    const Case cases[] = {
        {"empty user still passes # and the password", "", true, 3, "id=3 length=0 bytes=7"},
        {"user name length", "bob", true, 4, "id=4 length=3 bytes=10"},
        {"cancel", "bob", false, 5, "id=5 length=0 bytes=0"},
        {"no request pending", "bob", true, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testdialogs::Calls().clear();
        g_idDialog = c.request;
        LoginPanel panel;
        panel.setUsername(c.user);
        panel.setPassword("s#cret");
        if (c.ok)
            panel.pressOK();
        else
            panel.pressCancel();
        std::vector<std::string> details = Details("InputQuery::SetUserNamePassword");
        EXPECT_EQ(details,
                  c.detail[0] != '\0' ? std::vector<std::string>{c.detail} : std::vector<std::string>{});
        EXPECT_EQ(g_idDialog, -1);
        EXPECT_TRUE(panel.textPassword.empty() && panel.textUsername.empty());
    }
}

TEST_F(MessageWindowsTest, LoginDialogIsCancelledWithoutLoggingThePassword) {
    loginDialogAsync("bob", "hunter2", 4);
    EXPECT_EQ(Details("InputQuery::SetUserNamePassword"), std::vector<std::string>{"id=4 length=0 bytes=0"});
    EXPECT_EQ(g_idDialog, -1);
    EXPECT_TRUE(Logged("Login dialog 4"));
    EXPECT_FALSE(Logged("hunter2"));
}

TEST_F(MessageWindowsTest, DebugWindowCannotPauseOverTheMessageWindow) {
    d_.windowMessage.active = true;
    Run_Paused = false;
    d_.debugWindowPause();
    d_.debugWindowSingleStep();
    EXPECT_FALSE(Run_Paused);
    EXPECT_FALSE(d_.singleStep);

    d_.windowMessage.active = false;
    d_.debugWindowSingleStep();
    EXPECT_TRUE(Run_Paused);
    EXPECT_TRUE(d_.singleStep);
    d_.debugWindowRun();
    EXPECT_FALSE(Run_Paused);

    d_.enterState(11);
    d_.debugWindowSingleStop();
    EXPECT_EQ(d_.engineState, 12);
    d_.enterState(13);
    d_.debugWindowSingleStop();
    EXPECT_EQ(d_.engineState, 13);
}

} // namespace
