// The physics world of a room: the one place where engine units (pixels,
// degrees, instances, objects, collision events) meet simulation units
// (metres, radians, bodies, fixtures, contacts). The room owns it; the
// movement phase calls Update once per game step in place of ordinary
// movement and collisions. Main thread only; the library calls the contact
// listener and filter synchronously inside b2World::Step, and collision
// events run after the step, never from inside the library.
//
// Collision filtering: each object gets one of 32 category slots; a slot's
// mask holds the bits of every slot whose object shares a collision event
// with it. The 32-bit bits of a created fixture travel in its user data
// (low half category, high half mask) and CPhysicsContactFilter applies
// them: the group rule first (same non-zero group: positive collides,
// negative never), then both ways category & mask; a mask of 0 meets nothing.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <vector>

#include "engine/world/physics_fixture.h"
#include "engine/world/physics_object.h"

class CInstance;
class CParticleGroup;
class CParticleSystem;
class CPhysicsWorld;
class IBuffer;
struct ParticleGroupDef;
class CPhysicsJoint;

// Collision slots per world and manifolds gathered per fixture pair and step.
constexpr int kPhysicsCategorySlots = 32;
constexpr int kPhysicsMaxManifolds = 8;

// The 32-bit filter bits of a created fixture (kept in its user data).
uint32_t PhysicsFixtureCategory(const b2Fixture* fixture);
uint32_t PhysicsFixtureMask(const b2Fixture* fixture);
// Stores the bits and has the library re-test the fixture's contacts.
void PhysicsSetFixtureFilter(b2Fixture* fixture, uint32_t category, uint32_t mask);

// One manifold's world normal and points, metres.
struct PhysicsWorldManifold {
    b2Vec2 normal;
    b2Vec2 points[b2_maxManifoldPoints];
};

// Every contact of one fixture pair in one game step.
struct PhysicsContactRecord {
    int32_t manifoldCount; // 1 to 8
    b2Fixture* fixtureA;   // null once the fixture is removed while queued
    b2Fixture* fixtureB;
    b2Manifold manifolds[kPhysicsMaxManifolds];
    PhysicsWorldManifold worldManifolds[kPhysicsMaxManifolds];
};

// The contacts gathered during a step, one record per fixture pair (either
// order), popped last-in first-out by the dispatch. Grows by 10 records and
// is reused from step to step.
class ContactsStack {
public:
    // Adds the contact's manifold to its pair's record, or appends a new
    // record. A ninth manifold is dropped with the console line "WARNING: Too
    // many manifolds in collision\n".
    void Push(b2Contact* contact);
    // The last record, removed from the list, or null when empty. It stays
    // valid until the next Push.
    PhysicsContactRecord* Pop();
    // Nulls every queued reference to fixture.
    void Invalidate(const b2Fixture* fixture);
    int Count() const { return m_count; }
    int Capacity() const { return (int)m_records.size(); }
    const PhysicsContactRecord& At(int i) const { return m_records[(size_t)i]; }

private:
    // One slot of the pair index (open addressing); a slot of an older
    // generation is empty, so emptying the list clears the index at once.
    struct IndexSlot {
        const b2Fixture* a = nullptr; // lower address first
        const b2Fixture* b = nullptr;
        int32_t record = 0;
        uint32_t generation = 0;
    };
    IndexSlot* FindSlot(const b2Fixture* a, const b2Fixture* b);
    void GrowIndex();

    std::vector<PhysicsContactRecord> m_records; // capacity in records, grows by 10
    int m_count = 0;
    std::vector<IndexSlot> m_index; // power-of-two size, at most half full
    int m_indexed = 0;
    uint32_t m_generation = 1;
};

// Queues the contacts the solver handled (and sensor contacts as they begin).
class CRunnerContactListener : public b2ContactListener {
public:
    explicit CRunnerContactListener(CPhysicsWorld* world) : m_pWorld(world) {}
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact*) override {}
    void PreSolve(b2Contact*, const b2Manifold*) override {}
    void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override;

private:
    CPhysicsWorld* m_pWorld;
};

// The 32-bit category filter described above.
class CPhysicsContactFilter : public b2ContactFilter {
public:
    bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override;
};

// One collision-category slot.
struct PhysicsCategorySlot {
    int32_t objectIndex;   // -1 when free
    uint64_t categoryBits; // 1 << slot
    uint64_t maskBits;     // slots this one collides with; low 32 bits reach fixtures
};

