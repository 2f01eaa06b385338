// The camera manager steps of the full load (newer runner mode), its builtin
// registration at start-up and the instance it holds. Main thread.
#pragma once

class CInstance;

void CCameraManager_Clean();
void CreateDefaultCamera();
// Registers the camera builtins; the only builtins registered before the game
// file is read (Init).
void CCameraManager_SetupFRLFunctions();
// The instance the camera manager holds (a dynamic root of every collection
// step), or null when it holds none.
CInstance* CCameraManager_Instance();
