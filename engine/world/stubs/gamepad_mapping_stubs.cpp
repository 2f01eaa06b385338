// Stand-ins for the gamepad mappings (gamepad_mapping.h) until the mapping
// database is built: no text parses, no GUID is known and a mapping has no
// text form; each call is reported (stub_log.h).
#include "engine/world/gamepad_mapping.h"

#include "engine/support/stub_log.h"

SGamepadMapping* SGamepadMapping::CreateFromString(const char*) {
    StubCall("SGamepadMapping::CreateFromString");
    return nullptr;
}

SGamepadMapping* SGamepadMapping::FindFromGUID(const uint8_t*) {
    StubCall("SGamepadMapping::FindFromGUID");
    return nullptr;
}

char* SGamepadMapping::ToString() const {
    StubCall("SGamepadMapping::ToString");
    return nullptr;
}
