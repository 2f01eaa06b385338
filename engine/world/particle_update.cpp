// One update step of a particle system.
#include "engine/world/particle_update.h"

#include <algorithm>
#include <cmath>

#include "engine/script/code/ov_error.h"
#include "engine/support/random.h"
#include "engine/world/particle_systems.h"
#include "engine/world/particle_types.h"

namespace {

constexpr double kDegToRad = 3.14159265358979323846 / 180.0;

// A triangle wave over m in 0..4, from -1 to 1.
inline float Wave(float m) {
    return (m <= 2.0f ? m : 4.0f - m) - 1.0f;
}

// A step or death spawn: number particles, or one with a chance of 1 in k
// for a number -k.
void Spawn(int system, float x, float y, int number, int type) {
    if (number == 0) return;
    if (number < 0) {
        if ((int)(-(double)number * fOvRandom(1.0)) != 0) return;
        number = 1;
    }
    ParticleSystem_Particles_Create(system, x, y, type, number);
}

// Ages every particle (those spawned on the way too), makes the spawns and
// removes the dead keeping the order. Returns how many particles tried to
// spawn their own type.
int LifePass(int system, RParticleSystem* ps) {
    int selfSpawns = 0;
    for (int i = 0; i < ps->particlesCount; ++i) {
        RParticle* p = &ps->particles[i];
        ++p->age;
        const RParticleType* t = ParticleType_Get(p->type);
        if (p->age >= p->life) {
            p->alive = false;
            if (t != nullptr) Spawn(system, p->x, p->y, t->deathNumber, t->deathType);
        } else if (t != nullptr && t->stepNumber != 0) {
            if (t->stepType == p->type)
                ++selfSpawns;
            else
                Spawn(system, p->x, p->y, t->stepNumber, t->stepType);
        }
    }
    int kept = 0;
    for (int i = 0; i < ps->particlesCount; ++i)
        if (ps->particles[i].alive) {
            if (kept != i) ps->particles[kept] = ps->particles[i];
            ++kept;
        }
    ps->particlesCount = kept;
    return selfSpawns;
}

void MotionPass(RParticleSystem* ps) {
    for (int i = 0; i < ps->particlesCount; ++i) {
        RParticle* p = &ps->particles[i];
        const RParticleType* t = ParticleType_Get(p->type);
        if (t == nullptr) continue;
        p->xprev = p->x;
        p->yprev = p->y;
        p->speed = std::max(0.0f, p->speed + t->speedIncr);
        p->dir += t->dirIncr;
        p->ang += t->angIncr;
        if (t->gravAmount != 0.0f) {
            const double d = p->dir * kDegToRad, g = t->gravDir * kDegToRad;
            const double vx = p->speed * std::cos(d) + t->gravAmount * std::cos(g);
            const double vy = -p->speed * std::sin(d) - t->gravAmount * std::sin(g);
            p->speed = (float)std::sqrt(vx * vx + vy * vy);
            if (vx == 0.0) {
                p->dir = vy <= 0.0 ? 90.0f : 270.0f;
            } else {
                const double a = std::atan2(vy, vx) / kDegToRad;
                double nd = a <= 0.0 ? -a : 360.0 - a;
                nd -= std::floor(nd / 360.0) * 360.0;
                p->dir = (float)nd;
            }
        }
        float dir = p->dir, speed = p->speed;
        if (t->dirWiggle != 0.0f) dir += Wave((float)((p->age + 3 * p->sindex) % 24) / 6.0f) * t->dirWiggle;
        if (t->speedWiggle != 0.0f)
            speed += Wave((float)((p->age + 4 * p->sindex) % 20) / 5.0f) * t->speedWiggle;
        const double md = dir * kDegToRad;
        p->x += (float)(std::cos(md) * speed);
        p->y -= (float)(std::sin(md) * speed);
    }
}

void ShapePass(RParticleSystem* ps) {
    for (int i = 0; i < ps->particlesCount; ++i) {
        RParticle* p = &ps->particles[i];
        const RParticleType* t = ParticleType_Get(p->type);
        if (t == nullptr) continue;
        p->size = std::max(0.0f, p->size + t->sizeIncr);
        Compute_Color(p);
        p->alpha = ParticleType_AlphaAt(t, p->age, p->life);
    }
}

void StreamPass(int system, RParticleSystem* ps) {
    for (int i = 0; i < ps->emittersCount; ++i) {
        const RParticleEmitter& e = ps->emitters[i];
        if (e.created && e.number != 0) ParticleSystem_Emitter_Burst(system, i, e.parttype, e.number);
    }
}

} // namespace

void ParticleSystem_Update(int system) {
    RParticleSystem* ps = ParticleSystem_Get(system);
    if (ps == nullptr) return;
    const int selfSpawns = LifePass(system, ps);
    MotionPass(ps);
    ShapePass(ps);
    StreamPass(system, ps);
    // Raised once the update is complete, so a script error thrown from here
    // leaves the system whole.
    for (int i = 0; i < selfSpawns; ++i)
        OvErrorC("Error: a particle cannot spawn another of the same type");
}

void ParticleSystem_UpdateAll() {
    for (int i = 0; i < g_ParticleSystemCount; ++i) {
        const RParticleSystem* ps = g_ParticleSystems[i];
        if (ps != nullptr && ps->automaticupdate) ParticleSystem_Update(i);
    }
}
