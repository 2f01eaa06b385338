// Particle systems and emitters: the global system table, the particles and
// emitters each system holds, the placement of systems on room layers (the
// layer-based runner mode) and the creation of particles. An invalid system
// or emitter index makes each operation do nothing or return false, -1 or 0.
// Main thread.
#pragma once

#include <cstdint>

struct RParticle {
    bool alive;
    int32_t type;
    int32_t age;
    int32_t life;
    float x, y;
    float xprev, yprev;
    float speed;
    float dir;
    float ang;
    uint32_t color;
    float alpha;
    float size;
    int32_t spos;   // start frame 0..9999
    int32_t sindex; // wiggle phase 0..99999
};

struct RParticleEmitter {
    bool created;
    int32_t number; // per step; -k: one with a chance of 1 in k
    float xmin, xmax, ymin, ymax;
    int32_t posdistr; // 0 linear, 1 gaussian, 2 inverse gaussian
    int32_t shape;    // 0 rectangle, 1 ellipse, 2 diamond, 3 line
    int32_t parttype;
};

// Particles are stored contiguously, oldest first; records beyond the count
// stay allocated and are reused.
struct RParticleSystem {
    int32_t particlesCapacity;
    RParticle* particles;
    int32_t particlesCount;
    int32_t emittersCapacity;
    RParticleEmitter* emitters;
    int32_t emittersCount;
    bool oldtonew;
    float depth;
    float xdraw, ydraw;
    bool automaticupdate;
    bool automaticdraw;
    int32_t m_elementID;
    bool m_volatile;       // destroyed at room end
    char* m_origLayerName; // editor layer remembered across a room change
};

extern RParticleSystem** g_ParticleSystems;
extern int g_ParticleSystemCount;
// Emitters in use, for the debug report.
extern int g_ParticleEmitterCount;
// Where ParticleSystem_Depth queues a system for ParticleSystem_ChangeDepth;
// set by the runner to its depth-change list (default: applied at once).
extern void (*g_ParticleDepthQueue)(int system);

RParticleSystem* ParticleSystem_Get(int system);
int ParticleSystem_Create(int layer, bool persistent);
bool ParticleSystem_Exists(int system);
void ParticleSystem_Clear(int system, bool move);
void ParticleSystem_Destroy(int system);
void ParticleSystem_DestroyAll();
int ParticleSystem_GetLayer(int system);
void ParticleSystem_Layer(int system, int layer);
void ParticleSystem_DrawOrder(int system, bool oldToNew);
void ParticleSystem_Depth(int system, float depth);
void ParticleSystem_ChangeDepth(int system);
void ParticleSystem_Position(int system, float x, float y);
void ParticleSystem_AutomaticUpdate(int system, bool on);
void ParticleSystem_AutomaticDraw(int system, bool on);
void ParticleSystem_Particles_Create(int system, float x, float y, int type, int number);
void ParticleSystem_Particles_Create_Color(int system, float x, float y, int type, int colour, int number);
void ParticleSystem_Particles_Clear(int system);
int ParticleSystem_Particles_Count(int system);
void ParticleSystem_AddAllToLayers();
void ParticleSystem_RemoveAllFromLayers();
int CountParticleSystems(int* highest, int* slots);

int ParticleSystem_Emitter_Create(int system);
bool ParticleSystem_Emitter_Exists(int system, int emitter);
void ParticleSystem_Emitter_Clear(int system, int emitter);
void ParticleSystem_Emitter_Destroy(int system, int emitter);
void ParticleSystem_Emitter_DestroyAll(int system);
void ParticleSystem_Emitter_Region(int system, int emitter, float xmin, float xmax, float ymin, float ymax,
                                   int shape, int distribution);
void ParticleSystem_Emitter_Burst(int system, int emitter, int type, int number);
void ParticleSystem_Emitter_Stream(int system, int emitter, int type, int number);

// Appends one particle record (growing the array by 100 when full) and
// returns it, started from the type at (x, y). Used by the spawns.
RParticle* ParticleSystem_AddParticle(RParticleSystem* ps, float x, float y, int type);

// Back to the start (tests): no systems, no types, no effect systems, no
// textures; elements on rooms are left to the rooms.
void Particles_Reset();
