// Game options: defaults, the options chunk reader and the speed factor.
#include "engine/script/code/options.h"

#include <cstdlib>
#include <cstring>

#include "engine/support/console.h"
#include "engine/runner/rooms/room.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/script_array.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/threads/timing.h"

bool option_fullscreen = false;
bool option_interpolate = false;
bool option_noborder = false;
bool option_showcursor = true;
int32_t option_scale = 100;
bool option_sizeable = false;
bool option_stayontop = false;
uint32_t option_windowcolor = 0xFFFFFF;
bool option_nobuttons = false;
bool option_freeze = false;
int32_t option_sync_vertex = 0;
bool option_screenkey = true;
bool option_helpkey = true;
bool option_quitkey = true;
bool option_savekey = true;
bool option_screenshotkey = true;
bool option_closeesc = true;
int32_t option_priority = 0;
bool option_showprogress = true;
bool option_loadtransparent = false;
int32_t option_loadalpha = 255;
bool option_scaleprogress = true;
bool option_writeerrors = false;
bool option_variableerrors = false;
int32_t option_const_numb = 0;
char** option_const_name = nullptr;
char** option_const_val = nullptr;

bool g_UseNewAudio = false;
bool option_use_front_touch = false;
bool option_use_rear_touch = false;
const unsigned char* option_WADloadimage = nullptr;
bool option_CreationEventOrder = false;
int32_t g_GameVersionMajor = 0;
int32_t g_GameVersionMinor = 0;

namespace {

constexpr uint32_t kOldFixedSize = 144;
constexpr uint32_t kFlagFixedSize = 64;
constexpr int32_t kFlagLayoutVersion = 2;

uint32_t U32At(const unsigned char* p, uint32_t at) {
    return (uint32_t)p[at] | (uint32_t)p[at + 1] << 8 | (uint32_t)p[at + 2] << 16 | (uint32_t)p[at + 3] << 24;
}
int32_t S32At(const unsigned char* p, uint32_t at) {
    return (int32_t)U32At(p, at);
}
uint64_t U64At(const unsigned char* p, uint32_t at) {
    return (uint64_t)U32At(p, at) | (uint64_t)U32At(p, at + 4) << 32;
}

bool Refuse(const char* why, uint32_t at) {
    rel_csol.Output("OPTN chunk: %s at offset %u\n", why, at);
    return false;
}

bool TooShort(uint32_t length) {
    rel_csol.Output("OPTN chunk: %u bytes are too short for its layout\n", length);
    return false;
}

// A text offset is good when the text starts inside the file and ends there.
bool TextInFile(const unsigned char* file, uint32_t fileSize, uint32_t offset) {
    return file != nullptr && offset < fileSize && memchr(file + offset, 0, fileSize - offset) != nullptr;
}

struct Constant {
    const char* name;
    const char* value;
};

// Checks the constant entries at `at` and returns their texts (memory manager,
// null for C = 0), or fails with the count left at -1.
Constant* ReadConstants(const unsigned char* chunk, uint32_t length, uint32_t at, const unsigned char* file,
                        uint32_t fileSize, int32_t* count) {
    int32_t c = S32At(chunk, at - 4);
    *count = -1;
    if (c < 0 || (uint64_t)c * 8 > length - at) {
        Refuse("constant count does not fit the chunk", at - 4);
        return nullptr;
    }
    Constant* list = c > 0 ? static_cast<Constant*>(OV_ALLOC(sizeof(Constant) * (size_t)c)) : nullptr;
    for (int32_t i = 0; i < c; ++i) {
        uint32_t entry = at + (uint32_t)i * 8;
        uint32_t name = U32At(chunk, entry), value = U32At(chunk, entry + 4);
        if (!TextInFile(file, fileSize, name) || !TextInFile(file, fileSize, value)) {
            MemoryManager::Free(list);
            Refuse("constant text outside the data file", entry);
            return nullptr;
        }
        list[i].name = reinterpret_cast<const char*>(file + name);
        list[i].value = reinterpret_cast<const char*>(file + value);
    }
    *count = c;
    return list;
}

bool IsSpecial(const char* name) {
    return strcmp(name, "@@SleepMargin") == 0 || strcmp(name, "@@DrawColour") == 0;
}

void ApplyConstants(const Constant* list, int32_t count) {
    int32_t kept = count;
    for (int32_t i = 0; i < count; ++i) {
        if (strcmp(list[i].name, "@@SleepMargin") == 0) {
            g_SleepMargin = atoi(list[i].value);
            --kept;
        } else if (strcmp(list[i].name, "@@DrawColour") == 0) {
            Draw_Color = g_InitialDrawColor = (uint32_t)strtoul(list[i].value, nullptr, 0);
            --kept;
        }
    }
    MemoryManager::SetLength(reinterpret_cast<void**>(&option_const_name), sizeof(char*) * (size_t)kept,
                             __FILE__, __LINE__);
    MemoryManager::SetLength(reinterpret_cast<void**>(&option_const_val), sizeof(char*) * (size_t)kept,
                             __FILE__, __LINE__);
    option_const_numb = kept;
    int32_t next = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (IsSpecial(list[i].name)) continue;
        option_const_name[next] = OvStrDup(list[i].name);
        option_const_val[next] = OvStrDup(list[i].value);
        ++next;
        if (strcmp(list[i].name, "VersionMajor") == 0) g_GameVersionMajor = atoi(list[i].value);
        if (strcmp(list[i].name, "VersionMinor") == 0) g_GameVersionMinor = atoi(list[i].value);
    }
}

