// Drawing of particle systems as the layer drawing asks for it. Main thread,
// inside the frame's drawing.
#pragma once

// Draws a particle system in its draw order when it draws automatically;
// nothing for an unknown system.
void ParticleSystem_AutoDraw(int system);
