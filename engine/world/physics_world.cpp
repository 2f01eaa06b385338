// The physics world: bodies bound from fixture definitions, the game step
// (paths, substeps, transfer), contacts merged per fixture pair and
// dispatched as collision events, and the 32 collision categories.
#include "engine/world/physics_world.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "engine/runner/rooms/room.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/instance/events.h"
#include "engine/script/instance/instance.h"
#include "engine/script/instance/object_definition.h"
#include "engine/support/console.h"
#include "engine/world/particles/particle_system.h"

namespace {
constexpr float kRadToDeg = 180.0f / b2_pi;
constexpr float kDegToRad = b2_pi / 180.0f;
constexpr int kContactGrowth = 10;
constexpr uint32_t INSTFLAG_ROLLBACK_PENDING = 0x100000;

CInstance* BodyInstance(const b2Body* body) {
    return body != nullptr ? reinterpret_cast<CInstance*>(const_cast<b2Body*>(body)->GetUserData().pointer)
                           : nullptr;
}

CInstance* FixtureInstance(const b2Fixture* fixture) {
    return fixture != nullptr ? BodyInstance(fixture->GetBody()) : nullptr;
}

bool Departing(const CInstance* inst) {
    return (inst->m_Instflags & (INSTFLAG_DESTROYED | INSTFLAG_ROLLBACK_PENDING)) != 0;
}

// A copy of shape moved by offset (metres), for one fixture creation; the
// library copies the shape again, so the definition stays untouched.
b2Shape* OffsetShapeCopy(const CPhysicsFixture* def, b2Vec2 offset) {
    const b2Shape* shape = def->Definition().shape;
    switch (shape->GetType()) {
    case b2Shape::e_circle: {
        auto* c = new b2CircleShape(*static_cast<const b2CircleShape*>(shape));
        c->m_p += offset;
        return c;
    }
    case b2Shape::e_edge: {
        auto* e = new b2EdgeShape(*static_cast<const b2EdgeShape*>(shape));
        e->m_vertex0 += offset;
        e->m_vertex1 += offset;
        e->m_vertex2 += offset;
        e->m_vertex3 += offset;
        return e;
    }
    case b2Shape::e_polygon: {
        auto* p = new b2PolygonShape(*static_cast<const b2PolygonShape*>(shape));
        for (int i = 0; i < p->m_count; ++i)
            p->m_vertices[i] += offset;
        p->m_centroid += offset;
        return p;
    }
    case b2Shape::e_chain: {
        const auto* src = static_cast<const b2ChainShape*>(shape);
        std::vector<b2Vec2> points(src->m_vertices, src->m_vertices + src->m_count);
        for (b2Vec2& v : points)
            v += offset;
        auto* c = new b2ChainShape();
        // A loop repeats its first point at the end.
        if (def->m_chainLoop)
            c->CreateLoop(points.data(), src->m_count - 1);
        else
            c->CreateChain(points.data(), src->m_count, src->m_prevVertex + offset,
                           src->m_nextVertex + offset);
        return c;
    }
    default:
        return nullptr;
    }
}

int PairCount(int objectIndex) {
    int n = 0;
    for (uint64_t key : g_col_pairs)
        if ((int)(uint32_t)(key >> 32) == objectIndex || (int)(uint32_t)key == objectIndex) ++n;
    return n;
}
} // namespace

// --- fixture filter bits -------------------------------------------------------------------

static_assert(sizeof(uintptr_t) >= 8, "the fixture user data holds both 32-bit filter words");

uint32_t PhysicsFixtureCategory(const b2Fixture* fixture) {
    return (uint32_t)(const_cast<b2Fixture*>(fixture)->GetUserData().pointer & 0xFFFFFFFFu);
}

uint32_t PhysicsFixtureMask(const b2Fixture* fixture) {
    return (uint32_t)((uint64_t) const_cast<b2Fixture*>(fixture)->GetUserData().pointer >> 32);
}