void SetWindowColour(uint32_t colour) {
    option_windowcolor = colour;
    GR_Window_Set_Color(colour);
}

bool LoadImageOffset(const unsigned char* file, uint32_t fileSize, int32_t offset, uint32_t at) {
    // The image pointer is formed even for offset 0, but never outside the file.
    if (file == nullptr || offset < 0 || (uint32_t)offset >= fileSize)
        return Refuse("loading image outside the data file", at);
    return true;
}

bool LoadOlder(const unsigned char* c, uint32_t length, const unsigned char* file, uint32_t fileSize) {
    if (length < kOldFixedSize) return TooShort(length);
    int32_t image = S32At(c, 104);
    if (!LoadImageOffset(file, fileSize, image, 104)) return false;
    int32_t count;
    Constant* constants = ReadConstants(c, length, kOldFixedSize, file, fileSize, &count);
    if (count < 0) return false;

    auto sw = [c](uint32_t at) { return U32At(c, at) != 0; };
    option_fullscreen = sw(0) && !g_fInAWindow;
    option_interpolate = sw(4);
    g_UseNewAudio = sw(8);
    option_noborder = sw(12);
    option_showcursor = sw(16);
    option_scale = S32At(c, 20);
    option_sizeable = sw(24);
    option_stayontop = sw(28);
    SetWindowColour(U32At(c, 32));
    option_nobuttons = sw(52);
    option_sync_vertex = S32At(c, 56);
    option_screenkey = sw(60);
    option_helpkey = sw(64);
    option_quitkey = sw(68);
    option_savekey = sw(72);
    option_screenshotkey = sw(76);
    option_closeesc = sw(80);
    option_priority = S32At(c, 84);
    option_freeze = sw(88);
    option_showprogress = sw(92);
    option_WADloadimage = file + image;
    option_loadtransparent = sw(108);
    option_loadalpha = sw(112) ? 1 : 0;
    option_scaleprogress = sw(116);
    option_writeerrors = sw(124);
    option_aborterrors = sw(128);
    option_variableerrors = sw(132);
    if (g_wadVersion >= 5) option_CreationEventOrder = sw(136);
    option_use_front_touch = false;
    option_use_rear_touch = false;
    ApplyConstants(constants, count);
    MemoryManager::Free(constants);
    return true;
}

