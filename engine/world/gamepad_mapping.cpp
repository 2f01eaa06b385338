// Gamepad mappings: the mapping-string parser, the text form, the database
// and the mapped value of a control.
#include "engine/world/gamepad_mapping.h"

#include <strings.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/script/value/ref_string.h"
#include "engine/support/console.h"
#include "engine/support/files/load_save.h"
#include "engine/support/memory/memory_manager.h"

namespace {

const char* const kControlNames[kGamepadControlCount] = {"a",
                                                         "b",
                                                         "x",
                                                         "y",
                                                         "leftshoulder",
                                                         "rightshoulder",
                                                         "lefttrigger",
                                                         "righttrigger",
                                                         "guide",
                                                         "start",
                                                         "leftstick",
                                                         "rightstick",
                                                         "dpup",
                                                         "dpdown",
                                                         "dpleft",
                                                         "dpright",
                                                         "leftx",
                                                         "+leftx",
                                                         "-leftx",
                                                         "lefty",
                                                         "+lefty",
                                                         "-lefty",
                                                         "rightx",
                                                         "+rightx",
                                                         "-rightx",
                                                         "righty",
                                                         "+righty",
                                                         "-righty",
                                                         "back"};

SGamepadMapping* s_pDatabase = nullptr;

// The decimal number at text[pos..length): its leading digits, 0 when none;
// kept within int range.
int32_t NumberAt(const char* text, int pos, int length) {
    int64_t n = 0;
    for (; pos < length && text[pos] >= '0' && text[pos] <= '9'; ++pos)
        if (n <= INT32_MAX) n = n * 10 + (text[pos] - '0');
    return n > INT32_MAX ? INT32_MAX : (int32_t)n;
}

int32_t PlatformOf(const std::string& name) {
    if (strcasecmp(name.c_str(), "windows") == 0) return kGamepadPlatformWindows;
    if (strcasecmp(name.c_str(), "mac os x") == 0) return kGamepadPlatformMac;
    if (strcasecmp(name.c_str(), "android") == 0) return kGamepadPlatformAndroid;
    if (strcasecmp(name.c_str(), "linux") == 0) return kGamepadPlatformLinux;
    return kGamepadPlatformWindows;
}

const char* PlatformName(int32_t platform) {
    switch (platform) {
    case kGamepadPlatformMac:
        return "Mac OS X";
    case kGamepadPlatformAndroid:
        return "android";
    case kGamepadPlatformLinux:
        return "linux";
    default:
        return "Windows";
    }
}

int ControlOf(const std::string& name) {
    for (int i = 0; i < kGamepadControlCount; ++i)
        if (strcasecmp(name.c_str(), kControlNames[i]) == 0) return i;
    return -1;
}

char* CopyOf(const std::string& text) {
    return OvStrDup(text.c_str());
}

// The candidates of a control (its halves first for the four full axes),
// ended by -1.
void CandidatesOf(int control, int out[4]) {
    switch (control) {
    case kGamepadLeftX:
    case kGamepadLeftY:
    case kGamepadRightX:
    case kGamepadRightY:
        out[0] = control + 1;
        out[1] = control + 2;
        out[2] = control;
        out[3] = -1;
        return;
    default:
        out[0] = control;
        out[1] = -1;
    }
}

bool IsFullAxis(int control) {
    return control == kGamepadLeftX || control == kGamepadLeftY || control == kGamepadRightX ||
           control == kGamepadRightY;
}

bool IsNegativeHalf(int control) {
    return control == kGamepadLeftXNegative || control == kGamepadLeftYNegative ||
           control == kGamepadRightXNegative || control == kGamepadRightYNegative;
}

void AddAtHead(SGamepadMapping* mapping) {
    mapping->m_isDatabase = true;
    mapping->m_pNext = s_pDatabase;
    s_pDatabase = mapping;
}

} // namespace

const char* GamepadControlName(int control) {
    return control >= 0 && control < kGamepadControlCount ? kControlNames[control] : nullptr;
}

