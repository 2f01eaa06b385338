// Stand-in for the physics particles' debug drawing (physics_debug_draw.h)
// until the particle simulation exists: a world has no particles to paint.
#include "engine/support/stub_log.h"
#include "engine/world/physics_debug_draw.h"

void PhysicsParticles_DebugDraw(CPhysicsWorld*, CPhysicsDebugRender*) {
    StubCall("PhysicsParticles_DebugDraw");
}
