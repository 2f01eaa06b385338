// The per-step update of particle systems: ageing and removing particles
// with their step and death spawns, motion with gravity and wiggles, size,
// colour and alpha, and the emitters' streams. Main thread, at the end of
// each step's update.
#pragma once

// One update of the system (nothing for an unknown one).
void ParticleSystem_Update(int system);
// Updates every system whose automatic update is on, in index order.
void ParticleSystem_UpdateAll();
