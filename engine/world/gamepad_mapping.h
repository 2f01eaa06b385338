// Gamepad mappings: a pad's buttons and axes named by the mapping-string
// form (GUID, name, the mapped controls, the platform field), parsed from
// text or found in the built-in database by device GUID. The gamepad slots of
// the host hold one per pad; the mapping builtins read and replace it.
// Main thread.
#pragma once

#include <cstdint>

struct SGamepadMapping {
    // A new mapping parsed from one mapping string, owned by the caller
    // (released with delete), or null when the text is malformed or null.
    static SGamepadMapping* CreateFromString(const char* text);
    // The built-in mapping of this platform whose GUID (16 bytes, compared as
    // 32 hexadecimal digits, case-insensitively) matches, or null. Shared:
    // the caller never frees it.
    static SGamepadMapping* FindFromGUID(const uint8_t guid[16]);
    // The mapping as one mapping string, newly allocated by the memory
    // manager (the caller frees it with MemoryManager::Free).
    char* ToString() const;
};
