// The argument checks shared by the builtins.
#include "engine/script/code/builtin_args.h"

#include "engine/script/code/ov_error.h"

bool NeedArgs(int argc, int n, const char* name) {
    if (argc >= n) return true;
    OvError("%s() - wrong number of arguments", name);
    return false;
}

bool TakesArgs(int argc, int n, const char* name) {
    if (argc == n) return true;
    OvError("%s :: takes %d arguments", name, n);
    return false;
}

bool NeedsAtLeast(int argc, int n, const char* name) {
    if (argc >= n) return true;
    OvError("%s :: needs at least %d argument%s to operate on", name, n, n == 1 ? "" : "s");
    return false;
}

RefDynamicArrayOfRValue* ArrayArg(int argc, RValue* args, int n, const char* name) {
    RefDynamicArrayOfRValue* array = n < argc ? ArrayOf(args[n]) : nullptr;
    if (array == nullptr) OvError("%s :: argument %d is not an array", name, n);
    return array;
}
