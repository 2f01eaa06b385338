// The device identifier from the application-scoped random id kept in the save area.
#include "engine/host/os/device_id.h"

#include <sys/random.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/support/bytes/sha1.h"
#include "engine/support/console.h"
#include "engine/support/files/load_save.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/script/value/ref_string.h"

namespace {

constexpr size_t kIdDigits = 32;

std::string IdFilePath() {
    return std::string(GetSavePrePend()) + kDeviceIdFile;
}

// The id in a kept file's text, or "" when the text is not one.
std::string ParseId(const unsigned char* data, unsigned length) {
    if (length < kIdDigits) return {};
    for (size_t i = 0; i < kIdDigits; ++i)
        if (!isxdigit(data[i]) || isupper(data[i])) return {};
    for (unsigned i = kIdDigits; i < length; ++i)
        if (!isspace(data[i])) return {};
    return std::string(reinterpret_cast<const char*>(data), kIdDigits);
}

std::string NewId() {
    unsigned char bytes[kIdDigits / 2];
    size_t got = 0;
    while (got < sizeof bytes) {
        ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n <= 0) return {};
        got += (size_t)n;
    }
    char text[kIdDigits + 1];
    for (size_t i = 0; i < sizeof bytes; ++i)
        snprintf(text + 2 * i, 3, "%02x", bytes[i]);
    return text;
}

std::string Sha1Hex(const std::string& text) {
    SHA1Context context;
    SHA1Reset(&context);
    SHA1Input(&context, text.data(), (uint32_t)text.size());
    SHA1Result(&context);
    char hex[41];
    SHA1Hex(&context, hex);
    return hex;
}

} // namespace

std::string UDID::appScopedId() {
    std::string path = IdFilePath();
    if (LoadSave::SaveFileExists(path.c_str())) {
        unsigned length = 0;
        unsigned char* data = LoadSave::ReadSaveFile(path.c_str(), &length);
        std::string id = data != nullptr ? ParseId(data, length) : std::string();
        MemoryManager::Free(data);
        if (!id.empty()) return id;
        rel_csol.Output("Device id file %s holds no valid id; a new id replaces it\n", path.c_str());
    }
    std::string id = NewId();
    if (id.empty() || !LoadSave::WriteFile(path.c_str(), id.data(), (int)id.size())) {
        rel_csol.Output("Device id could not be kept in %s\n", path.c_str());
        return {};
    }
    return id;
}

std::string UDID::UDID() {
    return UDIDWithSalt(nullptr);
}

std::string UDID::UDIDWithSalt(const char* salt) {
    std::string id = appScopedId();
    if (id.empty()) return kNoDeviceId;
    return Sha1Hex(id + (salt != nullptr ? salt : ""));
}

char* GetUDID() {
    return strdup(UDID::UDID().c_str());
}

void OvUDID(char** out) {
    char* udid = GetUDID();
    *out = OvStrDup(udid);
    free(udid);
}
