// Skeletal sprites as instances use them: the skeleton data a sprite carries
// and the per-instance animation state. The rendering subsystem owns posing
// and drawing. Main thread only.
#pragma once

#include "engine/render/skeleton_instance.h"
#include "engine/render/skeleton_sprite.h"
