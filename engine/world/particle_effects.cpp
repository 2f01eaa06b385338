// The built-in effects.
#include "engine/world/particle_effects.h"

#include <cmath>

#include "engine/runner/rooms/room.h"
#include "engine/script/code/options.h"
#include "engine/support/random.h"
#include "engine/support/threads/timing.h"
#include "engine/world/particle_systems.h"
#include "engine/world/particle_types.h"

int g_EffectSystemBelow = -1;
int g_EffectSystemAbove = -1;
int pt_explosion[6];
int pt_ring[3];
int pt_ellipse[3];
int pt_firework[3];
int pt_smoke[3];
int pt_smokeup[3];
int pt_star[3];
int pt_spark[3];
int pt_flare[3];
int pt_cloud[3];
int pt_rain[1];
int pt_snow[1];

namespace {

template <int N> void CreateAll(int (&types)[N]) {
    for (int& t : types)
        t = ParticleType_Create();
}

// Life in steps at rate factor f.
void Life(int type, float min, float max, float f) {
    ParticleType_Life(type, (int)std::lround(min / f), (int)std::lround(max / f));
}

void Emit(int system, float x, float y, int type, int colour, int number) {
    ParticleSystem_Particles_Create_Color(system, x, y, type, colour, number);
}

void Explosion(int system, float x, float y, int s, int colour, float f) {
    static const float kSize[3] = {0.1f, 0.3f, 0.4f}, kGrow1[3] = {0.05f, 0.1f, 0.2f},
                       kGrow2[3] = {0.1f, 0.2f, 0.4f}, kSpeed[3] = {2.0f, 4.0f, 7.0f},
                       kSlow[3] = {-0.1f, -0.18f, -0.2f}, kLifeMin[3] = {10, 12, 15},
                       kLifeMax[3] = {15, 17, 20};
    const int t1 = pt_explosion[2 * s], t2 = pt_explosion[2 * s + 1];
    ParticleType_Shape(t1, 10);
    ParticleType_Size(t1, kSize[s], kSize[s], kGrow1[s] * f, 0.0f);
    ParticleType_Orientation(t1, 0.0f, 360.0f, 0.0f, 0.0f, false);
    ParticleType_Direction(t1, 0.0f, 360.0f, 0.0f, 0.0f);
    ParticleType_Speed(t1, kSpeed[s] * f, kSpeed[s] * f, kSlow[s] * f, 0.0f);
    ParticleType_Alpha2(t1, 0.6f, 0.0f);
    Life(t1, kLifeMin[s], kLifeMax[s], f);
    Emit(system, x, y, t1, colour, 20);

    ParticleType_Shape(t2, 10);
    ParticleType_Size(t2, kSize[s], kSize[s], kGrow2[s] * f, 0.0f);
    ParticleType_Orientation(t2, 0.0f, 360.0f, 0.0f, 0.0f, false);
    ParticleType_Alpha2(t2, 0.8f, 0.0f);
    Life(t2, kLifeMax[s], kLifeMax[s], f);
    Emit(system, x, y, t2, 0, 1);
}

void Ring(int system, float x, float y, int type, float grow, float lifeMin, float lifeMax, int colour,
          float f) {
    ParticleType_Shape(type, 6);
    ParticleType_Size(type, 0.0f, 0.0f, grow * f, 0.0f);
    ParticleType_Alpha2(type, 1.0f, 0.0f);
    Life(type, lifeMin, lifeMax, f);
    Emit(system, x, y, type, colour, 1);
}

void Firework(int system, float x, float y, int s, int colour, float f) {
    static const float kSpeed[3] = {3.0f, 6.0f, 8.0f}, kLifeMin[3] = {15, 20, 30}, kLifeMax[3] = {25, 30, 40},
                       kGravity[3] = {0.1f, 0.15f, 0.17f};
    static const int kCount[3] = {75, 150, 250};
    const int t = pt_firework[1];
    ParticleType_Shape(t, 8);
    ParticleType_Size(t, 0.1f, 0.2f, 0.0f, 0.0f);
    ParticleType_Speed(t, 0.5f * f, kSpeed[s] * f, 0.0f, 0.0f);
    ParticleType_Direction(t, 0.0f, 360.0f, 0.0f, 0.0f);
    ParticleType_Alpha2(t, 1.0f, 0.4f);
    Life(t, kLifeMin[s], kLifeMax[s], f);
    ParticleType_Gravity(t, kGravity[s] * f, 270.0f);
    Emit(system, x, y, t, colour, kCount[s]);
}

void Smoke(int system, float x, float y, int s, int colour, float f, bool rising) {
    static const float kMin[3] = {0.2f, 0.4f, 0.4f}, kMax[3] = {0.4f, 0.7f, 1.0f}, kLife[3] = {25, 30, 50},
                       kSpeedMin[3] = {3, 5, 6}, kSpeedMax[3] = {4, 6, 7};
    static const int kCount[3] = {6, 11, 16}, kHalf[3] = {5, 15, 30};
    const int t = rising ? pt_smokeup[s] : pt_smoke[s];
    ParticleType_Shape(t, 10);
    ParticleType_Size(t, kMin[s], kMax[s], -0.01f * f, 0.0f);
    ParticleType_Alpha2(t, 0.4f, 0.0f);
    Life(t, kLife[s], kLife[s], f);
    if (rising) {
        ParticleType_Speed(t, kSpeedMin[s] * f, kSpeedMax[s] * f, 0.0f, 0.0f);
        ParticleType_Direction(t, 90.0f, 90.0f, 0.0f, 0.0f);
    }
    const int h = kHalf[s];
    for (int i = 0; i < kCount[s]; ++i) {
        const float px = x - (float)h + (float)OvRandom(2 * h);
        const float py = y - (float)h + (float)OvRandom(2 * h);
        Emit(system, px, py, t, colour, 1);
    }
}

// Star, spark and flare: one shrinking, turned particle.
void Star(int system, float x, float y, int s, int colour, float f, int type, int shape, float smallMax) {
    static const float kSize[3] = {0.4f, 0.75f, 1.2f}, kShrink[3] = {-0.02f, -0.03f, -0.04f},
                       kLife[3] = {20, 25, 30};
    ParticleType_Shape(type, shape);
    ParticleType_Size(type, kSize[s], s == 0 ? smallMax : kSize[s], kShrink[s] * f, 0.0f);
    ParticleType_Orientation(type, 0.0f, 360.0f, 0.0f, 0.0f, false);
    Life(type, kLife[s], kLife[s], f);
    Emit(system, x, y, type, colour, 1);
}

void Cloud(int system, float x, float y, int s, int colour, float f) {
    static const float kSize[3] = {2.0f, 4.0f, 8.0f};
    const int t = pt_cloud[s];
    ParticleType_Shape(t, 10);
    ParticleType_Size(t, kSize[s], kSize[s], 0.0f, 0.0f);
    ParticleType_Scale(t, 1.0f, 0.5f);
    ParticleType_Alpha3(t, 0.0f, 0.3f, 0.0f);
    Life(t, 100, 100, f);
    Emit(system, x, y, t, colour, 1);
}

// count particles spread over the room's width (and a fifth more) just
// above its top edge, shifted across by shift.
void CoverRoom(int system, int type, int colour, int count, float shift) {
    for (int i = 0; i < count; ++i) {
        const float px = (float)Run_Room->m_width * 1.2f * (float)fOvRandom(1.0) + shift;
        const float py = (float)fOvRandom(20.0) - 30.0f;
        Emit(system, px, py, type, colour, 1);
    }
}

void Rain(int system, int s, int colour, float f) {
    if (Run_Room == nullptr) return;
    static const int kCount[3] = {2, 5, 9};
    const int t = pt_rain[0];
    const float life = (float)Run_Room->m_height * 0.2f;
    ParticleType_Shape(t, 3);
    ParticleType_Size(t, 0.2f, 0.3f, 0.0f, 0.0f);
    ParticleType_Orientation(t, 0.0f, 0.0f, 0.0f, 0.0f, true);
    ParticleType_Speed(t, 7.0f * f, 7.0f * f, 0.0f, 0.0f);
    ParticleType_Direction(t, 260.0f, 260.0f, 0.0f, 0.0f);
    ParticleType_Alpha1(t, 0.4f);
    Life(t, life, life, f);
    CoverRoom(system, t, colour, kCount[s], 0.0f);
}

void Snow(int system, int s, int colour, float f) {
    if (Run_Room == nullptr) return;
    static const int kCount[3] = {1, 3, 7};
    const int t = pt_snow[0];
    const float life = (float)Run_Room->m_height * 0.5f;
    ParticleType_Shape(t, 13);
    ParticleType_Size(t, 0.1f, 0.25f, 0.0f, 0.0f);
    ParticleType_Alpha1(t, 0.6f);
    ParticleType_Orientation(t, 0.0f, 360.0f, 0.0f, 0.0f, false);
    ParticleType_Speed(t, 2.5f * f, 3.0f * f, 0.0f, 0.0f);
    ParticleType_Direction(t, 240.0f, 300.0f, 0.0f, 20.0f);
    Life(t, life, life, f);
    CoverRoom(system, t, colour, kCount[s], -60.0f);
}

} // namespace

