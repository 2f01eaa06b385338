// "options.ini": the platform settings.
#include "engine/runner/load/options_file.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/support/files/native_library.h"
#include "engine/builtins/ini_file.h"
#include "engine/host/app/host_setup.h"
#include "engine/runner/load/command_line.h"

int g_MajorVersion = 1;
int g_MinorVersion = 0;
int g_BuildVersion = 0;
bool g_DefaultOrient_landscape = false;
bool g_DefaultOrient_landscapeFlipped = false;
bool g_DefaultOrient_portrait = false;
bool g_DefaultOrient_portraitFlipped = false;

namespace {

constexpr const char* kMac = "Mac";

bool ReadBool(const char* value) {
    if (strcmp(value, "True") == 0) return true;
    if (strcmp(value, "False") == 0) return false;
    return atoi(value) != 0;
}

void ReadOrientation(IniFile* ini, const char* key, bool& flag) {
    if (const char* v = ini->GetKey(kMac, key)) flag = ReadBool(v);
}

void ReadVersion(IniFile* ini, const char* key, int& value) {
    if (ini->GetKey(kMac, key) != nullptr) value = ini->ReadInt(kMac, key, value);
}

} // namespace

void Platform_Setup(IniFile* ini) {
    if (ini == nullptr) return;
    if (const char* v = ini->GetKey(kMac, "DisplayName")) PropagateGameName(v);
    if (const char* v = ini->GetKey(kMac, "Copyright")) PropagateCopyright(v);
    ReadVersion(ini, "MajorVersion", g_MajorVersion);
    ReadVersion(ini, "MinorVersion", g_MinorVersion);
    ReadVersion(ini, "BuildVersion", g_BuildVersion);

    // The section list runs from the last section of the text to the first;
    // the libraries are called in file order.
    std::vector<IniSection*> sections;
    for (IniSection* s = ini->FirstSection(); s != nullptr; s = s->m_pNext)
        sections.push_back(s);
    for (auto it = sections.rbegin(); it != sections.rend(); ++it) {
        // Sections may share a name, so the keys are looked up in this section itself.
        const char* file = nullptr;
        const char* arg = nullptr;
        for (IniKey* k = (*it)->m_pFirstKey; k != nullptr; k = k->m_pNext) {
            if (file == nullptr && strcmp(k->m_pName, "PreGraphicsInitFile") == 0) file = k->m_pValue;
            if (arg == nullptr && strcmp(k->m_pName, "PreGraphicsInitArg") == 0) arg = k->m_pValue;
        }
        if (file != nullptr)
            DLL_CallInitFunctionMulti(file, "PreGraphicsInitialisation", arg != nullptr ? arg : "");
    }

    ReadOrientation(ini, "OrientLandscape", g_DefaultOrient_landscape);
    ReadOrientation(ini, "OrientLandscapeFlipped", g_DefaultOrient_landscapeFlipped);
    ReadOrientation(ini, "OrientPortrait", g_DefaultOrient_portrait);
    ReadOrientation(ini, "OrientPortraitFlipped", g_DefaultOrient_portraitFlipped);
    RestrictOrientation(g_DefaultOrient_landscape, g_DefaultOrient_portrait, g_DefaultOrient_landscapeFlipped,
                        g_DefaultOrient_portraitFlipped);

    if (ini->GetKey(kMac, "Debug") != nullptr) {
        DebugMode = ini->ReadInt(kMac, "Debug", 0) != 0;
        if (DebugMode) {
            g_PerfDisplayFlags = 2;
            g_fPhysicsDebugDraw = true;
        }
    }
    if (ini->GetKey(kMac, "Trace") != nullptr) g_fVMTrace = ini->ReadInt(kMac, "Trace", 0) != 0;
}

void OptionsFile_Reset() {
    g_MajorVersion = 1;
    g_MinorVersion = 0;
    g_BuildVersion = 0;
    g_DefaultOrient_landscape = g_DefaultOrient_landscapeFlipped = false;
    g_DefaultOrient_portrait = g_DefaultOrient_portraitFlipped = false;
    DebugMode = false;
}
