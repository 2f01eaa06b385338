// Touch actions: per-finger records and their position histories.
#include "engine/runner/gestures/touch_actions.h"

#include <algorithm>

#include <cmath>

#include "engine/builtins/raw_pointer.h"
#include "engine/host/input/io_state.h"
#include "engine/host/os/os_info.h"

std::vector<std::unique_ptr<CTouchAction>> g_TouchActions;
int32_t g_TouchUID = 0;

namespace {
constexpr int kDevices = 10;
constexpr float kDefaultDPI = 96.0f;
} // namespace

namespace {
constexpr int kTouchPositionLimit = 1 << 20;
int ClampTouchPosition(int v) {
    return std::clamp(v, -kTouchPositionLimit, kTouchPositionLimit);
}
} // namespace

int TouchPositionX(int device) {
    return ClampTouchPosition(GetRawMouseX(device));
}
int TouchPositionY(int device) {
    return ClampTouchPosition(GetRawMouseY(device));
}

float GestureDPIX() {
    float dpi = GetDPIX();
    return dpi > 0 ? dpi : kDefaultDPI;
}

float GestureDPIY() {
    float dpi = GetDPIY();
    return dpi > 0 ? dpi : kDefaultDPI;
}

float ConvertXDPI(float x) {
    return x / GestureDPIX();
}

float ConvertYDPI(float y) {
    return y / GestureDPIY();
}

float CalcDistInches(int dx, int dy) {
    float x = ConvertXDPI((float)dx), y = ConvertYDPI((float)dy);
    return std::sqrt(x * x + y * y);
}

void CalcVelocity(float x0, float y0, float x1, float y1, float dt, float& vx, float& vy) {
    if (dt == 0) {
        vx = vy = 0;
        return;
    }
    vx = (x1 - x0) / dt;
    vy = (y1 - y0) / dt;
}

CTouchAction::CTouchAction() : m_id(g_TouchUID++) {}

const STouchSample* CTouchAction::Newest() const {
    return m_head == m_tail ? nullptr : &m_history[(m_head + kHistory - 1) % kHistory];
}

const STouchSample* CTouchAction::Before(const STouchSample* s) const {
    int slot = (int)(s - m_history);
    return slot == m_tail ? nullptr : &m_history[(slot + kHistory - 1) % kHistory];
}

void CTouchAction::AddRecord(long long time, int x, int y) {
    const STouchSample* previous = Newest();
    STouchSample& s = m_history[m_head];
    s.time = time;
    s.x = x;
    s.y = y;
    s.xInch = ConvertXDPI((float)x);
    s.yInch = ConvertYDPI((float)y);
    m_head = (m_head + 1) % kHistory;
    if (m_head == m_tail) m_tail = (m_head + 1) % kHistory;
    if (previous == nullptr) {
        s.vx = s.vy = 0;
        return;
    }
    float dt = (float)(time - previous->time) / 1000000.0f;
    CalcVelocity(previous->xInch, previous->yInch, s.xInch, s.yInch, dt, s.vx, s.vy);
}

void UpdateTouchActions(long long now) {
    // Those released in an earlier step go first; the rest sample or lift.
    std::erase_if(g_TouchActions, [](const std::unique_ptr<CTouchAction>& t) { return t->m_released; });
    for (auto& touch : g_TouchActions) {
        if (IO_Button_Down(1, touch->m_device)) {
            touch->AddRecord(now, TouchPositionX(touch->m_device), TouchPositionY(touch->m_device));
        } else {
            touch->m_released = true;
            touch->m_releaseTime = now;
        }
    }
    for (int device = 0; device < kDevices; ++device) {
        if (!IO_Button_Down(1, device) || GetTouchAction(device, -1) != nullptr) continue;
        auto touch = std::make_unique<CTouchAction>();
        touch->m_device = device;
        touch->AddRecord(now, TouchPositionX(device), TouchPositionY(device));
        touch->m_start = *touch->Newest();
        g_TouchActions.push_back(std::move(touch));
    }
}

bool IsTouchDown(int device, int id) {
    for (auto& t : g_TouchActions)
        if (t->m_device == device && !t->m_released && (id == -1 || t->m_id == id)) return true;
    return false;
}

CTouchAction* GetTouchAction(int device, int id) {
    for (auto& t : g_TouchActions)
        if (t->m_device == device && (id == -1 || t->m_id == id)) return t.get();
    return nullptr;
}

CTouchAction* GetTouchActionFromUID(int id) {
    for (auto& t : g_TouchActions)
        if (t->m_id == id) return t.get();
    return nullptr;
}

void ClearTouchActions() {
    g_TouchActions.clear();
}
