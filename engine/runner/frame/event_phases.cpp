#include "engine/runner/frame/event_phases.h"

#include <cmath>

#include "engine/graphics/sprite/sprite.h"
#include "engine/runner/rooms/room.h"
#include "engine/runner/frame/step.h"
#include "engine/runner/time/time_source.h"
#include "engine/script/instance/events.h"
#include "engine/script/instance/instance.h"
#include "engine/script/instance/object_definition.h"
#include "engine/script/code/options.h"
#include "engine/sequence/timeline.h"
#include "engine/runner/frame/runner_frame_services.h"

namespace {

constexpr uint32_t INSTFLAG_OUTSIDE_ROOM = 0x2000;
constexpr int OTHER_OUTSIDE_ROOM = 0;
constexpr int OTHER_BOUNDARY = 1;
constexpr int OTHER_OUTSIDE_VIEW = 40;
constexpr int OTHER_BOUNDARY_VIEW = 50;
constexpr int EVENT_NUMBERS = 256;

bool Skipped(const CInstance* inst, int64_t counter) {
    return (inst->m_Instflags & INSTFLAG_NO_EVENTS) != 0 || inst->m_CreateCounter > counter;
}

// The walk of the dispatch pattern (event_phases.h), fn called for every
// instance that passes the tests. The plain walk of an object's list takes
// each node's successor before the event runs; this one steps through the
// list's node array instead, fetching instances ahead, for as long as the
// list stays as it was. When an event changes the list, the walk goes on
// from the successor it took before that event along the links, exactly as
// the plain walk does.
template <typename Fn> void WalkEventInstances(int type, int number, int64_t counter, Fn&& fn) {
    if (type < 0 || type > MAX_EVENT_TYPE || number < 0 || number >= EVENT_NUMBERS) return;
    // The lists are read afresh on every object: an event may rebuild them.
    for (int i = 0; i < obj_numb_event[type][number]; ++i) {
        CObjectFr* object = Object_Data(obj_has_event[type][number].indexes[i]);
        if (object == nullptr) continue;
        SLinkedList& list = object->m_Instances;
        // The array stays in place while the list does not change, and the
        // walk leaves it at the first change.
        const SLinkedListOrder order = list.Order();
        const SLinkedListEntry* entries = order.entries;
        const size_t n = order.count;
        const uint64_t version = list.m_Version;
        const size_t fetchEnd = n > kInstanceFetchAhead ? n - kInstanceFetchAhead : 0;
        SLinkedListNode* node = nullptr; // the successor, once the array is left
        for (size_t k = 0; k < n; ++k) {
            if (k < fetchEnd && entries[k + kInstanceFetchAhead].instance != nullptr)
                Instance_PrefetchDispatch(entries[k + kInstanceFetchAhead].instance);
            SLinkedListNode* next = entries[k + 1].node;
            CInstance* inst = entries[k].instance;
            if (inst != nullptr && !Skipped(inst, counter)) fn(inst);
            if (list.m_Version != version) {
                node = next;
                break;
            }
        }
        while (node != nullptr) {
            SLinkedListNode* next = node->m_pNext;
            if (next != nullptr) {
                __builtin_prefetch(next->m_pNext);
                Instance_PrefetchHot(next->m_pObj);
            }
            CInstance* inst = node->m_pObj;
            if (inst != nullptr && !Skipped(inst, counter)) fn(inst);
            node = next;
        }
    }
}

// The instance's box, recomputed first when stale; false without a sprite or mask.
bool InstanceBox(CInstance* inst, OvBBox* box) {
    if (!Sprite_Exists(inst->i_spriteindex) && !Sprite_Exists(inst->i_maskindex)) return false;
    if (inst->m_Instflags & INSTFLAG_BBOX_DIRTY) inst->Compute_BoundingBox(true);
    *box = inst->i_bbox;
    return true;
}

// The rectangle of view k of the room, or false when the view is not tested.
bool ViewRect(const CRoom* room, int k, ViewTestRect* out) {
    const CViewFr& view = room->m_Views[k];
    if (!room->m_enableViews || !view.m_visible) return false;
    if (!g_isTarsel) {
        ViewTestRect_FromView(view.m_xview, view.m_yview, view.m_wview, view.m_hview, view.m_angle, out);
        return true;
    }
    *out = ViewTestRect{};
    if (!g_RunnerFrameServices.viewCameraCorners(view.m_cameraID, out->cornerX, out->cornerY))
        return true; // no camera: an empty exact box
    float minX = out->cornerX[0], maxX = minX, minY = out->cornerY[0], maxY = minY;
    for (int i = 1; i < 4; ++i) {
        minX = std::fmin(minX, out->cornerX[i]);
        maxX = std::fmax(maxX, out->cornerX[i]);
        minY = std::fmin(minY, out->cornerY[i]);
        maxY = std::fmax(maxY, out->cornerY[i]);
    }
    for (int i = 0; i < 4; ++i) {
        out->edgeX[i] = out->cornerX[(i + 1) & 3] - out->cornerX[i];
        out->edgeY[i] = out->cornerY[(i + 1) & 3] - out->cornerY[i];
    }
    out->left = (int32_t)minX;
    out->top = (int32_t)minY;
    out->right = (int32_t)maxX;
    out->bottom = (int32_t)maxY;
    out->marker = -1.0f;
    return true;
}

float Cross(const ViewTestRect& v, int edge, float px, float py) {
    return v.edgeX[edge] * (py - v.cornerY[edge]) - v.edgeY[edge] * (px - v.cornerX[edge]);
}

bool BeyondBounds(const ViewTestRect& v, const OvBBox& b) {
    return (float)v.left > b.right || b.left > (float)v.right || (float)v.top > b.bottom ||
           b.top > (float)v.bottom;
}

// Some edge of the view has all four box corners on its outer side.
bool BoxOutsideAnEdge(const ViewTestRect& v, const OvBBox& b) {
    const float xs[4] = {b.left, b.right, b.right, b.left};
    const float ys[4] = {b.top, b.top, b.bottom, b.bottom};
    for (int e = 0; e < 4; ++e) {
        int outside = 0;
        for (int c = 0; c < 4; ++c)
            if (Cross(v, e, xs[c], ys[c]) < 0.0f) ++outside;
        if (outside == 4) return true;
    }
    return false;
}

bool BoxCornersInside(const ViewTestRect& v, const OvBBox& b) {
    return ViewTestRect_Contains(v, b.left, b.top) && ViewTestRect_Contains(v, b.right, b.top) &&
           ViewTestRect_Contains(v, b.right, b.bottom) && ViewTestRect_Contains(v, b.left, b.bottom);
}

bool OutsideView(const ViewTestRect& v, CInstance* inst) {
    OvBBox b;
    if (InstanceBox(inst, &b)) return BeyondBounds(v, b) || (v.marker != 0.0f && BoxOutsideAnEdge(v, b));
    float x = inst->i_x, y = inst->i_y;
    if (x < (float)v.left || x > (float)v.right || y < (float)v.top || y > (float)v.bottom) return true;
    return v.marker != 0.0f && !ViewTestRect_Contains(v, x, y);
}

bool CrossesViewBoundary(const ViewTestRect& v, CInstance* inst) {
    OvBBox b;
    if (!InstanceBox(inst, &b) || BeyondBounds(v, b)) return false;
    if (v.marker == 0.0f)
        return !(b.right < (float)v.right && b.left > (float)v.left && b.bottom < (float)v.bottom &&
                 b.top > (float)v.top);
    return !BoxOutsideAnEdge(v, b) && !BoxCornersInside(v, b);
}

struct OtherContext {
    float width;
    float height;
    const ViewTestRect* view;
    int number;
};

void OutsideRoomEvent(CInstance* inst, void* context) {
    const auto* ctx = static_cast<const OtherContext*>(context);
    OvBBox b;
    bool outside;
    if (InstanceBox(inst, &b))
        outside = 0.0f > b.right || b.left > ctx->width || 0.0f > b.bottom || b.top > ctx->height;
    else
        outside = 0.0f > inst->i_x || inst->i_x > ctx->width || 0.0f > inst->i_y || inst->i_y > ctx->height;
    if (!outside) {
        inst->m_Instflags &= ~INSTFLAG_OUTSIDE_ROOM;
        return;
    }
    if ((inst->m_Instflags & INSTFLAG_OUTSIDE_ROOM) == 0)
        Perform_Event(inst, inst, EVENT_OTHER, OTHER_OUTSIDE_ROOM);
    inst->m_Instflags |= INSTFLAG_OUTSIDE_ROOM;
}

void BoundaryEvent(CInstance* inst, void* context) {
    const auto* ctx = static_cast<const OtherContext*>(context);
    OvBBox b;
    bool crosses;
    if (InstanceBox(inst, &b))
        crosses = 0.0f > b.left || b.right > ctx->width || 0.0f > b.top || b.bottom > ctx->height;
    else
        crosses = 0.0f > inst->i_x || inst->i_x > ctx->width || 0.0f > inst->i_y || inst->i_y > ctx->height;
    if (crosses) Perform_Event(inst, inst, EVENT_OTHER, OTHER_BOUNDARY);
}

void OutsideViewEvent(CInstance* inst, void* context) {
    const auto* ctx = static_cast<const OtherContext*>(context);
    if (OutsideView(*ctx->view, inst)) Perform_Event(inst, inst, EVENT_OTHER, ctx->number);
}

void BoundaryViewEvent(CInstance* inst, void* context) {
    const auto* ctx = static_cast<const OtherContext*>(context);
    if (CrossesViewBoundary(*ctx->view, inst)) Perform_Event(inst, inst, EVENT_OTHER, ctx->number);
}

void AlarmEvent(CInstance* inst, void* context) {
    int alarm = *static_cast<const int*>(context);
    int timer = inst->GetTimer(alarm);
    if (timer < 0) return;
    inst->SetTimer(alarm, --timer);
    if (timer == 0) Perform_Event(inst, inst, EVENT_ALARM, alarm);
}

// Index of the first moment whose step is at least x, or the moment count.
int FindLarger(const CTimeLine* timeline, float x) {
    int n = timeline->GetCount();
    for (int i = 0; i < n; ++i)
        if ((float)timeline->GetStep(i) >= x) return i;
    return n;
}

// Index of the last moment whose step is at most x, or -1.
int FindSmaller(const CTimeLine* timeline, float x) {
    for (int i = timeline->GetCount() - 1; i >= 0; --i)
        if ((float)timeline->GetStep(i) <= x) return i;
    return -1;
}

void StepTimeLine(CInstance* inst, CPathAndTimeline* record, CTimeLine* timeline) {
    int index = record->i_timelineindex;
    float p = record->i_timelineposition;
    float s = record->i_timelinespeed;
    if (s == 0.0f) {
        int end = FindLarger(timeline, p);
        for (int i = FindLarger(timeline, record->i_timelineprevposition); i < end; ++i)
            Perform_Event_TimeLine(inst, inst, index, i);
    } else if (s > 0.0f) {
        int end = FindLarger(timeline, p + s);
        for (int i = FindLarger(timeline, p); i < end; ++i)
            Perform_Event_TimeLine(inst, inst, index, i);
    } else {
        // Backward: the moments passed on the way down, (p + s, p], so that
        // playing backward meets every moment once, as playing forward does.
        for (int i = FindSmaller(timeline, p); i >= 0 && (float)timeline->GetStep(i) > p + s; --i)
            Perform_Event_TimeLine(inst, inst, index, i);
    }
    // A moment may have removed the record or changed the timeline.
    record = inst->GetPathRecord();
    if (record->i_timelineposition == p) record->i_timelineposition = p + s;
    record->i_timelineprevposition = p;
    if ((inst->m_Instflags & INSTFLAG_TIMELINE_LOOPS) == 0) return;
    CTimeLine* now = TimeLine_Data(record->i_timelineindex);
    if (now == nullptr || now->GetCount() == 0) return;
    float last = (float)now->GetStep(now->GetCount() - 1);
    if (s >= 0.0f) {
        if (record->i_timelineposition > last) record->i_timelineposition = 0.0f;
    } else if (record->i_timelineposition < 0.0f) {
        record->i_timelineposition = last;
    }
}

} // namespace

