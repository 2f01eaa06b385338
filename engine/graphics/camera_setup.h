// The default camera's creation at the full load (newer runner mode), which
// the room drawing owns. Main thread.
#pragma once

// Creates the default camera and stores its id in g_DefaultCameraID.
void CreateDefaultCamera();
