// The gamepad slots: the table, each pad's values and edges, its identity,
// mapping and options, and the discovery and loss events.
#include "engine/host/gamepad/gamepad.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/host/http/http_request.h"
#include "engine/script/value/ref_string.h"
#include "engine/support/console.h"
#include "engine/support/ds/ds_handles.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/world/gamepad_mapping.h"

FrGamePad** FrGamePad::ms_ppGamePads = nullptr;
int32_t FrGamePad::msGamePadCount = 0;

namespace {

// Resizes a value array to count entries; kept values stay, new ones are 0.
template <typename T> void Resize(T*& array, int count) {
    void* block = array;
    MemoryManager::SetLength(&block, (size_t)count * sizeof(T), __FILE__, __LINE__);
    array = static_cast<T*>(block);
}

template <typename T> void Zero(T* array, int count) {
    if (count > 0) memset(array, 0, (size_t)count * sizeof(T));
}

void PostPadEvent(const char* type, int index) {
    int map = CreateDsMap(2, "event_type", 0.0, type, "pad_index", (double)index, (const char*)nullptr);
    if (map >= 0) CreateAsynEventWithDSMap(map, kGamepadSystemEvent);
}

} // namespace

// --- the table -----------------------------------------------------------------------

void FrGamePad::SetGamePadCount(int n) {
    rel_csol.Output("Attempting to set gamepadcount to %d\n", n);
    if (n < 0) n = 0;
    if (n == msGamePadCount) return;
    Resize(ms_ppGamePads, n);
    for (int i = msGamePadCount; i < n; ++i)
        ms_ppGamePads[i] = nullptr;
    msGamePadCount = n;
}

void FrGamePad::ForgetAllGamePads() {
    for (int i = 0; i < msGamePadCount; ++i) {
        FrGamePad* pad = ms_ppGamePads[i];
        if (pad == nullptr) continue;
        pad->SetConnected(false);
        pad->Clear();
    }
}

void FrGamePad::GamePadRestart() {
    for (int i = 0; i < msGamePadCount; ++i) {
        FrGamePad* pad = ms_ppGamePads[i];
        if (pad != nullptr && pad->m_connected) PostPadEvent("gamepad discovered", i);
    }
}

int FrGamePad::TableIndex() const {
    for (int i = 0; i < msGamePadCount; ++i)
        if (ms_ppGamePads[i] == this) return i;
    return -1;
}

// --- life cycle ----------------------------------------------------------------------

FrGamePad::FrGamePad() = default;

FrGamePad::FrGamePad(int buttons, int axes) {
    UpdateCounts(buttons, axes);
}

FrGamePad::FrGamePad(int buttons, int axes, int options) : FrGamePad(buttons, axes) {
    UpdateOptionCount(options);
}

FrGamePad::~FrGamePad() {
    UpdateCounts(0, 0, 0);
    UpdateOptionCount(0);
    FreeOwnMapping();
    MemoryManager::Free(m_pGuid);
}

void FrGamePad::UpdateCounts(int buttons, int axes) {
    UpdateCounts(buttons, axes, m_hatCount);
}

void FrGamePad::UpdateCounts(int buttons, int axes, int hats) {
    if (buttons < 0) buttons = 0;
    if (axes < 0) axes = 0;
    if (hats < 0) hats = 0;
    if (buttons != m_buttonCount) {
        Resize(m_pButtons, buttons);
        Resize(m_pPrevButtons, buttons);
        m_buttonCount = buttons;
    }
    if (axes != m_axisCount) {
        Resize(m_pAxes, axes);
        Resize(m_pPrevAxes, axes);
        m_axisCount = axes;
    }
    if (hats != m_hatCount) {
        Resize(m_pHats, hats);
        Resize(m_pPrevHats, hats);
        m_hatCount = hats;
    }
}

void FrGamePad::UpdateOptionCount(int n) {
    if (n < 0) n = 0;
    for (int i = n; i < m_optionCount; ++i)
        EmptyOption(m_pOptions[i]);
    Resize(m_pOptions, n);
    for (int i = m_optionCount; i < n; ++i) {
        m_pOptions[i].name = nullptr;
        InitUndefined(m_pOptions[i].value);
        m_pOptions[i].set = false;
    }
    m_optionCount = n;
}

void FrGamePad::EmptyOption(FrGamePadOption& option) {
    MemoryManager::Free(option.name);
    option.name = nullptr;
    option.set = false;
    SetUndefined(option.value);
}

