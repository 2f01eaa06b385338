// The dialog builtins with fake panels: dialogs queued and shown one at a
// time, the panels' answers delivered by the asynchronous phase as event 63
// with their maps; the file panels, the error and high-score builtins.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tests/graphics/fixed_font.h"
#include "engine/graphics/text_draw.h"
#include "engine/runner/frame/async_events.h"
#include "engine/runner/load/high_score.h"
#include "engine/support/ds/ds_handles.h"
#include "engine/support/ds/ds_map.h"
#include "engine/support/files/file_whitelist.h"
#include "engine/world/builtin_families.h"
#include "engine/world/dialog_requests.h"
#include "engine/world/input_query.h"
#include "engine/world/world_services.h"
#include "tests/builtins/call_by_name.h"
#include "tests/runner/input_events_fixture.h"

namespace {

struct Shown {
    std::string kind, first, second, third;
    int id;
};
std::vector<Shown> g_shown;
int g_shownId = -1;
const char* g_chosenPath = nullptr;

std::string S(const char* text) {
    return text != nullptr ? text : "<null>";
}
void FakeInput(const char* caption, const char* message, const char* text, int id) {
    g_shownId = id;
    g_shown.push_back({"input", S(caption), S(message), S(text), id});
}
void FakeQuestion(const char* caption, const char* message, int id) {
    g_shownId = id;
    g_shown.push_back({"question", S(caption), S(message), "", id});
}
void FakeMessage(const char* caption, const char* message, int id) {
    g_shown.push_back({"message", S(caption), S(message), "", id});
}
void FakeLogin(const char* user, const char* password, int id) {
    g_shown.push_back({"login", S(user), S(password), "", id});
}
int FakeShownDialog() {
    return g_shownId;
}
void FakeSetShownDialog(int id) {
    g_shownId = id;
}
char* FakeFilePanel(const char*, const char*, const char*, const char*) {
    return OvStrDup(g_chosenPath);
}

// The event maps seen, as "key=value" texts in key order.
std::vector<std::map<std::string, std::string>> g_events;

std::string ValueText(const RValue& v) {
    if (KindOf(v) == VALUE_STRING) return v.pRefString->get();
    char number[32];
    snprintf(number, sizeof number, "%g", v.val);
    return number;
}

void SeeMap(CInstance*) {
    std::map<std::string, std::string> seen;
    CDS_Map* map = GetDsMap(g_HTTP_AsyncLoad);
    ASSERT_NE(map, nullptr);
    for (const char* key : {"id", "status", "result", "value", "username", "password"}) {
        OvRValue k;
        OvCreateString(&k, key);
        if (MapStore* entry = map->Find(&k)) seen[key] = ValueText(entry->m_value);
    }
    g_events.push_back(seen);
}

class DialogBuiltinsTest : public eventrec::EventRoomTest {
protected:
    void SetUp() override {
        EventRoomTest::SetUp();
        g_fErrorsThrow = true;
        InitInteractionFunctions();
        LoadObjects({{{7, 63}}});
        InRoom(0);
        eventrec::Body() = SeeMap;
        g_shown.clear();
        g_events.clear();
        g_shownId = -1;
        g_WorldServices.inputDialogAsync = FakeInput;
        g_WorldServices.questionDialogAsync = FakeQuestion;
        g_WorldServices.showMessage = FakeMessage;
        g_WorldServices.loginDialogAsync = FakeLogin;
        g_WorldServices.shownDialog = FakeShownDialog;
        g_WorldServices.setShownDialog = FakeSetShownDialog;
        g_WorldServices.getOpenFileName = FakeFilePanel;
        g_WorldServices.getSaveFileName = FakeFilePanel;
    }
    void TearDown() override {
        HttpRequests_Clear();
        EventRoomTest::TearDown();
    }
};

int IdOf(const OvRValue& v) {
    EXPECT_EQ(KindOf(v), (uint32_t)VALUE_REAL);
    return (int)v.val;
}

TEST_F(DialogBuiltinsTest, MessagesAreShownOneAtATimeInCallOrder) {
    std::vector<int> ids;
    for (const char* text : {"one", "two", "three"})
        ids.push_back(IdOf(CallBuiltinByName("show_message_async", {TextArg(text)})));
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_LT(ids[0], ids[1]);
    EXPECT_LT(ids[1], ids[2]);

    for (int step = 0; step < 3; ++step) {
        ASSERT_EQ(g_shown.size(), (size_t)step + 1) << "one window at a time";
        EXPECT_EQ(g_shown.back().kind, "message");
        EXPECT_EQ(g_shown.back().second, std::vector<std::string>({"one", "two", "three"})[step]);
        EXPECT_EQ(g_shown.back().id, ids[step]);
        HandleAsyncEvents();
        EXPECT_EQ(g_events.size(), (size_t)step) << "no event before the answer";
        InputQuery::SetResult(g_shown.back().id, 1, OvStrDup("OK"));
        HandleAsyncEvents();
        ASSERT_EQ(g_events.size(), (size_t)step + 1);
        EXPECT_EQ(g_events.back()["id"], std::to_string(ids[step]));
        EXPECT_EQ(g_events.back()["status"], "1");
    }
    EXPECT_EQ(g_pFirstDialog, nullptr);
    // An answer for no pending dialog is dropped.
    InputQuery::SetResult(ids[0], 1, OvStrDup("late"));
    HandleAsyncEvents();
    EXPECT_EQ(g_events.size(), 3u);
}

TEST_F(DialogBuiltinsTest, InputAndQuestionResults) {
    const int first = IdOf(CallBuiltinByName("get_string_async", {TextArg("Age?"), NumArg(7)}));
    const int second = IdOf(CallBuiltinByName("get_integer_async", {TextArg("Count?"), TextArg("")}));
    const int third = IdOf(CallBuiltinByName("show_question_async", {TextArg("Sure?")}));
    ASSERT_EQ(g_shown.size(), 1u);
    EXPECT_EQ(g_shown[0].second, "Age?");
    EXPECT_EQ(g_shown[0].third, "7");

    InputQueryHandleReturn("42abc");
    EXPECT_EQ(g_shownId, -1);
    HandleAsyncEvents();
    InputQueryHandleReturn("");
    HandleAsyncEvents();
    ASSERT_EQ(g_shown.size(), 3u);
    EXPECT_EQ(g_shown[2].kind, "question");
    InputQueryQuestionHandleReturn(false);
    HandleAsyncEvents();

    using Event = std::map<std::string, std::string>;
    ASSERT_EQ(g_events.size(), 3u);
    EXPECT_EQ(g_events[0],
              (Event{{"id", std::to_string(first)}, {"result", "42abc"}, {"value", "42"}, {"status", "1"}}));
    EXPECT_EQ(g_events[1],
              (Event{{"id", std::to_string(second)}, {"result", ""}, {"value", "0"}, {"status", "0"}}));
    EXPECT_EQ(g_events[2],
              (Event{{"id", std::to_string(third)}, {"result", "0"}, {"value", "0"}, {"status", "0"}}));
}

TEST_F(DialogBuiltinsTest, LoginResults) {
    using Event = std::map<std::string, std::string>;
    struct Row {
        int length;
        const char* answer;
        Event expected;
    } rows[] = {
        {3, "abc#p#ss", {{"username", "abc"}, {"password", "p#ss"}, {"status", "4"}}},
        {0, "", {{"username", ""}, {"password", ""}, {"status", "0"}}},
        // A length beyond the text is kept within it.
        {99, "ab", {{"username", "ab"}, {"password", ""}, {"status", "3"}}},
        {-4, "", {{"username", ""}, {"password", ""}, {"status", "0"}}},
    };
    for (const Row& r : rows) {
        g_events.clear();
        const int id = IdOf(CallBuiltinByName("get_login_async", {TextArg("bob"), TextArg("secret")}));
        ASSERT_FALSE(g_shown.empty());
        EXPECT_EQ(g_shown.back().kind, "login");
        EXPECT_EQ(g_shown.back().first, "bob");
        EXPECT_EQ(g_shown.back().second, "secret");
        InputQuery::SetUserNamePassword(id, r.length, OvStrDup(r.answer));
        HandleAsyncEvents();
        ASSERT_EQ(g_events.size(), 1u) << r.answer;
        Event expected = r.expected;
        expected["id"] = std::to_string(id);
        EXPECT_EQ(g_events[0], expected) << r.answer;
    }
}

TEST_F(DialogBuiltinsTest, NotOfferedFormsErrorsAndFilePanels) {
    OvRValue r = CallBuiltinByName("show_question", {TextArg("Sure?")});
    EXPECT_EQ(KindOf(r), (uint32_t)VALUE_UNDEFINED);
    ASSERT_EQ(g_shown.size(), 1u);
    EXPECT_EQ(
        g_shown[0].second,
        "'show_question' has been deprecated on this platform.\nPlease use 'show_question_async' instead.");

    EXPECT_NE(CallBuiltinError("show_error", {TextArg("at 100%d %s"), NumArg(1)}).find("at 100%d %s"),
              std::string::npos);

    g_chosenPath = nullptr;
    EXPECT_STREQ(
        CallBuiltinByName("get_open_filename", {TextArg("*.txt"), TextArg("a.txt")}).pRefString->get(), "");
    EXPECT_EQ(g_pLoadWhitelist, nullptr);
    g_chosenPath = "/tmp/picked/level.txt";
    EXPECT_STREQ(
        CallBuiltinByName("get_save_filename_ext", {TextArg(""), TextArg(""), TextArg("/tmp"), TextArg("T")})
            .pRefString->get(),
        g_chosenPath);
    EXPECT_TRUE(IsFilenameInWhiteList(g_pSaveWhitelist, g_chosenPath));
    EXPECT_EQ(g_pLoadWhitelist, nullptr);
}

TEST_F(DialogBuiltinsTest, HighScoreTable) {
    CallBuiltinByName("highscore_clear");
    CallBuiltinByName("highscore_add", {TextArg("ann"), NumArg(50)});
    CallBuiltinByName("highscore_add", {TextArg("bo"), NumArg(70.9)});
    EXPECT_EQ(CallBuiltinNumber("highscore_value", {NumArg(1)}), 70);
    EXPECT_STREQ(CallBuiltinByName("highscore_name", {NumArg(2)}).pRefString->get(), "ann");
    EXPECT_EQ(CallBuiltinNumber("highscore_value", {NumArg(11)}), 0);
    EXPECT_STREQ(CallBuiltinByName("highscore_name", {NumArg(0)}).pRefString->get(), "");
}

// A font of 10-pixel advances that records where each line is drawn.
class PlacesFont : public CFixedFont {
public:
    PlacesFont() { m_height = 12; }
    int GetShift(uint32_t) override { return 10; }
    void Draw_String(float x, float y, const uint32_t* text, uint32_t, float) override {
        std::string line;
        for (; *text != 0; ++text)
            line += (char)*text;
        places.push_back({x, y, line});
    }
    struct Place {
        float x, y;
        std::string text;
        bool operator==(const Place&) const = default;
    };
    std::vector<Place> places;
};

TEST_F(DialogBuiltinsTest, DrawHighscorePlacesTenRows) {
    PlacesFont* font = new PlacesFont(); // the reset deletes it
    Graphics_Text::deffont = font;
    CallBuiltinByName("highscore_clear");
    CallBuiltinByName("highscore_add", {TextArg("ann"), NumArg(1234)});
    CallBuiltinByName("draw_highscore", {NumArg(0), NumArg(0), NumArg(200), NumArg(105)});
    ASSERT_EQ(font->places.size(), 20u);
    using Place = PlacesFont::Place;
    EXPECT_EQ(font->places[0], (Place{0, 0, "ann"}));
    EXPECT_EQ(font->places[1], (Place{160, 0, "1234"})) << "right-aligned at x2";
    EXPECT_EQ(font->places[2], (Place{0, 10, "<nobody>"}));
    EXPECT_EQ(font->places[19], (Place{190, 90, "0"}));
}

} // namespace
