// The twelve ready-made effects (explosion, ring, ellipse, firework, smoke,
// smoke rising, star, spark, flare, cloud, rain, snow) in three sizes and
// any colour, emitted into two engine-owned persistent systems, one below
// and one above the instances, with 35 engine-owned particle types. Main
// thread.
#pragma once

// The two systems, -1 until first needed.
extern int g_EffectSystemBelow;
extern int g_EffectSystemAbove;
// The effect types, in creation order.
extern int pt_explosion[6];
extern int pt_ring[3];
extern int pt_ellipse[3];
extern int pt_firework[3];
extern int pt_smoke[3];
extern int pt_smokeup[3];
extern int pt_star[3];
extern int pt_spark[3];
extern int pt_flare[3];
extern int pt_cloud[3];
extern int pt_rain[1];
extern int pt_snow[1];

// Emits effect kind 0..11 at (x, y) into the below or the above system; any
// other kind emits nothing. Size 0 small, 2 large, any other medium.
void Effect_Create(bool below, int kind, float x, float y, int size, int colour);
// Removes every particle of both systems.
void Effect_Clear();
// Creates a missing system (with its depth) and the types unless they exist.
void Eff_Check_Systems();
void Eff_Create_Types();
// The rate factor f: 30 over the game's rate (or the measured rate when it
// lags by 20 % or more) above 30 frames per second, else 1.
float Eff_RateFactor();
