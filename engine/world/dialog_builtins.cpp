// Dialog, high-score and file-dialog builtins: message, question, text-input
// and login dialogs (asynchronous ones queued through input_query.h), the
// error and information builtins, the open and save panels, and the
// built-in high-score table with its drawing.
#include <cstdio>
#include <string>

#include "engine/graphics/text_draw.h"
#include "engine/graphics/window_glue.h"
#include "engine/runner/load/high_score.h"
#include "engine/script/code/builtin_args.h"
#include "engine/script/code/function_table.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/script_services.h"
#include "engine/script/value/ref_string.h"
#include "engine/support/console.h"
#include "engine/support/files/file_whitelist.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/memory/scoped_block.h"
#include "engine/world/input_query.h"
#include "engine/world/world_builtins.h"
#include "engine/world/world_services.h"

namespace {

const char* Caption() {
    return g_pWindowCaption != nullptr ? g_pWindowCaption : "";
}

// The text form of a value (a string's own text).
std::string TextOf(const RValue* value) {
    if (KindOf(*value) == VALUE_STRING) {
        const char* text = value->pRefString != nullptr ? value->pRefString->get() : nullptr;
        return text != nullptr ? text : "";
    }
    ScopedBlock<char> buffer;
    char* pos = nullptr;
    int capacity = 0;
    STRING_RValue(&pos, buffer.slot(), &capacity, value);
    return buffer.get() != nullptr ? std::string(buffer.get(), (size_t)(pos - buffer.get())) : std::string();
}

void SetText(RValue& result, const char* text) {
    FREE_RValue(&result);
    OvCreateString(&result, text != nullptr ? text : "");
}

// The synchronous forms not offered here: a message naming the replacement.
void NotOffered(RValue& result, const char* name, const char* replacement) {
    char text[256];
    snprintf(text, sizeof text, "'%s' has been deprecated on this platform.\nPlease use '%s' instead.", name,
             replacement);
    InputQuery::ShowMessageASync(Caption(), text);
    g_ScriptServices.ioClear();
    SetUndefined(result);
}

void F_ShowMessage(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    const std::string text = TextOf(a.get());
    g_ScriptServices.showMessage(text.c_str());
    g_ScriptServices.ioClear();
}

// (value): queues the dialog with the value's text; its request id.
void QueueWithText(int (*queue)(const char*, const char*), RValue& result, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    const std::string text = TextOf(a.get());
    SetReal(result, queue(Caption(), text.c_str()));
    g_ScriptServices.ioClear();
}

void F_ShowMessageAsync(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    QueueWithText(InputQuery::ShowMessageASync, result, argc, args);
}

void F_ShowQuestion(RValue& result, CInstance*, CInstance*, int, RValue*) {
    NotOffered(result, "show_question", "show_question_async");
}

void F_ShowQuestionAsync(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    QueueWithText(InputQuery::QuestionAsync, result, argc, args);
}

void F_GetString(RValue& result, CInstance*, CInstance*, int, RValue*) {
    NotOffered(result, "get_string", "get_string_async");
}

void F_GetInteger(RValue& result, CInstance*, CInstance*, int, RValue*) {
    NotOffered(result, "get_integer", "get_integer_async");
}

// get_string_async and get_integer_async: (message, default).
void F_GetStringAsync(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<2> a(argc, args, 2);
    const std::string message = OvGetString(a.get(), 0);
    const std::string text = TextOf(&a[1]);
    SetReal(result, InputQuery::InputAsync(Caption(), message.c_str(), text.c_str()));
}

void F_GetLoginAsync(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<2> a(argc, args, 2);
    const std::string user = OvGetString(a.get(), 0);
    const std::string password = OvGetString(a.get(), 1);
    SetReal(result, InputQuery::LoginASync(user.c_str(), password.c_str()));
}

void F_ShowError(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<2> a(argc, args, 2);
    const std::string text = OvGetString(a.get(), 0);
    OvGetBool(a.get(), 1); // read; changes nothing
    OvErrorC(text.c_str());
}

void F_ShowInfo(RValue&, CInstance*, CInstance*, int, RValue*) {
    rel_csol.Output("show_info(str) not supported\n");
    g_ScriptServices.ioClear();
}

void F_LoadInfo(RValue& result, CInstance*, CInstance*, int, RValue*) {
    rel_csol.Output("load_info(str) not supported\n");
    SetReal(result, 0.0);
}

using FilePanel = char* (*)(const char*, const char*, const char*, const char*);

// (filter, default name[, directory, title]): the chosen path, whitelisted,
// or "" when cancelled.
void FileName(FilePanel panel, OvWhitelistFilename** whitelist, bool ext, RValue& result, int argc,
              RValue* args) {
    BuiltinArgs<4> a(argc, args, ext ? 4 : 2);
    const std::string filter = OvGetString(a.get(), 0);
    const std::string name = OvGetString(a.get(), 1);
    std::string directory, title;
    if (ext) {
        directory = OvGetString(a.get(), 2);
        title = OvGetString(a.get(), 3);
    }
    char* path =
        panel(filter.c_str(), name.c_str(), ext ? directory.c_str() : nullptr, ext ? title.c_str() : nullptr);
    if (path != nullptr) AddToWhiteList(whitelist, path, false);
    SetText(result, path);
    MemoryManager::Free(path);
    g_ScriptServices.ioClear();
}

void F_GetOpenFileName(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    FileName(g_WorldServices.getOpenFileName, &g_pLoadWhitelist, false, result, argc, args);
}
void F_GetSaveFileName(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    FileName(g_WorldServices.getSaveFileName, &g_pSaveWhitelist, false, result, argc, args);
}
void F_GetOpenFileNameExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    FileName(g_WorldServices.getOpenFileName, &g_pLoadWhitelist, true, result, argc, args);
}
void F_GetSaveFileNameExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    FileName(g_WorldServices.getSaveFileName, &g_pSaveWhitelist, true, result, argc, args);
}