void PhysicsSetFixtureFilter(b2Fixture* fixture, uint32_t category, uint32_t mask) {
    const uintptr_t packed = (uintptr_t)(((uint64_t)mask << 32) | category);
    if (fixture->GetUserData().pointer == packed) return;
    fixture->GetUserData().pointer = packed;
    fixture->Refilter();
}

bool CPhysicsContactFilter::ShouldCollide(b2Fixture* a, b2Fixture* b) {
    const b2Filter& fa = a->GetFilterData();
    const b2Filter& fb = b->GetFilterData();
    if (fa.groupIndex == fb.groupIndex && fa.groupIndex != 0) return fa.groupIndex > 0;
    return (PhysicsFixtureMask(a) & PhysicsFixtureCategory(b)) != 0 &&
           (PhysicsFixtureCategory(a) & PhysicsFixtureMask(b)) != 0;
}

// --- contacts ------------------------------------------------------------------------------

namespace {
size_t PairSlot(const b2Fixture* a, const b2Fixture* b, size_t mask) {
    // Fixtures are aligned blocks: the low address bits carry nothing, so
    // the product's high bits are folded down.
    uint64_t h = (uint64_t) reinterpret_cast<uintptr_t>(a) * 0x9E3779B97F4A7C15ull ^
                 (uint64_t) reinterpret_cast<uintptr_t>(b) * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93ull;
    h ^= h >> 29;
    return (size_t)(h & mask);
}
} // namespace

ContactsStack::IndexSlot* ContactsStack::FindSlot(const b2Fixture* a, const b2Fixture* b) {
    const size_t mask = m_index.size() - 1;
    for (size_t i = PairSlot(a, b, mask);; i = (i + 1) & mask) {
        IndexSlot& slot = m_index[i];
        if (slot.generation != m_generation || (slot.a == a && slot.b == b)) return &slot;
    }
}

void ContactsStack::GrowIndex() {
    std::vector<IndexSlot> old;
    old.swap(m_index);
    m_index.resize(old.empty() ? 64 : old.size() * 2);
    for (const IndexSlot& slot : old)
        if (slot.generation == m_generation) *FindSlot(slot.a, slot.b) = slot;
}

void ContactsStack::Push(b2Contact* contact) {
    const b2Fixture* a = contact->GetFixtureA();
    const b2Fixture* b = contact->GetFixtureB();
    if (b < a) std::swap(a, b);
    if ((size_t)(m_indexed + 1) * 2 > m_index.size()) GrowIndex();
    IndexSlot* slot = FindSlot(a, b);
    PhysicsContactRecord* record = nullptr;
    // A slot may outlive its record when a dispatch was cut short by an
    // error; the record must still be queued and hold the same pair.
    if (slot->generation == m_generation && slot->record < m_count) {
        PhysicsContactRecord& r = m_records[(size_t)slot->record];
        if ((r.fixtureA == a && r.fixtureB == b) || (r.fixtureA == b && r.fixtureB == a)) record = &r;
    }
    if (record != nullptr) {
        if (record->manifoldCount >= kPhysicsMaxManifolds) {
            rel_csol.Output("WARNING: Too many manifolds in collision\n");
            return;
        }
    } else {
        if (m_count == (int)m_records.size()) m_records.resize(m_records.size() + kContactGrowth);
        if (slot->generation != m_generation) ++m_indexed;
        *slot = {a, b, m_count, m_generation};
        record = &m_records[(size_t)m_count++];
        record->manifoldCount = 0;
        record->fixtureA = contact->GetFixtureA();
        record->fixtureB = contact->GetFixtureB();
    }
    const int n = record->manifoldCount++;
    record->manifolds[n] = *contact->GetManifold();
    b2WorldManifold world;
    contact->GetWorldManifold(&world);
    record->worldManifolds[n].normal = world.normal;
    for (int i = 0; i < b2_maxManifoldPoints; ++i)
        record->worldManifolds[n].points[i] = world.points[i];
}

