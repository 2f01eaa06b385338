// The particle-type table, particle start and colour over life.
#include "engine/world/particle_types.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/support/colour.h"
#include "engine/support/random.h"
#include "engine/world/particle_systems.h"

RParticleType** g_ParticleTypes = nullptr;
int g_ParticleTypeCount = 0;
bool g_ParticleTypesCreated = false;

namespace {

// min + (max - min) * random, or min for an empty range (no draw).
float RangeDraw(float min, float max) {
    if (max - min <= 0.0f) return min;
    return min + (max - min) * (float)fOvRandom(1.0);
}

// A normal deviate cut to -3..3 by rejection.
double GaussDeviate() {
    double x;
    do {
        x = (fOvRandom(1.0) - 0.5) * 6.0;
    } while (!(fOvRandom(1.0) < std::exp(-x * x / 2.0)));
    return x;
}

} // namespace

RParticleType* ParticleType_Get(int index) {
    if (index < 0 || index >= g_ParticleTypeCount) return nullptr;
    return g_ParticleTypes[index];
}

bool ParticleType_Exists(int index) {
    return ParticleType_Get(index) != nullptr;
}

int ParticleType_Create() {
    int slot = 0;
    while (slot < g_ParticleTypeCount && g_ParticleTypes[slot] != nullptr)
        ++slot;
    if (slot == g_ParticleTypeCount) {
        auto** grown = static_cast<RParticleType**>(
            std::realloc(g_ParticleTypes, sizeof(RParticleType*) * (size_t)(g_ParticleTypeCount + 1)));
        if (grown == nullptr) return -1;
        g_ParticleTypes = grown;
        g_ParticleTypes[g_ParticleTypeCount++] = nullptr;
    }
    g_ParticleTypes[slot] = new RParticleType();
    return slot;
}

void ParticleType_Clear(int index) {
    RParticleType* t = ParticleType_Get(index);
    if (t == nullptr) return;
    // The additive flag and the values beyond the first three colours survive.
    const bool additive = t->additiveblend;
    const int32_t kept[3] = {t->colPar[3], t->colPar[4], t->colPar[5]};
    *t = RParticleType();
    t->additiveblend = additive;
    std::copy(kept, kept + 3, t->colPar + 3);
}

void ParticleType_Destroy(int index) {
    RParticleType* t = ParticleType_Get(index);
    if (t == nullptr) return;
    delete t;
    g_ParticleTypes[index] = nullptr;
}

void ParticleType_DestroyAll() {
    for (int i = 0; i < g_ParticleTypeCount; ++i)
        delete g_ParticleTypes[i];
    std::free(g_ParticleTypes);
    g_ParticleTypes = nullptr;
    g_ParticleTypeCount = 0;
    g_ParticleTypesCreated = false;
}

#define OV_WITH_TYPE(index)                                                                                  \
    RParticleType* t = ParticleType_Get(index);                                                              \
    if (t == nullptr) return

void ParticleType_Shape(int index, int shape) {
    OV_WITH_TYPE(index);
    t->shape = shape;
    t->sprite = -1;
}

void ParticleType_Sprite(int index, int sprite, bool animate, bool stretch, bool random) {
    OV_WITH_TYPE(index);
    t->sprite = sprite;
    t->animate = animate;
    t->stretch = stretch;
    t->random = random;
}

void ParticleType_Size(int index, float min, float max, float incr, float wiggle) {
    OV_WITH_TYPE(index);
    t->sizeMin = min;
    t->sizeMax = max;
    t->sizeIncr = incr;
    t->sizeWiggle = wiggle;
}

void ParticleType_Scale(int index, float xscale, float yscale) {
    OV_WITH_TYPE(index);
    t->xScale = xscale;
    t->yScale = yscale;
}

void ParticleType_Life(int index, int min, int max) {
    OV_WITH_TYPE(index);
    t->lifeMin = min;
    t->lifeMax = max;
}

void ParticleType_Step(int index, int number, int type) {
    OV_WITH_TYPE(index);
    t->stepNumber = number;
    t->stepType = type;
}

void ParticleType_Death(int index, int number, int type) {
    OV_WITH_TYPE(index);
    t->deathNumber = number;
    t->deathType = type;
}

void ParticleType_Speed(int index, float min, float max, float incr, float wiggle) {
    OV_WITH_TYPE(index);
    t->speedMin = min;
    t->speedMax = max;
    t->speedIncr = incr;
    t->speedWiggle = wiggle;
}

void ParticleType_Direction(int index, float min, float max, float incr, float wiggle) {
    OV_WITH_TYPE(index);
    t->dirMin = min;
    t->dirMax = max;
    t->dirIncr = incr;
    t->dirWiggle = wiggle;
}

void ParticleType_Orientation(int index, float min, float max, float incr, float wiggle, bool relative) {
    OV_WITH_TYPE(index);
    t->angMin = min;
    t->angMax = max;
    t->angIncr = incr;
    t->angWiggle = wiggle;
    t->angRelative = relative;
}

void ParticleType_Gravity(int index, float amount, float direction) {
    OV_WITH_TYPE(index);
    t->gravAmount = amount;
    t->gravDir = direction;
}

void ParticleType_Color1(int index, int colour) {
    OV_WITH_TYPE(index);
    t->colMode = 0;
    t->colPar[0] = colour;
}

void ParticleType_Color2(int index, int colour1, int colour2) {
    OV_WITH_TYPE(index);
    t->colMode = 1;
    t->colPar[0] = colour1;
    t->colPar[1] = colour2;
}

