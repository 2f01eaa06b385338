// The gamepad slots: FrGamePad, one per pad the engine knows, in one global
// table. A driver (gamepad_driver.h) sizes the table, fills every slot it
// announces, connects and disconnects them and feeds them raw button, axis
// and hat values once per input poll; the gamepad builtins read them through
// the queries below after translating script constants into pad codes.
//
// Main thread only: drivers update the pads inside the input poll.
//
// Pad codes taken by the queries:
//   0 .. buttons-1             a button
//   0x1000 + axis              axis read as a button: its positive half
//   0x1000 + 0x2000 + axis     axis read as a button: its negative half
//   0x1000 + 0x4000 + axis     axis read as a button: the full axis (valued
//                              like the positive half)
//   axis                       for AxisValue: an axis
//   axis + 0x8000              for AxisValue: the axis, negated
//   0x1000 + button            for AxisValue: a button read as an axis
//   negative                   nothing: false or 0
// An axis-as-button code with both 0x2000 and 0x4000, with any other bit
// above the axis number, or whose axis is not below the axis count, reads
// as nothing.
//
// Connecting or disconnecting a slot posts the system event (75) with the
// map {"event_type": "gamepad discovered" / "gamepad lost", "pad_index":
// the slot's position in the table, -1 when it is not in it}.
#pragma once

#include <cstdint>

#include "engine/script/value/rvalue.h"

struct SGamepadMapping;

constexpr int GAMEPAD_SWITCH_SOURCE_AXIS = 0x1000;
constexpr int GAMEPAD_SWITCH_SOURCE_NEG_AXIS = 0x2000;
constexpr int GAMEPAD_SWITCH_SOURCE_FULL_AXIS = 0x4000;
constexpr int GAMEPAD_AXIS_NEGATE = 0x8000;

// The asynchronous event number of system notices.
constexpr int kGamepadSystemEvent = 75;

// A named per-device option; a free record has a null name.
struct FrGamePadOption {
    char* name = nullptr; // owned (_ov_strdup)
    RValue value;         // undefined while free
    bool set = false;
};

class FrGamePad {
public:
    // Not connected, threshold 0.5, dead zone 0, motors 0, empty description,
    // no mapping, no GUID. The first form allocates nothing; the others
    // allocate both value arrays of buttons and axes (cleared), no hats, and
    // the third also `options` free option records.
    FrGamePad();
    FrGamePad(int buttons, int axes);
    FrGamePad(int buttons, int axes, int options);
    // Frees the value arrays, the GUID, the option records and the pad's own
    // mapping (never a shared database entry).
    ~FrGamePad();
    FrGamePad(const FrGamePad&) = delete;
    FrGamePad& operator=(const FrGamePad&) = delete;

    // --- the table ---------------------------------------------------------------
    static FrGamePad** ms_ppGamePads;
    static int32_t msGamePadCount;

    // Logs "Attempting to set gamepadcount to %d"; when n differs, resizes
    // the table to n (a negative n counts as 0): new entries are null, and
    // entries beyond a smaller n leave the table without being destroyed
    // (their driver owns them).
    static void SetGamePadCount(int n);
    // Every connected slot is disconnected ("gamepad lost" with its index);
    // every slot is cleared.
    static void ForgetAllGamePads();
    // Posts "gamepad discovered" for every connected slot, so that a
    // restarted game learns about the pads again.
    static void GamePadRestart();

    // --- life cycle --------------------------------------------------------------
    // Resize the value arrays whose count changed (negative counts as 0);
    // kept values stay, new ones are 0.
    void UpdateCounts(int buttons, int axes);
    void UpdateCounts(int buttons, int axes, int hats);
    // Resizes the option records; dropped records are emptied first.
    void UpdateOptionCount(int n);
    // Zeroes every current and previous value; empties every option record.
    void Clear();
    // Stores the flag; a change posts "gamepad discovered" / "gamepad lost";
    // a pad that is (now) disconnected is cleared.
    void SetConnected(bool connected);
    bool IsConnected() const { return m_connected; }
    // The slot's position in the table, -1 when it is not in it.
    int TableIndex() const;

