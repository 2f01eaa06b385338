// Two-finger gestures: pinch and rotate, found from the touch histories at
// the end of each gesture step and updated in the later ones.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/builtins/raw_pointer.h"
#include "engine/graphics/views.h"
#include "engine/runner/gestures/gestures.h"
#include "engine/runner/gestures/two_finger_geometry.h"
#include "engine/runner/gestures/touch_actions.h"
#include "engine/support/ds/ds_handles.h"

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kRadToDeg = 57.2957763671875f;
constexpr float kDegToRad = 0.01745329238474369f;

struct TouchPoint {
    int device = -1;
    float x = 0, y = 0;         // raw pixels
    float xInch = 0, yInch = 0; // inches
};

TouchPoint PositionOf(int id) {
    TouchPoint p;
    CTouchAction* t = GetTouchActionFromUID(id);
    if (t == nullptr) return p;
    p.device = t->m_device;
    if (const STouchSample* s = t->Newest()) {
        p.x = (float)s->x;
        p.y = (float)s->y;
        p.xInch = s->xInch;
        p.yInch = s->yInch;
    }
    return p;
}

bool Gone(int id) {
    CTouchAction* t = GetTouchActionFromUID(id);
    return t == nullptr || t->m_released;
}

// Whether the touch's newest sample lies elsewhere than the one before it.
bool MovedSinceLastSample(int id) {
    CTouchAction* t = GetTouchActionFromUID(id);
    if (t == nullptr) return false;
    const STouchSample* s = t->Newest();
    const STouchSample* before = s != nullptr ? t->Before(s) : nullptr;
    return before != nullptr && (before->x != s->x || before->y != s->y);
}

float InchDistance(const TouchPoint& a, const TouchPoint& b) {
    float dx = ConvertXDPI(b.x - a.x), dy = ConvertYDPI(b.y - a.y);
    return std::sqrt(dx * dx + dy * dy);
}

bool TouchDevice(int id, int device) {
    CTouchAction* t = GetTouchActionFromUID(id);
    return t != nullptr && t->m_device == device;
}

// The 23-key map of a two-finger event; names: the centre's six keys, then
// the relative and the absolute change.
int TwoFingerMap(const CGesture& g, int touch1, int touch2, int view, float centreX, float centreY,
                 const char* const names[8], double relative, double absolute) {
    TouchPoint p1 = PositionOf(touch1), p2 = PositionOf(touch2);
    float r1x, r1y, g1x, g1y, r2x, r2y, g2x, g2y, rcx, rcy, gcx, gcy;
    ConvertRawPos(p1.x, p1.y, view, r1x, r1y, g1x, g1y);
    ConvertRawPos(p2.x, p2.y, view, r2x, r2y, g2x, g2y);
    ConvertRawPos(centreX, centreY, view, rcx, rcy, gcx, gcy);
    int map = CreateDsMap(0);
    const struct {
        const char* key;
        double value;
    } entries[] = {
        {"gesture", (double)g.m_id},
        {"touch1", (double)p1.device},
        {"touch2", (double)p2.device},
        {"posX1", r1x},
        {"posY1", r1y},
        {"posX2", r2x},
        {"posY2", r2y},
        {"rawposX1", p1.x},
        {"rawposY1", p1.y},
        {"rawposX2", p2.x},
        {"rawposY2", p2.y},
        {"guiposX1", g1x},
        {"guiposY1", g1y},
        {"guiposX2", g2x},
        {"guiposY2", g2y},
        {names[0], rcx},
        {names[1], rcy},
        {names[2], centreX},
        {names[3], centreY},
        {names[4], gcx},
        {names[5], gcy},
        {names[6], relative},
        {names[7], absolute},
    };
    for (const auto& e : entries)
        AddToDsMap(map, e.key, e.value);
    return map;
}

const char* const kPinchNames[8] = {"midpointX",    "midpointY",    "rawmidpointX",  "rawmidpointY",
                                    "guimidpointX", "guimidpointY", "relativescale", "absolutescale"};
const char* const kRotateNames[8] = {"pivotX",    "pivotY",    "rawpivotX",     "rawpivotY",
                                     "guipivotX", "guipivotY", "relativeangle", "absoluteangle"};

// Calls make(A, B) for every pair of live touch actions (A before B) that no
// gesture of type uses both of, and that no two-finger gesture uses one of.
template <typename Make> void ForCandidatePairs(int type, Make make) {
    for (size_t i = 0; i < g_TouchActions.size(); ++i) {
        CTouchAction* a = g_TouchActions[i].get();
        if (a->m_released) continue;
        for (size_t j = i + 1; j < g_TouchActions.size(); ++j) {
            CTouchAction* b = g_TouchActions[j].get();
            if (b->m_released) continue;
            bool skip = false;
            for (auto& g : g_Gestures) {
                bool usesA = g->IsUsingTouchUID(a->m_id), usesB = g->IsUsingTouchUID(b->m_id);
                if ((g->m_type == type && usesA && usesB) || (g->NumUsedTouches() == 2 && usesA != usesB)) {
                    skip = true;
                    break;
                }
            }
            if (!skip) make(a, b);
        }
    }
}