bool LoadFlagWord(const unsigned char* c, uint32_t length, const unsigned char* file, uint32_t fileSize) {
    if (length < 8) return TooShort(length);
    int32_t version = S32At(c, 4);
    if (version != kFlagLayoutVersion) {
        rel_csol.Output("OPTN chunk: layout version %d is not supported\n", version);
        return false;
    }
    if (length < kFlagFixedSize) return TooShort(length);
    int32_t image = S32At(c, 52);
    if (!LoadImageOffset(file, fileSize, image, 52)) return false;
    int32_t count;
    Constant* constants = ReadConstants(c, length, kFlagFixedSize, file, fileSize, &count);
    if (count < 0) return false;

    uint64_t flags = U64At(c, 8);
    auto bit = [flags](int n) { return ((flags >> n) & 1u) != 0; };
    option_fullscreen = bit(0) && !g_fInAWindow;
    option_interpolate = bit(1);
    g_UseNewAudio = bit(2);
    option_noborder = bit(3);
    option_showcursor = bit(4);
    option_sizeable = bit(5);
    option_stayontop = bit(6);
    option_nobuttons = bit(8);
    option_screenkey = bit(9);
    option_helpkey = bit(10);
    option_quitkey = bit(11);
    option_savekey = bit(12);
    option_screenshotkey = bit(13);
    option_closeesc = bit(14);
    option_freeze = bit(15);
    option_showprogress = bit(16);
    option_loadtransparent = bit(17);
    option_scaleprogress = bit(18);
    option_writeerrors = bit(20);
    option_aborterrors = bit(21);
    option_variableerrors = bit(22);
    if (g_wadVersion >= 5) option_CreationEventOrder = bit(23);
    option_use_front_touch = bit(24);
    option_use_rear_touch = bit(25);
    g_Collision_Compatibility_Mode = bit(27);
    // A downloaded game keeps the sandbox whatever its options say.
    option_disablesandbox = bit(28) && !g_fDownloadedGame;
    g_fCopyOnWriteEnabled = bit(29);
    option_scale = S32At(c, 16);
    SetWindowColour(U32At(c, 20));
    option_sync_vertex = S32At(c, 36);
    option_priority = S32At(c, 40);
    option_WADloadimage = file + image;
    option_loadalpha = U32At(c, 56) != 0 ? 1 : 0;
    ApplyConstants(constants, count);
    MemoryManager::Free(constants);
    return true;
}

} // namespace

void Option_Init() {
    option_fullscreen = false;
    option_interpolate = false;
    option_noborder = false;
    option_showcursor = true;
    option_scale = 100;
    option_sizeable = false;
    option_stayontop = false;
    option_windowcolor = 0xFFFFFF;
    option_nobuttons = false;
    option_freeze = false;
    option_sync_vertex = 0;
    option_screenkey = option_helpkey = option_quitkey = true;
    option_savekey = option_screenshotkey = option_closeesc = true;
    option_priority = 0;
    option_showprogress = true;
    option_loadtransparent = false;
    option_loadalpha = 255;
    option_scaleprogress = true;
    // option_displayerrors is left alone: the command line ("-noerrors") sets
    // it before the data file is loaded, and its default is already true.
    option_writeerrors = false;
    option_aborterrors = false;
    option_variableerrors = false;
    option_const_numb = 0;
    option_const_name = nullptr;
    option_const_val = nullptr;
}

bool Option_Load(const unsigned char* chunk, uint32_t length, const unsigned char* file, uint32_t fileSize) {
    if (chunk == nullptr || length < 4) return TooShort(length);
    // Everything is checked before the first setting changes, so a broken
    // chunk leaves the defaults in place.
    if (S32At(chunk, 0) < 0) return LoadFlagWord(chunk, length, file, fileSize);
    return LoadOlder(chunk, length, file, fileSize);
}

void Option_Quit() {
    option_const_name = nullptr;
    option_const_val = nullptr;
}

float Speed_Factor() {
    int target;
    if (g_isTarsel) {
        target = (int)g_GameTimer.m_frameRate;
    } else {
        if (Run_Room == nullptr) return 1.0f;
        target = Run_Room->m_speed;
    }
    if (target <= 30 || Fps <= 30) return 1.0f;
    if ((float)target / (float)Fps < 1.2f) return 30.0f / (float)target;
    return 30.0f / (float)Fps;
}
