// Stand-ins for the world modules' start-up and shutdown (world_lifecycle.h)
// until those modules exist: each accepts its call and reports it
// (stub_log.h).
#include "engine/world/world_lifecycle.h"

#include "engine/support/stub_log.h"

OV_STUB_VOID(INITIALIZE_Particle_Main)
OV_STUB_VOID(Part_CreateTextures)
OV_STUB_VOID(FINALIZE_Particle_Main)
