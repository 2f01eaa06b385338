// A shared benchmark scene: a game module with one compiled handler that does
// nothing, and an object whose given events all run it.
#pragma once

#include <initializer_list>
#include <utility>

#include "engine/script/code/code.h"
#include "engine/script/instance/events.h"
#include "engine/script/instance/object_definition.h"

namespace benchscene {

inline void frl_Object_Nothing(CInstance*, CInstance*) {}

inline SOvFuncRow g_noOpRows[] = {
    {"frl_Object_Nothing", reinterpret_cast<OvAnyFn>(frl_Object_Nothing), nullptr}};

inline void NoOpInitLLVM(SLLVMVars* vars) {
    vars->nOvCode = 1;
    vars->pFRLFuncs = g_noOpRows;
}

// Hands the no-op module over, empties the object table and adds one object
// whose events (type, number) run the no-op handler. Returns its index.
inline int MakeNoOpObject(std::initializer_list<std::pair<int, int>> events) {
    g_fOvC = true;
    Code_HandOff(NoOpInitLLVM);
    Object_Init();
    int object = Object_Add();
    CObjectFr* def = Object_Data(object);
    for (const auto& [type, number] : events) {
        auto* e = new CEvent();
        e->m_OwnerObjectID = object;
        e->m_pCode = new CCode(0, false);
        def->m_eventsMap->Insert(Object_EventKey(type, number), e);
    }
    return object;
}

} // namespace benchscene
