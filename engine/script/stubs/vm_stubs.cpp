// Stand-ins for the bytecode interpreter's start-up and shutdown (vm.h) until
// the interpreter exists: each accepts its call and reports it (stub_log.h).
#include "engine/script/code/vm.h"

#include "engine/support/stub_log.h"

void VM::Init() {
    StubCall("VM::Init");
}
void VM::Quit() {
    StubCall("VM::Quit");
}
