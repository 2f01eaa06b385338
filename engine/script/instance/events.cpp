// Event records and event dispatch: the room rules, the nesting limit,
// timeline moments and the names of events and keys.
#include "engine/script/instance/events.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "engine/support/console.h"
#include "engine/runner/rooms/room.h"
#include "engine/support/run_globals.h"
#include "engine/runner/load/script_main.h"
#include "engine/script/code/code.h"
#include "engine/script/instance/instance.h"
#include "engine/script/instance/object_definition.h"
#include "engine/script/code/ov_error.h"
#include "engine/sequence/timeline.h"

int32_t g_EventDepth = 0;

namespace {

// Saves the current object, event type and event number, sets them for one
// dispatch and restores them however the dispatch ends, so that a script
// exception passing through leaves the enclosing event's values in place.
class CurrentEventScope {
public:
    CurrentEventScope(int object, int type, int number)
        : m_object(Current_Object), m_type(Current_Event_Type), m_number(Current_Event_Number) {
        Current_Object = object;
        Current_Event_Type = type;
        Current_Event_Number = number;
    }
    ~CurrentEventScope() {
        Current_Object = m_object;
        Current_Event_Type = m_type;
        Current_Event_Number = m_number;
    }
    CurrentEventScope(const CurrentEventScope&) = delete;
    CurrentEventScope& operator=(const CurrentEventScope&) = delete;

private:
    int32_t m_object, m_type, m_number;
};

// One level of object-event nesting, given back on every way out.
class DepthScope {
public:
    DepthScope() { ++g_EventDepth; }
    ~DepthScope() { --g_EventDepth; }
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;
};

bool IsInstance(CInstance* self) {
    return self->m_kind == OBJECT_KIND_INSTANCE;
}

// Events that a persistent instance (or any instance of a persistent room)
// still takes while a room change is pending.
bool RunsDuringRoomChange(CInstance* self, int type) {
    if (!((self->m_Instflags & INSTFLAG_PERSISTENT) || Run_Room->m_persistent)) return false;
    return type == EVENT_CREATE || type == EVENT_DESTROY || type == EVENT_ALARM || type == EVENT_OTHER ||
           type == EVENT_PRE_CREATE;
}

// The room rules of Perform_Event_Object and Perform_Event: whether the event
// may run now. Raises the error for a self that is not an instance.
bool RoomRulesAllow(CInstance* self, int type) {
    if (!IsInstance(self)) {
        OvErrorC("Attempt to dispatch event on non-instance object");
        return false;
    }
    if (Run_Room == nullptr) return false;
    if (type == EVENT_CLEANUP) return !Code_Error_Occured;
    if (New_Room != -1) return RunsDuringRoomChange(self, type);
    return true;
}

// The event an object runs for (type, number), from its dense event table.
inline CEvent* DispatchedEvent(int object, int type, int number) {
    CObjectFr* d = Object_Data(object);
    return d != nullptr ? d->LookupEvent(type, number) : nullptr;
}

// CEvent::Execute's work, inlined into the dispatch: the code runs with
// Argument_Relative false (restored however it ends) through Code_Execute,
// or, for a plain compiled event, straight through its function, which is
// what Code_Execute would call (its scratch result stays unset).
inline void ExecuteEvent(const CEvent* e, CInstance* self, CInstance* other) {
    struct RelativeScope {
        bool saved = Argument_Relative;
        ~RelativeScope() { Argument_Relative = saved; }
    } relative;
    Argument_Relative = false;
    if (OvCodeFn fn = Code_PlainFunction(e->m_pCode)) {
        Code_Error_Occured = false;
        fn(self, other);
        return;
    }
    RValue result = {{0}, 0, VALUE_UNSET};
    Code_Execute(self, other, e->m_pCode, &result, 1);
    FREE_RValue(&result);
}

// Runs a found object event under the nesting limit, with the current
// object, type and number set for its duration.
inline void RunObjectEvent(CInstance* self, CInstance* other, CEvent* e, int type, int number) {
    if (g_EventDepth >= MAX_EVENT_DEPTH) {
        OvErrorC(
            "PerformEvent recursion depth failure - check for infinite loops, check objects for parenting");
        return;
    }
    DepthScope depth;
    CurrentEventScope current(e->m_OwnerObjectID, type, number);
    ExecuteEvent(e, self, other);
}

// Perform_Event_Object_ASync's work, inlined into every dispatch.
inline void DispatchObjectEvent(CInstance* self, CInstance* other, int object, int type, int number) {
    if (CEvent* e = DispatchedEvent(object, type, number)) RunObjectEvent(self, other, e, type, number);
}

void RunEntry(CInstance* self, CInstance* other, CEvent* entry) {
    uintptr_t bits = reinterpret_cast<uintptr_t>(entry);
    if (bits & 1u) {
        RValue result = {{0}, 0, VALUE_UNSET};
        Script_Perform((int)(bits >> 1), self, other, 0, &result, nullptr);
        FREE_RValue(&result);
    } else {
        entry->Execute(self, other);
    }
}

} // namespace

