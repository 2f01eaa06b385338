// The runner's per-step instance lists: instances whose object, depth or
// activation changed during the step, which the runner settles at the step's
// end, and the list-dirty flags that make it rebuild its active and inactive
// lists. Main thread only.
#pragma once

#include <cstdint>

class CInstance;

// An array of instance pointers that starts with room for 32 and doubles when full.
struct CInstanceChangeList {
    CInstance** m_pItems;
    int32_t m_count;
    int32_t m_capacity;
    // The bit this list keeps in its members' m_changeListMarks; 0: none,
    // and membership is found by searching.
    uint8_t m_mark = 0;

    // Appends unless the instance is already listed.
    void AddUnique(CInstance* instance);
    // Appends without looking for the instance first.
    void Add(CInstance* instance);
    bool Contains(const CInstance* instance) const;
    // Removes every entry of the instance, keeping the order of the rest.
    void Remove(const CInstance* instance);
    // Empties the list (the storage is kept).
    void Clear();
    // Takes this list's mark off every member (before the items are
    // rearranged by hand; Clear must follow).
    void ReleaseMarks();
    // Empties the list and releases its storage.
    void Free();
};

extern CInstanceChangeList g_InstanceChangeArray;      // object changed
extern CInstanceChangeList g_InstanceChangeDepth;      // depth changed
extern CInstanceChangeList g_InstanceActivateDeactive; // activation changed

// Set (from the start) whenever the cached arrays of active and deactivated
// instances (activation builtins) may be out of date.
extern bool g_DeactiveListDirty;
extern bool g_ActiveListDirty;

// Removes the instance from the activation-change, depth-change and
// object-change lists of the step, and marks the cached arrays dirty.
void RemoveFromActiveLists(CInstance* instance);
// Releases the three lists and sets the dirty flags (shutdown, tests).
void InstanceChangeLists_Reset();
