// The camera manager steps of the full load (newer runner mode). Main thread.
#pragma once

void CCameraManager_Clean();
void CreateDefaultCamera();
