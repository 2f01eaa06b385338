// Stand-in for particle drawing (particle_draw.h) until particle systems
// exist: there is no system to draw, so it only reports its call
// (stub_log.h).
#include "engine/world/particle_draw.h"

#include "engine/support/stub_log.h"

void ParticleSystem_AutoDraw(int) {
    StubCall("ParticleSystem_AutoDraw");
}
