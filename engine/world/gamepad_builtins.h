// Start-up of the gamepad mappings, run after the gamepad builtins are
// registered: SDL's own database as the built-in mappings, then
// "gamecontrollerdb.txt" (save area, else bundle), then the mapping in the
// environment variable SDL_GAMECONTROLLERCONFIG, each later one taking
// precedence; then the host's gamepad layer starts. Main thread.
#pragma once

void LoadGamepadMappings();
