// Gesture recognition: the touches of touch_actions.h become taps, double
// taps, drags, flicks, pinches and rotates, reported to the game as gesture
// events (type 13) with a map of values in "event_data". HandleGestures runs
// once per step at the start of the mouse phase (newer runner mode, only when
// some object has a gesture event). Main thread only.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

constexpr int kGestureEventType = 13;

enum GestureEventKind {
    kGestureTap = 0,
    kGestureDoubleTap = 1,
    kGestureDragStart = 2,
    kGestureDragging = 3,
    kGestureDragEnd = 4,
    kGestureFlick = 5,
    kGesturePinchStart = 6,
    kGesturePinchIn = 7,
    kGesturePinchOut = 8,
    kGesturePinchEnd = 9,
    kGestureRotateStart = 10,
    kGestureRotating = 11,
    kGestureRotateEnd = 12,
};

class CGesture {
public:
    virtual ~CGesture();
    virtual void Update(long long now) = 0;
    virtual bool IsUsingTouch(int device) = 0;
    virtual bool IsUsingTouchUID(int id) = 0;
    virtual int NumUsedTouches() = 0;

    int32_t m_id = 0;
    int32_t m_type = 0;             // 0 unknown, 1 tap, 2 double tap, 3 drag, 4 pinch, 5 rotate
    int32_t* m_instances = nullptr; // owned (malloc)
    int32_t m_instanceCount = 0;
    int32_t m_state = 0; // -1: finished
    int64_t m_startTime = 0;
    int64_t m_lastUpdateTime = 0;
};

class CSingleFingerGesture : public CGesture {
public:
    bool IsUsingTouch(int device) override { return device == m_device; }
    bool IsUsingTouchUID(int) override { return false; }
    int NumUsedTouches() override { return 1; }
    // Samples the device while its button 1 is held.
    void CommonUpdate(long long now);
    // The event map of a one-finger gesture at (x, y) with the previous point.
    int GenerateMap(int x, int y, int previousX, int previousY, long long now);

    int32_t m_device = 0;
    int32_t m_view = -1;
    int32_t m_x = 0, m_y = 0, m_prevX = 0, m_prevY = 0, m_startX = 0, m_startY = 0;
    int32_t m_moveX = 0, m_moveY = 0;
    float m_speed = 0;
    int32_t m_tapCount = 0;

protected:
    bool Held() const;
    bool Moved() const;
    float DistanceToStart() const;
    void Finish() { m_state = -1; }
    // Queues a one-finger event at (x, y) with a fresh instance list for kind
    // (or the given list when list is not null); extra key when given.
    void Queue(int kind, int x, int y, int previousX, int previousY, long long now, const char* key = nullptr,
               double value = 0, bool ownList = false);
};

class CGestureUnknown : public CSingleFingerGesture {
public:
    void Update(long long now) override;
};
class CGestureTap : public CSingleFingerGesture {
public:
    void Update(long long now) override;
};
class CGestureDoubleTap : public CGestureTap {
public:
    void Update(long long now) override;
};
class CGestureDrag : public CSingleFingerGesture {
public:
    void Update(long long now) override;
};

// The pair part of pinch and rotate: two touch actions by id (touch 1 the
// earlier in g_TouchActions) and the view under the centre at the start.
class CTwoFingerGesture : public CGesture {
public:
    bool IsUsingTouch(int device) override;
    bool IsUsingTouchUID(int id) override { return id == m_touch1 || id == m_touch2; }
    int NumUsedTouches() override { return 2; }

    int32_t m_touch1 = -1, m_touch2 = -1;
    int32_t m_view = -1;

protected:
    // The instance list at window point (x, y) for the kinds, the first
    // fresh and the rest appended.
    void TakeInstanceList(float x, float y, std::initializer_list<int> kinds);
    // Queues an event with the 23-key map around the fixed centre; keys: the
    // centre's six keys, then those of the relative and absolute change.
    void QueuePairEvent(int kind, float centreX, float centreY, const char* const keys[8], double relative,
                        double absolute);
};

class CGesturePinch : public CTwoFingerGesture {
public:
    void Update(long long now) override;

    float m_midX = 0, m_midY = 0;
    float m_startDistance = 0, m_prevDistance = 0; // inches
};

class CGestureRotate : public CTwoFingerGesture {
public:
    void Update(long long now) override;

    float m_pivotX = 0, m_pivotY = 0;
    float m_startAngle = 0, m_prevAngle = 0, m_accumAngle = 0; // radians
};

struct CGestureEvent {
    ~CGestureEvent();
    int32_t m_kind = 0;
    int32_t m_map = -1;             // script map index, destroyed with the step
    int32_t* m_instances = nullptr; // owned copy (malloc)
    int32_t m_instanceCount = 0;
};

// Settings, read at every use (the gesture builtins change them).
extern int64_t g_GestureDragTriggerTime;
extern float g_GestureDragTriggerDistance;
extern float g_GestureFlickTriggerSpeed;
extern int64_t g_GestureDoubleTapTriggerTime;
extern float g_GestureDoubleTapTriggerDistance;
extern float g_GesturePinchTriggerDistance;
extern float g_GesturePinchPointAngleTowardsThreshold;
extern float g_GesturePinchPointAngleAwayThreshold;
extern float g_GesturePinchVelAngleAwayThreshold;
extern int64_t g_GestureRotateTriggerTime;
extern float g_GestureRotateTriggerAngle;
extern bool g_GestureUseTapCount;

extern std::vector<std::unique_ptr<CGesture>> g_Gestures;
extern std::vector<std::unique_ptr<CGestureEvent>> g_Gesture_Events;
extern int32_t g_GestureID;
extern int32_t g_countUsesGestures;
extern const int g_gesturetypes[26];

// The gesture step.
void HandleGestures();
// Whether any object has a gesture event (counted once, then remembered).
bool UsesGestures();
void AddSingleFingerGestures(long long now);
void AddMultiFingerGestures(long long now);
void TestForNewPinches(long long now);
void TestForNewRotates(long long now);
// Delivers the queued events (instance variant, then global variant, each).
void ProcessGestureEvents();
// Kind, or 64 + kind for the global variant; -1 outside 0..12.
int ConvertGestureEventToFrEvent(int kind, bool global);
// The ids of the instances under window point (x, y) whose objects have event
// (type, subtype), into *list (malloc); append keeps ids already there.
void GetInstanceListWithEventType(int type, int subtype, float x, float y, int** list, int* count,
                                  bool append);
// A window point in room coordinates through view (or the views for -1,
// whole numbers) and in GUI coordinates.
void ConvertRawPos(float x, float y, int view, float& roomX, float& roomY, float& guiX, float& guiY);
// Appends an event of kind with map and a copy of the list.
void QueueGestureEvent(int kind, int map, const int* list, int count);
// Deletes every gesture and queued event (with its map); shutdown.
void CleanGestures();
// Back to load state (tests): CleanGestures, touch actions cleared, counters
// and settings to their defaults.
void Gestures_Reset();
