// Texture groups: the pages of the game data organised in groups, with the
// status flags the load manager waits on and scripts query. Main thread.
#pragma once

// Refreshes the status flags of the group of an in-use slot; nothing for an
// invalid or free slot or a slot without a group.
void GR_Refresh_Texture_Status(int textureId);