void FrGamePad::Clear() {
    Zero(m_pButtons, m_buttonCount);
    Zero(m_pPrevButtons, m_buttonCount);
    Zero(m_pAxes, m_axisCount);
    Zero(m_pPrevAxes, m_axisCount);
    Zero(m_pHats, m_hatCount);
    Zero(m_pPrevHats, m_hatCount);
    for (int i = 0; i < m_optionCount; ++i)
        EmptyOption(m_pOptions[i]);
}

void FrGamePad::SetConnected(bool connected) {
    if (connected != m_connected) {
        m_connected = connected;
        PostPadEvent(connected ? "gamepad discovered" : "gamepad lost", TableIndex());
    }
    if (!connected) Clear();
}

// --- identity and mapping --------------------------------------------------------------

void FrGamePad::SetDeviceId(const char* text) {
    if (text == nullptr || strncmp(text, m_description, sizeof m_description) == 0) return;
    snprintf(m_description, sizeof m_description, "%s", text);
}

void FrGamePad::SetGuid(const char* text) {
    MemoryManager::Free(m_pGuid);
    m_pGuid = text != nullptr ? _ov_strdup(text) : nullptr;
}

void FrGamePad::FreeOwnMapping() {
    if (m_ownsMapping) delete m_pMapping;
    m_pMapping = nullptr;
    m_ownsMapping = false;
}

void FrGamePad::FindMappingFromGUID(const uint8_t guid[16]) {
    FreeOwnMapping();
    char hex[33];
    for (int i = 0; i < 16; ++i)
        snprintf(hex + 2 * i, 3, "%02x", guid[i]);
    SetGuid(hex);
    m_pMapping = SGamepadMapping::FindFromGUID(guid);
    if (m_pMapping == nullptr) rel_csol.Output("No gamepad mapping found for GUID %s\n", hex);
}

SGamepadMapping* FrGamePad::AddMapping(const char* text) {
    FreeOwnMapping();
    m_pMapping = SGamepadMapping::CreateFromString(text);
    m_ownsMapping = m_pMapping != nullptr;
    return m_pMapping;
}

void FrGamePad::RemoveMapping() {
    FreeOwnMapping();
}

char* FrGamePad::GetMappingString() const {
    return m_pMapping != nullptr ? m_pMapping->ToString() : nullptr;
}

// --- values ----------------------------------------------------------------------------

void FrGamePad::Update(const float* buttons, const float* axes) {
    if (m_buttonCount > 0) memcpy(m_pPrevButtons, m_pButtons, (size_t)m_buttonCount * sizeof(float));
    if (m_axisCount > 0) memcpy(m_pPrevAxes, m_pAxes, (size_t)m_axisCount * sizeof(float));
    if (buttons != nullptr && m_buttonCount > 0)
        memcpy(m_pButtons, buttons, (size_t)m_buttonCount * sizeof(float));
    if (axes != nullptr && m_axisCount > 0) memcpy(m_pAxes, axes, (size_t)m_axisCount * sizeof(float));
}

void FrGamePad::Update(const float* buttons, const float* axes, const int32_t* hats) {
    Update(buttons, axes);
    if (m_hatCount <= 0) return;
    memcpy(m_pPrevHats, m_pHats, (size_t)m_hatCount * sizeof(int32_t));
    // Without hat values the hats hold still: no edge appears.
    if (hats != nullptr) memcpy(m_pHats, hats, (size_t)m_hatCount * sizeof(int32_t));
}

int FrGamePad::HatValue(int i) const {
    return i >= 0 && i < m_hatCount ? m_pHats[i] : 0;
}

bool FrGamePad::AxisHalf(int code, const float* axes, float* out) const {
    if (code < 0 || (code & GAMEPAD_SWITCH_SOURCE_AXIS) == 0) return false;
    const int kinds = code & (GAMEPAD_SWITCH_SOURCE_NEG_AXIS | GAMEPAD_SWITCH_SOURCE_FULL_AXIS);
    if (kinds == (GAMEPAD_SWITCH_SOURCE_NEG_AXIS | GAMEPAD_SWITCH_SOURCE_FULL_AXIS)) return false;
    const int axis = code & ~(GAMEPAD_SWITCH_SOURCE_AXIS | kinds);
    if (axis >= m_axisCount) return false; // also any stray high bit
    const float v = axes[axis];
    const float d = m_axisDeadZone;
    if (kinds == GAMEPAD_SWITCH_SOURCE_NEG_AXIS) {
        *out = v < -d ? std::fabs(v) : 0.0f;
    } else {
        *out = v > d ? v : 0.0f;
    }
    return true;
}

