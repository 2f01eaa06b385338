// The global built-in variable rows, registered in their fixed order.
//
// Design notes:
// - Background and view rows are generated from member pointers, so each
//   field has one getter and one setter template instead of eight near-copies.
// - room_speed stores the rounded value in both runner modes: the check
//   rejects values that round below 1, so a stored speed is never 0.
// - Rows that need the room test for it even where the room record alone
//   would be read (room_speed, view_surface_id, view_camera).
#include "engine/script/code/builtin_globals.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/audio/audio_mixer.h"
#include "engine/builtins/date_time.h"
#include "engine/builtins/ovkin_variables.h"
#include "engine/graphics/display_state.h"
#include "engine/graphics/graphics_perf.h"
#include "engine/graphics/views.h"
#include "engine/graphics/gl/matrices.h"
#include "engine/host/input/io_state.h"
#include "engine/support/files/load_save.h"
#include "engine/render/background.h"
#include "engine/rollback/rollback_variables.h"
#include "engine/support/console.h"
#include "engine/runner/rooms/room.h"
#include "engine/support/run_globals.h"
#include "engine/runner/frame/run_state.h"
#include "engine/script/code/code.h"
#include "engine/script/value/conversions.h"
#include "engine/script/instance/events.h"
#include "engine/script/instance/instance.h"
#include "engine/script/code/options.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/script_array.h"
#include "engine/script/code/variable_names.h"
#include "engine/support/files/file_utils.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/threads/timing.h"

RValue* Argument = nullptr;
int32_t g_ArgumentCount = 0;

