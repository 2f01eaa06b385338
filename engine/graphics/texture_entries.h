// The texture-page entries a script value may name by address: the entries
// of the loaded game data (those its "TPAG" chunk lists) and the local
// entries that run-time sprites own. A script number becomes an entry
// pointer only through TextureEntry_FromScript, and only when it is the
// address of a known entry; every builtin that takes an entry from a script
// goes through this check. Main thread only.
#pragma once

#include <cstdint>

struct OvTPageEntry;

// The known entry whose address the value holds, or null (the value is then
// not to be used as an address).
const OvTPageEntry* TextureEntry_FromScript(int64_t value);
// Local entries (owned by a run-time sprite) become known when added and stop
// being known when removed; adding one twice keeps one record.
void TextureEntry_AddLocal(const OvTPageEntry* entry);
void TextureEntry_RemoveLocal(const OvTPageEntry* entry);
// Forgets the local entries and the game-data list (tests).
void TextureEntries_Reset();