template <typename T> T* NewPair(int type, long long now, const CTouchAction* a, const CTouchAction* b) {
    auto gesture = std::make_unique<T>();
    gesture->m_id = g_GestureID++;
    gesture->m_type = type;
    gesture->m_startTime = gesture->m_lastUpdateTime = now;
    gesture->m_touch1 = a->m_id;
    gesture->m_touch2 = b->m_id;
    T* raw = gesture.get();
    g_Gestures.push_back(std::move(gesture));
    return raw;
}

void Movement(const CTouchAction* t, float& mx, float& my) {
    const STouchSample* s = t->Newest();
    mx = my = 0;
    if (s == nullptr) return;
    mx = s->xInch - t->m_start.xInch;
    my = s->yInch - t->m_start.yInch;
}

} // namespace

float TouchVectorAngle(float vx, float vy) {
    float length = std::sqrt(vx * vx + vy * vy);
    // Rounding can put the cosine just outside [-1, 1], where acos is NaN.
    float c = std::fmax(-1.0f, std::fmin(1.0f, vy / length));
    float angle = std::acos(c);
    return vx >= 0 ? angle : 2 * kPi - angle;
}

float FoldAngle(float difference) {
    if (difference > kPi) return difference - 2 * kPi;
    if (difference < -kPi) return difference + 2 * kPi;
    return difference;
}

void TestForNewPinches(long long now) {
    float cT = std::cos(g_GesturePinchPointAngleTowardsThreshold * kDegToRad);
    float cA = std::cos(g_GesturePinchPointAngleAwayThreshold * kDegToRad);
    float cV = std::cos(g_GesturePinchVelAngleAwayThreshold * kDegToRad);
    float D = g_GesturePinchTriggerDistance;
    ForCandidatePairs(4, [&](CTouchAction* a, CTouchAction* b) {
        float m1x, m1y, m2x, m2y;
        Movement(a, m1x, m1y);
        Movement(b, m2x, m2y);
        float l1 = std::sqrt(m1x * m1x + m1y * m1y), l2 = std::sqrt(m2x * m2x + m2y * m2y);
        if (!(l1 > D || l2 > D)) return;
        const STouchSample* sa = a->Newest();
        const STouchSample* sb = b->Newest();
        float ux = sb->xInch - sa->xInch, uy = sb->yInch - sa->yInch;
        float ul = std::sqrt(ux * ux + uy * uy);
        if (ul > 0) {
            ux /= ul;
            uy /= ul;
        } else {
            ux = uy = 0;
        }
        float e1x = l1 > 0 ? m1x / l1 : 0, e1y = l1 > 0 ? m1y / l1 : 0;
        float e2x = l2 > 0 ? m2x / l2 : 0, e2y = l2 > 0 ? m2y / l2 : 0;
        float c1 = e1x * ux + e1y * uy;
        float c2 = -(e2x * ux + e2y * uy);
        auto pinching = [&](float c) { return c > cT || c < -cA; };
        bool make;
        if (l1 < 0.001f || l2 < 0.001f)
            make = pinching(l2 < 0.001f ? c1 : c2);
        else
            make = e1x * e2x + e1y * e2y < -cV && (pinching(c2) || pinching(c1));
        if (make) NewPair<CGesturePinch>(4, now, a, b);
    });
}

void TestForNewRotates(long long now) {
    long long T = g_GestureRotateTriggerTime;
    float R = g_GestureRotateTriggerAngle * kDegToRad;
    ForCandidatePairs(5, [&](CTouchAction* a, CTouchAction* b) {
        const STouchSample* s1 = a->Newest();
        const STouchSample* s2 = b->Newest();
        if (s1 == nullptr || s2 == nullptr) return;
        float turn = 0, remembered = 0;
        bool haveAngle = false;
        long long oldest;
        for (;;) {
            if (s1->time < now - T && s2->time < now - T) {
                oldest = std::min(s1->time, s2->time);
                break;
            }
            float vx = s2->xInch - s1->xInch, vy = s2->yInch - s1->yInch;
            if (std::sqrt(vx * vx + vy * vy) > 0) {
                float angle = TouchVectorAngle(vx, vy);
                if (haveAngle) {
                    float next = turn + FoldAngle(angle - remembered);
                    if (turn * next < 0) {
                        oldest = std::min(s1->time, s2->time);
                        break;
                    }
                    turn = next;
                }
                remembered = angle;
                haveAngle = true;
            }
            const STouchSample* n1 = s1;
            const STouchSample* n2 = s2;
            if (s1->time >= s2->time) n1 = a->Before(s1);
            if (s2->time >= s1->time) n2 = b->Before(s2);
            if (n1 == nullptr || n2 == nullptr) {
                oldest = std::min(s1->time, s2->time);
                break;
            }
            s1 = n1;
            s2 = n2;
        }
        if (oldest <= now - T && std::fabs(turn) > R) NewPair<CGestureRotate>(5, now, a, b);
    });
}