int64_t NextEventPassCounter() {
    return CInstance::ms_CurrentCreateCounter++;
}

void ForEachEventInstance(int type, int number, int64_t counter, EventInstanceFn fn, void* context) {
    WalkEventInstances(type, number, counter, [fn, context](CInstance* inst) { fn(inst, context); });
}

void DispatchEventPass(int type, int number) {
    WalkEventInstances(type, number, NextEventPassCounter(),
                       [type, number](CInstance* inst) { Perform_Event(inst, inst, type, number); });
}

void HandleStep(int number) {
    DispatchEventPass(EVENT_STEP, number);
}

void HandleAlarm() {
    int64_t counter = NextEventPassCounter();
    for (int alarm = 0; alarm < INSTANCE_NUM_TIMERS; ++alarm)
        ForEachEventInstance(EVENT_ALARM, alarm, counter, AlarmEvent, &alarm);
}

void HandleOther() {
    CRoom* room = Run_Room;
    if (room == nullptr) return;
    OtherContext ctx{(float)room->m_width, (float)room->m_height, nullptr, 0};
    ForEachEventInstance(EVENT_OTHER, OTHER_OUTSIDE_ROOM, NextEventPassCounter(), OutsideRoomEvent, &ctx);
    ForEachEventInstance(EVENT_OTHER, OTHER_BOUNDARY, NextEventPassCounter(), BoundaryEvent, &ctx);

    ViewTestRect views[ROOM_NUM_VIEWS];
    bool used[ROOM_NUM_VIEWS];
    for (int k = 0; k < ROOM_NUM_VIEWS; ++k)
        used[k] = ViewRect(room, k, &views[k]);

    int64_t counter = NextEventPassCounter();
    for (int k = 0; k < ROOM_NUM_VIEWS; ++k) {
        if (!used[k]) continue;
        ctx.view = &views[k];
        ctx.number = OTHER_OUTSIDE_VIEW + k;
        ForEachEventInstance(EVENT_OTHER, ctx.number, counter, OutsideViewEvent, &ctx);
    }
    counter = NextEventPassCounter();
    for (int k = 0; k < ROOM_NUM_VIEWS; ++k) {
        if (!used[k]) continue;
        ctx.view = &views[k];
        ctx.number = OTHER_BOUNDARY_VIEW + k;
        ForEachEventInstance(EVENT_OTHER, ctx.number, counter, BoundaryViewEvent, &ctx);
    }
}

