// The particle-system table, emitters, particle creation and the placement
// of systems on room layers.
#include "engine/world/particle_systems.h"

#include <cstdlib>
#include <cstring>

#include "engine/runner/layers/layer_elements.h"
#include "engine/runner/layers/layer_manager.h"
#include "engine/runner/rooms/room.h"
#include "engine/script/code/options.h"
#include "engine/support/console.h"
#include "engine/support/random.h"
#include "engine/world/particle_types.h"
#include "engine/world/particle_draw.h"
#include "engine/world/particle_effects.h"
#include "engine/world/world_lifecycle.h"

RParticleSystem** g_ParticleSystems = nullptr;
int g_ParticleSystemCount = 0;
int g_ParticleEmitterCount = 0;

namespace {

void ApplyDepthChangeNow(int system) {
    ParticleSystem_ChangeDepth(system);
}

// Grows a malloc'd array to hold count entries; false (unchanged) when out
// of memory.
template <typename T> bool GrowTo(T*& array, int& capacity, int count) {
    if (count <= capacity) return true;
    T* grown = static_cast<T*>(std::realloc(array, sizeof(T) * (size_t)count));
    if (grown == nullptr) return false;
    array = grown;
    capacity = count;
    return true;
}

void SetDefaults(RParticleSystem* ps) {
    ps->oldtonew = true;
    ps->depth = 0.0f;
    ps->xdraw = ps->ydraw = 0.0f;
    ps->automaticupdate = true;
    ps->automaticdraw = true;
}

void FreeParticlesAndEmitters(RParticleSystem* ps) {
    std::free(ps->particles);
    ps->particles = nullptr;
    ps->particlesCapacity = ps->particlesCount = 0;
    for (int i = 0; i < ps->emittersCount; ++i)
        if (ps->emitters[i].created) --g_ParticleEmitterCount;
    std::free(ps->emitters);
    ps->emitters = nullptr;
    ps->emittersCapacity = ps->emittersCount = 0;
}

// The system's element in the current room, with its layer.
CLayerParticleElement* ElementOf(int system, CLayer** layer) {
    RParticleSystem* ps = ParticleSystem_Get(system);
    if (ps == nullptr || ps->m_elementID == -1 || Run_Room == nullptr) return nullptr;
    CLayer* on = nullptr;
    CLayerElementBase* e = CLayerManager::GetElementFromID(Run_Room, ps->m_elementID, &on);
    if (e == nullptr || e->m_type != eLayerElementType_ParticleSystem) return nullptr;
    auto* pe = static_cast<CLayerParticleElement*>(e);
    if (pe->m_systemID != system) return nullptr;
    if (layer != nullptr) *layer = on;
    return pe;
}

void RemoveElementOf(int system) {
    RParticleSystem* ps = ParticleSystem_Get(system);
    if (ps == nullptr) return;
    if (ElementOf(system, nullptr) != nullptr)
        CLayerManager::RemoveElement(Run_Room, ps->m_elementID, true, false);
    ps->m_elementID = -1;
}

CLayerParticleElement* NewElement(int system) {
    CLayerParticleElement* e = CLayerManager::GetNewParticleElement();
    e->m_systemID = system;
    return e;
}

// Adds a new element for the system at that depth of the current room (on a
// run-time layer of that depth, made when none exists); -1 without a room.
int AddElementAtDepth(int system, int depth) {
    CLayerParticleElement* e = NewElement(system);
    const int id = CLayerManager::AddNewElementAtDepth(Run_Room, depth, e, true, true);
    if (id == -1) CLayerManager::RemoveParticleElement(nullptr, e);
    return id;
}

// Adds a new element for the system to the layer; -1 when that fails.
int AddElementToLayer(int system, CRoom* room, CLayer* layer) {
    CLayerParticleElement* e = NewElement(system);
    const int id = CLayerManager::AddNewElement(room, layer, e, true);
    if (id == -1) CLayerManager::RemoveParticleElement(nullptr, e);
    return id;
}

void DestroySystem(int system) {
    RParticleSystem* ps = ParticleSystem_Get(system);
    if (ps == nullptr) return;
    FreeParticlesAndEmitters(ps);
    RemoveElementOf(system);
    std::free(ps->m_origLayerName);
    delete ps;
    g_ParticleSystems[system] = nullptr;
}

RParticleEmitter* EmitterOf(int system, int emitter) {
    RParticleSystem* ps = ParticleSystem_Get(system);
    if (ps == nullptr || emitter < 0 || emitter >= ps->emittersCount) return nullptr;
    return &ps->emitters[emitter];
}

RParticleEmitter* EmitterInUse(int system, int emitter) {
    RParticleEmitter* e = EmitterOf(system, emitter);
    return e != nullptr && e->created ? e : nullptr;
}

void ZeroEmitter(RParticleEmitter* e) {
    *e = RParticleEmitter{};
    e->created = true;
}

} // namespace

