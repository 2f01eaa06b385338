// The platform's read-only built-in variables. Only os_device and os_browser
// have fixed values here; the others come with the platform builtins.
#include "engine/builtins/ovkin_variables.h"

#include "engine/script/code/variable_names.h"

namespace {
bool GetMinusOne(CInstance*, int, RValue* value) {
    value->kind = VALUE_REAL;
    value->flags = 0;
    value->val = -1.0;
    return true;
}
} // namespace

void InitOvkinBuiltInVariables() {
    Variable_BuiltIn_Add("os_type", nullptr, nullptr, false);
    Variable_BuiltIn_Add("os_device", GetMinusOne, nullptr, false);
    Variable_BuiltIn_Add("os_version", nullptr, nullptr, false);
    Variable_BuiltIn_Add("os_browser", GetMinusOne, nullptr, false);
    Variable_BuiltIn_Add("browser_width", nullptr, nullptr, false);
    Variable_BuiltIn_Add("browser_height", nullptr, nullptr, false);
}
