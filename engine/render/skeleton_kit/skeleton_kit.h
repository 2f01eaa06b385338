// The skeletal-animation kit: every unit's header (see README.md).
#pragma once

#include "engine/render/skeleton_kit/kit_animation.h"
#include "engine/render/skeleton_kit/kit_atlas.h"
#include "engine/render/skeleton_kit/kit_attachment.h"
#include "engine/render/skeleton_kit/kit_bounds.h"
#include "engine/render/skeleton_kit/kit_clipping.h"
#include "engine/render/skeleton_kit/kit_json.h"
#include "engine/render/skeleton_kit/kit_skeleton.h"
#include "engine/render/skeleton_kit/kit_skin.h"
#include "engine/render/skeleton_kit/kit_types.h"