PhysicsContactRecord* ContactsStack::Pop() {
    if (m_count == 0) return nullptr;
    PhysicsContactRecord* record = &m_records[(size_t)--m_count];
    if (m_count == 0) {
        // A new generation empties the index.
        ++m_generation;
        m_indexed = 0;
    }
    return record;
}

void ContactsStack::Invalidate(const b2Fixture* fixture) {
    for (int i = 0; i < m_count; ++i) {
        PhysicsContactRecord& r = m_records[(size_t)i];
        if (r.fixtureA == fixture) r.fixtureA = nullptr;
        if (r.fixtureB == fixture) r.fixtureB = nullptr;
    }
}

void CRunnerContactListener::BeginContact(b2Contact* contact) {
    if (contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor())
        m_pWorld->RegisterContactResult(contact);
}

void CRunnerContactListener::PostSolve(b2Contact* contact, const b2ContactImpulse*) {
    m_pWorld->RegisterContactResult(contact);
}

// --- construction --------------------------------------------------------------------------

bool (*CPhysicsWorld::ms_pDeleteLibraryJoint)(CPhysicsWorld*, b2Joint*) = nullptr;
b2Draw* (*CPhysicsWorld::ms_pMakeDebugRender)(CPhysicsWorld*) = nullptr;
char CPhysicsWorld::ms_debugTraceMsg[512] = {};
bool CPhysicsWorld::ms_debugMode = false;

CPhysicsWorld::CPhysicsWorld(float scale, int updateSpeed)
    : m_pStep(&CPhysicsWorld::DefaultStep), m_updateSpeed(updateSpeed), m_pixelToMetreScale(scale) {
    m_pWorld = new b2World(b2Vec2(0.0f, 10.0f));
    Init();
}

CPhysicsWorld::CPhysicsWorld(const CPhysicsWorld* other)
    : m_pStep(other->m_pStep), m_updateSpeed(other->m_updateSpeed), m_iterations(other->m_iterations),
      m_pixelToMetreScale(other->m_pixelToMetreScale) {
    m_pWorld = new b2World(other->m_pWorld->GetGravity());
    Init();
}

void CPhysicsWorld::Init() {
    m_paused = false;
    m_pCurrent = nullptr;
    delete m_pListener;
    m_pListener = new CRunnerContactListener(this);
    m_pWorld->SetContactListener(m_pListener);
    m_pWorld->SetContactFilter(&m_filter);
    for (int i = 0; i < kPhysicsCategorySlots; ++i)
        m_categories[i] = {-1, 1ull << i, 0};
    delete m_pDebugRender;
    m_pDebugRender = ms_pMakeDebugRender != nullptr ? ms_pMakeDebugRender(this) : nullptr;
    m_pWorld->SetDebugDraw(m_pDebugRender);
    if (m_pParticles == nullptr) {
        m_pParticles = new CParticleSystem(m_pWorld);
        m_pGroupDef = new ParticleGroupDef();
    }
}

CPhysicsWorld::~CPhysicsWorld() {
    m_pWorld->SetContactListener(nullptr);
    delete m_pListener;
    m_pListener = nullptr;
    DestroyBodies();
    DestroyJoints();
    m_particleGroups.clear();
    delete m_pParticles; // frees every group
    delete m_pGroupDef;
    m_pWorld->SetDebugDraw(nullptr);
    delete m_pWorld;
    delete m_pDebugRender;
}

void CPhysicsWorld::SetGravity(float x, float y) {
    m_pWorld->SetGravity(b2Vec2(x, y));
    if (x == 0.0f && y == 0.0f) return;
    for (b2Body* b = m_pWorld->GetBodyList(); b != nullptr; b = b->GetNext())
        if (b->GetType() == b2_dynamicBody) b->SetAwake(true);
}

bool CPhysicsWorld::SetPixelToMetreScale(float scale) {
    if (!(scale > 0.0f)) return false;
    m_pixelToMetreScale = scale;
    return true;
}

