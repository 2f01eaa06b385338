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

    const int unanswered = Pending(kDialogMessage);
    ShowMessage("boom");
    EXPECT_TRUE(Logged("Farolt: boom\n"));
    EXPECT_EQ(Answer(unanswered), "<pending>") << "an engine message answers no request";

    const int message = Pending(kDialogMessage);
    showMessage("Title", "hello", message);
    EXPECT_EQ(Answer(message), "status=1 text=OK bytes=2");
    EXPECT_EQ(g_idDialog, -1);
    EXPECT_TRUE(Logged("hello"));

    const int question = Pending(kDialogQuestion);
    questionDialogAsync("caption", "Sure?", question);
    EXPECT_EQ(Answer(question), "status=1 text=1 bytes=1");
    EXPECT_FALSE(QuestionQueryVisible());

    // The text-input panel answers its default text, with and without a delegate.
    const int bob = Pending(kDialogInput);
    inputDialogAsync("caption", "Name?", "Bob", bob);
    macRunnerDelegate = nullptr;
    const int ann = Pending(kDialogInput);
    inputDialogAsync("caption", "Name?", "Ann", ann);
    EXPECT_EQ(Answer(bob), "status=1 text=Bob bytes=3");
    EXPECT_EQ(Answer(ann), "status=1 text=Ann bytes=3");
    EXPECT_EQ(g_idDialog, -1);
    EXPECT_FALSE(InputQueryVisible());
    EXPECT_TRUE(Logged("Name?"));
}

TEST_F(MessageWindowsTest, EngineMessageLeavesAPendingDialogUnanswered) {
    const int input = Pending(kDialogInput);
    g_idDialog = input; // an input dialog is up
    ShowMessage("a script error");
    EXPECT_EQ(Answer(input), "<pending>");
    EXPECT_EQ(g_idDialog, input);
}

TEST_F(MessageWindowsTest, LoginPanelAnswers) {
    EXPECT_EQ(LoginAnswerText("", "s#cret"), "#s#cret");
    EXPECT_EQ(LoginAnswerText("bob", "pw"), "bob#pw");
    struct Case {
        const char* name;
        const char* user;
        bool ok;
        bool pending;
        const char* answer; // of the request, "<none>" for no request
    };
    // The user name ends at a NUL; the password follows it.
    const Case cases[] = {
        {"empty user still passes # and the password", "", true, true, "status=0 text= bytes=7"},
        {"user name length", "bob", true, true, "status=4 text=bob bytes=10"},
        {"cancel", "bob", false, true, "status=0 text= bytes=0"},
        {"no request pending", "bob", true, false, "<none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int request = c.pending ? Pending(kDialogLogin) : -1;
        g_idDialog = request;
        LoginPanel panel;
        panel.setUsername(c.user);
        panel.setPassword("s#cret");
        if (c.ok)
            panel.pressOK();
        else
            panel.pressCancel();
        EXPECT_EQ(Answer(request), c.answer);
        EXPECT_EQ(g_idDialog, -1);
        EXPECT_TRUE(panel.textPassword.empty() && panel.textUsername.empty());
    }
}

TEST_F(MessageWindowsTest, LoginDialogIsCancelledWithoutLoggingThePassword) {
    const int login = Pending(kDialogLogin);
    loginDialogAsync("bob", "hunter2", login);
    EXPECT_EQ(Answer(login), "status=0 text= bytes=0");
    EXPECT_EQ(g_idDialog, -1);
    EXPECT_TRUE(Logged("Login dialog " + std::to_string(login)));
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
