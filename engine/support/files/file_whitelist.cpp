// The file layer's load and save whitelists.
#include "engine/support/files/file_whitelist.h"

#include <cstring>

#include "engine/support/memory/memory_manager.h"
#include "engine/support/utf8.h"

OvWhitelistFilename* g_pLoadWhitelist = nullptr;
OvWhitelistFilename* g_pSaveWhitelist = nullptr;

namespace {

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// A folder entry covers the paths that continue it at a separator: a bare
// prefix test would let "/save/velmora" open "/save/velmora2". Comparing the
// entry's bytes is comparing its UTF-8 characters, and never reads past the
// end of a shorter path.
bool InDirectory(const char* folder, const char* path) {
    size_t n = std::strlen(folder);
    if (std::strncmp(folder, path, n) != 0) return false;
    return (n > 0 && IsSeparator(folder[n - 1])) || path[n] == '\0' || IsSeparator(path[n]);
}

bool Matches(const OvWhitelistFilename* list, const char* path, bool directoriesOnly) {
    if (path == nullptr) return false;
    for (const OvWhitelistFilename* e = list; e != nullptr; e = e->m_pNext) {
        if (e->m_isDirectory) {
            if (InDirectory(e->m_pFilename, path)) return true;
        } else if (!directoriesOnly && utf8_stricmp(e->m_pFilename, path) == 0) {
            return true;
        }
    }
    return false;
}

void FreeList(OvWhitelistFilename** list) {
    while (OvWhitelistFilename* e = *list) {
        *list = e->m_pNext;
        OV_FREE(e->m_pFilename);
        OV_FREE(e);
    }
}

} // namespace

bool IsFilenameInWhiteList(const OvWhitelistFilename* list, const char* path) {
    return Matches(list, path, false);
}

bool IsDirectoryInWhitelist(const OvWhitelistFilename* list, const char* path) {
    return Matches(list, path, true);
}

void AddToWhiteList(OvWhitelistFilename** list, const char* path, bool isDirectory) {
    if (list == nullptr || path == nullptr) return;
    auto* e = static_cast<OvWhitelistFilename*>(OV_ALLOC(sizeof(OvWhitelistFilename)));
    size_t n = std::strlen(path);
    e->m_pFilename = static_cast<char*>(OV_ALLOC(n + 1));
    std::memcpy(e->m_pFilename, path, n + 1);
    e->m_isDirectory = isDirectory ? 1 : 0;
    e->m_pNext = *list;
    *list = e;
}

void Whitelist_Clear() {
    FreeList(&g_pLoadWhitelist);
    FreeList(&g_pSaveWhitelist);
}