// --- the game step -------------------------------------------------------------------------

void CPhysicsWorld::DefaultStep(CPhysicsWorld* world, float timeStep) {
    world->m_pWorld->Step(timeStep, world->m_iterations, world->m_iterations);
    world->m_pParticles->Step(timeStep);
}

void CPhysicsWorld::Update(int frameRate, bool pathsFlag) {
    if (frameRate <= 0) return;
    if (pathsFlag) UpdatePaths();
    if (m_paused) return;
    PreProcess();
    if (m_updateSpeed > 0) {
        const float step = 1.0f / (float)m_updateSpeed;
        for (float c = (float)m_updateSpeed / (float)frameRate; c > 0.0f; c -= 1.0f)
            m_pStep(this, c > 1.0f ? step : c * step);
    }
    m_pWorld->ClearForces();
    TransferPhysicalPositions();
    DispatchContactEvents();
}

void CPhysicsWorld::UpdatePaths() {
    if (Run_Room == nullptr) return;
    for (CInstance* inst = Run_Room->m_pFirstActive; inst != nullptr;) {
        CInstance* next = inst->m_pNextInRoom;
        if (inst->pPath != nullptr) {
            if (inst->Adapt_Path()) Perform_Event(inst, inst, EVENT_OTHER, 8);
            CPhysicsObject* obj = inst->m_pPhysicsObject;
            if (obj != nullptr && obj->m_pBody != nullptr && obj->m_pBody->GetType() != b2_dynamicBody)
                obj->SetPosition(inst->i_x * m_pixelToMetreScale, inst->i_y * m_pixelToMetreScale);
        }
        inst = next;
    }
}

void CPhysicsWorld::PreProcess() {
    for (b2Body* body = m_pWorld->GetBodyList(); body != nullptr;) {
        b2Body* next = body->GetNext();
        CInstance* inst = BodyInstance(body);
        if (inst != nullptr && inst->m_pPhysicsObject != nullptr && inst->m_pPhysicsObject->m_pBody == body) {
            if ((inst->m_Instflags & INSTFLAG_DESTROYED) != 0) {
                delete inst->m_pPhysicsObject;
                inst->m_pPhysicsObject = nullptr;
            } else {
                inst->m_pPhysicsObject->m_prevX = body->GetPosition().x;
                inst->m_pPhysicsObject->m_prevY = body->GetPosition().y;
            }
        }
        body = next;
    }
}

void CPhysicsWorld::TransferPhysicalPositions() {
    const float inv = 1.0f / m_pixelToMetreScale;
    for (b2Body* body = m_pWorld->GetBodyList(); body != nullptr; body = body->GetNext()) {
        CInstance* inst = BodyInstance(body);
        if (inst == nullptr) continue;
        const b2Vec2& p = body->GetPosition();
        const float a = body->GetAngle();
        float x = p.x * inv, y = p.y * inv;
        const CPhysicsObject* obj = inst->m_pPhysicsObject;
        if (obj != nullptr && (obj->m_visualOffsetX != 0.0f || obj->m_visualOffsetY != 0.0f)) {
            float ox, oy;
            ApplyVisualOffset(a, obj->m_visualOffsetX, obj->m_visualOffsetY, &ox, &oy);
            x += ox;
            y += oy;
        }
        inst->i_x = x;
        inst->i_y = y;
        inst->SetImageAngle(a * -kRadToDeg);
        inst->MarkBBoxStale();
    }
}

void CPhysicsWorld::DispatchContactEvents() {
    // Events may unwind with a script error: the current record is cleared on every exit.
    struct ClearCurrent {
        PhysicsContactRecord*& current;
        ~ClearCurrent() { current = nullptr; }
    } clear{m_pCurrent};
    while (PhysicsContactRecord* record = m_contacts.Pop()) {
        CInstance* a = FixtureInstance(record->fixtureA);
        CInstance* b = FixtureInstance(record->fixtureB);
        if (a == nullptr || b == nullptr) continue;
        m_pCurrent = record;
        if (!Departing(a) && !Departing(b)) {
            Perform_Event(a, b, EVENT_COLLISION, b->i_objectindex);
            // The first event may have destroyed either side.
            if (!Departing(a) && !Departing(b)) Perform_Event(b, a, EVENT_COLLISION, a->i_objectindex);
        }
        m_pCurrent = nullptr;
    }
}

