// The gesture step, the one-finger recognisers and the gesture events.
#include "engine/runner/gestures/gestures.h"

#include <cmath>
#include <cstdlib>

#include "engine/builtins/raw_pointer.h"
#include "engine/graphics/views.h"
#include "engine/host/input/io_state.h"
#include "engine/runner/frame/event_phases.h"
#include "engine/runner/frame/run_state.h"
#include "engine/runner/gestures/touch_actions.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/script/instance/events.h"
#include "engine/script/instance/instance.h"
#include "engine/script/instance/object_definition.h"
#include "engine/support/ds/ds_handles.h"
#include "engine/support/threads/timing.h"

int64_t g_GestureDragTriggerTime = 160000;
float g_GestureDragTriggerDistance = 0.1f;
float g_GestureFlickTriggerSpeed = 2.0f;
int64_t g_GestureDoubleTapTriggerTime = 100000;
float g_GestureDoubleTapTriggerDistance = 0.1f;
float g_GesturePinchTriggerDistance = 0.1f;
float g_GesturePinchPointAngleTowardsThreshold = 45.0f;
float g_GesturePinchPointAngleAwayThreshold = 45.0f;
float g_GesturePinchVelAngleAwayThreshold = 45.0f;
int64_t g_GestureRotateTriggerTime = 160000;
float g_GestureRotateTriggerAngle = 5.0f;
bool g_GestureUseTapCount = true;

std::vector<std::unique_ptr<CGesture>> g_Gestures;
std::vector<std::unique_ptr<CGestureEvent>> g_Gesture_Events;
int32_t g_GestureID = 0;
int32_t g_countUsesGestures = -1;
const int g_gesturetypes[26] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76};

namespace {

constexpr int kDevices = 10;

// Creation of a gesture: the next id, state 0, start and last update time now.
template <typename T> T* NewGesture(int type, long long now) {
    auto gesture = std::make_unique<T>();
    gesture->m_id = g_GestureID++;
    gesture->m_type = type;
    gesture->m_startTime = gesture->m_lastUpdateTime = now;
    T* raw = gesture.get();
    g_Gestures.push_back(std::move(gesture));
    return raw;
}

template <typename T> T* NewSingleFinger(int type, int device, int x, int y, long long now) {
    T* g = NewGesture<T>(type, now);
    g->m_device = device;
    g->m_x = g->m_startX = x;
    g->m_y = g->m_startY = y;
    return g;
}

void DeleteEvents() {
    DS_AutoMutex lock;
    for (auto& event : g_Gesture_Events)
        if (event->m_map >= 0) DsDestroyMapAt(event->m_map);
    g_Gesture_Events.clear();
}

void RemoveFinished() {
    std::erase_if(g_Gestures, [](const std::unique_ptr<CGesture>& g) { return g->m_state == -1; });
}

struct ListContext {
    float roomX, roomY;
    int** list;
    int* count;
    int existing; // ids below this index were there before (append)
};

void AddIfUnderPoint(CInstance* inst, void* context) {
    auto* c = static_cast<ListContext*>(context);
    if (!inst->Collision_Point(c->roomX, c->roomY, true)) return;
    for (int i = 0; i < c->existing; ++i)
        if ((*c->list)[i] == inst->i_id) return;
    *c->list = static_cast<int*>(std::realloc(*c->list, sizeof(int) * (*c->count + 1)));
    (*c->list)[(*c->count)++] = inst->i_id;
}

struct PerformContext {
    int number;
};

void PerformGlobal(CInstance* inst, void* context) {
    Perform_Event(inst, inst, kGestureEventType, static_cast<PerformContext*>(context)->number);
}

void RoomPoint(int view, int x, int y, int& rx, int& ry) {
    if (view == -1)
        GR_Window_Views_Convert(x, y, rx, ry);
    else
        GR_Window_View_Convert(view, x, y, rx, ry);
}

} // namespace

CGesture::~CGesture() {
    std::free(m_instances);
}

CGestureEvent::~CGestureEvent() {
    std::free(m_instances);
}

int ConvertGestureEventToFrEvent(int kind, bool global) {
    if (kind < 0 || kind > 12) return -1;
    return global ? 64 + kind : kind;
}

bool UsesGestures() {
    if (g_countUsesGestures < 0) {
        int sum = 0;
        for (int subtype : g_gesturetypes)
            sum += obj_numb_event[kGestureEventType][subtype];
        g_countUsesGestures = sum;
    }
    return g_countUsesGestures > 0;
}