float Eff_RateFactor() {
    const double r =
        g_isTarsel ? g_GameTimer.GetFPS() : (Run_Room != nullptr ? (double)Run_Room->m_speed : 0.0);
    if (r > 30.0 && Fps > 30) return (float)(r / Fps < 1.2 ? 30.0 / r : 30.0 / Fps);
    return 1.0f;
}

void Eff_Create_Types() {
    CreateAll(pt_explosion);
    CreateAll(pt_ring);
    CreateAll(pt_ellipse);
    CreateAll(pt_firework);
    CreateAll(pt_smoke);
    CreateAll(pt_smokeup);
    CreateAll(pt_star);
    CreateAll(pt_spark);
    CreateAll(pt_flare);
    CreateAll(pt_cloud);
    CreateAll(pt_rain);
    CreateAll(pt_snow);
    g_ParticleTypesCreated = true;
}

void Eff_Check_Systems() {
    if (!ParticleSystem_Exists(g_EffectSystemBelow)) {
        g_EffectSystemBelow = ParticleSystem_Create(-1, true);
        ParticleSystem_Depth(g_EffectSystemBelow, g_isTarsel ? 50.0f : 100000.0f);
    }
    if (!ParticleSystem_Exists(g_EffectSystemAbove)) {
        g_EffectSystemAbove = ParticleSystem_Create(-1, true);
        ParticleSystem_Depth(g_EffectSystemAbove, g_isTarsel ? -15000.0f : -100000.0f);
    }
    if (!g_ParticleTypesCreated) Eff_Create_Types();
}

