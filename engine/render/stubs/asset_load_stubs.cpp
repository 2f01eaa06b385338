// Stand-in for the effect reader
// (asset_load.h) until those assets are loaded: each accepts its call and
// reports it (stub_log.h).
#include "engine/render/asset_load.h"

#include "engine/support/stub_log.h"

OV_STUB_READER(EffectDefs_Load)
