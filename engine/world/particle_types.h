// Particle types: the global table of reusable particle descriptions, and the
// two operations that turn a type into particle state (starting a particle,
// its colour over life). Every operation ignores an index outside the table
// or a free slot. Main thread.
#pragma once

#include <cstdint>

struct RParticle;

struct RParticleType {
    int32_t sprite = -1;
    bool animate = true;
    bool stretch = false;
    bool random = false;
    int32_t shape = 0;
    float sizeMin = 1.0f, sizeMax = 1.0f, sizeIncr = 0.0f, sizeWiggle = 0.0f;
    float xScale = 1.0f, yScale = 1.0f;
    int32_t lifeMin = 100, lifeMax = 100;
    int32_t deathType = 0, deathNumber = 0;
    int32_t stepType = 0, stepNumber = 0;
    float speedMin = 0.0f, speedMax = 0.0f, speedIncr = 0.0f, speedWiggle = 0.0f;
    float dirMin = 0.0f, dirMax = 0.0f, dirIncr = 0.0f, dirWiggle = 0.0f;
    float gravAmount = 0.0f, gravDir = 270.0f;
    float angMin = 0.0f, angMax = 0.0f, angIncr = 0.0f, angWiggle = 0.0f;
    bool angRelative = false;
    int32_t colMode = 0;
    int32_t colPar[6] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0, 0, 0};
    float alphaStart = 1.0f, alphaMiddle = 1.0f, alphaEnd = 1.0f;
    bool additiveblend = false;
};

// The table: slots ever allocated; a null slot is free.
extern RParticleType** g_ParticleTypes;
extern int g_ParticleTypeCount;
// Whether the built-in effects' types exist (cleared by ParticleType_DestroyAll).
extern bool g_ParticleTypesCreated;

// The number of used slots of a table of pointers; the highest used index
// (-1 when none) and the table length come back through the outputs (either
// may be null).
template <typename T> int CountUsedSlots(T* const* table, int length, int* highest, int* slots) {
    int count = 0, top = -1;
    for (int i = 0; i < length; ++i)
        if (table[i] != nullptr) {
            ++count;
            top = i;
        }
    if (highest != nullptr) *highest = top;
    if (slots != nullptr) *slots = length;
    return count;
}

// The type in slot index, or null.
RParticleType* ParticleType_Get(int index);
bool ParticleType_Exists(int index);
int ParticleType_Create();
void ParticleType_Clear(int index);
void ParticleType_Destroy(int index);
void ParticleType_DestroyAll();
void ParticleType_Shape(int index, int shape);
void ParticleType_Sprite(int index, int sprite, bool animate, bool stretch, bool random);
void ParticleType_Size(int index, float min, float max, float incr, float wiggle);
void ParticleType_Scale(int index, float xscale, float yscale);
void ParticleType_Life(int index, int min, int max);
void ParticleType_Step(int index, int number, int type);
void ParticleType_Death(int index, int number, int type);
void ParticleType_Speed(int index, float min, float max, float incr, float wiggle);
void ParticleType_Direction(int index, float min, float max, float incr, float wiggle);
void ParticleType_Orientation(int index, float min, float max, float incr, float wiggle, bool relative);
void ParticleType_Gravity(int index, float amount, float direction);
void ParticleType_Color1(int index, int colour);
void ParticleType_Color2(int index, int colour1, int colour2);
void ParticleType_Color3(int index, int colour1, int colour2, int colour3);
void ParticleType_Color_Mix(int index, int colour1, int colour2);
void ParticleType_Color_RGB(int index, int rmin, int rmax, int gmin, int gmax, int bmin, int bmax);
void ParticleType_Color_HSV(int index, int hmin, int hmax, int smin, int smax, int vmin, int vmax);
void ParticleType_Alpha1(int index, float alpha);
void ParticleType_Alpha2(int index, float alpha1, float alpha2);
void ParticleType_Alpha3(int index, float alpha1, float alpha2, float alpha3);
void ParticleType_Blend(int index, bool additive);
// The number of types; the highest used index (-1 when none) and the table
// length come back through the outputs.
int CountParticleTypes(int* highest, int* slots);

// Starts particle p at (x, y) from the type (nothing for an invalid type).
void CreateParticle(float x, float y, int type, RParticle* p);
// Sets p's colour from its type and age.
void Compute_Color(RParticle* p);
// The alpha of a particle of that type at its age (linear from alpha 1 to
// alpha 2 over the first half of life, then to alpha 3).
float ParticleType_AlphaAt(const RParticleType* type, int age, int life);
// A value in min..max: 0 linear (and any other value), 1 gaussian, 2 inverse
// gaussian. An empty range gives min without drawing a random number.
float MyRandom(float min, float max, int distribution);
