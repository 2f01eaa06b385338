// Stand-ins for the game options and language readers (see chunk_stubs.h).
#include "engine/runner/chunk_stubs.h"
#include "engine/script/option_load.h"

void Option_Init() {
    StubCall("Option_Init");
}

bool Option_Load(const unsigned char*, uint32_t, const unsigned char*, uint32_t) {
    StubCall("Option_Load");
    return true;
}

bool CLangMan::Language_Load(const unsigned char*, uint32_t, const unsigned char*, uint32_t) {
    StubCall("CLangMan::Language_Load");
    return true;
}
