// Gamepad mappings: for one controller model, identified by its GUID, which
// raw axis, button or hat drives each of the 29 standard controls. A mapping
// is one line of text:
//
//   <32 hex digits of the GUID>,<description>,<control>:<source>,...
//
// a source being an optional "+" or "-" (positive or negative half), then
// "a<axis>" (a "~" right after a one-digit index inverts), "b<button>" or
// "h<hat>.<mask>". The entry "platform:<name>" names the platform the mapping
// is for. The database is a list of mappings, newest first, filled at start-up
// and by the mapping builtins; the gamepad slots of the host hold one mapping
// each (a database record or one of their own). Main thread.
#pragma once

#include <cstdint>

// The 29 standard controls, in table order; kGamepadControlCount ends the table.
enum GamepadControl : int32_t {
    kGamepadA,
    kGamepadB,
    kGamepadX,
    kGamepadY,
    kGamepadLeftShoulder,
    kGamepadRightShoulder,
    kGamepadLeftTrigger,
    kGamepadRightTrigger,
    kGamepadGuide,
    kGamepadStart,
    kGamepadLeftStick,
    kGamepadRightStick,
    kGamepadDpUp,
    kGamepadDpDown,
    kGamepadDpLeft,
    kGamepadDpRight,
    kGamepadLeftX,
    kGamepadLeftXPositive,
    kGamepadLeftXNegative,
    kGamepadLeftY,
    kGamepadLeftYPositive,
    kGamepadLeftYNegative,
    kGamepadRightX,
    kGamepadRightXPositive,
    kGamepadRightXNegative,
    kGamepadRightY,
    kGamepadRightYPositive,
    kGamepadRightYNegative,
    kGamepadBack,
    kGamepadControlCount
};

// Platform identifiers of the "platform" entry.
constexpr int32_t kGamepadPlatformWindows = 0;
constexpr int32_t kGamepadPlatformMac = 1;
constexpr int32_t kGamepadPlatformAndroid = 4;
constexpr int32_t kGamepadPlatformLinux = 6;
// The platform this build runs on: new mappings are for it, and FindFromGUID
// finds only mappings for it.
constexpr int32_t kGamepadRunningPlatform = kGamepadPlatformLinux;

// Source kinds and flags of an entry.
constexpr int32_t kGamepadSourceNone = 0;
constexpr int32_t kGamepadSourceAxis = 1;
constexpr int32_t kGamepadSourceButton = 2;
constexpr int32_t kGamepadSourceHat = 3;
constexpr int32_t kGamepadEntryPositive = 1;
constexpr int32_t kGamepadEntryNegative = 2;
constexpr int32_t kGamepadEntryInverted = 4;

struct SGamepadEntry {
    int32_t kind = kGamepadSourceNone;
    int32_t index = -1;
    int32_t hatMask = -1;
    int32_t flags = 0;

    // Parses one source of length bytes (never read beyond). An unknown
    // source letter logs "Unable to parse gamepad mapping value - <source>"
    // and leaves the entry unmapped.
    static SGamepadEntry FromString(const char* text, int length);
};

struct SGamepadMapping {
    SGamepadMapping() = default;
    ~SGamepadMapping(); // frees the GUID and description
    SGamepadMapping(const SGamepadMapping&) = delete;
    SGamepadMapping& operator=(const SGamepadMapping&) = delete;

    SGamepadMapping* m_pNext = nullptr; // next database record
    char* m_pGUID = nullptr;            // owned (memory manager)
    char* m_pDescription = nullptr;     // owned (memory manager)
    int32_t m_platform = kGamepadRunningPlatform;
    bool m_isDatabase = false; // in the database: a pad never frees it
    SGamepadEntry m_entries[kGamepadControlCount];

    // A new mapping parsed from one mapping string, owned by the caller
    // (released with delete), or null when the text is null or has fewer than
    // two commas. Nothing past the text's terminator is read.
    static SGamepadMapping* CreateFromString(const char* text);
    // Adds every mapping line of a mapping file (length bytes; lines split at
    // runs of CR and LF, "#" lines are comments) at the head of the database;
    // a line that does not parse logs "Unable to parse mapping string -
    // <line>". Answers how many were added.
    static int CreateFromFileAsString(const char* bytes, int length);
    // The same for a file of the save area, else of the bundle; 0 when
    // neither has it (not reported).
    static int CreateFromFile(const char* name);
    // The newest database record for the running platform whose GUID matches
    // the 16 bytes (as 32 hexadecimal digits, case-insensitively), or null.
    // Shared: the caller never frees it.
    static SGamepadMapping* FindFromGUID(const uint8_t guid[16]);
    // Parses one line and adds it at the head of the database; false (and the
    // line logged as unparsable) when it does not parse.
    static bool AddToDatabase(const char* text);
    // The database, newest first.
    static SGamepadMapping* DatabaseHead();
    // Deletes every database record (shutdown and tests).
    static void ClearDatabase();

    // GUID, description, "platform:<name>", then "<control>:<source>" for
    // each mapped control in table order, each field followed by ","; halves
    // and inversion are not written. From the memory manager (the caller
    // frees it with MemoryManager::Free).
    char* ToString() const;
    // Clear length flags, then set those of every raw axis (button) some
    // entry reads; indices at or beyond length are skipped.
    void GetMappedAxes(bool* flags, int length) const;
    void GetMappedButtons(bool* flags, int length) const;
    // The value of one standard control from raw values: full axes -1..1,
    // negative halves -1..0, everything else 0..1; 0 when nothing maps it.
    float GetMappedPadValue(int control, const float* axes, int axisCount, const float* buttons,
                            int buttonCount, const int32_t* hats, int hatCount) const;
};

// The control's name in mapping strings ("a", "+leftx", ...), or null.
const char* GamepadControlName(int control);
