// The event phases of the update that hand events to instances: step events,
// alarms, the runner's own "other" events (outside room, intersect boundary,
// outside view k, intersect view k boundary), timelines and the time-source
// tick. Main thread only.
//
// Dispatch pattern shared by every phase (and by the asynchronous, keyboard
// and mouse phases): a pass reads the creation counter as c and adds 1 to it,
// walks the objects that have the event (own or inherited, ascending index)
// and each object's own instances (successor read before the event runs),
// skips instances that are marked, deactivated or provisionally dead or whose
// creation stamp is above c, and performs the event with the instance as self
// and other. An instance is reached once per pass, through its own object;
// instances created during the pass wait for the next one.
#pragma once

#include <cstdint>

class CInstance;

// Callback of ForEachEventInstance: (instance, context).
using EventInstanceFn = void (*)(CInstance* instance, void* context);

// One pass of the dispatch pattern for event (type, number): calls fn for
// every instance that passes the tests, with creation stamps at most
// `counter`. The caller takes counter from NextEventPassCounter.
void ForEachEventInstance(int type, int number, int64_t counter, EventInstanceFn fn, void* context);
// Reads the creation counter and adds 1 to it (the c of a pass).
int64_t NextEventPassCounter();
// A full pass that performs event (type, number) on every instance it reaches.
void DispatchEventPass(int type, int number);

// Step events of the given number (1 begin step, 0 step, 2 end step).
void HandleStep(int number);
// Alarm phase: for alarms 0..11, instances of objects with that alarm event
// count an active timer down by one and get the event when it reaches 0. A
// timer set to 1 fires in the next phase; one set to 0 stops without firing.
void HandleAlarm();
// The runner's other events of the current room (nothing without one):
// outside room (once per exit, tracked by flag 0x2000), intersect boundary,
// and per visible view outside view k and intersect view k boundary.
void HandleOther();
// Timeline phase: moments between the old and the new position of every
// running timeline of the room's active instances, then the position moves
// by the speed and wraps when the timeline loops. Moving forward runs the
// moments at steps in [position, position + speed) in ascending order;
// moving backward those in (position + speed, position] in descending order;
// standing still those in [previous position, position).
void HandleTimeLine();
// Time-source phase: ticks the global and "call_later" trees with their fed
// real time, the game tree with the step's delta time, then runs the expired
// sources' callbacks (global, "call_later", game).
void HandleTimeSources();

// A view's rectangle as the view events test it: corners top-left, top-right,
// bottom-right, bottom-left on screen, the edge vectors from each corner to
// the next, the integer bounding box and a rotation marker (0: the bounding
// box is exact).
struct ViewTestRect {
    float cornerX[4];
    float cornerY[4];
    float edgeX[4];
    float edgeY[4];
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
    float marker;
};
// Older runner mode: the rectangle of a view at (x, y) of size (w, h) turned
// by angle degrees about its centre.
void ViewTestRect_FromView(float x, float y, float w, float h, float angle, ViewTestRect* out);
// True when (px, py) lies inside the view's quadrilateral (edges included).
bool ViewTestRect_Contains(const ViewTestRect& view, float px, float py);
