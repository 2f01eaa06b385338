// Stand-in for the sprite chunk reader (sprite_load.h) until sprites are
// loaded: it accepts its chunk and reports it (stub_log.h).
#include "engine/graphics/sprite/sprite_load.h"

#include "engine/support/stub_log.h"

OV_STUB_READER(Sprite_Load)