bool CTwoFingerGesture::IsUsingTouch(int device) {
    return TouchDevice(m_touch1, device) || TouchDevice(m_touch2, device);
}

void CTwoFingerGesture::TakeInstanceList(float x, float y, std::initializer_list<int> kinds) {
    bool append = false;
    for (int kind : kinds) {
        GetInstanceListWithEventType(kGestureEventType, kind, x, y, &m_instances, &m_instanceCount, append);
        append = true;
    }
}

void CTwoFingerGesture::QueuePairEvent(int kind, float centreX, float centreY, const char* const keys[8],
                                       double relative, double absolute) {
    int map = TwoFingerMap(*this, m_touch1, m_touch2, m_view, centreX, centreY, keys, relative, absolute);
    QueueGestureEvent(kind, map, m_instances, m_instanceCount);
}

void CGesturePinch::Update(long long) {
    auto queue = [this](int kind, double relative, double absolute) {
        QueuePairEvent(kind, m_midX, m_midY, kPinchNames, relative, absolute);
    };
    TouchPoint p1 = PositionOf(m_touch1), p2 = PositionOf(m_touch2);
    if (m_state == 0) {
        m_midX = (p1.x + p2.x) * 0.5f;
        m_midY = (p1.y + p2.y) * 0.5f;
        TakeInstanceList(m_midX, m_midY,
                         {kGesturePinchIn, kGesturePinchOut, kGesturePinchStart, kGesturePinchEnd});
        m_startDistance = m_prevDistance = InchDistance(p1, p2);
        m_view = GR_Window_Views_Get_ID((int)m_midX, (int)m_midY);
        queue(kGesturePinchStart, 1, 1);
        m_state = 1;
        return;
    }
    if (Gone(m_touch1) || Gone(m_touch2)) {
        queue(kGesturePinchEnd, 1, 1);
        m_state = -1;
        return;
    }
    if (!MovedSinceLastSample(m_touch1) && !MovedSinceLastSample(m_touch2)) return;
    float d = InchDistance(p1, p2);
    float absolute = m_startDistance > 0 ? d / m_startDistance : 1.0f;
    if (m_prevDistance <= 0) return;
    float relative = d / m_prevDistance;
    m_prevDistance = d;
    if (relative > 1)
        queue(kGesturePinchOut, relative, absolute);
    else if (relative < 1)
        queue(kGesturePinchIn, relative, absolute);
}

void CGestureRotate::Update(long long) {
    auto queue = [this](int kind, double relative, double absolute) {
        QueuePairEvent(kind, m_pivotX, m_pivotY, kRotateNames, relative, absolute);
    };
    TouchPoint p1 = PositionOf(m_touch1), p2 = PositionOf(m_touch2);
    float vx = p2.xInch - p1.xInch, vy = p2.yInch - p1.yInch;
    bool hasLength = std::sqrt(vx * vx + vy * vy) > 0;
    if (m_state == 0) {
        m_pivotX = (p1.x + p2.x) * 0.5f;
        m_pivotY = (p1.y + p2.y) * 0.5f;
        TakeInstanceList(m_pivotX, m_pivotY, {kGestureRotating, kGestureRotateStart, kGestureRotateEnd});
        if (hasLength) m_startAngle = m_prevAngle = TouchVectorAngle(vx, vy);
        m_view = GR_Window_Views_Get_ID((int)m_pivotX, (int)m_pivotY);
        queue(kGestureRotateStart, 0, 0);
        m_state = 1;
        return;
    }
    if (Gone(m_touch1) || Gone(m_touch2)) {
        queue(kGestureRotateEnd, 0, m_accumAngle * kRadToDeg);
        m_state = -1;
        return;
    }
    if (!hasLength) return;
    float angle = TouchVectorAngle(vx, vy);
    if (angle == m_prevAngle) return;
    float d = FoldAngle(angle - m_prevAngle);
    m_accumAngle += d;
    m_prevAngle = angle;
    queue(kGestureRotating, d * kRadToDeg, m_accumAngle * kRadToDeg);
}