    // --- identity and mapping ----------------------------------------------------
    // Copies text (at most 511 bytes) into the description when it is not
    // null and differs from it.
    void SetDeviceId(const char* text);
    const char* Description() const { return m_description; }
    // guid := a copy of text (null: none).
    void SetGuid(const char* text);
    // The GUID as 32 lower-case hexadecimal digits, or null.
    const char* GetGuid() const { return m_pGuid; }
    // Frees the pad's own mapping; guid := the 16 bytes in hexadecimal;
    // mapping := the built-in database entry, logging "No gamepad mapping
    // found for GUID %s" when there is none.
    void FindMappingFromGUID(const uint8_t guid[16]);
    // Frees the pad's own mapping and takes the one parsed from text (null
    // when malformed); returns it.
    SGamepadMapping* AddMapping(const char* text);
    // Frees the pad's own mapping; no mapping.
    void RemoveMapping();
    // The mapping's text (the caller frees it with MemoryManager::Free), or
    // null without a mapping.
    char* GetMappingString() const;
    SGamepadMapping* Mapping() const { return m_pMapping; }

    // --- values --------------------------------------------------------------------
    // previous := current for buttons and axes; then current buttons :=
    // buttons (when not null) and current axes := axes (when not null and
    // the pad has axes). Each array holds the pad's count of values.
    void Update(const float* buttons, const float* axes);
    // The same, then previous hats := current hats and current hats := hats
    // (when not null and the pad has hats).
    void Update(const float* buttons, const float* axes, const int32_t* hats);

    // The counts while connected, else 0.
    int ButtonCount() const { return m_connected ? m_buttonCount : 0; }
    int AxisCount() const { return m_connected ? m_axisCount : 0; }
    int HatCount() const { return m_connected ? m_hatCount : 0; }
    // Current hat i, 0 out of range.
    int HatValue(int i) const;

    float ButtonValue(int code) const;
    bool ButtonDown(int code) const;
    bool ButtonPressed(int code) const;
    bool ButtonReleased(int code) const;
    // The dead zone d applies when above 0: |v| < d gives 0, else
    // sign(v) * (|v| - d) / (1 - d), or sign(v) when d >= 1.
    float AxisValue(int code) const;

    // Nothing drives lights or motors on this platform: the colour is
    // ignored and the speeds (clamped to 0..1) are only stored.
    void SetColour(int index, int colour);
    void SetMotorSpeeds(float left, float right);

    // --- options -------------------------------------------------------------------
    // Fill the first free record with the name (copied), the value and
    // set = true; nothing when no record is free.
    void InitOptionBool(const char* name, bool value);
    void InitOptionInt32(const char* name, int32_t value);
    void InitOptionInt64(const char* name, int64_t value);
    void InitOptionDouble(const char* name, double value);
    void InitOptionString(const char* name, const char* value);
    // The first free record, given the name and set = true, or null.
    FrGamePadOption* SelectNextUninitializedOption(const char* name);
    // The record whose name matches case-insensitively, or null.
    FrGamePadOption* GetOption(const char* name);
    // Stores a copy of value in the matching record (the old value
    // released; strings, arrays and objects share a reference); false when
    // the pad has no such option.
    bool SetOption(const char* name, const RValue* value);
    int OptionCount() const { return m_optionCount; }

    // Read and written directly by the gamepad builtins (0 to 1).
    float m_buttonThreshold = 0.5f; // a button or axis half is down at or above it
    float m_axisDeadZone = 0.0f;
    float m_leftMotor = 0.0f;
    float m_rightMotor = 0.0f;

private:
    // The value of an axis-as-button code over axes (current or previous);
    // false when the code names no axis half.
    bool AxisHalf(int code, const float* axes, float* out) const;
    // The current and previous value of a button or axis-as-button code;
    // false when the code names neither.
    bool Sample(int code, float* now, float* before) const;
    void FreeOwnMapping();
    void EmptyOption(FrGamePadOption& option);

    bool m_connected = false;
    int32_t m_buttonCount = 0;
    int32_t m_axisCount = 0;
    int32_t m_hatCount = 0;
    float* m_pPrevButtons = nullptr;
    float* m_pButtons = nullptr;
    float* m_pAxes = nullptr;
    float* m_pPrevAxes = nullptr;
    int32_t* m_pHats = nullptr;
    int32_t* m_pPrevHats = nullptr;
    SGamepadMapping* m_pMapping = nullptr;
    bool m_ownsMapping = false; // parsed from text, not a database entry
    char* m_pGuid = nullptr;    // owned (_ov_strdup)
    char m_description[512] = {};
    FrGamePadOption* m_pOptions = nullptr;
    int32_t m_optionCount = 0;
};