void GetInstanceListWithEventType(int type, int subtype, float x, float y, int** list, int* count,
                                  bool append) {
    if (list == nullptr || count == nullptr) return;
    if (!append) {
        std::free(*list);
        *list = nullptr;
        *count = 0;
    }
    int rx = 0, ry = 0;
    GR_Window_Views_Convert((int)x, (int)y, rx, ry);
    int64_t counter = NextEventPassCounter();
    ListContext context{(float)rx, (float)ry, list, count, *count};
    ForEachEventInstance(type, subtype, counter, AddIfUnderPoint, &context);
}

void ConvertRawPos(float x, float y, int view, float& roomX, float& roomY, float& guiX, float& guiY) {
    int rx = 0, ry = 0;
    RoomPoint(view, (int)x, (int)y, rx, ry);
    roomX = (float)rx;
    roomY = (float)ry;
    ConvertRawToGUI(x, y, guiX, guiY);
}

void QueueGestureEvent(int kind, int map, const int* list, int count) {
    auto event = std::make_unique<CGestureEvent>();
    event->m_kind = kind;
    event->m_map = map;
    if (list != nullptr && count > 0) {
        event->m_instances = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * count));
        for (int i = 0; i < count; ++i)
            event->m_instances[i] = list[i];
        event->m_instanceCount = count;
    }
    g_Gesture_Events.push_back(std::move(event));
}

void ProcessGestureEvents() {
    // A throwing handler leaves no map behind in "event_data".
    struct Restore {
        ~Restore() { g_EventDataMap = -1; }
    } restore;
    for (size_t e = 0; e < g_Gesture_Events.size(); ++e) {
        CGestureEvent* event = g_Gesture_Events[e].get();
        int64_t counter = NextEventPassCounter();
        g_EventDataMap = event->m_map;
        int subtype = event->m_kind > 12 ? -1 : event->m_kind;
        for (int i = 0; i < event->m_instanceCount; ++i) {
            int id = event->m_instances[i];
            if (id < 0) continue;
            CInstance* inst = Instance_Find(id);
            if (inst == nullptr || (inst->m_Instflags & INSTFLAG_NO_EVENTS) != 0 ||
                inst->m_CreateCounter > counter)
                continue;
            if (inst->m_pObject == nullptr || !inst->m_pObject->HasEventRecursive(kGestureEventType, subtype))
                continue;
            Perform_Event(inst, inst, kGestureEventType, subtype);
        }
        int global = ConvertGestureEventToFrEvent(event->m_kind, true);
        if (global >= 0) {
            PerformContext context{global};
            ForEachEventInstance(kGestureEventType, global, counter, PerformGlobal, &context);
        }
        g_EventDataMap = -1;
    }
}

void AddSingleFingerGestures(long long now) {
    for (int device = 0; device < kDevices; ++device) {
        if (!IO_Button_Down(1, device)) continue;
        bool used = false;
        for (auto& g : g_Gestures)
            if (g->IsUsingTouch(device)) {
                used = true;
                break;
            }
        if (used) continue;
        NewSingleFinger<CGestureUnknown>(0, device, TouchPositionX(device), TouchPositionY(device), now);
    }
}

void AddMultiFingerGestures(long long now) {
    TestForNewPinches(now);
    TestForNewRotates(now);
}

void HandleGestures() {
    if (!g_isTarsel || !UsesGestures()) return;
    DeleteEvents();
    long long now = Timing_Time();
    UpdateTouchActions(now);
    for (size_t i = 0; i < g_Gestures.size(); ++i) {
        CGesture* g = g_Gestures[i].get();
        g->Update(now);
        g->m_lastUpdateTime = now;
    }
    try {
        ProcessGestureEvents();
    } catch (...) {
        // The step ends here: its maps and finished gestures go now.
        DeleteEvents();
        RemoveFinished();
        throw;
    }
    RemoveFinished();
    AddSingleFingerGestures(now);
    AddMultiFingerGestures(now);
}

void CleanGestures() {
    DeleteEvents();
    g_Gestures.clear();
}

