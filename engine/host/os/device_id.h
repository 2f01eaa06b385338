// The device identifier: 40 lower-case hexadecimal digits, the SHA-1 digest
// of an application-scoped random id. The random id (32 lower-case hex digits
// from the kernel's random source) is made once and kept in the save area as
// the file "device_id"; it names this installation for this application, not
// the machine, and no hardware address is read. Main thread.
//
// The kept file: exactly the 32 digits, optionally followed by white space.
// A file that holds anything else is reported on rel_csol and replaced by a
// new id. When the id can be neither read nor written (no save area), the
// identifier is "NOT YET SUPPORTED", the answer its callers check for.
#pragma once

#include <string>

constexpr char kDeviceIdFile[] = "device_id";
constexpr char kNoDeviceId[] = "NOT YET SUPPORTED";

namespace UDID {
// The kept random id, made and stored when there is none; "" when it can be
// neither read nor stored.
std::string appScopedId();
// SHA-1 of the id's ASCII text as 40 lower-case hex digits; kNoDeviceId without an id.
std::string UDID();
// The same digest of the id followed directly by salt (null: none).
std::string UDIDWithSalt(const char* salt);
} // namespace UDID

// The identifier as a new C text (malloc; the caller frees it with free).
char* GetUDID();
// *out = a copy of GetUDID() from the memory manager (free with MemoryManager::Free).
void OvUDID(char** out);
