// Registration of the graphics builtin groups (the sprite drawing group ends
// with shader_enable_corner_id). InitGraphicFunctions calls them
// in this fixed order; each appends its group's rows with Function_Add (and
// Function_AddColour for names holding "colour"). Main thread, once at start-up.
#pragma once

void RegisterDisplayWindowBuiltins();
void RegisterScreenSaveAndColourBuiltins();
void RegisterPrimitiveBuiltins();
void RegisterTextureQueryBuiltins();
void RegisterTextBuiltins();
void RegisterSpriteDrawBuiltins();
void RegisterSurfaceBuiltins();
void RegisterSkeletonBuiltins();
// The vector-sprite anti-aliasing settings, registered last.
void RegisterVectorAntiAliasBuiltins();