void F_HighscoreClear(RValue&, CInstance*, CInstance*, int, RValue*) {
    HighScore_Clear();
}

void F_HighscoreAdd(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<2> a(argc, args, 2);
    const std::string name = OvGetString(a.get(), 0);
    HighScore_Add(name.c_str(), OvGetInt32(a.get(), 1));
}

void F_HighscoreValue(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    SetReal(result, HighScore_Value(OvGetInt32(a.get(), 0)));
}

void F_HighscoreName(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    const char* name = nullptr;
    HighScore_Name(name, OvGetInt32(a.get(), 0));
    SetText(result, name);
}

void F_DrawHighscore(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<4> a(argc, args, 4);
    const int x1 = OvGetInt32(a.get(), 0);
    const int y1 = OvGetInt32(a.get(), 1);
    const int x2 = OvGetInt32(a.get(), 2);
    const int y2 = OvGetInt32(a.get(), 3);
    const int step = (y2 - y1) / kHighScoreCount;
    int y = y1;
    for (int place = 1; place <= kHighScoreCount; ++place, y += step) {
        const char* name = nullptr;
        HighScore_Name(name, place);
        GR_Text_Draw((float)x1, (float)y, name != nullptr ? name : "", -1, -1);
        char score[16];
        snprintf(score, sizeof score, "%d", HighScore_Value(place));
        GR_Text_Draw((float)(x2 - GR_Text_Width(score, -1, -1)), (float)y, score, -1, -1);
    }
}

} // namespace

void RegisterDialogBuiltins() {
    Function_Add("show_message", F_ShowMessage, 1, true);
    Function_Add("show_message_async", F_ShowMessageAsync, 1, true);
    Function_Add("show_question", F_ShowQuestion, 1, true);
    Function_Add("show_question_async", F_ShowQuestionAsync, 1, true);
    Function_Add("get_string", F_GetString, 2, true);
    Function_Add("get_string_async", F_GetStringAsync, 2, true);
    Function_Add("get_integer", F_GetInteger, 2, true);
    Function_Add("get_integer_async", F_GetStringAsync, 2, true);
    Function_Add("get_login_async", F_GetLoginAsync, 2, true);
    Function_Add("show_error", F_ShowError, 2, true);
    Function_Add("show_info", F_ShowInfo, 0, true);
    Function_Add("load_info", F_LoadInfo, 1, true);
    Function_Add("get_open_filename", F_GetOpenFileName, 2, true);
    Function_Add("get_save_filename", F_GetSaveFileName, 2, true);
    Function_Add("get_open_filename_ext", F_GetOpenFileNameExt, 4, true);
    Function_Add("get_save_filename_ext", F_GetSaveFileNameExt, 4, true);
    Function_Add("highscore_clear", F_HighscoreClear, 0, true);
    Function_Add("highscore_add", F_HighscoreAdd, 2, true);
    Function_Add("highscore_value", F_HighscoreValue, 1, true);
    Function_Add("highscore_name", F_HighscoreName, 1, true);
    Function_Add("draw_highscore", F_DrawHighscore, 4, true);
}