// --- bodies --------------------------------------------------------------------------------

void CPhysicsWorld::ApplyVisualOffset(float angle, float ox, float oy, float* outX, float* outY) {
    if (ox == 0.0f && oy == 0.0f) {
        *outX = *outY = 0.0f;
        return;
    }
    const float c = std::cos(angle), s = std::sin(angle);
    *outX = ox * c - oy * s;
    *outY = ox * s + oy * c;
}

bool CPhysicsWorld::ApplyBodyType(b2Body* body, const CPhysicsFixture* fixture) const {
    const b2BodyType type = fixture->Definition().density > 0.0f ? b2_dynamicBody
                            : fixture->m_kinematic               ? b2_kinematicBody
                                                                 : b2_staticBody;
    if (body->GetType() != type) body->SetType(type);
    return true;
}

b2Fixture* CPhysicsWorld::CreateFixtureOnBody(b2Body* body, CPhysicsFixture* fixture, float ox, float oy) {
    b2FixtureDef def = fixture->Definition();
    b2Shape* moved = nullptr;
    if (ox != 0.0f || oy != 0.0f) {
        moved = OffsetShapeCopy(fixture, b2Vec2(ox, oy));
        def.shape = moved;
    }
    def.userData.pointer = (uintptr_t)(((uint64_t)fixture->m_maskBits << 32) | fixture->m_categoryBits);
    b2Fixture* created = body->CreateFixture(&def);
    delete moved;
    return created;
}

int CPhysicsWorld::CreateBody(CPhysicsFixture* fixture, CInstance* instance, float xOffset, float yOffset,
                              bool offsetIsVisual) {
    if (fixture == nullptr || instance == nullptr) return -1;
    const char* name = Object_Name(instance->i_objectindex);
    if (fixture->Definition().shape == nullptr) {
        OvError("No fixture shape data present for %.1024s\n", name);
        return -1;
    }
    if (!fixture->Finalise(instance)) return -1;
    if (!(fixture->Definition().density >= 0.0f)) {
        OvError("Invalid density %g for fixture %d bound to %.1024s: it must be 0 or more",
                (double)fixture->Definition().density, fixture->m_id, name);
        return -1;
    }
    int slot = -1;
    if (!BuildCollisionBitsChecked(instance->i_objectindex, &slot)) return -1;
    fixture->m_categoryBits = slot >= 0 ? (uint32_t)m_categories[slot].categoryBits : 0;
    fixture->m_maskBits = slot >= 0 ? (uint32_t)m_categories[slot].maskBits : 0;

    const float angle = -instance->i_imageangle * kDegToRad;
    float rx = 0.0f, ry = 0.0f;
    ApplyVisualOffset(angle, xOffset * m_pixelToMetreScale, yOffset * m_pixelToMetreScale, &rx, &ry);

    CPhysicsObject* obj = instance->m_pPhysicsObject;
    if (obj != nullptr && obj->m_pWorld == this && obj->m_pBody != nullptr) {
        if (obj->m_pBody->GetFixtureList() == nullptr) ApplyBodyType(obj->m_pBody, fixture);
        return obj->GetFixtureIndex(CreateFixtureOnBody(obj->m_pBody, fixture, rx, ry));
    }
    if (obj != nullptr) {
        // A body left from another world: this world's binding replaces it.
        delete obj;
        instance->m_pPhysicsObject = nullptr;
    }
    const float px =
        (instance->i_x - (offsetIsVisual ? rx / m_pixelToMetreScale : 0.0f)) * m_pixelToMetreScale;
    const float py =
        (instance->i_y - (offsetIsVisual ? ry / m_pixelToMetreScale : 0.0f)) * m_pixelToMetreScale;
    if (!std::isfinite(px) || !std::isfinite(py) || !std::isfinite(angle)) {
        OvError("Invalid position or angle for the physics body of %.1024s", name);
        return -1;
    }
    b2BodyDef bd;
    bd.type = b2_staticBody;
    bd.position.Set(px, py);
    bd.angle = angle;
    bd.linearDamping = fixture->m_linearDamping;
    bd.angularDamping = fixture->m_angularDamping;
    bd.allowSleep = true;
    bd.awake = fixture->m_awake;
    bd.fixedRotation = false;
    bd.bullet = false;
    bd.enabled = true;
    bd.userData.pointer = reinterpret_cast<uintptr_t>(instance);
    bd.gravityScale = 1.0f;
    b2Body* body = m_pWorld->CreateBody(&bd);
    ApplyBodyType(body, fixture);
    const float visualX = offsetIsVisual ? xOffset : 0.0f;
    const float visualY = offsetIsVisual ? yOffset : 0.0f;
    obj = new CPhysicsObject(this, body, visualX, visualY, slot);
    instance->m_pPhysicsObject = obj;
    b2Fixture* created = offsetIsVisual ? CreateFixtureOnBody(body, fixture, 0.0f, 0.0f)
                                        : CreateFixtureOnBody(body, fixture, rx, ry);
    const int id = obj->GetFixtureIndex(created);
    UpdateInstantiatedShapesCollisionBits();
    return id;
}