bool FrGamePad::Sample(int code, float* now, float* before) const {
    if (code < 0) return false;
    if (code < m_buttonCount) {
        *now = m_pButtons[code];
        *before = m_pPrevButtons[code];
        return true;
    }
    return AxisHalf(code, m_pAxes, now) && AxisHalf(code, m_pPrevAxes, before);
}

float FrGamePad::ButtonValue(int code) const {
    float now, before;
    return Sample(code, &now, &before) ? now : 0.0f;
}

bool FrGamePad::ButtonDown(int code) const {
    float now, before;
    return Sample(code, &now, &before) && now >= m_buttonThreshold;
}

bool FrGamePad::ButtonPressed(int code) const {
    float now, before;
    return Sample(code, &now, &before) && now >= m_buttonThreshold && before < m_buttonThreshold;
}

bool FrGamePad::ButtonReleased(int code) const {
    float now, before;
    return Sample(code, &now, &before) && now < m_buttonThreshold && before >= m_buttonThreshold;
}

float FrGamePad::AxisValue(int code) const {
    if (code < 0) return 0.0f;
    if ((code & GAMEPAD_SWITCH_SOURCE_AXIS) != 0) {
        const int button = code - GAMEPAD_SWITCH_SOURCE_AXIS;
        return button < m_buttonCount ? m_pButtons[button] : 0.0f;
    }
    const int axis = code & ~GAMEPAD_AXIS_NEGATE;
    if (axis >= m_axisCount) return 0.0f;
    float v = m_pAxes[axis];
    const float d = m_axisDeadZone;
    if (d > 0.0f) {
        const float magnitude = std::fabs(v);
        if (magnitude < d) return 0.0f;
        const float sign = v < 0.0f ? -1.0f : 1.0f;
        v = d >= 1.0f ? sign : sign * (magnitude - d) / (1.0f - d);
    }
    return (code & GAMEPAD_AXIS_NEGATE) != 0 ? -v : v;
}

void FrGamePad::SetColour(int, int) {}

void FrGamePad::SetMotorSpeeds(float left, float right) {
    auto unit = [](float s) { return s < 0.0f ? 0.0f : (s > 1.0f ? 1.0f : s); };
    m_leftMotor = unit(left);
    m_rightMotor = unit(right);
}

// --- options ---------------------------------------------------------------------------

FrGamePadOption* FrGamePad::SelectNextUninitializedOption(const char* name) {
    for (int i = 0; i < m_optionCount; ++i) {
        FrGamePadOption& option = m_pOptions[i];
        if (option.name != nullptr) continue;
        option.name = _ov_strdup(name != nullptr ? name : "");
        option.set = true;
        return &option;
    }
    return nullptr;
}

void FrGamePad::InitOptionBool(const char* name, bool value) {
    if (FrGamePadOption* option = SelectNextUninitializedOption(name)) SetBool(option->value, value);
}
void FrGamePad::InitOptionInt32(const char* name, int32_t value) {
    if (FrGamePadOption* option = SelectNextUninitializedOption(name)) SetInt32(option->value, value);
}
void FrGamePad::InitOptionInt64(const char* name, int64_t value) {
    if (FrGamePadOption* option = SelectNextUninitializedOption(name)) SetInt64(option->value, value);
}
void FrGamePad::InitOptionDouble(const char* name, double value) {
    if (FrGamePadOption* option = SelectNextUninitializedOption(name)) SetReal(option->value, value);
}
void FrGamePad::InitOptionString(const char* name, const char* value) {
    if (FrGamePadOption* option = SelectNextUninitializedOption(name)) OvCreateString(&option->value, value);
}

FrGamePadOption* FrGamePad::GetOption(const char* name) {
    if (name == nullptr) return nullptr;
    for (int i = 0; i < m_optionCount; ++i) {
        FrGamePadOption& option = m_pOptions[i];
        if (option.name != nullptr && strcasecmp(option.name, name) == 0) return &option;
    }
    return nullptr;
}

bool FrGamePad::SetOption(const char* name, const RValue* value) {
    FrGamePadOption* option = GetOption(name);
    if (option == nullptr) return false;
    ASSIGN_RValue(&option->value, value);
    option->set = true;
    return true;
}