void (*g_ParticleDepthQueue)(int system) = ApplyDepthChangeNow;

RParticleSystem* ParticleSystem_Get(int system) {
    if (system < 0 || system >= g_ParticleSystemCount) return nullptr;
    return g_ParticleSystems[system];
}

bool ParticleSystem_Exists(int system) {
    return ParticleSystem_Get(system) != nullptr;
}

int ParticleSystem_Create(int layer, bool persistent) {
    int slot = 0;
    while (slot < g_ParticleSystemCount && g_ParticleSystems[slot] != nullptr)
        ++slot;

    int elementID = -1;
    CLayer* onLayer = nullptr;
    if (g_isTarsel) {
        if (layer == -1) {
            elementID = AddElementAtDepth(slot, 0);
        } else {
            CRoom* target = CLayerManager::GetTargetRoomObj();
            CLayer* l = target != nullptr ? CLayerManager::GetLayerFromID(target, layer) : nullptr;
            if (l == nullptr) return -1;
            if (target != Run_Room) {
                elementID = AddElementAtDepth(slot, 0);
            } else {
                elementID = AddElementToLayer(slot, target, l);
                if (elementID == -1) return -1;
                onLayer = l;
            }
        }
    }

    if (slot == g_ParticleSystemCount) {
        auto** grown = static_cast<RParticleSystem**>(
            std::realloc(g_ParticleSystems, sizeof(RParticleSystem*) * (size_t)(g_ParticleSystemCount + 1)));
        if (grown == nullptr) {
            if (elementID != -1) CLayerManager::RemoveElement(Run_Room, elementID, true, false);
            return -1;
        }
        g_ParticleSystems = grown;
        g_ParticleSystems[g_ParticleSystemCount++] = nullptr;
    }
    auto* ps = new RParticleSystem{};
    ps->m_elementID = -1;
    g_ParticleSystems[slot] = ps;
    ParticleSystem_Clear(slot, false);
    if (g_isTarsel) {
        ps->m_elementID = elementID;
        ps->m_volatile = !persistent;
        if (onLayer != nullptr) ps->depth = (float)onLayer->m_depth;
    }
    return slot;
}

void ParticleSystem_Clear(int system, bool move) {
    RParticleSystem* ps = ParticleSystem_Get(system);
    if (ps == nullptr) return;
    FreeParticlesAndEmitters(ps);
    SetDefaults(ps);
    if (!move || !g_isTarsel) return;
    CLayer* layer = nullptr;
    if (ElementOf(system, &layer) != nullptr && layer != nullptr && layer->m_depth == 0) return;
    RemoveElementOf(system);
    ps->m_elementID = AddElementAtDepth(system, 0);
}

void ParticleSystem_Destroy(int system) {
    DestroySystem(system);
}

void ParticleSystem_DestroyAll() {
    for (int i = 0; i < g_ParticleSystemCount; ++i)
        DestroySystem(i);
    std::free(g_ParticleSystems);
    g_ParticleSystems = nullptr;
    g_ParticleSystemCount = 0;
    g_ParticleEmitterCount = 0;
}

int ParticleSystem_GetLayer(int system) {
    CLayer* layer = nullptr;
    if (ElementOf(system, &layer) == nullptr || layer == nullptr) return -1;
    return layer->m_id;
}

void ParticleSystem_Layer(int system, int layer) {
    RParticleSystem* ps = ParticleSystem_Get(system);
    if (ps == nullptr || !g_isTarsel) return;
    RemoveElementOf(system);
    CRoom* target = CLayerManager::GetTargetRoomObj();
    if (target == nullptr || target != Run_Room) return;
    CLayer* l = CLayerManager::GetLayerFromID(target, layer);
    if (l == nullptr) return;
    ps->m_elementID = AddElementToLayer(system, target, l);
    if (ps->m_elementID != -1)
        ps->depth = (float)l->m_depth;
    else
        ps->m_elementID = AddElementAtDepth(system, (int)ps->depth);
}

void ParticleSystem_DrawOrder(int system, bool oldToNew) {
    if (RParticleSystem* ps = ParticleSystem_Get(system)) ps->oldtonew = oldToNew;
}

void ParticleSystem_Depth(int system, float depth) {
    RParticleSystem* ps = ParticleSystem_Get(system);
    if (ps == nullptr) return;
    ps->depth = depth;
    g_ParticleDepthQueue(system);
}

void ParticleSystem_ChangeDepth(int system) {
    RParticleSystem* ps = ParticleSystem_Get(system);
    if (ps == nullptr || !g_isTarsel) return;
    RemoveElementOf(system);
    ps->m_elementID = AddElementAtDepth(system, (int)ps->depth);
}