// --- CEvent ----------------------------------------------------------------------------------

bool CEvent::LoadFromChunk(uint32_t actionData, const unsigned char* file, uint32_t fileSize) {
    if (file == nullptr || (uint64_t)actionData + 8 > fileSize) {
        rel_csol.Output("OBJT chunk: event action data at offset %u lies outside the data file\n",
                        actionData);
        return false;
    }
    if (!(g_fOvC || g_fCompiledToVM)) return true;
    uint32_t action;
    memcpy(&action, file + actionData + 4, 4);
    if (action == 0) return true;
    if ((uint64_t)action + 36 > fileSize) {
        rel_csol.Output("OBJT chunk: action record at offset %u lies outside the data file\n", action);
        return false;
    }
    int32_t codeIndex;
    memcpy(&codeIndex, file + action + 32, 4);
    m_pCode = new CCode(codeIndex, false);
    return true;
}

void CEvent::Execute(CInstance* self, CInstance* other) {
    ExecuteEvent(this, self, other);
}

// --- dispatch --------------------------------------------------------------------------------

CEvent* Find_Event(int object, int type, int number, int* owner) {
    if (owner != nullptr) *owner = object;
    CObjectFr* d = Object_Data(object);
    if (d == nullptr) return nullptr;
    CEvent* e = d->LookupEvent(type, number);
    if (e != nullptr && owner != nullptr) *owner = e->m_OwnerObjectID;
    return e;
}

void Perform_Event_Object_ASync(CInstance* self, CInstance* other, int object, int type, int number) {
    DispatchObjectEvent(self, other, object, type, number);
}

void Perform_Event_Object(CInstance* self, CInstance* other, int object, int type, int number) {
    if (self == nullptr) return;
    if (!RoomRulesAllow(self, type)) return;
    Perform_Event_Object_ASync(self, other, object, type, number);
}

void Perform_Event(CInstance* self, CInstance* other, int type, int number) {
    if (self == nullptr) return;
    try {
        if (!RoomRulesAllow(self, type)) return;
        DispatchObjectEvent(self, other, self->i_objectindex, type, number);
    } catch (const OvFRLException& e) {
        OvCatchFRLException(e);
    }
}

void Perform_Event_All(int type, int number) {
    CRoom* room = Run_Room;
    if (New_Room != -1 || room == nullptr) return;
    CInstance* next = nullptr;
    for (CInstance* inst = room->m_pFirstActive; inst != nullptr; inst = next) {
        // The successor is taken first: the event may destroy or move this instance.
        next = inst->m_pNextInRoom;
        if (inst->m_Instflags & INSTFLAG_NO_EVENTS) continue;
        if (!IsInstance(inst)) {
            OvErrorC("Attempt to dispatch event on non-instance object");
            continue;
        }
        if (Run_Room != room) return;
        bool run;
        if (type == EVENT_CLEANUP)
            run = !Code_Error_Occured;
        else
            run = New_Room == -1 || RunsDuringRoomChange(inst, type);
        if (run) DispatchObjectEvent(inst, inst, inst->i_objectindex, type, number);
    }
}

void Perform_Event_TimeLine(CInstance* self, CInstance* other, int timeline, int moment) {
    if (New_Room != -1) return;
    CTimeLine* t = TimeLine_Data(timeline);
    if (t == nullptr) return;
    CEvent* entry = t->GetEvent(moment);
    if (entry == nullptr) return;
    CurrentEventScope current(timeline, EVENT_TIMELINE, t->GetStep(moment));
    RunEntry(self, other, entry);
}