class CPhysicsWorld {
public:
    // Gravity (0, 10), 10 iterations, empty contact list, then Init.
    CPhysicsWorld(float scale, int updateSpeed);
    // Update speed, iterations, scale and gravity of other; a new empty simulation.
    explicit CPhysicsWorld(const CPhysicsWorld* other);
    // Deletes the physics object of every instance with a body here (and
    // clears its slot), every joint through the joint table, the simulation,
    // the debug painter and the contact list.
    ~CPhysicsWorld();
    CPhysicsWorld(const CPhysicsWorld&) = delete;
    CPhysicsWorld& operator=(const CPhysicsWorld&) = delete;

    // Not paused, no current record; listener, filter and debug painter
    // registered; the 32 category slots freed.
    void Init();

    // --- settings --------------------------------------------------------------------------
    // Sets gravity (m/s²); a non-zero gravity wakes every dynamic body.
    void SetGravity(float x, float y);
    // Metres per pixel; a scale of 0 or below is refused (false).
    bool SetPixelToMetreScale(float scale);
    float GetPixelToMetreScale() const { return m_pixelToMetreScale; }
    void SetUpdateSpeed(int stepsPerSecond) { m_updateSpeed = stepsPerSecond; }
    int GetUpdateSpeed() const { return m_updateSpeed; }
    void SetIterations(int iterations) { m_iterations = iterations; }
    int GetIterations() const { return m_iterations; }
    void SetPaused(bool paused) { m_paused = paused; }
    bool IsPaused() const { return m_paused; }
    b2World* GetWorld() const { return m_pWorld; }

    // --- the game step ---------------------------------------------------------------------
    // One game step: paths (when pathsFlag), then unless paused: bodies of
    // destroyed instances removed, previous positions kept, substeps of
    // update speed / frame rate, forces cleared, positions transferred,
    // contacts dispatched as collision events. A frame rate of 0 or less does
    // nothing at all.
    void Update(int frameRate, bool pathsFlag);
    void UpdatePaths();
    void PreProcess();
    void TransferPhysicalPositions();
    void DispatchContactEvents();

    // The step seam: each simulation step of Update goes through it
    // (default: b2World::Step with the world's iterations). Tests replace it.
    using StepFn = void (*)(CPhysicsWorld* world, float timeStep);
    StepFn m_pStep;
    static void DefaultStep(CPhysicsWorld* world, float timeStep);

    // --- bodies ----------------------------------------------------------------------------
    // Binds fixture to instance, creating its body when it has none; offset
    // in pixels, visual or added to the shape. Returns the instance-local
    // fixture id, -1 (with a script error) when the binding failed.
    int CreateBody(CPhysicsFixture* fixture, CInstance* instance, float xOffset, float yOffset,
                   bool offsetIsVisual);
    // Clears its fixtures from the queued contacts, then removes its body.
    void DestroyBody(CPhysicsObject* object);
    // Deletes the physics object of every instance whose body is here.
    void DestroyBodies();
    // The physics object of the live instance with that id, or null.
    static CPhysicsObject* FindPhysicsObject(int instanceId);