void ParticleSystem_Position(int system, float x, float y) {
    if (RParticleSystem* ps = ParticleSystem_Get(system)) {
        ps->xdraw = x;
        ps->ydraw = y;
    }
}

void ParticleSystem_AutomaticUpdate(int system, bool on) {
    if (RParticleSystem* ps = ParticleSystem_Get(system)) ps->automaticupdate = on;
}

void ParticleSystem_AutomaticDraw(int system, bool on) {
    if (RParticleSystem* ps = ParticleSystem_Get(system)) ps->automaticdraw = on;
}

RParticle* ParticleSystem_AddParticle(RParticleSystem* ps, float x, float y, int type) {
    if (ps->particlesCount == ps->particlesCapacity &&
        !GrowTo(ps->particles, ps->particlesCapacity, ps->particlesCapacity + 100))
        return nullptr;
    RParticle* p = &ps->particles[ps->particlesCount++];
    *p = RParticle{};
    CreateParticle(x, y, type, p);
    return p;
}

namespace {
bool CheckCreate(int system, int type) {
    if (!ParticleSystem_Exists(system)) {
        dbg_csol.Output("part_particles_create :: particle system does not exist!\n");
        return false;
    }
    if (!ParticleType_Exists(type)) {
        dbg_csol.Output("part_particles_create :: particle type does not exist!\n");
        return false;
    }
    return true;
}
} // namespace

void ParticleSystem_Particles_Create(int system, float x, float y, int type, int number) {
    if (!CheckCreate(system, type)) return;
    RParticleSystem* ps = g_ParticleSystems[system];
    for (int i = 0; i < number; ++i)
        ParticleSystem_AddParticle(ps, x, y, type);
}

void ParticleSystem_Particles_Create_Color(int system, float x, float y, int type, int colour, int number) {
    if (!CheckCreate(system, type)) return;
    RParticleSystem* ps = g_ParticleSystems[system];
    for (int i = 0; i < number; ++i)
        if (RParticle* p = ParticleSystem_AddParticle(ps, x, y, type)) p->color = (uint32_t)colour;
}

void ParticleSystem_Particles_Clear(int system) {
    RParticleSystem* ps = ParticleSystem_Get(system);
    if (ps == nullptr) return;
    std::free(ps->particles);
    ps->particles = nullptr;
    ps->particlesCapacity = ps->particlesCount = 0;
}

int ParticleSystem_Particles_Count(int system) {
    RParticleSystem* ps = ParticleSystem_Get(system);
    return ps != nullptr ? ps->particlesCount : 0;
}

void ParticleSystem_RemoveAllFromLayers() {
    if (!g_isTarsel) return;
    for (int i = 0; i < g_ParticleSystemCount; ++i) {
        RParticleSystem* ps = g_ParticleSystems[i];
        if (ps == nullptr) continue;
        CLayer* layer = nullptr;
        const bool onRoom = ElementOf(i, &layer) != nullptr;
        if (!ps->m_volatile && onRoom && layer != nullptr && !layer->m_dynamic &&
            layer->m_id <= CLayerManager::m_LayerIDWatermark && layer->m_pName != nullptr &&
            layer->m_pName[0] != '\0') {
            std::free(ps->m_origLayerName);
            ps->m_origLayerName = strdup(layer->m_pName);
        }
        RemoveElementOf(i);
        if (ps->m_volatile) DestroySystem(i);
    }
}

void ParticleSystem_AddAllToLayers() {
    if (!g_isTarsel) return;
    for (int i = 0; i < g_ParticleSystemCount; ++i) {
        RParticleSystem* ps = g_ParticleSystems[i];
        if (ps == nullptr) continue;
        if (ps->m_elementID == -1 && Run_Room != nullptr) {
            if (ps->m_origLayerName != nullptr) {
                CLayer* l = CLayerManager::GetLayerFromName(Run_Room, ps->m_origLayerName);
                if (l == nullptr) l = CLayerManager::AddLayer(Run_Room, (int)ps->depth, ps->m_origLayerName);
                ps->m_elementID = AddElementToLayer(i, Run_Room, l);
            }
            if (ps->m_elementID == -1) ps->m_elementID = AddElementAtDepth(i, (int)ps->depth);
        }
        std::free(ps->m_origLayerName);
        ps->m_origLayerName = nullptr;
    }
}

int CountParticleSystems(int* highest, int* slots) {
    return CountUsedSlots(g_ParticleSystems, g_ParticleSystemCount, highest, slots);
}

// --- emitters ------------------------------------------------------------------------------------------