void Effect_Create(bool below, int kind, float x, float y, int size, int colour) {
    Eff_Check_Systems();
    const int system = below ? g_EffectSystemBelow : g_EffectSystemAbove;
    const int s = size == 0 ? 0 : (size == 2 ? 2 : 1);
    const float f = Eff_RateFactor();
    switch (kind) {
    case 0:
        Explosion(system, x, y, s, colour, f);
        break;
    case 1: {
        static const float kGrow[3] = {0.15f, 0.25f, 0.4f}, kMin[3] = {10, 13, 18}, kMax[3] = {12, 15, 20};
        Ring(system, x, y, pt_ring[s], kGrow[s], kMin[s], kMax[s], colour, f);
        break;
    }
    case 2: {
        static const float kGrow[3] = {0.2f, 0.35f, 0.6f}, kMin[3] = {10, 13, 18}, kMax[3] = {12, 15, 20};
        ParticleType_Scale(pt_ellipse[s], 1.0f, 0.5f);
        Ring(system, x, y, pt_ellipse[s], kGrow[s], kMin[s], kMax[s], colour, f);
        break;
    }
    case 3:
        Firework(system, x, y, s, colour, f);
        break;
    case 4:
    case 5:
        Smoke(system, x, y, s, colour, f, kind == 5);
        break;
    case 6:
        Star(system, x, y, s, colour, f, pt_star[s], 4, 0.3f);
        break;
    case 7:
        Star(system, x, y, s, colour, f, pt_spark[s], 9, 0.4f);
        break;
    case 8:
        Star(system, x, y, s, colour, f, pt_flare[s], 8, 0.4f);
        break;
    case 9:
        Cloud(system, x, y, s, colour, f);
        break;
    case 10:
        Rain(system, s, colour, f);
        break;
    case 11:
        Snow(system, s, colour, f);
        break;
    default:
        break;
    }
}

void Effect_Clear() {
    ParticleSystem_Particles_Clear(g_EffectSystemBelow);
    ParticleSystem_Particles_Clear(g_EffectSystemAbove);
}