void CPhysicsWorld::DestroyBody(CPhysicsObject* object) {
    if (object == nullptr || object->m_pBody == nullptr) return;
    b2Body* body = object->m_pBody;
    for (b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext())
        InvalidateFixture(f);
    // Joints go through the joint table so their ids go with them.
    while (b2JointEdge* edge = body->GetJointList()) {
        b2Joint* joint = edge->joint;
        if (ms_pDeleteLibraryJoint == nullptr || !ms_pDeleteLibraryJoint(this, joint))
            m_pWorld->DestroyJoint(joint);
    }
    m_pWorld->DestroyBody(body);
    object->m_pBody = nullptr;
    object->m_fixtures.clear();
}

void CPhysicsWorld::DestroyBodies() {
    for (b2Body* body = m_pWorld->GetBodyList(); body != nullptr;) {
        b2Body* next = body->GetNext();
        CInstance* inst = BodyInstance(body);
        if (inst != nullptr && inst->m_pPhysicsObject != nullptr && inst->m_pPhysicsObject->m_pBody == body) {
            delete inst->m_pPhysicsObject;
            inst->m_pPhysicsObject = nullptr;
        }
        body = next;
    }
}

void CPhysicsWorld::DestroyJoints() {
    while (b2Joint* joint = m_pWorld->GetJointList())
        if (ms_pDeleteLibraryJoint == nullptr || !ms_pDeleteLibraryJoint(this, joint))
            m_pWorld->DestroyJoint(joint);
}

CPhysicsObject* CPhysicsWorld::FindPhysicsObject(int instanceId) {
    CInstance* inst = Instance_Find(instanceId);
    return inst != nullptr ? inst->m_pPhysicsObject : nullptr;
}

// --- contact queries -----------------------------------------------------------------------

void CPhysicsWorld::InvalidateFixture(const b2Fixture* fixture) {
    m_contacts.Invalidate(fixture);
    if (m_pCurrent == nullptr) return;
    if (m_pCurrent->fixtureA == fixture) m_pCurrent->fixtureA = nullptr;
    if (m_pCurrent->fixtureB == fixture) m_pCurrent->fixtureB = nullptr;
}

