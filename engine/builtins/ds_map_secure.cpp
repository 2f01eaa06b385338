// Secure map files and buffers: a map's JSON text in Base64 behind a header
// bound to this device, which only the same device reads back. The payload is
// only encoded, not enciphered; the header does not depend on it.
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/builtins/buffer.h"
#include "engine/builtins/ds_builtins.h"
#include "engine/builtins/json_builtins.h"
#include "engine/runner/load/text_utils.h"
#include "engine/script/code/builtin_args.h"
#include "engine/script/value/ref_string.h"
#include "engine/support/bytes/sha1.h"
#include "engine/support/files/load_save.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/support_services.h"

namespace {

constexpr int kHeaderSize = 80;

// SHA-1 of text and its terminating zero.
void DigestWithZero(const std::string& text, SHA1Context* context) {
    SHA1Reset(context);
    SHA1Input(context, text.c_str(), static_cast<uint32_t>(text.size() + 1));
    SHA1Result(context);
}

// The header of the device this runs on.
std::string ThisDeviceHeader() {
    char* id = nullptr;
    g_SupportServices.deviceId(&id);
    char header[kHeaderSize + 1];
    DsMapSecureHeader(id != nullptr ? id : "", header);
    MemoryManager::Free(id);
    return std::string(header, kHeaderSize);
}

// Header, then the Base64 of the map's JSON text ("{ }" for no map) with its zero byte.
std::string SecureText(int map) {
    char* json = nullptr;
    DSMapToJSON(map, &json);
    const char* text = json != nullptr ? json : "{ }";
    const size_t count = strlen(text) + 1;
    const size_t size = 4 * ((count + 2) / 3) + 1;
    std::string secure = ThisDeviceHeader();
    char* encoded = static_cast<char*>(OV_ALLOC(size));
    base64_encode(text, static_cast<int>(count), encoded, static_cast<int>(size));
    secure += encoded;
    OV_FREE(encoded);
    OV_FREE(json);
    return secure;
}

// A new map from the Base64 payload (count bytes, not terminated), or -1. The
// decoded text is terminated here whether or not the payload carried its zero.
int MapFromPayload(const uint8_t* payload, int count) {
    char* text = static_cast<char*>(OV_ALLOC(static_cast<size_t>(count) + 1));
    memcpy(text, payload, static_cast<size_t>(count));
    text[count] = '\0';
    const int size = base64_decoded_length(text) + 1;
    auto* json = static_cast<unsigned char*>(OV_ALLOC(static_cast<size_t>(size)));
    base64_decode(text, size, json, true);
    json[size - 1] = 0;
    const int map = JSONToDSMap(reinterpret_cast<const char*>(json), -1);
    OV_FREE(json);
    OV_FREE(text);
    return map;
}

} // namespace

// The device code and the insertion point come from an FNV-1a hash of the
// identifier mixed with its length: the point lies inside the identifier and
// the code has three digits.
void DsMapSecureHeader(const char* deviceId, char out[81]) {
    const std::string id = deviceId;
    uint32_t hash = 2166136261u;
    for (unsigned char c : id)
        hash = (hash ^ c) * 16777619u;
    hash ^= static_cast<uint32_t>(id.size()) * 2654435761u;
    const size_t position = id.empty() ? 0 : hash % id.size();
    char code[8];
    snprintf(code, sizeof code, "%03d", static_cast<int>((hash >> 7) % 1000));
    SHA1Context a, b;
    DigestWithZero(id.substr(0, position) + code + id.substr(position), &a);
    DigestWithZero(code, &b);
    for (int i = 0; i < 5; ++i)
        snprintf(out + 16 * i, 17, "%08x%08x", a.hash[i], b.hash[i]);
}

DS_BUILTIN(F_DsMapSecureSave) {
    BuiltinArgs<2> a(argc, args, 2);
    SetReal(result, 0.0);
    const int map = OvGetInt32(a.get(), 0);
    const char* name = OvGetString(a.get(), 1);
    const std::string text = SecureText(map);
    LoadSave::WriteFile(name, text.data(), static_cast<int>(text.size()));
}

DS_BUILTIN(F_DsMapSecureSaveBuffer) {
    BuiltinArgs<2> a(argc, args, 2);
    const int map = OvGetInt32(a.get(), 0);
    const int index = OvGetInt32(a.get(), 1);
    RValue text;
    InitUndefined(text);
    OvSetString(&text, SecureText(map).c_str());
    SetReal(result, OvFRL_BUFFER_Write(index, eBuffer_Text, &text));
    FREE_RValue(&text);
}

DS_BUILTIN(F_DsMapSecureLoad) {
    BuiltinArgs<1> a(argc, args, 1);
    SetReal(result, -1.0);
    unsigned length = 0;
    unsigned char* bytes = LoadSave::ReadSaveFile(OvGetString(a.get(), 0), &length);
    if (bytes == nullptr) return;
    if (length >= kHeaderSize &&
        ThisDeviceHeader().compare(0, kHeaderSize, reinterpret_cast<char*>(bytes), kHeaderSize) == 0)
        SetReal(result, MapFromPayload(bytes + kHeaderSize, static_cast<int>(length - kHeaderSize)));
    MemoryManager::Free(bytes);
}

DS_BUILTIN(F_DsMapSecureLoadBuffer) {
    BuiltinArgs<1> a(argc, args, 1);
    SetReal(result, -1.0);
    IBuffer* buffer = GetIBuffer(OvGetInt32(a.get(), 0));
    if (buffer == nullptr) return;
    char header[kHeaderSize];
    if (buffer->Read(header, 1, kHeaderSize) != kHeaderSize ||
        ThisDeviceHeader().compare(0, kHeaderSize, header, kHeaderSize) != 0)
        return;
    // The payload runs to the end of the buffer and never round again.
    const int size = buffer->GetSize();
    const int cursor = buffer->GetCursor();
    int count = size - (kHeaderSize - 1);
    if (count > size - cursor) count = size - cursor;
    if (count < 0) count = 0;
    auto* payload = static_cast<uint8_t*>(OV_ALLOC(static_cast<size_t>(count) + 1));
    count = buffer->Read(payload, 1, count);
    SetReal(result, MapFromPayload(payload, count));
    OV_FREE(payload);
}
