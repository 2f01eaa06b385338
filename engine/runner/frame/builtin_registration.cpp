// Builtin registration in its fixed family order, and the checked/fast swap.
#include "engine/runner/frame/builtin_registration.h"

#include "engine/builtins/builtin_families.h"
#include "engine/graphics/gl/vertex_formats.h"
#include "engine/net/builtin_families.h"
#include "engine/render/builtin_families.h"
#include "engine/rollback/builtin_families.h"
#include "engine/runner/frame/builtin_families.h"
#include "engine/runner/gestures/gesture_builtins.h"
#include "engine/support/console.h"
#include "engine/runner/load/high_score.h"
#include "engine/runner/layers/layer_manager.h"
#include "engine/support/run_globals.h"
#include "engine/world/builtin_families.h"

void InitFRLFunctions() {
    dbg_csol.Output("HighScore..");
    HighScore_InitLoad();
    dbg_csol.Output("Game..");
    InitGameFunctions();
    dbg_csol.Output("Math..");
    InitMathFunctions();
    dbg_csol.Output("Graphic..");
    InitGraphicFunctions();
    dbg_csol.Output("Action..");
    InitActionFunctions();
    dbg_csol.Output("File..");
    InitFileFunctions();
    dbg_csol.Output("Resource..");
    InitResourceFunctions();
    dbg_csol.Output("Interaction..");
    InitInteractionFunctions();
    AddGestureFunctions();
    dbg_csol.Output("3D..");
    Init3DFunctions();
    dbg_csol.Output("Particle..");
    InitParticlesFunctions();
    dbg_csol.Output("Misc..");
    InitMiscFunctions();
    dbg_csol.Output("Time..");
    InitTimeFunctions();
    dbg_csol.Output("DS..");
    InitDataStructuresFunctions();
    dbg_csol.Output("Sound..");
    InitSoundFunctions();
    dbg_csol.Output("Physics..");
    InitPhysicsFunctions();
    dbg_csol.Output("Gamepad..");
    InitGamepadFunctions();
    dbg_csol.Output("Buffers..");
    InitBufferFunctions();
    InitBufferVertexFunctions();
    dbg_csol.Output("Networking..");
    InitNetworkingFunctions();
    dbg_csol.Output("Shaders..");
    InitShaderFunctions();
    InitVertexFormats();
    dbg_csol.Output("Ovkin..");
    InitOvkinFunctions();
    InitMetroFunctions();
    CLayerManager::InitLayerFunctions();
    dbg_csol.Output("Multiplayer..");
    Rollback::InitMultiplayerFunctions();
    dbg_csol.Output("Fini\n");
}

void SetDebugMode(bool checked) {
    g_DebugMode = checked;
    Setup_SetupDataStructureFunctions(checked);
    Setup_VertexBufferFunctions(checked);
}