// --- names -----------------------------------------------------------------------------------

namespace {

char g_EventNameBuffer[512];
char g_KeyNameBuffer[64];

const char* const kMouseNames[62] = {
    "Left Button",
    "Right Button",
    "Middle Button",
    "No Button",
    "Left Pressed",
    "Right Pressed",
    "Middle Pressed",
    "Left Released",
    "Right Released",
    "Middle Released",
    "Mouse Enter",
    "Mouse Leave",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    "Joystick 1 Left",
    "Joystick 1 Right",
    "Joystick 1 Up",
    "Joystick 1 Down",
    nullptr,
    "Joystick 1 Button 1",
    "Joystick 1 Button 2",
    "Joystick 1 Button 3",
    "Joystick 1 Button 4",
    "Joystick 1 Button 5",
    "Joystick 1 Button 6",
    "Joystick 1 Button 7",
    "Joystick 1 Button 8",
    nullptr,
    nullptr,
    "Joystick 2 Left",
    "Joystick 2 Right",
    "Joystick 2 Up",
    "Joystick 2 Down",
    nullptr,
    "Joystick 2 Button 1",
    "Joystick 2 Button 2",
    "Joystick 2 Button 3",
    "Joystick 2 Button 4",
    "Joystick 2 Button 5",
    "Joystick 2 Button 6",
    "Joystick 2 Button 7",
    "Joystick 2 Button 8",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    "Glob Left Button",
    "Glob Right Button",
    "Glob Middle Button",
    "Glob Left Pressed",
    "Glob Right Pressed",
    "Glob Middle Pressed",
    "Glob Left Released",
    "Glob Right Released",
    "Glob Middle Released",
    nullptr,
    "Mouse Wheel Up",
    "Mouse Wheel Down",
};

const char* const kOtherNames[59] = {
    "Outside Room",
    "Intersect Boundary",
    "Game Start",
    "Game End",
    "Room Start",
    "Room End",
    "No More Lives",
    "Animation End",
    "End Of Path",
    "No More Health",
    "User Defined 0",
    "User Defined 1",
    "User Defined 2",
    "User Defined 3",
    "User Defined 4",
    "User Defined 5",
    "User Defined 6",
    "User Defined 7",
    "User Defined 8",
    "User Defined 9",
    "User Defined 10",
    "User Defined 11",
    "User Defined 12",
    "User Defined 13",
    "User Defined 14",
    "User Defined 15",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    "Close Button",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    "Outside View 0",
    "Outside View 1",
    "Outside View 2",
    "Outside View 3",
    "Outside View 4",
    "Outside View 5",
    "Outside View 6",
    "Outside View 7",
    nullptr,
    nullptr,
    "Boundary View 0",
    "Boundary View 1",
    "Boundary View 2",
    "Boundary View 3",
    "Boundary View 4",
    "Boundary View 5",
    "Boundary View 6",
    "Boundary View 7",
    "Animation Update",
};

const char* const kWebNames[16] = {
    "Image Loaded", "Sound Loaded",    "HTTP",           "Dialog",       "<unknown>", "<unknown>",
    "IAP",          "Cloud",           "Networking",     "Steam",        "Social",    "Push",
    "Save-Load",    "Audio Recording", "Audio Playback", "System Event",
};

struct NamedKey {
    int key;
    const char* name;
};
const NamedKey kNamedKeys[] = {
    {0, "<no key>"},   {1, "<any key>"},    {8, "<Backspace>"}, {9, "<Tab>"},      {13, "<Enter>"},
    {16, "<Shift>"},   {17, "<Ctrl>"},      {18, "<Alt>"},      {27, "<Escape>"},  {32, "<Space>"},
    {33, "<Page Up>"}, {34, "<Page Down>"}, {35, "<End>"},      {36, "<Home>"},    {37, "<Left>"},
    {38, "<Up>"},      {39, "<Right>"},     {40, "<Down>"},     {45, "<Insert>"},  {46, "<Delete>"},
    {106, "Keypad *"}, {107, "Keypad +"},   {109, "Keypad -"},  {110, "Keypad ."}, {111, "Keypad /"},
};

} // namespace

