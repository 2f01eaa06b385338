// Stand-ins for the background textures and the font reader
// (asset_load.h) until those assets are loaded: each accepts its call and
// reports it (stub_log.h).
#include "engine/render/asset_load.h"

#include "engine/support/stub_log.h"

OV_STUB_VOID(Background_InitTextures)
OV_STUB_VOID(Font_Init)
OV_STUB_READER(Font_Load)