namespace {

constexpr int kNumArguments = 16;
constexpr int kOtherEvent = 7;
constexpr int kNoMoreLives = 6;
constexpr int kNoMoreHealth = 9;

// --- value helpers ----------------------------------------------------------
int RoundInt(const RValue* value) {
    return OvTruncToInt32(std::nearbyint(value->asReal()));
}
bool RoundBool(const RValue* value) {
    return RoundInt(value) > 0;
}
int Index8(int index) {
    return (unsigned)index > 7u ? 0 : index;
}
const char* StringText(const RValue* value) {
    return value->pRefString != nullptr && value->pRefString->get() != nullptr ? value->pRefString->get()
                                                                               : "";
}

using Getter = bool (*)(CInstance*, int, RValue*);
using Setter = bool (*)(CInstance*, int, RValue*);

// --- arguments ---------------------------------------------------------------
bool GV_ArgumentRelative(CInstance*, int, RValue* r) {
    return AnswerReal(r, Argument_Relative ? 1.0 : 0.0);
}
bool GV_Argument(CInstance*, int index, RValue* r) {
    if (index < 0 || index >= g_ArgumentCount || Argument == nullptr) {
        OvError("illegal access of argument, argument is not provided to script");
        return false;
    }
    COPY_RValue(r, &Argument[index]);
    return true;
}
bool SV_Argument(CInstance*, int index, RValue* v) {
    if (Argument == nullptr) return false;
    ASSIGN_RValue(&Argument[(unsigned)index < (unsigned)kNumArguments ? index : 0], v);
    return true;
}
template <int K> bool GV_ArgumentK(CInstance* inst, int index, RValue* r) {
    if (K >= g_ArgumentCount || Argument == nullptr) return AnswerUndefined(r);
    if (index == ARRAY_INDEX_NO_INDEX) {
        COPY_RValue(r, &Argument[K]);
        return true;
    }
    return GET_RValue(r, &Argument[K], inst, index, false, false);
}
template <int K> bool SV_ArgumentK(CInstance* inst, int index, RValue* v) {
    if (Argument == nullptr) return false;
    SET_RValue(&Argument[K], v, inst, index);
    return true;
}
bool GV_ArgumentCount(CInstance*, int, RValue* r) {
    return AnswerReal(r, g_ArgumentCount);
}

// --- fixed values ----------------------------------------------------------------
bool GV_DebugMode(CInstance*, int, RValue* r) {
    return AnswerReal(r, (g_GameHeaderFlags & 1) == 0 ? 1.0 : 0.0);
}
bool GV_PointerInvalid(CInstance*, int, RValue* r) {
    InitPtr(*r, reinterpret_cast<void*>(intptr_t{-1}));
    return true;
}
bool GV_PointerNull(CInstance*, int, RValue* r) {
    InitPtr(*r, nullptr);
    return true;
}
bool GV_Undefined(CInstance*, int, RValue* r) {
    return AnswerUndefined(r);
}
bool GV_NaN(CInstance*, int, RValue* r) {
    return AnswerReal(r, std::numeric_limits<double>::quiet_NaN());
}
bool GV_Infinity(CInstance*, int, RValue* r) {
    return AnswerReal(r, std::numeric_limits<double>::infinity());
}

// --- room order, transition, score, lives, health -----------------------------------
bool GV_Room(CInstance*, int, RValue* r) {
    return AnswerReal(r, Current_Room);
}
bool SV_Room(CInstance*, int, RValue* v) {
    Command_GotoRoom(RoundInt(v), Transition_Kind);
    return true;
}
bool GV_RoomFirst(CInstance*, int, RValue* r) {
    return AnswerReal(r, Room_First());
}
bool GV_RoomLast(CInstance*, int, RValue* r) {
    return AnswerReal(r, Room_Last());
}
bool GV_TransitionKind(CInstance*, int, RValue* r) {
    return AnswerReal(r, Transition_Kind);
}
bool SV_TransitionKind(CInstance*, int, RValue*) {
    rel_csol.Output("BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn "
                    "SV_TransitionKind() .\n");
    Transition_Kind = 0;
    return true;
}
bool GV_Zero(CInstance*, int, RValue* r) {
    return AnswerReal(r, 0.0);
}
bool SV_Ignore(CInstance*, int, RValue*) {
    return true;
}
bool GV_Score(CInstance*, int, RValue* r) {
    return AnswerReal(r, Score);
}
bool SV_Score(CInstance*, int, RValue* v) {
    Score = RoundInt(v);
    return true;
}
bool GV_Lives(CInstance*, int, RValue* r) {
    return AnswerReal(r, Lives);
}
bool SV_Lives(CInstance*, int, RValue* v) {
    int before = Lives;
    Lives = RoundInt(v);
    if (before > 0 && Lives <= 0) Perform_Event_All(kOtherEvent, kNoMoreLives);
    return true;
}
bool GV_Health(CInstance*, int, RValue* r) {
    return AnswerReal(r, Health);
}
bool SV_Health(CInstance*, int, RValue* v) {
    double before = Health;
    Health = v->asReal();
    if (before > 0 && Health <= 0) Perform_Event_All(kOtherEvent, kNoMoreHealth);
    return true;
}
bool GV_GameId(CInstance*, int, RValue* r) {
    return AnswerReal(r, Game_Id);
}
bool GV_GameDisplayName(CInstance*, int, RValue* r) {
    OvCreateString(r, g_pGameDisplayName != nullptr ? g_pGameDisplayName : "Made with Farolt");
    return true;
}
bool GV_GameProjectName(CInstance*, int, RValue* r) {
    OvCreateString(r, g_pGameProjectName);
    return true;
}
bool GV_GameSaveId(CInstance*, int, RValue* r) {
    CreateDirectoryWithTrailingSlash(r, GetSavePrePend());
    return true;
}
bool GV_WorkingDirectory(CInstance*, int, RValue* r) {
    CreateDirectoryWithTrailingSlash(r, g_pWorkingDirectory);
    return true;
}
bool GV_TempDirectory(CInstance*, int, RValue* r) {
    char* dir = File_TempDir();
    CreateDirectoryWithTrailingSlash(r, dir);
    MemoryManager::Free(dir);
    return true;
}
bool GV_ProgramDirectory(CInstance*, int, RValue* r) {
    char* dir = ExtractFilePath(GetExeName(), true);
    CreateDirectoryWithTrailingSlash(r, dir);
    MemoryManager::Free(dir);
    return true;
}

// --- the room ----------------------------------------------------------------------
bool GV_InstanceCount(CInstance*, int, RValue* r) {
    return AnswerReal(r, Run_Room != nullptr ? Run_Room->m_ActiveCount : -1);
}
bool GV_InstanceId(CInstance*, int index, RValue* r) {
    if (Run_Room == nullptr || index < 0 || index >= Run_Room->m_ActiveCount) return AnswerReal(r, -4);
    CInstance* inst = Run_Room->m_pFirstActive;
    for (int i = 0; i < index && inst != nullptr; ++i)
        inst = inst->m_pNextInRoom;
    return AnswerReal(r, inst != nullptr ? inst->i_id : -4);
}
template <int32_t CRoom::*F> bool GV_RoomInt(CInstance*, int, RValue* r) {
    return AnswerReal(r, Run_Room != nullptr ? Run_Room->*F : -1);
}
template <int32_t CRoom::*F> bool SV_RoomInt(CInstance*, int, RValue* v) {
    if (Run_Room != nullptr) Run_Room->*F = RoundInt(v);
    return true;
}
bool GV_RoomCaption(CInstance*, int, RValue* r) {
    OvCreateString(r, Run_Room != nullptr && Run_Room->m_pCaption != nullptr ? Run_Room->m_pCaption : "");
    return true;
}
bool SV_RoomCaption(CInstance*, int, RValue* v) {
    if (Run_Room == nullptr) return true;
    MemoryManager::Free(Run_Room->m_pCaption);
    Run_Room->m_pCaption = KindOf(*v) == VALUE_STRING ? OvStrDup(StringText(v)) : nullptr;
    return true;
}
bool GV_RoomSpeed(CInstance*, int, RValue* r) {
    if (g_isTarsel) return AnswerReal(r, g_GameTimer.m_frameRate);
    return AnswerReal(r, Run_Room != nullptr ? Run_Room->m_speed : -1);
}
bool SV_RoomSpeed(CInstance*, int, RValue* v) {
    int speed = RoundInt(v);
    if (speed < 1) {
        OvError("Trying to set the room speed to a value <= 0.");
        return false;
    }
    if (g_isTarsel)
        g_GameTimer.SetFrameRate(speed);
    else if (Run_Room != nullptr)
        Run_Room->m_speed = speed;
    return true;
}
template <bool CRoom::*F> bool GV_RoomBool(CInstance*, int, RValue* r) {
    return AnswerReal(r, Run_Room != nullptr ? (Run_Room->*F ? 1.0 : 0.0) : -1.0);
}
template <bool CRoom::*F> bool SV_RoomBool(CInstance*, int, RValue* v) {
    if (Run_Room != nullptr) Run_Room->*F = RoundBool(v);
    return true;
}
bool GV_RoomColour(CInstance*, int, RValue* r) {
    return AnswerReal(r, Run_Room != nullptr ? (double)Run_Room->m_colour : -1.0);
}
bool SV_RoomColour(CInstance*, int, RValue* v) {
    if (Run_Room != nullptr) Run_Room->m_colour = (uint32_t)RoundInt(v);
    return true;
}

// --- backgrounds and views -------------------------------------------------------------
CBackFr* Background(int index) {
    return Run_Room != nullptr ? &Run_Room->m_Backgrounds[Index8(index)] : nullptr;
}
CViewFr* View(int index) {
    return Run_Room != nullptr ? &Run_Room->m_Views[Index8(index)] : nullptr;
}
template <typename R, typename T, T R::*F> double FieldValue(const R* rec) {
    if constexpr (std::is_same_v<T, bool>)
        return rec->*F ? 1.0 : 0.0;
    else
        return (double)(rec->*F);
}
// Writes a field: bools from the rounded value, integers rounded, floats as float.
template <typename R, typename T, T R::*F> void StoreField(R* rec, RValue* v) {
    if constexpr (std::is_same_v<T, bool>)
        rec->*F = RoundBool(v);
    else if constexpr (std::is_same_v<T, float>)
        rec->*F = (float)v->asReal();
    else
        rec->*F = (T)RoundInt(v);
}
template <typename T, T CBackFr::*F> bool GV_Back(CInstance*, int index, RValue* r) {
    CBackFr* b = Background(index);
    return AnswerReal(r, b != nullptr ? FieldValue<CBackFr, T, F>(b) : -1.0);
}
template <typename T, T CBackFr::*F> bool SV_Back(CInstance*, int index, RValue* v) {
    if (CBackFr* b = Background(index)) StoreField<CBackFr, T, F>(b, v);
    return true;
}
bool BackgroundSize(int index, RValue* r, bool width) {
    CBackFr* b = Background(index);
    CBackground* asset =
        b != nullptr && Background_Exists(b->m_index) ? Background_Data(b->m_index) : nullptr;
    if (asset == nullptr) return AnswerReal(r, 0.0);
    return AnswerReal(r, width ? asset->GetWidth() : asset->GetHeight());
}
bool GV_BackgroundWidth(CInstance*, int index, RValue* r) {
    return BackgroundSize(index, r, true);
}
bool GV_BackgroundHeight(CInstance*, int index, RValue* r) {
    return BackgroundSize(index, r, false);
}
template <typename T, T CViewFr::*F> bool GV_View(CInstance*, int index, RValue* r) {
    CViewFr* view = View(index);
    return AnswerReal(r, view != nullptr ? FieldValue<CViewFr, T, F>(view) : -1.0);
}
template <typename T, T CViewFr::*F> bool SV_View(CInstance*, int index, RValue* v) {
    if (CViewFr* view = View(index)) StoreField<CViewFr, T, F>(view, v);
    return true;
}
// View rectangle, port and angle rows also mark the room extents, with or without a room.
template <typename T, T CViewFr::*F> bool SV_ViewExtent(CInstance* inst, int index, RValue* v) {
    SV_View<T, F>(inst, index, v);
    DirtyRoomExtents();
    return true;
}
bool GV_ViewCurrent(CInstance*, int, RValue* r) {
    return AnswerReal(r, Current_View);
}

// --- input -------------------------------------------------------------------------------
bool GV_MouseX(CInstance*, int, RValue* r) {
    return AnswerReal(r, GR_Window_Views_Mouse_Get_X(0));
}
bool GV_MouseY(CInstance*, int, RValue* r) {
    return AnswerReal(r, GR_Window_Views_Mouse_Get_Y(0));
}
bool GV_MouseButton(CInstance*, int, RValue* r) {
    return AnswerReal(r, IO_Button_Current_Get(0));
}
bool SV_MouseButton(CInstance*, int, RValue* v) {
    IO_Button_Current_Set(RoundInt(v), 0);
    return true;
}
bool GV_MouseLastButton(CInstance*, int, RValue* r) {
    return AnswerReal(r, IO_Button_Last_Get(0));
}
bool SV_MouseLastButton(CInstance*, int, RValue* v) {
    IO_Button_Last_Set(RoundInt(v), 0);
    return true;
}
bool GV_KeyboardKey(CInstance*, int, RValue* r) {
    return AnswerReal(r, IO_Key_Current_Get());
}
bool SV_KeyboardKey(CInstance*, int, RValue* v) {
    IO_Key_Current_Set(RoundInt(v));
    return true;
}
bool GV_KeyboardLastKey(CInstance*, int, RValue* r) {
    return AnswerReal(r, IO_Key_Last_Get());
}
bool SV_KeyboardLastKey(CInstance*, int, RValue* v) {
    IO_Key_Last_Set(RoundInt(v));
    return true;
}
bool GV_KeyboardLastChar(CInstance*, int, RValue* r) {
    char text[2] = {(char)IO_Char_Last_Get(), '\0'};
    OvCreateString(r, text);
    return true;
}
bool SV_KeyboardLastChar(CInstance*, int, RValue* v) {
    if (KindOf(*v) == VALUE_STRING) IO_Char_Last_Set((unsigned char)StringText(v)[0]);
    return true;
}
bool GV_KeyboardString(CInstance*, int, RValue* r) {
    OvCreateString(r, IO_String_Get());
    return true;
}
bool SV_KeyboardString(CInstance*, int, RValue* v) {
    IO_String_Set(KindOf(*v) == VALUE_STRING ? StringText(v) : nullptr);
    return true;
}
bool GV_CursorSprite(CInstance*, int, RValue* r) {
    return AnswerReal(r, Cursor_Sprite);
}
bool SV_CursorSprite(CInstance*, int, RValue* v) {
    Cursor_Sprite = RoundInt(v);
    return true;
}

// --- captions and flags -----------------------------------------------------------------
bool GV_ShowScore(CInstance*, int, RValue* r) {
    return AnswerReal(r, Score_ShowCaption ? 1.0 : 0.0);
}
bool SV_ShowScore(CInstance*, int, RValue* v) {
    Score_ShowCaption = RoundBool(v);
    Score_ShowCaptionSet = true;
    return true;
}
template <bool* F> bool GV_Flag(CInstance*, int, RValue* r) {
    return AnswerReal(r, *F ? 1.0 : 0.0);
}
template <bool* F> bool SV_Flag(CInstance*, int, RValue* v) {
    *F = RoundBool(v);
    return true;
}
// A caption reads as a string sharing its record; none reads as "".
template <RefString** F> bool GV_Caption(CInstance*, int, RValue* r) {
    if (*F != nullptr)
        OvCreateString(r, *F);
    else
        OvCreateString(r, "");
    return true;
}
// A string keeps its record (one more count); another kind is refused.
bool StoreCaption(RefString** caption, RValue* v) {
    if (KindOf(*v) != VALUE_STRING || v->pRefString == nullptr) return false;
    RefString* old = *caption;
    v->pRefString->inc();
    *caption = v->pRefString;
    if (old != nullptr) old->dec();
    return true;
}
template <RefString** F> bool SV_Caption(CInstance*, int, RValue* v) {
    return StoreCaption(F, v);
}
bool GV_ErrorLast(CInstance*, int, RValue* r) {
    LOCK_RVALUE_MUTEX();
    if (Display_Error_Message != nullptr)
        OvCreateString(r, Display_Error_Message);
    else
        OvCreateString(r, "");
    UNLOCK_RVALUE_MUTEX();
    return true;
}
bool SV_ErrorLast(CInstance*, int, RValue* v) {
    LOCK_RVALUE_MUTEX();
    bool ok = StoreCaption(&Display_Error_Message, v);
    UNLOCK_RVALUE_MUTEX();
    return ok;
}
bool GV_ErrorOccurred(CInstance*, int, RValue* r) {
    return AnswerReal(r, Display_Error_Occurred ? 1.0 : 0.0);
}
bool SV_ErrorOccurred(CInstance*, int, RValue* v) {
    Display_Error_Occurred = v->asReal() >= 0.5;
    return true;
}

// --- time, event, settings ------------------------------------------------------------------
bool GV_Fps(CInstance*, int, RValue* r) {
    return AnswerReal(r, Fps);
}
bool GV_FpsReal(CInstance*, int, RValue* r) {
    return AnswerReal(r, g_curRoomFPS);
}
bool GV_CurrentTime(CInstance*, int, RValue* r) {
    return AnswerReal(r, (double)(Timing_Time() / 1000));
}
template <int tm::*F, int Add> bool GV_Calendar(CInstance*, int, RValue* r) {
    tm now = CurrentTimeToTM();
    return AnswerReal(r, now.*F + Add);
}
template <int32_t* F> bool GV_Int(CInstance*, int, RValue* r) {
    return AnswerReal(r, *F);
}
bool GV_FontTextureSize(CInstance*, int, RValue* r) {
    InitInt64(*r, g_nFontTextureSize);
    return true;
}
bool SV_FontTextureSize(CInstance*, int, RValue* v) {
    g_nFontTextureSize = OvGetInt32(v, 0);
    return true;
}
bool GV_AudioBusMain(CInstance*, int, RValue* r) {
    if (!g_AudioEffectsFeatureEnabled) {
        OvError("Audio effects are disabled\n");
        return false;
    }
    OvObjectBase* bus = AudioMixer::GetMainBus();
    if (bus == nullptr) return GV_Undefined(nullptr, 0, r);
    InitObject(*r, bus);
    return true;
}

struct GlobalRow {
    const char* name;
    Getter getter;
    Setter setter;
};

#define ARG_ROW(k)                                                                                           \
    { "argument" #k, GV_ArgumentK<k>, SV_ArgumentK<k> }
#define BACK_ROW(name, T, field, setter)                                                                     \
    { name, GV_Back<T, &CBackFr::field>, setter<T, &CBackFr::field> }
#define VIEW_ROW(name, T, field, setter)                                                                     \
    { name, GV_View<T, &CViewFr::field>, setter<T, &CViewFr::field> }

const GlobalRow kGlobalRows[] = {
    {"argument_relative", GV_ArgumentRelative, nullptr},
    {"argument", GV_Argument, SV_Argument},
    ARG_ROW(0),
    ARG_ROW(1),
    ARG_ROW(2),
    ARG_ROW(3),
    ARG_ROW(4),
    ARG_ROW(5),
    ARG_ROW(6),
    ARG_ROW(7),
    ARG_ROW(8),
    ARG_ROW(9),
    ARG_ROW(10),
    ARG_ROW(11),
    ARG_ROW(12),
    ARG_ROW(13),
    ARG_ROW(14),
    ARG_ROW(15),
    {"argument_count", GV_ArgumentCount, nullptr},
    {"debug_mode", GV_DebugMode, nullptr},
    {"pointer_invalid", GV_PointerInvalid, nullptr},
    {"pointer_null", GV_PointerNull, nullptr},
    {"undefined", GV_Undefined, nullptr},
    {"NaN", GV_NaN, nullptr},
    {"infinity", GV_Infinity, nullptr},
    {"room", GV_Room, SV_Room},
    {"room_first", GV_RoomFirst, nullptr},
    {"room_last", GV_RoomLast, nullptr},
    {"transition_kind", GV_TransitionKind, SV_TransitionKind},
    {"transition_steps", GV_Zero, SV_Ignore},
    {"score", GV_Score, SV_Score},
    {"lives", GV_Lives, SV_Lives},
    {"health", GV_Health, SV_Health},
    {"game_id", GV_GameId, nullptr},
    {"game_display_name", GV_GameDisplayName, nullptr},
    {"game_project_name", GV_GameProjectName, nullptr},
    {"game_save_id", GV_GameSaveId, nullptr},
    {"working_directory", GV_WorkingDirectory, nullptr},
    {"temp_directory", GV_TempDirectory, nullptr},
    {"program_directory", GV_ProgramDirectory, nullptr},
    {"instance_count", GV_InstanceCount, nullptr},
    {"instance_id", GV_InstanceId, nullptr},
    {"room_width", GV_RoomInt<&CRoom::m_width>, SV_RoomInt<&CRoom::m_width>},
    {"room_height", GV_RoomInt<&CRoom::m_height>, SV_RoomInt<&CRoom::m_height>},
    {"room_caption", GV_RoomCaption, SV_RoomCaption},
    {"room_speed", GV_RoomSpeed, SV_RoomSpeed},
    {"room_persistent", GV_RoomBool<&CRoom::m_persistent>, SV_RoomBool<&CRoom::m_persistent>},
    {"background_color", GV_RoomColour, SV_RoomColour},
    {"background_colour", GV_RoomColour, SV_RoomColour},
    {"background_showcolor", GV_RoomBool<&CRoom::m_showColour>, SV_RoomBool<&CRoom::m_showColour>},
    {"background_showcolour", GV_RoomBool<&CRoom::m_showColour>, SV_RoomBool<&CRoom::m_showColour>},
    BACK_ROW("background_visible", bool, m_visible, SV_Back),
    BACK_ROW("background_foreground", bool, m_foreground, SV_Back),
    BACK_ROW("background_index", int32_t, m_index, SV_Back),
    BACK_ROW("background_x", float, m_x, SV_Back),
    BACK_ROW("background_y", float, m_y, SV_Back),
    {"background_width", GV_BackgroundWidth, nullptr},
    {"background_height", GV_BackgroundHeight, nullptr},
    BACK_ROW("background_htiled", bool, m_htiled, SV_Back),
    BACK_ROW("background_vtiled", bool, m_vtiled, SV_Back),
    BACK_ROW("background_xscale", float, m_xscale, SV_Back),
    BACK_ROW("background_yscale", float, m_yscale, SV_Back),
    BACK_ROW("background_hspeed", float, m_hspeed, SV_Back),
    BACK_ROW("background_vspeed", float, m_vspeed, SV_Back),
    BACK_ROW("background_blend", uint32_t, m_blend, SV_Back),
    BACK_ROW("background_alpha", float, m_alpha, SV_Back),
    {"view_enabled", GV_RoomBool<&CRoom::m_enableViews>, SV_RoomBool<&CRoom::m_enableViews>},
    {"view_current", GV_ViewCurrent, nullptr},
    {"view_visible", GV_ViewVisible, SV_ViewVisible},
    VIEW_ROW("view_xview", float, m_xview, SV_ViewExtent),
    VIEW_ROW("view_yview", float, m_yview, SV_ViewExtent),
    VIEW_ROW("view_wview", float, m_wview, SV_ViewExtent),
    VIEW_ROW("view_hview", float, m_hview, SV_ViewExtent),
    {"view_xport", GV_ViewXport, SV_ViewXport},
    {"view_yport", GV_ViewYport, SV_ViewYport},
    {"view_wport", GV_ViewWport, SV_ViewWport},
    {"view_hport", GV_ViewHport, SV_ViewHport},
    VIEW_ROW("view_angle", float, m_angle, SV_ViewExtent),
    VIEW_ROW("view_hborder", int32_t, m_hborder, SV_View),
    VIEW_ROW("view_vborder", int32_t, m_vborder, SV_View),
    VIEW_ROW("view_hspeed", int32_t, m_followHSpeed, SV_View),
    VIEW_ROW("view_vspeed", int32_t, m_followVSpeed, SV_View),
    VIEW_ROW("view_object", int32_t, m_followObject, SV_View),
    {"view_surface_id", GV_ViewSurfaceID, SV_ViewSurfaceID},
    {"view_camera", GV_ViewCamera, SV_ViewCamera},
    {"mouse_x", GV_MouseX, nullptr},
    {"mouse_y", GV_MouseY, nullptr},
    {"mouse_button", GV_MouseButton, SV_MouseButton},
    {"mouse_lastbutton", GV_MouseLastButton, SV_MouseLastButton},
    {"keyboard_key", GV_KeyboardKey, SV_KeyboardKey},
    {"keyboard_lastkey", GV_KeyboardLastKey, SV_KeyboardLastKey},
    {"keyboard_lastchar", GV_KeyboardLastChar, SV_KeyboardLastChar},
    {"keyboard_string", GV_KeyboardString, SV_KeyboardString},
    {"cursor_sprite", GV_CursorSprite, SV_CursorSprite},
    {"show_score", GV_ShowScore, SV_ShowScore},
    {"show_lives", GV_Flag<&Lives_ShowCaption>, SV_Flag<&Lives_ShowCaption>},
    {"show_health", GV_Flag<&Health_ShowCaption>, SV_Flag<&Health_ShowCaption>},
    {"caption_score", GV_Caption<&Score_Caption>, SV_Caption<&Score_Caption>},
    {"caption_lives", GV_Caption<&Lives_Caption>, SV_Caption<&Lives_Caption>},
    {"caption_health", GV_Caption<&Health_Caption>, SV_Caption<&Health_Caption>},
    {"fps", GV_Fps, nullptr},
    {"fps_real", GV_FpsReal, nullptr},
    {"current_time", GV_CurrentTime, nullptr},
    {"current_year", GV_Calendar<&tm::tm_year, 1900>, nullptr},
    {"current_month", GV_Calendar<&tm::tm_mon, 1>, nullptr},
    {"current_day", GV_Calendar<&tm::tm_mday, 0>, nullptr},
    {"current_weekday", GV_Calendar<&tm::tm_wday, 0>, nullptr},
    {"current_hour", GV_Calendar<&tm::tm_hour, 0>, nullptr},
    {"current_minute", GV_Calendar<&tm::tm_min, 0>, nullptr},
    {"current_second", GV_Calendar<&tm::tm_sec, 0>, nullptr},
    {"event_type", GV_Int<&Current_Event_Type>, nullptr},
    {"event_number", GV_Int<&Current_Event_Number>, nullptr},
    {"event_object", GV_Int<&Current_Object>, nullptr},
    {"event_action", GV_Int<&Current_Action_Index>, nullptr},
    {"error_occurred", GV_ErrorOccurred, SV_ErrorOccurred},
    {"error_last", GV_ErrorLast, SV_ErrorLast},
    {"application_surface", GV_Int<&g_ApplicationSurface>, nullptr},
    {"font_texture_page_size", GV_FontTextureSize, SV_FontTextureSize},
    {"audio_bus_main", GV_AudioBusMain, nullptr},
};

#undef ARG_ROW
#undef BACK_ROW
#undef VIEW_ROW

} // namespace

// --- the view rows the view builtins share ----------------------------------------------------
#define VIEW_ACCESSORS(Name, T, field, setter)                                                               \
    bool GV_View##Name(CInstance* inst, int index, RValue* r) {                                              \
        return GV_View<T, &CViewFr::field>(inst, index, r);                                                  \
    }                                                                                                        \
    bool SV_View##Name(CInstance* inst, int index, RValue* v) {                                              \
        return setter<T, &CViewFr::field>(inst, index, v);                                                   \
    }
