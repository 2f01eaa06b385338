// Timelines as event dispatch reads them: the table of timelines by index and
// each timeline's moments (a step and what runs at it). The timeline
// subsystem owns playback and the data-file reader. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

class CEvent;

// A moment's entry: a CEvent pointer, or a script index encoded as
// index x 2 + 1 (lowest bit set), or null.
class CTimeLine {
public:
    CTimeLine() = default;
    CTimeLine(const CTimeLine&) = delete;
    CTimeLine& operator=(const CTimeLine&) = delete;

    // Appends a moment at step running event (not owned).
    void AddEvent(int step, CEvent* event);
    // Appends a moment at step running script number script.
    void AddScript(int step, int script);

    int GetCount() const { return (int)m_moments.size(); }
    // The moment's entry, null outside 0..count - 1.
    CEvent* GetEvent(int moment) const;
    // The moment's step, 0 outside 0..count - 1.
    int GetStep(int moment) const;

    char* m_pName = nullptr; // owned copy

private:
    struct Moment {
        int32_t step;
        uintptr_t entry;
    };
    std::vector<Moment> m_moments;
};

// The timeline of an index, or null.
CTimeLine* TimeLine_Data(int index);
// The timeline's name, or "<undefined>" for a negative number, a number past
// the last timeline or an empty place.
const char* TimeLine_Name(int timeline);
// Appends a new empty timeline with a copy of name; its index.
int TimeLine_Add(const char* name);
// Deletes every timeline (shutdown, tests).
void TimeLine_Free();
// Shutdown: TimeLine_Free.
void FINALIZE_Timeline_Main();