int ParticleSystem_Emitter_Create(int system) {
    RParticleSystem* ps = ParticleSystem_Get(system);
    if (ps == nullptr) return -1;
    int slot = 0;
    while (slot < ps->emittersCount && ps->emitters[slot].created)
        ++slot;
    if (slot == ps->emittersCount) {
        if (!GrowTo(ps->emitters, ps->emittersCapacity, ps->emittersCount + 1)) return -1;
        ++ps->emittersCount;
    }
    ZeroEmitter(&ps->emitters[slot]);
    ++g_ParticleEmitterCount;
    return slot;
}

bool ParticleSystem_Emitter_Exists(int system, int emitter) {
    return EmitterInUse(system, emitter) != nullptr;
}

void ParticleSystem_Emitter_Clear(int system, int emitter) {
    if (RParticleEmitter* e = EmitterInUse(system, emitter)) ZeroEmitter(e);
}

void ParticleSystem_Emitter_Destroy(int system, int emitter) {
    if (RParticleEmitter* e = EmitterInUse(system, emitter)) {
        e->created = false;
        --g_ParticleEmitterCount;
    }
}

void ParticleSystem_Emitter_DestroyAll(int system) {
    RParticleSystem* ps = ParticleSystem_Get(system);
    if (ps == nullptr) return;
    for (int i = 0; i < ps->emittersCount; ++i)
        if (ps->emitters[i].created) --g_ParticleEmitterCount;
    std::free(ps->emitters);
    ps->emitters = nullptr;
    ps->emittersCapacity = ps->emittersCount = 0;
}

void ParticleSystem_Emitter_Region(int system, int emitter, float xmin, float xmax, float ymin, float ymax,
                                   int shape, int distribution) {
    RParticleEmitter* e = EmitterInUse(system, emitter);
    if (e == nullptr) return;
    e->xmin = xmin;
    e->xmax = xmax;
    e->ymin = ymin;
    e->ymax = ymax;
    e->shape = shape;
    e->posdistr = distribution;
}

void ParticleSystem_Emitter_Burst(int system, int emitter, int type, int number) {
    RParticleEmitter* e = EmitterInUse(system, emitter);
    if (e == nullptr || !ParticleType_Exists(type)) return;
    RParticleSystem* ps = g_ParticleSystems[system];
    if (number < 0) {
        if (OvRandom(-number) != 0) return;
        number = 1;
    }
    if (!GrowTo(ps->particles, ps->particlesCapacity, ps->particlesCount + number)) return;
    // A copy: the settings stay fixed while particles are added.
    const RParticleEmitter em = *e;
    for (int made = 0; made < number;) {
        float u = MyRandom(0.0f, 1.0f, em.posdistr);
        float v = MyRandom(0.0f, 1.0f, em.posdistr);
        bool keep = true;
        if (em.posdistr == 2 && em.shape == 3) {
            v = u;
        } else {
            if (em.posdistr == 2) {
                const double c = fOvRandom(1.0);
                const float w = (float)fOvRandom(1.0);
                if (c < 0.5)
                    u = w;
                else
                    v = w;
            }
            switch (em.shape) {
            case 1:
                keep = (u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f) <= 0.25f;
                break;
            case 2:
                keep = std::abs(u - 0.5f) + std::abs(v - 0.5f) <= 0.5f;
                break;
            case 3:
                v = u;
                break;
            default:
                break;
            }
        }
        if (!keep) continue;
        ParticleSystem_AddParticle(ps, em.xmin + (em.xmax - em.xmin) * u, em.ymin + (em.ymax - em.ymin) * v,
                                   type);
        ++made;
    }
}

void ParticleSystem_Emitter_Stream(int system, int emitter, int type, int number) {
    if (!ParticleSystem_Exists(system)) {
        dbg_csol.Output("part_emitter_stream :: particle system does not exist!\n");
        return;
    }
    RParticleEmitter* e = EmitterOf(system, emitter);
    if (e == nullptr) {
        dbg_csol.Output("part_emitter_stream :: specified emitter does not exist\n");
        return;
    }
    e->parttype = type;
    e->number = number;
}

// --- start-up and shutdown ----------------------------------------------------------------------------

void INITIALIZE_Particle_Main() {
    ParticleType_DestroyAll();
    ParticleSystem_DestroyAll();
}

void FINALIZE_Particle_Main() {
    ParticleSystem_DestroyAll();
    ParticleType_DestroyAll();
    Part_FreeTextures();
}

void Particles_Reset() {
    for (int i = 0; i < g_ParticleSystemCount; ++i)
        if (g_ParticleSystems[i] != nullptr) g_ParticleSystems[i]->m_elementID = -1;
    ParticleSystem_DestroyAll();
    ParticleType_DestroyAll();
    Part_ForgetTextures();
    g_EffectSystemBelow = g_EffectSystemAbove = -1;
}