VIEW_ACCESSORS(Visible, bool, m_visible, SV_View)
VIEW_ACCESSORS(Xport, int32_t, m_xport, SV_ViewExtent)
VIEW_ACCESSORS(Yport, int32_t, m_yport, SV_ViewExtent)
VIEW_ACCESSORS(Wport, int32_t, m_wport, SV_ViewExtent)
VIEW_ACCESSORS(Hport, int32_t, m_hport, SV_ViewExtent)
VIEW_ACCESSORS(SurfaceID, int32_t, m_surfaceID, SV_View)
#undef VIEW_ACCESSORS

bool GV_ViewCamera(CInstance*, int index, RValue* r) {
    CViewFr* view = View(index);
    return AnswerReal(r, view != nullptr ? view->m_cameraID : 0);
}
bool SV_ViewCamera(CInstance* inst, int index, RValue* v) {
    return SV_View<int32_t, &CViewFr::m_cameraID>(inst, index, v);
}

void InitGlobalVariables() {
    g_nStartGlobalVariables = builtin_numb;
    for (const GlobalRow& row : kGlobalRows)
        Variable_BuiltIn_Add(row.name, row.getter, row.setter, row.setter != nullptr);
    InitOvkinBuiltInVariables();
    Rollback::InitMultiplayerVariables();
}

