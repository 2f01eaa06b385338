// Stand-ins for the host's set-up from "options.ini" and the loader
// (host_setup.h) until the platform layer takes them over. The tap-to-click
// option and the game's name and copyright keep the least state the loader
// writes, so that what it hands over can be checked; the rest accept their
// call and report it (stub_log.h).
#include "engine/host/app/host_setup.h"

#include <cstring>

#include "engine/builtins/ini_file.h"
#include "engine/support/console.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/stub_log.h"

int g_IO_ClickOnTap = 0;
char* g_pPropagatedGameName = nullptr;
char* g_pPropagatedCopyright = nullptr;

void IO_Setup(IniFile* ini) {
    StubCall("IO_Setup");
    g_IO_ClickOnTap = ini != nullptr ? ini->ReadInt("IPAD_OPTIONS", "CLICK_ON_TAP", 0) : 0;
}
void LoadSave::SetUp(IniFile*) {}
void RestrictOrientation(bool, bool, bool, bool) {
    StubCall("RestrictOrientation");
}
void ShowMessage(const char* text) {
    StubCall("ShowMessage", text);
    rel_csol.Output("%s\n", text);
}

namespace {
void KeepUnquoted(char** slot, const char* text) {
    MemoryManager::Free(*slot);
    *slot = nullptr;
    if (text == nullptr) return;
    size_t n = strlen(text);
    if (n > 0 && text[0] == '"') {
        ++text;
        n = n >= 2 ? n - 2 : 0;
    }
    *slot = static_cast<char*>(MemoryManager::Alloc(n + 1, __FILE__, __LINE__, false));
    memcpy(*slot, text, n);
    (*slot)[n] = '\0';
}
} // namespace

void PropagateGameName(const char* text) {
    KeepUnquoted(&g_pPropagatedGameName, text);
}
void PropagateCopyright(const char* text) {
    KeepUnquoted(&g_pPropagatedCopyright, text);
}