SGamepadEntry SGamepadEntry::FromString(const char* text, int length) {
    SGamepadEntry entry;
    if (text == nullptr || length <= 0) return entry;
    int pos = 0;
    int flags = 0;
    if (text[0] == '+') {
        flags |= kGamepadEntryPositive;
        ++pos;
    } else if (text[0] == '-') {
        flags |= kGamepadEntryNegative;
        ++pos;
    }
    const char letter = pos < length ? text[pos] : '\0';
    switch (letter) {
    case 'a':
        entry.kind = kGamepadSourceAxis;
        entry.index = NumberAt(text, pos + 1, length);
        if (pos + 2 < length && text[pos + 2] == '~') flags |= kGamepadEntryInverted;
        break;
    case 'b':
        entry.kind = kGamepadSourceButton;
        entry.index = NumberAt(text, pos + 1, length);
        break;
    case 'h':
        entry.kind = kGamepadSourceHat;
        entry.index = NumberAt(text, pos + 1, length);
        entry.hatMask = pos + 3 < length ? NumberAt(text, pos + 3, length) : 0;
        break;
    default:
        rel_csol.Output("Unable to parse gamepad mapping value - %s",
                        std::string(text, (size_t)length).c_str());
        return entry;
    }
    entry.flags = flags;
    return entry;
}

SGamepadMapping::~SGamepadMapping() {
    MemoryManager::Free(m_pGUID);
    MemoryManager::Free(m_pDescription);
}

SGamepadMapping* SGamepadMapping::CreateFromString(const char* text) {
    if (text == nullptr) return nullptr;
    const char* firstComma = strchr(text, ',');
    if (firstComma == nullptr) return nullptr;
    const char* secondComma = strchr(firstComma + 1, ',');
    if (secondComma == nullptr) return nullptr;

    SGamepadMapping* mapping = new SGamepadMapping();
    mapping->m_pGUID = CopyOf(std::string(text, (size_t)(firstComma - text)));
    mapping->m_pDescription = CopyOf(std::string(firstComma + 1, (size_t)(secondComma - firstComma - 1)));

    const char* entry = secondComma + 1;
    while (*entry != '\0') {
        const char* end = strchr(entry, ',');
        if (end == nullptr) end = entry + strlen(entry);
        const char* colon = (const char*)memchr(entry, ':', (size_t)(end - entry));
        if (colon == nullptr) break;
        const std::string name(entry, (size_t)(colon - entry));
        const char* source = colon + 1;
        const int sourceLength = (int)(end - source);
        if (sourceLength > 0) {
            if (name == "platform") {
                mapping->m_platform = PlatformOf(std::string(source, (size_t)sourceLength));
            } else {
                const int control = ControlOf(name);
                if (control >= 0)
                    mapping->m_entries[control] = SGamepadEntry::FromString(source, sourceLength);
            }
        }
        if (*end == '\0') break;
        entry = end + 1;
    }
    return mapping;
}

bool SGamepadMapping::AddToDatabase(const char* text) {
    SGamepadMapping* mapping = CreateFromString(text);
    if (mapping == nullptr) {
        rel_csol.Output("Unable to parse mapping string - %s\n", text != nullptr ? text : "");
        return false;
    }
    AddAtHead(mapping);
    return true;
}

int SGamepadMapping::CreateFromFileAsString(const char* bytes, int length) {
    if (bytes == nullptr) return 0;
    int added = 0;
    int pos = 0;
    while (pos < length) {
        while (pos < length && (bytes[pos] == '\n' || bytes[pos] == '\r'))
            ++pos;
        const int start = pos;
        while (pos < length && bytes[pos] != '\n' && bytes[pos] != '\r')
            ++pos;
        if (pos == start || bytes[start] == '#') continue;
        // A NUL inside the line ends it, as it would a text.
        const std::string line(bytes + start, strnlen(bytes + start, (size_t)(pos - start)));
        if (AddToDatabase(line.c_str())) ++added;
    }
    return added;
}

int SGamepadMapping::CreateFromFile(const char* name) {
    unsigned length = 0;
    unsigned char* data = LoadSave::ReadSaveOrBundleFile(name, &length);
    if (data == nullptr) return 0;
    const int added = CreateFromFileAsString((const char*)data, (int)length);
    MemoryManager::Free(data);
    return added;
}