void ParticleType_Color3(int index, int colour1, int colour2, int colour3) {
    OV_WITH_TYPE(index);
    t->colMode = 2;
    t->colPar[0] = colour1;
    t->colPar[1] = colour2;
    t->colPar[2] = colour3;
}

void ParticleType_Color_Mix(int index, int colour1, int colour2) {
    OV_WITH_TYPE(index);
    t->colMode = 5;
    t->colPar[0] = colour1;
    t->colPar[1] = colour2;
}

namespace {
void SetRanges(RParticleType* t, int mode, int a, int b, int c, int d, int e, int f) {
    t->colMode = mode;
    const int v[6] = {a, b, c, d, e, f};
    std::copy(v, v + 6, t->colPar);
}
} // namespace

void ParticleType_Color_RGB(int index, int rmin, int rmax, int gmin, int gmax, int bmin, int bmax) {
    OV_WITH_TYPE(index);
    SetRanges(t, 3, rmin, rmax, gmin, gmax, bmin, bmax);
}

void ParticleType_Color_HSV(int index, int hmin, int hmax, int smin, int smax, int vmin, int vmax) {
    OV_WITH_TYPE(index);
    SetRanges(t, 4, hmin, hmax, smin, smax, vmin, vmax);
}

void ParticleType_Alpha1(int index, float alpha) {
    ParticleType_Alpha3(index, alpha, alpha, alpha);
}

void ParticleType_Alpha2(int index, float alpha1, float alpha2) {
    ParticleType_Alpha3(index, alpha1, (alpha1 + alpha2) / 2.0f, alpha2);
}

void ParticleType_Alpha3(int index, float alpha1, float alpha2, float alpha3) {
    OV_WITH_TYPE(index);
    t->alphaStart = alpha1;
    t->alphaMiddle = alpha2;
    t->alphaEnd = alpha3;
}

void ParticleType_Blend(int index, bool additive) {
    OV_WITH_TYPE(index);
    t->additiveblend = additive;
}

#undef OV_WITH_TYPE

int CountParticleTypes(int* highest, int* slots) {
    return CountUsedSlots(g_ParticleTypes, g_ParticleTypeCount, highest, slots);
}

void CreateParticle(float x, float y, int type, RParticle* p) {
    const RParticleType* t = ParticleType_Get(type);
    if (t == nullptr) return;
    p->alive = true;
    p->type = type;
    p->x = p->xprev = x;
    p->y = p->yprev = y;
    p->speed = RangeDraw(t->speedMin, t->speedMax);
    p->dir = RangeDraw(t->dirMin, t->dirMax);
    p->ang = RangeDraw(t->angMin, t->angMax);
    p->life = (int32_t)RangeDraw((float)t->lifeMin, (float)t->lifeMax);
    p->age = 0;
    Compute_Color(p);
    p->alpha = t->alphaStart;
    p->size = RangeDraw(t->sizeMin, t->sizeMax);
    p->spos = t->random ? (int32_t)OvRandom(10000) : 0;
    p->sindex = (int32_t)OvRandom(100000);
}

void Compute_Color(RParticle* p) {
    const RParticleType* t = ParticleType_Get(p->type);
    if (t == nullptr) return;
    const int32_t* c = t->colPar;
    if (p->age < 1 || p->life < 1) {
        switch (t->colMode) {
        case 3: {
            const float r = RangeDraw((float)c[0], (float)c[1]);
            const float g = RangeDraw((float)c[2], (float)c[3]);
            const float b = RangeDraw((float)c[4], (float)c[5]);
            p->color = Color_RGBToColor(TRGB{(uint8_t)(int)b, (uint8_t)(int)g, (uint8_t)(int)r});
            break;
        }
        case 4: {
            const float h = RangeDraw((float)c[0], (float)c[1]);
            const float s = RangeDraw((float)c[2], (float)c[3]);
            const float v = RangeDraw((float)c[4], (float)c[5]);
            p->color = Color_HSVToColor(Color_HSV((float)(int)h, (float)(int)s, (float)(int)v));
            break;
        }
        case 5:
            p->color = Color_Merge((uint32_t)c[0], (uint32_t)c[1], (float)fOvRandom(1.0));
            break;
        case 0:
        case 1:
        case 2:
            p->color = (uint32_t)c[0];
            break;
        default:
            break;
        }
        return;
    }
    const float t0 = (float)p->age, life = (float)p->life;
    if (t->colMode == 1) {
        p->color = Color_Merge((uint32_t)c[0], (uint32_t)c[1], std::min(1.0f, t0 / life));
    } else if (t->colMode == 2) {
        const float e = std::min(2.0f, 2.0f * t0 / life);
        p->color = e < 1.0f ? Color_Merge((uint32_t)c[0], (uint32_t)c[1], e)
                            : Color_Merge((uint32_t)c[1], (uint32_t)c[2], e - 1.0f);
    }
}

float ParticleType_AlphaAt(const RParticleType* t, int age, int life) {
    const float d = life < 1 ? 1.0f : 2.0f * (float)age / (float)life;
    if (d < 1.0f) return t->alphaStart * (1.0f - d) + t->alphaMiddle * d;
    return t->alphaMiddle * (2.0f - d) + t->alphaEnd * (d - 1.0f);
}

float MyRandom(float min, float max, int distribution) {
    if (max - min <= 0.0f) return min;
    if (distribution == 1) return min + (max - min) * (float)((GaussDeviate() + 3.0) / 6.0);
    if (distribution == 2) {
        double x = GaussDeviate();
        if (x < 0.0) x += 6.0;
        return min + (max - min) * (float)(x / 6.0);
    }
    return min + (max - min) * (float)fOvRandom(1.0);
}