void HandleTimeLine() {
    CRoom* room = Run_Room;
    if (room == nullptr) return;
    int64_t counter = NextEventPassCounter();
    for (CInstance* inst = room->m_pFirstActive; inst != nullptr;) {
        CInstance* next = inst->m_pNextInRoom;
        if (!Skipped(inst, counter) && (inst->m_Instflags & INSTFLAG_TIMELINE_RUNNING) &&
            inst->pPath != nullptr && inst->pPath->i_timelineindex >= 0) {
            CTimeLine* timeline = TimeLine_Data(inst->pPath->i_timelineindex);
            if (timeline != nullptr && timeline->GetCount() > 0) StepTimeLine(inst, inst->pPath, timeline);
        }
        inst = next;
    }
}

void HandleTimeSources() {
    TimeSource_RunPhase(g_FRL_DeltaTime);
}

void ViewTestRect_FromView(float x, float y, float w, float h, float angle, ViewTestRect* out) {
    *out = ViewTestRect{};
    if (angle <= 0.0001f) {
        out->left = (int32_t)std::lround(x);
        out->top = (int32_t)std::lround(y);
        out->right = (int32_t)std::lround(x + w);
        out->bottom = (int32_t)std::lround(y + h);
        const float xs[4] = {(float)out->left, (float)out->right, (float)out->right, (float)out->left};
        const float ys[4] = {(float)out->top, (float)out->top, (float)out->bottom, (float)out->bottom};
        for (int i = 0; i < 4; ++i) {
            out->cornerX[i] = xs[i];
            out->cornerY[i] = ys[i];
        }
        out->marker = 0.0f;
    } else {
        double radians = -(double)angle * M_PI / 180.0;
        double sn = std::sin(radians), cs = std::cos(radians);
        double cx = x + w * 0.5, cy = y + h * 0.5;
        const double xs[4] = {x, x + w, x + w, x};
        const double ys[4] = {y, y, y + h, y + h};
        double minX = 0, maxX = 0, minY = 0, maxY = 0;
        for (int i = 0; i < 4; ++i) {
            double dx = xs[i] - cx, dy = ys[i] - cy;
            double px = cx + dx * cs - dy * sn, py = cy + dx * sn + dy * cs;
            out->cornerX[i] = (float)px;
            out->cornerY[i] = (float)py;
            if (i == 0 || px < minX) minX = px;
            if (i == 0 || px > maxX) maxX = px;
            if (i == 0 || py < minY) minY = py;
            if (i == 0 || py > maxY) maxY = py;
        }
        out->left = (int32_t)minX;
        out->top = (int32_t)minY;
        out->right = (int32_t)maxX;
        out->bottom = (int32_t)maxY;
        out->marker = angle;
    }
    for (int i = 0; i < 4; ++i) {
        out->edgeX[i] = out->cornerX[(i + 1) & 3] - out->cornerX[i];
        out->edgeY[i] = out->cornerY[(i + 1) & 3] - out->cornerY[i];
    }
}

bool ViewTestRect_Contains(const ViewTestRect& view, float px, float py) {
    for (int e = 0; e < 4; ++e)
        if (Cross(view, e, px, py) < 0.0f) return false;
    return true;
}
