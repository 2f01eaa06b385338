// What the texture query builtins share with the other families that
// describe a texture-page entry to scripts. Main thread only.
#pragma once

struct OvTPageEntry;
struct RValue;

// Makes result the entry's UV array [left, top, right, bottom, x offset,
// y offset, width ratio, height ratio] on its page; the neutral
// [0, 0, 1, 1, 0, 0, 1, 1] without an entry or a loaded page.
void SetUVArray(RValue& result, const OvTPageEntry* entry);
