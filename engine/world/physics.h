// The physics world, fixture definitions and physics objects: the umbrella
// header of the world's physics units.
#pragma once

#include "engine/world/physics_fixture.h"
#include "engine/world/physics_object.h"
#include "engine/world/physics_world.h"
