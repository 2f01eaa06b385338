// Stand-ins for the JSON text of maps (ds_builtins.h) until the JSON builtins
// are built: each reports its call (stub_log.h), with the text it was handed;
// no text is written and no map is made.
#include "engine/builtins/ds_builtins.h"
#include "engine/support/stub_log.h"

void DSMapToJSON(int, char**) {
    StubCall("DSMapToJSON");
}

int JSONToDSMap(const char* text, int) {
    StubCall("JSONToDSMap", text);
    return -1;
}