SGamepadMapping* SGamepadMapping::FindFromGUID(const uint8_t guid[16]) {
    char hex[33];
    for (int i = 0; i < 16; ++i)
        snprintf(hex + 2 * i, 3, "%02x", guid[i]);
    for (SGamepadMapping* m = s_pDatabase; m != nullptr; m = m->m_pNext)
        if (m->m_platform == kGamepadRunningPlatform && m->m_pGUID != nullptr &&
            strcasecmp(m->m_pGUID, hex) == 0)
            return m;
    return nullptr;
}

SGamepadMapping* SGamepadMapping::DatabaseHead() {
    return s_pDatabase;
}

void SGamepadMapping::ClearDatabase() {
    while (s_pDatabase != nullptr) {
        SGamepadMapping* next = s_pDatabase->m_pNext;
        delete s_pDatabase;
        s_pDatabase = next;
    }
}

char* SGamepadMapping::ToString() const {
    std::string text = m_pGUID != nullptr ? m_pGUID : "";
    text += ',';
    text += m_pDescription != nullptr ? m_pDescription : "";
    text += ",platform:";
    text += PlatformName(m_platform);
    text += ',';
    for (int i = 0; i < kGamepadControlCount; ++i) {
        const SGamepadEntry& e = m_entries[i];
        if (e.kind == kGamepadSourceNone) continue;
        text += kControlNames[i];
        text += ':';
        switch (e.kind) {
        case kGamepadSourceAxis:
            text += 'a' + std::to_string(e.index);
            break;
        case kGamepadSourceButton:
            text += 'b' + std::to_string(e.index);
            break;
        default:
            text += 'h' + std::to_string(e.index) + '.' + std::to_string(e.hatMask);
            break;
        }
        text += ',';
    }
    return CopyOf(text);
}

namespace {

void MarkSources(const SGamepadEntry* entries, int32_t kind, bool* flags, int length) {
    if (flags == nullptr || length <= 0) return;
    memset(flags, 0, (size_t)length * sizeof(bool));
    for (int i = 0; i < kGamepadControlCount; ++i)
        if (entries[i].kind == kind && entries[i].index >= 0 && entries[i].index < length)
            flags[entries[i].index] = true;
}

} // namespace

void SGamepadMapping::GetMappedAxes(bool* flags, int length) const {
    MarkSources(m_entries, kGamepadSourceAxis, flags, length);
}

void SGamepadMapping::GetMappedButtons(bool* flags, int length) const {
    MarkSources(m_entries, kGamepadSourceButton, flags, length);
}

float SGamepadMapping::GetMappedPadValue(int control, const float* axes, int axisCount, const float* buttons,
                                         int buttonCount, const int32_t* hats, int hatCount) const {
    if (control < 0 || control >= kGamepadControlCount) return 0.0f;
    int candidates[4];
    CandidatesOf(control, candidates);
    for (int c = 0; candidates[c] >= 0; ++c) {
        const int candidate = candidates[c];
        const SGamepadEntry& e = m_entries[candidate];
        float minimum = 0.0f, maximum = 1.0f;
        if (IsFullAxis(candidate)) minimum = -1.0f;
        if (IsNegativeHalf(candidate)) minimum = -1.0f, maximum = 0.0f;
        float f = 0.0f;
        bool accepted = true;
        switch (e.kind) {
        case kGamepadSourceNone:
            accepted = false;
            break;
        case kGamepadSourceAxis:
            if (e.index < 0 || e.index >= axisCount || axes == nullptr) break;
            if (e.flags & kGamepadEntryPositive) {
                f = axes[e.index];
                accepted = axes[e.index] >= 0.0f;
            } else if (e.flags & kGamepadEntryNegative) {
                f = axes[e.index] + 1.0f;
                accepted = axes[e.index] <= 0.0f;
            } else {
                f = (axes[e.index] + 1.0f) / 2.0f;
            }
            break;
        case kGamepadSourceButton:
            if (e.index >= 0 && e.index < buttonCount && buttons != nullptr) f = buttons[e.index];
            break;
        case kGamepadSourceHat:
            if (e.index >= 0 && e.index < hatCount && hats != nullptr)
                f = (hats[e.index] & e.hatMask) != 0 ? 1.0f : 0.0f;
            break;
        default:
            rel_csol.Output("Unhandled pEntry->type (%d) in getMappedPadValueForMappingInput()\n", e.kind);
            accepted = false;
        }
        if (accepted) return minimum + f * (maximum - minimum);
    }
    return 0.0f;
}
