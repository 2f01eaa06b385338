// The built-in image disk: the particle and cursor images the engine carries
// itself. Opened once at start-up (Init). Main thread.
#pragma once

namespace RomDisk {
void Init();
} // namespace RomDisk
