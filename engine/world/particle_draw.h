// Drawing of particle systems: by the layer drawing, by depth in the older
// runner mode, and on request; the built-in shape images and fallback
// textures they draw with. Main thread, inside the frame's drawing.
#pragma once

struct RParticleSystem;
struct Texture;

// Draws a particle system in its draw order when it draws automatically;
// nothing for an unknown system.
void ParticleSystem_AutoDraw(int system);
// Draws its particles in its draw order.
void ParticleSystem_Draw(int system);
// The largest depth among auto-drawn systems, and the largest strictly below
// depth; -1e9 when there is none.
float ParticleSystem_LargestDepth();
float ParticleSystem_NextDepth(float depth);
// Draws every auto-drawn system whose depth is within 0.01 of depth.
void ParticleSystem_DrawDepth(float depth);
// Draws the particles from first, stepping by step (1 or -1), until end.
void DrawParticles(RParticleSystem* ps, int first, int end, int step);

// Part_CreateTextures (world_lifecycle.h) makes the fallback textures of the
// 14 shapes from the built-in images 1..14, the mouse-cursor texture (image
// 16) and the flat 64 x 64 white texture; Part_SetupEmbeddedImages
// (path_load.h) finds the shapes' embedded images after the data file loads.
// Part_FreeTextures frees what Part_CreateTextures made and forgets the
// shape images.
void Part_FreeTextures();
// Forgets the textures and images without freeing them (the graphics reset
// frees every texture).
void Part_ForgetTextures();

constexpr int kParticleShapeCount = 14;
extern Texture* g_ParticleTextures[kParticleShapeCount];
extern Texture* g_pMouseCursorTexture;
extern Texture* g_pFlatTexture;