void CreateDirectoryWithTrailingSlash(RValue* result, const char* path) {
    size_t n = path != nullptr ? strlen(path) : 0;
    if (n > 0 && (path[n - 1] == '/' || path[n - 1] == '\\')) {
        OvCreateString(result, path);
        return;
    }
    char* text = static_cast<char*>(MemoryManager::Alloc(n + 2, __FILE__, __LINE__, false));
    if (n > 0) memcpy(text, path, n);
    text[n] = '/';
    text[n + 1] = '\0';
    OvCreateString(result, text);
    MemoryManager::Free(text);
}

void SetWorkingDirectory() {
    if (g_pWorkingDirectory != nullptr || g_pGameFileName == nullptr) return;
    const char* cut = strrchr(g_pGameFileName, '/');
    if (cut == nullptr) cut = strrchr(g_pGameFileName, '\\');
    if (cut == nullptr) {
        g_pWorkingDirectory = OvStrDup("");
        return;
    }
    size_t n = (size_t)(cut - g_pGameFileName) + 1;
    g_pWorkingDirectory = static_cast<char*>(MemoryManager::Alloc(n + 1, __FILE__, __LINE__, false));
    memcpy(g_pWorkingDirectory, g_pGameFileName, n);
    g_pWorkingDirectory[n] = '\0';
    static const char kHashes[] = "#########################################################################";
    rel_csol.Output("%s\n", kHashes);
    rel_csol.Output("####!!!!$$$$$$ pwd - %s\n", g_pWorkingDirectory);
    rel_csol.Output("%s\n", kHashes);
}