void Gestures_Reset() {
    CleanGestures();
    ClearTouchActions();
    g_TouchUID = 0;
    g_GestureID = 0;
    g_countUsesGestures = -1;
    g_GestureDragTriggerTime = 160000;
    g_GestureDragTriggerDistance = 0.1f;
    g_GestureFlickTriggerSpeed = 2.0f;
    g_GestureDoubleTapTriggerTime = 100000;
    g_GestureDoubleTapTriggerDistance = 0.1f;
    g_GesturePinchTriggerDistance = 0.1f;
    g_GesturePinchPointAngleTowardsThreshold = 45.0f;
    g_GesturePinchPointAngleAwayThreshold = 45.0f;
    g_GesturePinchVelAngleAwayThreshold = 45.0f;
    g_GestureRotateTriggerTime = 160000;
    g_GestureRotateTriggerAngle = 5.0f;
    g_GestureUseTapCount = true;
}

// --- one-finger gestures ---------------------------------------------------------

bool CSingleFingerGesture::Held() const {
    return IO_Button_Down(1, m_device);
}

bool CSingleFingerGesture::Moved() const {
    return CalcDistInches(m_moveX, m_moveY) > g_GestureDragTriggerDistance;
}

float CSingleFingerGesture::DistanceToStart() const {
    return CalcDistInches(m_x - m_startX, m_y - m_startY);
}

void CSingleFingerGesture::CommonUpdate(long long now) {
    if (!Held()) return;
    m_prevX = m_x;
    m_prevY = m_y;
    m_x = TouchPositionX(m_device);
    m_y = TouchPositionY(m_device);
    m_moveX = m_x - m_prevX;
    m_moveY = m_y - m_prevY;
    if (now > m_lastUpdateTime)
        m_speed = CalcDistInches(m_moveX, m_moveY) / ((float)(now - m_lastUpdateTime) / 1000000.0f);
    if (m_view == -1) m_view = GR_Window_Views_Get_ID(m_x, m_y);
}

int CSingleFingerGesture::GenerateMap(int x, int y, int previousX, int previousY, long long) {
    int rx, ry, rpx, rpy, rsx, rsy;
    RoomPoint(m_view, x, y, rx, ry);
    RoomPoint(m_view, previousX, previousY, rpx, rpy);
    RoomPoint(m_view, m_startX, m_startY, rsx, rsy);
    float gx, gy, gpx, gpy, gsx, gsy;
    ConvertRawToGUI((float)x, (float)y, gx, gy);
    ConvertRawToGUI((float)previousX, (float)previousY, gpx, gpy);
    ConvertRawToGUI((float)m_startX, (float)m_startY, gsx, gsy);
    int map = CreateDsMap(0);
    const struct {
        const char* key;
        double value;
    } entries[] = {
        {"gesture", (double)m_id},
        {"touch", (double)m_device},
        {"posX", (double)rx},
        {"posY", (double)ry},
        {"rawposX", (double)x},
        {"rawposY", (double)y},
        {"guiposX", gx},
        {"guiposY", gy},
        {"diffX", (double)(rx - rpx)},
        {"diffY", (double)(ry - rpy)},
        {"rawdiffX", (double)(x - previousX)},
        {"rawdiffY", (double)(y - previousY)},
        {"guidiffX", (double)(gx - gpx)},
        {"guidiffY", (double)(gy - gpy)},
        {"rawstartposX", (double)m_startX},
        {"rawstartposY", (double)m_startY},
        {"guistartposX", gsx},
        {"guistartposY", gsy},
        {"viewstartposX", (double)rsx},
        {"viewstartposY", (double)rsy},
    };
    for (const auto& e : entries)
        AddToDsMap(map, e.key, e.value);
    return map;
}

void CSingleFingerGesture::Queue(int kind, int x, int y, int previousX, int previousY, long long now,
                                 const char* key, double value, bool ownList) {
    int map = GenerateMap(x, y, previousX, previousY, now);
    if (key != nullptr) AddToDsMap(map, key, value);
    if (ownList) {
        QueueGestureEvent(kind, map, m_instances, m_instanceCount);
        return;
    }
    int* list = nullptr;
    int count = 0;
    GetInstanceListWithEventType(kGestureEventType, kind, (float)x, (float)y, &list, &count, false);
    QueueGestureEvent(kind, map, list, count);
    std::free(list);
}

void CGestureUnknown::Update(long long now) {
    CommonUpdate(now);
    if (!Held()) {
        auto* tap = NewSingleFinger<CGestureTap>(1, m_device, m_x, m_y, now);
        tap->m_startX = m_startX;
        tap->m_startY = m_startY;
        Finish();
    } else if (now - m_startTime > g_GestureDragTriggerTime || Moved()) {
        NewSingleFinger<CGestureDrag>(3, m_device, m_startX, m_startY, now);
        Finish();
    }
}

