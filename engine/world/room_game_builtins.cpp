// Room and game control builtins.
#include "engine/world/world_builtins.h"

void RegisterRoomGameBuiltins() {}
