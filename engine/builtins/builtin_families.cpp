// Registration routines of the builtin families of this folder.
#include "engine/builtins/builtin_families.h"

#include "engine/builtins/ini_builtins.h"
#include "engine/builtins/json_builtins.h"
#include "engine/builtins/string_encodings.h"
#include "engine/script/object/object_builtins.h"

// The file family, 64 rows in a fixed order. The ini and JSON rows are built;
// the others are stand-ins for now (stubs/file_family_stubs.cpp).
void InitFileFunctions() {
    InitTextAndBinaryFileFunctions();
    InitFileSystemFunctions();
    InitIniFunctions();
    InitHttpFunctions();
    InitJsonFunctions();
    InitZipAndCsvFunctions();
}

// Families whose builtins are not built yet register nothing.
void InitResourceFunctions() {}
void InitParticlesFunctions() {}
void InitSoundFunctions() {}

// The platform family: the host's own registrations and most platform rows are
// not built yet. The string encodings stand where they belong, after the
// platform queries ("window_has_focus") and before the network state
// ("os_is_network_connected"); the object model's builtins close the family.
void InitOvkinFunctions() {
    InitStringEncodingFunctions();
    InitJavaScriptFunctions();
}
