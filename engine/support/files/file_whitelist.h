// The file layer's whitelists: paths outside the save area and the bundle
// that native extensions open to the game, g_pLoadWhitelist for names read
// through the bundle mapping and g_pSaveWhitelist for the save side.
//
// Entries are only added (by the extension interface, on the main thread,
// before the loaders use the names they allow); the name mappings read the
// lists on any thread. Whitelist_Clear empties both (engine reset).
#pragma once

#include <cstdint>

// One entry; a list is linked newest first.
struct OvWhitelistFilename {
    OvWhitelistFilename* m_pNext;
    char* m_pFilename;     // a memory-manager copy of the path
    int32_t m_isDirectory; // non-zero: every path below the folder matches
};

extern OvWhitelistFilename* g_pLoadWhitelist;
extern OvWhitelistFilename* g_pSaveWhitelist;

// True when an entry matches path: a directory entry when path lies in that
// folder (the entry's text is a prefix of path ending at a "/" or "\" of
// either text, so "/a/b" covers "/a/b" and "/a/b/c" but not "/a/bc"), a file
// entry when path equals its text ignoring case. False for a null path.
bool IsFilenameInWhiteList(const OvWhitelistFilename* list, const char* path);
// The same test against the directory entries only.
bool IsDirectoryInWhitelist(const OvWhitelistFilename* list, const char* path);
// Puts a new entry with a copy of path at the head of *list; null does nothing.
void AddToWhiteList(OvWhitelistFilename** list, const char* path, bool isDirectory);
// Frees both lists.
void Whitelist_Clear();