void CGestureTap::Update(long long now) {
    CommonUpdate(now);
    if (!g_GestureUseTapCount) {
        if (now - m_startTime > g_GestureDoubleTapTriggerTime) {
            Queue(kGestureTap, m_x, m_y, m_prevX, m_prevY, now, "tapcount", 1);
            Finish();
        } else if (Held()) {
            if (DistanceToStart() < g_GestureDoubleTapTriggerDistance)
                NewSingleFinger<CGestureDoubleTap>(2, m_device, m_x, m_y, now);
            else
                Queue(kGestureTap, m_x, m_y, m_prevX, m_prevY, now, "tapcount", 1);
            Finish();
        }
        return;
    }
    switch (m_state) {
    case 0:
        m_tapCount = 1;
        Queue(kGestureTap, m_x, m_y, m_prevX, m_prevY, now, "tapcount", 1);
        m_startTime = now;
        m_state = 1;
        break;
    case 1:
        if (now - m_startTime > g_GestureDoubleTapTriggerTime) {
            Finish();
        } else if (Held()) {
            if (DistanceToStart() < g_GestureDoubleTapTriggerDistance) {
                m_startTime = now;
                m_state = 2;
                if (m_tapCount == 1) NewSingleFinger<CGestureDoubleTap>(2, m_device, m_x, m_y, now);
            } else {
                Finish();
            }
        }
        break;
    case 2:
        if (Held()) {
            if (now - m_startTime > g_GestureDragTriggerTime || Moved()) {
                NewSingleFinger<CGestureDrag>(3, m_device, m_startX, m_startY, now);
                Finish();
            }
        } else {
            ++m_tapCount;
            Queue(kGestureTap, m_x, m_y, m_prevX, m_prevY, now, "tapcount", m_tapCount);
            m_startTime = now;
            m_state = 1;
        }
        break;
    default:
        break;
    }
}

void CGestureDoubleTap::Update(long long now) {
    CommonUpdate(now);
    if (!Held()) {
        Queue(kGestureDoubleTap, m_x, m_y, m_prevX, m_prevY, now);
        Finish();
    } else if (now - m_startTime > g_GestureDragTriggerTime || Moved()) {
        if (!g_GestureUseTapCount) {
            NewSingleFinger<CGestureDrag>(3, m_device, m_startX, m_startY, now);
            Queue(kGestureTap, m_startX, m_startY, m_prevX, m_prevY, now, "tapcount", 1);
        }
        Finish();
    }
}

void CGestureDrag::Update(long long now) {
    CommonUpdate(now);
    if (m_state == 0) {
        float x = (float)m_startX, y = (float)m_startY;
        GetInstanceListWithEventType(kGestureEventType, kGestureDragStart, x, y, &m_instances,
                                     &m_instanceCount, false);
        for (int kind : {kGestureDragging, kGestureDragEnd, kGestureFlick})
            GetInstanceListWithEventType(kGestureEventType, kind, x, y, &m_instances, &m_instanceCount, true);
        Queue(kGestureDragStart, m_startX, m_startY, m_startX, m_startY, now, nullptr, 0, true);
        m_state = 1;
        return;
    }
    if (Held()) {
        if (m_x != m_prevX || m_y != m_prevY)
            Queue(kGestureDragging, m_x, m_y, m_prevX, m_prevY, now, nullptr, 0, true);
        return;
    }
    float seconds = (float)(now - m_lastUpdateTime) / 1000000.0f;
    int vx = 0, vy = 0;
    if (seconds != 0) {
        vx = (int)((float)(m_x - m_prevX) / seconds);
        vy = (int)((float)(m_y - m_prevY) / seconds);
    }
    bool flick = CalcDistInches(vx, vy) > g_GestureFlickTriggerSpeed;
    Queue(kGestureDragEnd, m_x, m_y, m_prevX, m_prevY, now, "isflick", flick ? 1 : 0, true);
    if (flick) {
        GetInstanceListWithEventType(kGestureEventType, kGestureFlick, (float)m_x, (float)m_y, &m_instances,
                                     &m_instanceCount, true);
        Queue(kGestureFlick, m_x, m_y, m_prevX, m_prevY, now, nullptr, 0, true);
    }
    Finish();
}
