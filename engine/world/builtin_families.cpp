// Registration routines of the builtin families of this folder.
#include "engine/world/builtin_families.h"

#include "engine/graphics/window_glue.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/script/value/ref_string.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/world/gamepad_builtins.h"
#include "engine/world/world_builtins.h"

void InitGameFunctions() {
    RegisterInstanceBuiltins();
    RegisterCollisionQueryBuiltins();
    RegisterActivationBuiltins();
    RegisterMovementBuiltins();
    RegisterRoomGameBuiltins();
    RegisterGeometryBuiltins();
    RegisterMotionGridBuiltins();
    RegisterMotionStepBuiltins();
}

void InitActionFunctions() {}

void InitInteractionFunctions() {
    // The dialogs are titled with the window caption: the game's display name
    // until the game sets its own.
    MemoryManager::Free(g_pWindowCaption);
    g_pWindowCaption = OvStrDup(g_pGameDisplayName != nullptr ? g_pGameDisplayName : "");
    RegisterKeyboardMouseBuiltins();
    RegisterDialogBuiltins();
}

void InitGamepadFunctions() {
    RegisterGamepadBuiltins();
    LoadGamepadMappings();
}
