// Stand-in for the built-in image disk (rom_disk.h) until its images exist:
// it accepts its call and reports it (stub_log.h).
#include "engine/support/files/rom_disk.h"

#include "engine/support/stub_log.h"

void RomDisk::Init() {
    StubCall("RomDisk::Init");
}