const PhysicsContactRecord* CPhysicsWorld::GetValidCollisionData(CInstance* instance) const {
    if (m_pCurrent == nullptr || instance == nullptr) return nullptr;
    if (FixtureInstance(m_pCurrent->fixtureA) == instance ||
        FixtureInstance(m_pCurrent->fixtureB) == instance)
        return m_pCurrent;
    return nullptr;
}

int CPhysicsWorld::GetCurrentContactPointCount(CInstance* instance) const {
    const PhysicsContactRecord* r = GetValidCollisionData(instance);
    if (r == nullptr) return 0;
    int n = 0;
    for (int i = 0; i < r->manifoldCount; ++i)
        n += r->manifolds[i].pointCount;
    return n;
}

namespace {
// The manifold holding point n and the point's index inside it; false past the end.
bool LocatePoint(const PhysicsContactRecord* r, int n, int* manifold, int* point) {
    if (r == nullptr || n < 0) return false;
    int before = 0;
    for (int i = 0; i < r->manifoldCount; ++i) {
        const int count = r->manifolds[i].pointCount;
        if (before + count > n) {
            *manifold = i;
            *point = n - before;
            return true;
        }
        before += count;
    }
    return false;
}
} // namespace

bool CPhysicsWorld::GetCurrentContactPosition(CInstance* instance, int index, float* x, float* y) const {
    const PhysicsContactRecord* r = GetValidCollisionData(instance);
    int m = 0, p = 0;
    if (!LocatePoint(r, index, &m, &p)) return false;
    *x = r->worldManifolds[m].points[p].x / m_pixelToMetreScale;
    *y = r->worldManifolds[m].points[p].y / m_pixelToMetreScale;
    return true;
}

bool CPhysicsWorld::GetCurrentContactNormal(CInstance* instance, int index, float* x, float* y) const {
    const PhysicsContactRecord* r = GetValidCollisionData(instance);
    int m = 0, p = 0;
    if (!LocatePoint(r, index, &m, &p)) return false;
    *x = r->worldManifolds[m].normal.x;
    *y = r->worldManifolds[m].normal.y;
    return true;
}

bool CPhysicsWorld::TestOverlap(CInstance* a, CInstance* b, float x, float y, float angle) const {
    if (a == nullptr || b == nullptr) return false;
    const CPhysicsObject* oa = a->m_pPhysicsObject;
    const CPhysicsObject* ob = b->m_pPhysicsObject;
    if (oa == nullptr || ob == nullptr || oa->m_pBody == nullptr || ob->m_pBody == nullptr) return false;
    const b2Transform xa(b2Vec2(x, y), b2Rot(angle));
    const b2Transform& xb = ob->m_pBody->GetTransform();
    for (const b2Fixture* fa = oa->m_pBody->GetFixtureList(); fa != nullptr; fa = fa->GetNext())
        for (const b2Fixture* fb = ob->m_pBody->GetFixtureList(); fb != nullptr; fb = fb->GetNext())
            if (b2TestOverlap(fa->GetShape(), 0, fb->GetShape(), 0, xa, xb)) return true;
    return false;
}

// --- collision categories ------------------------------------------------------------------

int CPhysicsWorld::GetCollisionCategory(int objectIndex) const {
    for (int i = 0; i < kPhysicsCategorySlots; ++i)
        if (m_categories[i].objectIndex == objectIndex) return i;
    return -1;
}

int CPhysicsWorld::AssignCollisionCategory(int objectIndex) {
    const int existing = GetCollisionCategory(objectIndex);
    if (existing >= 0) return existing;
    for (int i = 0; i < kPhysicsCategorySlots; ++i) {
        if (m_categories[i].objectIndex != -1) continue;
        m_categories[i] = {objectIndex, 1ull << i, 0};
        return i;
    }
    OvError("Unable to assign a collision category for object %.1032s.\nConsider using parenting to reduce "
            "collision overheads where possible.",
            Object_Name(objectIndex));
    return -1;
}