    // --- joints (the creators are defined with the joint table) -----------------------------
    // Deletes every joint of the simulation through the joint table.
    void DestroyJoints();
    bool DeleteJoint(int id);
    int CreateDistanceJoint(CPhysicsObject* a, CPhysicsObject* b, float ax, float ay, float bx, float by,
                            bool collide);
    int CreateRopeJoint(CPhysicsObject* a, CPhysicsObject* b, float ax, float ay, float bx, float by,
                        float maxLength, bool collide);
    int CreateRevoluteJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float lowerAngle,
                            float upperAngle, bool enableLimit, float maxMotorTorque, float motorSpeed,
                            bool enableMotor, bool collide);
    int CreatePrismaticJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float axisX, float axisY,
                             float lower, float upper, bool enableLimit, float maxMotorForce,
                             float motorSpeed, bool enableMotor, bool collide);
    int CreatePulleyJoint(CPhysicsObject* a, CPhysicsObject* b, float groundAx, float groundAy,
                          float groundBx, float groundBy, float localAx, float localAy, float localBx,
                          float localBy, float ratio, bool collide);
    int CreateWheelJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float axisX, float axisY,
                         bool enableMotor, float maxMotorTorque, float motorSpeed, float frequency,
                         float dampingRatio, bool collide);
    int CreateWeldJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float referenceDegrees,
                        float frequency, float dampingRatio, bool collide);
    int CreateFrictionJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float maxForce,
                            float maxTorque, bool collide);
    int CreateGearJoint(CPhysicsObject* a, CPhysicsObject* b, CPhysicsJoint* joint1, CPhysicsJoint* joint2,
                        float ratio);

    // Hooks the joint table installs (World_InstallServices): deletes the
    // record of a library joint and the joint itself (false when the joint
    // is not in the table). Without it joints go with their bodies.
    static bool (*ms_pDeleteLibraryJoint)(CPhysicsWorld* world, b2Joint* joint);

    // --- debug drawing ---------------------------------------------------------------------
    // Draws the world with the debug painter; flags as the script gives them.
    void DebugRender(int flags);
    // Makes the debug painter of a new world (installed with the painter);
    // without it a world has none.
    static b2Draw* (*ms_pMakeDebugRender)(CPhysicsWorld* world);
    b2Draw* GetDebugRender() const { return m_pDebugRender; }

    // --- contacts --------------------------------------------------------------------------
    void RegisterContactResult(b2Contact* contact) { m_contacts.Push(contact); }
    // Nulls every queued and the current record's reference to fixture.
    void InvalidateFixture(const b2Fixture* fixture);
    ContactsStack& Contacts() { return m_contacts; }
    // The current record when one of its fixtures' bodies is the instance's.
    const PhysicsContactRecord* GetValidCollisionData(CInstance* instance) const;
    int GetCurrentContactPointCount(CInstance* instance) const;
    // Point index over the manifolds in order; position in pixels, normal unscaled.
    bool GetCurrentContactPosition(CInstance* instance, int index, float* x, float* y) const;
    bool GetCurrentContactNormal(CInstance* instance, int index, float* x, float* y) const;
    // Whether a's shapes placed at (x, y, angle) (metres, radians) overlap b's.
    bool TestOverlap(CInstance* a, CInstance* b, float x, float y, float angle) const;
    // The offset rotated by angle (radians).
    static void ApplyVisualOffset(float angle, float ox, float oy, float* outX, float* outY);

    // --- collision categories ---------------------------------------------------------------
    int GetCollisionCategory(int objectIndex) const;
    // The slot of the base object, a new one when needed; -1 (with a script
    // error) when all 32 are taken.
    int AssignCollisionCategory(int objectIndex);
    int FindBaseObjectForCollisions(int objectIndex, int pairCount) const;
    // The object's slot with its partners' bits joined; -1 for an object
    // without collision partners, or when no slot is left (error raised).
    int BuildCollisionBits(int objectIndex);
    void UpdateInstantiatedShapesCollisionBits();
    const PhysicsCategorySlot& CategorySlot(int slot) const { return m_categories[slot]; }

    // --- particles (engine/world/particles/physics_world_particles.cpp) ----------------------
    // Positions and velocities in pixels, converted with the scale. Indices
    // hold until the end of the next step (see particle_system.h).
    CParticleSystem* Particles() const { return m_pParticles; }
    // The index, -1 when the maximum count is reached. Colour 0xBBGGRR,
    // alpha 0 to 1 (times 255, truncated, low 8 bits).
    int CreateParticle(uint32_t flags, float x, float y, float vx, float vy, uint32_t colour, float alpha,
                       int32_t category);
    void DeleteParticle(int index);
    // The number destroyed.
    int DeleteParticleCircleRegion(float x, float y, float radius);
    int DeleteParticleBoxRegion(float x, float y, float halfWidth, float halfHeight);
    // points: x, y pairs; the first min(count, 8) points. Fewer than 3 points
    // are refused (0, nothing destroyed).
    int DeleteParticlePolyRegion(const float* points, int count);
    void SetParticleFlags(int index, uint32_t flags);
    void SetParticleCategoryFlags(int32_t category, uint32_t flags);
    int GetParticleCount() const;
    // World-wide settings, library units (radius in metres).
    int GetParticleMaxCount() const;
    void SetParticleMaxCount(int count);
    float GetParticleRadius() const;
    void SetParticleRadius(float radius);
    float GetParticleDensity() const;
    void SetParticleDensity(float density);
    float GetParticleDamping() const;
    void SetParticleDamping(float damping);
    float GetParticleGravityScale() const;
    void SetParticleGravityScale(float scale);

    // Group building: begin (angle in degrees, reversed; angular velocity in
    // degrees per second), one shape, end. The definition stays for the next.
    void BeginParticleGroup(uint32_t flags, uint32_t groupFlags, float x, float y, float angle, float vx,
                            float vy, float angularVelocity, uint32_t colour, float alpha, float strength,
                            int32_t category);
    void ParticleGroupCircle(float radius);
    void ParticleGroupBox(float halfWidth, float halfHeight);
    void ParticleGroupPoly();
    void ParticleGroupAddPoint(float x, float y);
    // The slot of the new group; -1 when the shape cannot be filled (none, or
    // a polygon of fewer than 3 points).
    int EndParticleGroup();
    const ParticleGroupDef& GetParticleGroupDef() const;
    // Null for a slot out of range or empty.
    CParticleGroup* GetParticleGroup(int slot) const;
    int GetParticleGroupSlotCount() const { return (int)m_particleGroups.size(); }
    void JoinParticleGroups(int slotA, int slotB);
    void DeleteParticleGroup(int slot);
    void SetParticleGroupFlags(int slot, uint32_t flags);
    uint32_t GetParticleGroupFlags(int slot) const;
    int GetParticleGroupCount(int slot) const;
    float GetParticleGroupMass(int slot) const;
    float GetParticleGroupInertia(int slot) const;
    float GetParticleGroupCentreX(int slot) const;
    float GetParticleGroupCentreY(int slot) const;
    float GetParticleGroupVelocityX(int slot) const;
    float GetParticleGroupVelocityY(int slot) const;
    float GetParticleGroupOmega(int slot) const;
    float GetParticleGroupX(int slot) const;
    float GetParticleGroupY(int slot) const;
    float GetParticleGroupAngle(int slot) const;

    // Particle data written into the buffer at its position (defined in
    // engine/builtins/physics_particle_data.cpp, beside the buffer) (flags 1 flags,
    // 2 position, 4 velocity, 8 colour, 16 category); the position is kept.
    void GetParticleData(IBuffer* buffer, uint32_t flags);
    void GetParticleDataParticle(int index, IBuffer* buffer, uint32_t flags);
    void GetParticleDataGroup(int slot, IBuffer* buffer, uint32_t flags);
    void GetParticleDataRange(int first, int last, IBuffer* buffer, uint32_t flags);

    // Each selected particle as one quad of the sprite frame (sprite index;
    // a missing sprite draws nothing). Angle in radians.
    void DrawParticles(uint32_t typeFlags, int32_t category, int sprite, int frame);
    void DrawParticlesExt(uint32_t typeFlags, int32_t category, int sprite, int frame, float xscale,
                          float yscale, float angle, uint32_t colour, float alpha);

    // --- library checks ---------------------------------------------------------------------
    // Debug mode: library checks append the trace message to their error.
    static void SetDebugMode();
    static void SetTraceMsg(const char* text);
    static char ms_debugTraceMsg[512];
    static bool ms_debugMode;

