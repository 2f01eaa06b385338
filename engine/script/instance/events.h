// Event records (CEvent) and event dispatch: running an object's event for an
// instance under the room-change rules and the nesting limit, timeline
// moments, the current object, event type and event number while an event
// runs, and the texts that name events and keys.
//
// Main thread only. The runner's event phases, instance creation and
// destruction, physics contacts, sequences and builtins dispatch through here.
//
// Event types: 0 create, 1 destroy, 2 alarm 0..11, 3 step (0 step, 1 begin,
// 2 end), 4 collision (number: the other object), 5 keyboard, 6 mouse,
// 7 other (60.. asynchronous), 8 draw, 9 key press, 10 key release,
// 12 clean-up, 14 pre-create; timeline moments run as type 100000.
//
// State while an event runs: Current_Object (run_globals.h) is the owner of
// the running event (the timeline for a moment); Current_Event_Type and
// Current_Event_Number (ov_error.h) its type and number. Every dispatch
// restores the three values, the nesting depth and Argument_Relative when it
// ends, whether normally or by a script exception passing through it.
#pragma once

#include <cstdint>

class CCode;
class CInstance;

constexpr int EVENT_CREATE = 0;
constexpr int EVENT_DESTROY = 1;
constexpr int EVENT_ALARM = 2;
constexpr int EVENT_STEP = 3;
constexpr int EVENT_KEYBOARD = 5;
constexpr int EVENT_MOUSE = 6;
constexpr int EVENT_OTHER = 7;
constexpr int EVENT_DRAW = 8;
constexpr int EVENT_KEYPRESS = 9;
constexpr int EVENT_KEYRELEASE = 10;
constexpr int EVENT_CLEANUP = 12;
constexpr int EVENT_PRE_CREATE = 14;
constexpr int EVENT_TIMELINE = 100000;

// Object events that may run nested inside one another; one more is an error.
constexpr int MAX_EVENT_DEPTH = 32;

class CEvent {
public:
    CEvent() = default;
    // The code entry is not destroyed: code objects live until the game ends.
    ~CEvent() = default;
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    // Do nothing (Compile answers true).
    void Clear() {}
    bool Compile() { return true; }

    // Reads the event's action data at actionData in the data file: u32
    // action count (not read), u32 offset of the first action record. In
    // compiled or bytecode mode the event gets CCode(code index, false), the
    // index being the s32 at +32 of that record; an offset of 0 gives no code.
    // False, with a message on the release console, when the action data or
    // the record lies outside the file.
    bool LoadFromChunk(uint32_t actionData, const unsigned char* file, uint32_t fileSize);

    // Runs the code for self and other with Argument_Relative false (restored after).
    void Execute(CInstance* self, CInstance* other);

    CCode* m_pCode = nullptr;
    int32_t m_OwnerObjectID = 0; // the definition that declared the event
};

// Nested object events running now (0 at rest).
extern int32_t g_EventDepth;

// Owner out = object; when the object's definition has the event (own or
// inherited), owner out = the event's owner and the event is returned; else null.
CEvent* Find_Event(int object, int type, int number, int* owner);

// Runs object's event for self and other with no room rules. Nothing when the
// object has no such event. At depth 32 raises the recursion error instead.
// Script exceptions propagate to the caller.
void Perform_Event_Object_ASync(CInstance* self, CInstance* other, int object, int type, int number);
// The same under the room rules (see events.cpp); raises an error when self
// is not an instance. Script exceptions propagate.
void Perform_Event_Object(CInstance* self, CInstance* other, int object, int type, int number);
// Runs the instance's own object's event under the room rules; a null self does
// nothing. A script exception is handed to OvCatchFRLException.
void Perform_Event(CInstance* self, CInstance* other, int type, int number);
// Runs the event for every live instance of the running room (self and other
// the instance). Script exceptions propagate.
void Perform_Event_All(int type, int number);
// Runs moment `moment` of timeline `timeline` for self. Does not count
// towards the nesting depth. Script exceptions propagate.
void Perform_Event_TimeLine(CInstance* self, CInstance* other, int timeline, int moment);

// --- names ---------------------------------------------------------------------
// Texts naming an event, in a 512-byte buffer shared by the two functions and
// valid until the next call of either.
const char* Get_Event_Name(int type, int number);
const char* Get_Event_Name_Short(int type, int number);
// "Begin", "End" or "".
const char* StepToStr(int number);
// Key names; formatted ones in a 64-byte buffer valid until the next call.
const char* KeyToStr(int key);
const char* MouseToStr(int number);
const char* OtherToStr(int number);
const char* WebToStr(int number);