int CPhysicsWorld::FindBaseObjectForCollisions(int objectIndex, int pairCount) const {
    int current = objectIndex;
    for (;;) {
        const CObjectFr* obj = Object_Data(current);
        if (obj == nullptr || obj->m_pParent == nullptr || obj->m_ParentIndex < 0) break;
        if (PairCount(obj->m_ParentIndex) != pairCount) break;
        current = obj->m_ParentIndex;
    }
    return current;
}

bool CPhysicsWorld::BuildCollisionBitsChecked(int objectIndex, int* slotOut) {
    *slotOut = -1;
    std::vector<int> partners;
    for (uint64_t key : g_col_pairs) {
        const int hi = (int)(uint32_t)(key >> 32), lo = (int)(uint32_t)key;
        if (hi == objectIndex)
            partners.push_back(lo);
        else if (lo == objectIndex)
            partners.push_back(hi);
    }
    if (partners.empty()) return true;
    const int base = FindBaseObjectForCollisions(objectIndex, (int)partners.size());
    const int slot = AssignCollisionCategory(base);
    if (slot < 0) return false;
    for (int partner : partners)
        for (int k = 0; k < kPhysicsCategorySlots; ++k) {
            if (m_categories[k].objectIndex != partner) continue;
            m_categories[slot].maskBits |= m_categories[k].categoryBits;
            m_categories[k].maskBits |= m_categories[slot].categoryBits;
        }
    *slotOut = slot;
    return true;
}

int CPhysicsWorld::BuildCollisionBits(int objectIndex) {
    int slot = -1;
    BuildCollisionBitsChecked(objectIndex, &slot);
    return slot;
}

void CPhysicsWorld::UpdateInstantiatedShapesCollisionBits() {
    for (b2Body* body = m_pWorld->GetBodyList(); body != nullptr; body = body->GetNext()) {
        const CInstance* inst = BodyInstance(body);
        const CPhysicsObject* obj = inst != nullptr ? inst->m_pPhysicsObject : nullptr;
        if (obj == nullptr || obj->m_category < 0) continue;
        const PhysicsCategorySlot& s = m_categories[obj->m_category];
        for (b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext())
            PhysicsSetFixtureFilter(f, (uint32_t)s.categoryBits, (uint32_t)s.maskBits);
    }
}

// --- library checks ------------------------------------------------------------------------

void CPhysicsWorld::SetDebugMode() {
    ms_debugMode = true;
    ms_debugTraceMsg[0] = '\0';
}

void CPhysicsWorld::SetTraceMsg(const char* text) {
    if (!ms_debugMode || text == nullptr) return;
    std::snprintf(ms_debugTraceMsg, sizeof ms_debugTraceMsg, "%s", text);
}

void ovkin_b2relassert(bool condition, const wchar_t* message) {
    if (condition) return;
    char text[1025];
    std::snprintf(text, sizeof text, "%ls %s", message != nullptr ? message : L"",
                  CPhysicsWorld::ms_debugTraceMsg);
    OvError("%s", text);
}

// --- services ------------------------------------------------------------------------------

CPhysicsWorld* PhysicsWorld_New(float scale, int updateSpeed, float gravityX, float gravityY) {
    // A room record from a damaged data file: no world rather than bodies at
    // infinite positions.
    if (!(scale > 0.0f) || !std::isfinite(scale)) {
        rel_csol.Output("ERROR: room physics scale %g is not above 0; the room has no physics world\n",
                        (double)scale);
        return nullptr;
    }
    auto* world = new CPhysicsWorld(scale, updateSpeed);
    world->SetGravity(gravityX, gravityY);
    return world;
}

CPhysicsWorld* PhysicsWorld_Copy(const CPhysicsWorld* world) {
    return world != nullptr ? new CPhysicsWorld(world) : nullptr;
}

void PhysicsWorld_Delete(CPhysicsWorld* world) {
    delete world;
}

void PhysicsWorld_Update(CPhysicsWorld* world, float frameRate, bool pathsFlag) {
    if (world != nullptr) world->Update((int)frameRate, pathsFlag);
}
