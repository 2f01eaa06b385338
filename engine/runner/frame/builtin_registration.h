// Builtin registration: InitFRLFunctions appends every builtin family to the
// function table in a fixed order (which fixes each builtin's id), and
// SetDebugMode swaps the builtins that have a checked and a fast variant.
//
// Order, each group preceded by its line on the start-up console:
//   "HighScore.." HighScore_InitLoad       "Game.." InitGameFunctions
//   "Math.." InitMathFunctions             "Graphic.." InitGraphicFunctions
//   "Action.." InitActionFunctions         "File.." InitFileFunctions
//   "Resource.." InitResourceFunctions     "Interaction.." InitInteractionFunctions
//   "3D.." Init3DFunctions                 "Particle.." InitParticlesFunctions
//   "Misc.." InitMiscFunctions             "Time.." InitTimeFunctions
//   "DS.." InitDataStructuresFunctions     "Sound.." InitSoundFunctions
//   "Physics.." InitPhysicsFunctions       "Gamepad.." InitGamepadFunctions
//   "Buffers.." InitBufferFunctions, InitBufferVertexFunctions
//   "Networking.." InitNetworkingFunctions
//   "Shaders.." InitShaderFunctions, InitVertexFormats
//   "Ovkin.." InitOvkinFunctions, InitMetroFunctions, CLayerManager::InitLayerFunctions
//   "Multiplayer.." Rollback::InitMultiplayerFunctions
//   "Fini\n"
// The start-up console writes like the debug console once start-up has
// begun, so the lines go to dbg_csol.
//
// Main thread: InitFRLFunctions once, from the first chunk walk's header.
#pragma once

// Registers all builtin families in the order above.
void InitFRLFunctions();
// Stores g_DebugMode (run_globals.h) and rebinds the grid builtins, then the
// vertex builtins, to their checked (true) or fast (false) variants.
void SetDebugMode(bool checked);