private:
    // BuildCollisionBits telling a full slot table (false) from no partners.
    bool BuildCollisionBitsChecked(int objectIndex, int* slot);
    bool ApplyBodyType(b2Body* body, const CPhysicsFixture* fixture) const;
    b2Fixture* CreateFixtureOnBody(b2Body* body, CPhysicsFixture* fixture, float ox, float oy);

    ContactsStack m_contacts;
    PhysicsContactRecord* m_pCurrent = nullptr;
    b2World* m_pWorld = nullptr;
    b2Draw* m_pDebugRender = nullptr;
    CRunnerContactListener* m_pListener = nullptr;
    CPhysicsContactFilter m_filter;
    int32_t m_updateSpeed;
    int32_t m_iterations = 10;
    float m_pixelToMetreScale;
    bool m_paused = false;
    PhysicsCategorySlot m_categories[kPhysicsCategorySlots];
    CParticleSystem* m_pParticles = nullptr;
    ParticleGroupDef* m_pGroupDef = nullptr;
    std::vector<CParticleGroup*> m_particleGroups; // slot -> group, null when empty
};

// A library check failed: raises the script error "%ls %s" with message and
// the debug trace message, in debug and normal mode alike. The checks run
// before each library call, so the library never sees the bad value.
void ovkin_b2relassert(bool condition, const wchar_t* message);

// The services the rooms and the movement phase reach the world through
// (installed by World_InstallServices and RunnerFrame_InstallServices).
CPhysicsWorld* PhysicsWorld_New(float scale, int updateSpeed, float gravityX, float gravityY);
CPhysicsWorld* PhysicsWorld_Copy(const CPhysicsWorld* world);
void PhysicsWorld_Delete(CPhysicsWorld* world);
// CPhysicsWorld::Update with the frame rate truncated to whole frames.
void PhysicsWorld_Update(CPhysicsWorld* world, float frameRate, bool pathsFlag);
