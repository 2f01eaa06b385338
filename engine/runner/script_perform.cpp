// Running a script by number.
#include "engine/runner/script_perform.h"

#include <vector>

#include "engine/runner/script_main.h"
#include "engine/script/code.h"
#include "engine/script/ov_rvalue.h"
#include "engine/script/script_ref.h"

bool Script_Perform(int script, CInstance* self, CInstance* other, int argc, RValue* result, RValue* args) {
    CScript* s = Script_Data(script);
    if (s == nullptr) return false;
    if (s->m_pFunc != nullptr && s->m_pFunc->pFunc != nullptr) {
        // Compiled scripts take their arguments as an array of value pointers.
        std::vector<OvRValue*> pointers;
        for (int i = 0; i < argc && args != nullptr; ++i)
            pointers.push_back(static_cast<OvRValue*>(&args[i]));
        reinterpret_cast<OvCompiledFn>(s->m_pFunc->pFunc)(self, other, *static_cast<OvRValue*>(result),
                                                          (int)pointers.size(),
                                                          pointers.empty() ? nullptr : pointers.data());
        return true;
    }
    if (s->GetCode() != nullptr) Code_Execute(self, other, s->GetCode(), result, 0);
    return true;
}
