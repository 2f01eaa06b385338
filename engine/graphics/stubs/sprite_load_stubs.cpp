// Stand-ins for the sprite readers (sprite_load.h) until
// sprites are loaded: each accepts its call and reports it (stub_log.h).
#include "engine/graphics/sprite/sprite_load.h"

#include "engine/support/stub_log.h"

OV_STUB_VOID(Sprite_Init)
OV_STUB_READER(Sprite_Load)
OV_STUB_VOID(Sprite_InitTextures)
