// The timeline table and moments.
#include "engine/sequence/timeline.h"

#include "engine/script/value/ref_string.h"
#include "engine/support/memory/memory_manager.h"

namespace {
std::vector<CTimeLine*> g_TimeLines;
} // namespace

void CTimeLine::AddEvent(int step, CEvent* event) {
    m_moments.push_back({step, reinterpret_cast<uintptr_t>(event)});
}

void CTimeLine::AddScript(int step, int script) {
    m_moments.push_back({step, (uintptr_t)script * 2 + 1});
}

CEvent* CTimeLine::GetEvent(int moment) const {
    if (moment < 0 || moment >= GetCount()) return nullptr;
    return reinterpret_cast<CEvent*>(m_moments[(size_t)moment].entry);
}

int CTimeLine::GetStep(int moment) const {
    if (moment < 0 || moment >= GetCount()) return 0;
    return m_moments[(size_t)moment].step;
}

CTimeLine* TimeLine_Data(int index) {
    if (index < 0 || (size_t)index >= g_TimeLines.size()) return nullptr;
    return g_TimeLines[(size_t)index];
}

const char* TimeLine_Name(int timeline) {
    CTimeLine* t = TimeLine_Data(timeline);
    return (t != nullptr && t->m_pName != nullptr) ? t->m_pName : "<undefined>";
}

int TimeLine_Add(const char* name) {
    auto* t = new CTimeLine();
    t->m_pName = name != nullptr ? OvStrDup(name) : nullptr;
    g_TimeLines.push_back(t);
    return (int)g_TimeLines.size() - 1;
}

void FINALIZE_Timeline_Main() {
    TimeLine_Free();
}

void TimeLine_Free() {
    for (CTimeLine* t : g_TimeLines) {
        if (t == nullptr) continue;
        MemoryManager::Free(t->m_pName);
        delete t;
    }
    g_TimeLines.clear();
}
