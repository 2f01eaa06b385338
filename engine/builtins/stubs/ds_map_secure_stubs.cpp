// Stand-ins for the secure map files and buffers until they are built: each
// reports its call (stub_log.h); saving gives its failure code and loading
// gives no map.
#include "engine/builtins/ds_builtins.h"
#include "engine/support/stub_log.h"

DS_BUILTIN(F_DsMapSecureSave) {
    StubCall("F_DsMapSecureSave");
    SetReal(result, 0.0);
}

DS_BUILTIN(F_DsMapSecureLoad) {
    StubCall("F_DsMapSecureLoad");
    SetReal(result, -1.0);
}

DS_BUILTIN(F_DsMapSecureLoadBuffer) {
    StubCall("F_DsMapSecureLoadBuffer");
    SetReal(result, -1.0);
}

DS_BUILTIN(F_DsMapSecureSaveBuffer) {
    StubCall("F_DsMapSecureSaveBuffer");
    SetReal(result, -1.0);
}
