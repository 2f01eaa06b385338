// Stand-in for the collision tree's entry of an instance (collision_bookkeeping.h)
// until the tree exists: it accepts its call and reports it (stub_log.h).
#include "engine/runner/collision/collision_bookkeeping.h"

#include "engine/support/stub_log.h"

void CollisionInsert(CInstance*) {
    StubCall("CollisionInsert");
}
