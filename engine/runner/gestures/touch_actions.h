// Touch actions: one record per finger (pointer device 0..9 with button 1
// held), from the gesture step in which it touches down to the step after it
// lifts, with a ring of its recent positions in pixels and inches and a
// velocity per sample. Brought up to date once per gesture step
// (UpdateTouchActions) before the gestures. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct STouchSample {
    int64_t time = -1; // microseconds (Timing_Time)
    int32_t x = -1;    // raw window pixels of the device
    int32_t y = -1;
    float xInch = -1.0f; // the pixel values through the screen resolution
    float yInch = 0.0f;
    float vx = 0.0f; // inches per second
    float vy = 0.0f;
};

class CTouchAction {
public:
    static constexpr int kHistory = 64;

    // Device -1, the next id, an empty history, not released.
    CTouchAction();
    // Appends one sample; the oldest is dropped once 63 are kept.
    void AddRecord(long long time, int x, int y);
    // Valid samples in the ring, and the newest (null when none).
    int NumSamples() const { return (m_head - m_tail + kHistory) % kHistory; }
    const STouchSample* Newest() const;
    // The sample before s in the ring, or null when s is the oldest.
    const STouchSample* Before(const STouchSample* s) const;

    int32_t m_device = -1;
    int32_t m_id;
    STouchSample m_start;
    STouchSample m_history[kHistory];
    int32_t m_head = 0; // the slot the next sample goes to
    int32_t m_tail = 0; // the oldest sample kept; head == tail: empty
    bool m_released = false;
    int64_t m_releaseTime = -1;
};

// The live touch actions in creation order, and the id counter (never reused).
extern std::vector<std::unique_ptr<CTouchAction>> g_TouchActions;
extern int32_t g_TouchUID;

// One gesture step's update at time now: samples held touches, marks lifted
// ones released (deleted one step later) and adds one for every newly held
// device.
void UpdateTouchActions(long long now);
// A touch action of device that is not released (and of id unless it is -1).
bool IsTouchDown(int device, int id);
// The first touch action of device (and id unless -1), released or not; null.
CTouchAction* GetTouchAction(int device, int id);
CTouchAction* GetTouchActionFromUID(int id);

// The window position of a touching device, kept within +-2^20 pixels so the
// differences and room conversions of any recorded or injected position stay
// in range.
int TouchPositionX(int device);
int TouchPositionY(int device);
// Screen resolution in dots per inch, asked of the host each time; 96 when
// the host reports none (no window), so inch values stay finite.
float GestureDPIX();
float GestureDPIY();
float ConvertXDPI(float x);
float ConvertYDPI(float y);
float CalcDistInches(int dx, int dy);
// Velocity from (x0, y0) to (x1, y1) over dt seconds; 0 for dt 0.
void CalcVelocity(float x0, float y0, float x1, float y1, float dt, float& vx, float& vy);

// Deletes every touch action (shutdown, tests); the id counter keeps counting.
void ClearTouchActions();