const char* StepToStr(int number) {
    return number == 1 ? "Begin" : number == 2 ? "End" : "";
}

const char* KeyToStr(int key) {
    for (const NamedKey& k : kNamedKeys)
        if (k.key == key) return k.name;
    if ((key >= 48 && key <= 57) || (key >= 65 && key <= 90)) {
        snprintf(g_KeyNameBuffer, sizeof g_KeyNameBuffer, "%c-key", key);
        return g_KeyNameBuffer;
    }
    if (key >= 96 && key <= 105) {
        snprintf(g_KeyNameBuffer, sizeof g_KeyNameBuffer, "Keypad-%d", key - 96);
        return g_KeyNameBuffer;
    }
    if (key >= 112 && key <= 123) {
        snprintf(g_KeyNameBuffer, sizeof g_KeyNameBuffer, "F%d", key - 111);
        return g_KeyNameBuffer;
    }
    return "<unknown>";
}

const char* MouseToStr(int number) {
    const char* name = (number >= 0 && number < 62) ? kMouseNames[number] : nullptr;
    return name != nullptr ? name : "<unknown>";
}

const char* OtherToStr(int number) {
    const char* name = (number >= 0 && number < 59) ? kOtherNames[number] : nullptr;
    return name != nullptr ? name : "<unknown>";
}

const char* WebToStr(int number) {
    return (number >= 60 && number <= 75) ? kWebNames[number - 60] : "<unknown>";
}

const char* Get_Event_Name(int type, int number) {
    char* out = g_EventNameBuffer;
    const size_t n = sizeof g_EventNameBuffer;
    switch (type) {
    case 0:
        return strcpy(out, "Create Event");
    case 1:
        return strcpy(out, "Destroy Event");
    case 2:
        snprintf(out, n, "Alarm Event for alarm %d", number);
        break;
    case 3:
        snprintf(out, n, " Step Event%d", number);
        break;
    case 4:
        snprintf(out, n, " Step Event%s", Object_Name(number));
        break;
    case 5:
        snprintf(out, n, "%s%s%s", "Keyboard Event for ", KeyToStr(number), " Key");
        break;
    case 6:
        snprintf(out, n, "%s%s", "Mouse Event for ", MouseToStr(number));
        break;
    case 7:
        if (number <= 59)
            snprintf(out, n, "%s%s", "Other Event: ", OtherToStr(number));
        else
            snprintf(out, n, "Async Event: %s", WebToStr(number));
        break;
    case 8:
        return strcpy(out, "Draw Event");
    case 9:
        snprintf(out, n, "%s%s%s", "Key Press Event for ", KeyToStr(number), " Key");
        break;
    case 10:
        snprintf(out, n, "%s%s%s", "Key Release Event for ", KeyToStr(number), " Key");
        break;
    case 14:
        return strcpy(out, "PreCreate Event");
    default:
        return strcpy(out, "<Unknown Event>");
    }
    return out;
}

const char* Get_Event_Name_Short(int type, int number) {
    char* out = g_EventNameBuffer;
    const size_t n = sizeof g_EventNameBuffer;
    const char* text;
    switch (type) {
    case 0:
        text = "Create";
        break;
    case 1:
        text = "Destroy";
        break;
    case 2:
        snprintf(out, n, "Alarm %d", number);
        return out;
    case 3:
        snprintf(out, n, "%s%s", StepToStr(number), "Step");
        return out;
    case 4:
        text = Object_Name(number);
        break;
    case 5:
        text = KeyToStr(number);
        break;
    case 6:
        text = MouseToStr(number);
        break;
    case 7:
        text = number <= 59 ? OtherToStr(number) : WebToStr(number);
        break;
    case 8:
        text = "Draw";
        break;
    case 9:
        snprintf(out, n, "%s%s", "press ", KeyToStr(number));
        return out;
    case 10:
        snprintf(out, n, "%s%s", "release ", KeyToStr(number));
        return out;
    case 14:
        text = "PreCreate";
        break;
    default:
        text = "<Unknown Event>";
        break;
    }
    snprintf(out, n, "%s", text);
    return out;
}
