// The particle layer of a physics world: soft-body and liquid particles that
// live beside the rigid bodies and are stepped right after every simulation
// substep with the same time step. One system per CPhysicsWorld.
//
// Storage is struct-of-arrays (position and velocity in metres, colour as the
// bytes red, green, blue, alpha in memory order, flag word, category, group)
// under a maximum count (0: no maximum).
//
// Index stability: a particle is addressed by its index. Destroying a
// particle only marks it (the zombie flag); marked particles are removed at
// the end of the next Step, when the arrays are compacted in order. So the
// indices of every particle hold until that step ends, and afterwards each
// survivor's index drops by the number of removed particles before it.
//
// Groups are contiguous index ranges: a new group's particles are appended,
// compaction keeps order, and joining moves the second group's range right
// after the first's.
//
// Flag behaviours honoured (ParticleFlag): zombie (removed at the step's
// end), wall (never moves; pushes others). Every other flag is stored and
// reported but simulated like plain liquid. Group flags: rigid (the group
// moves as one body and its transform follows), can-be-empty and solid are
// stored and reported only.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <vector>

class b2World;

// Particle flag bits (the values scripts pass).
enum ParticleFlag : uint32_t {
    kParticleWater = 0,
    kParticleZombie = 1u << 1,
    kParticleWall = 1u << 2,
    kParticleSpring = 1u << 3,
    kParticleElastic = 1u << 4,
    kParticleViscous = 1u << 5,
    kParticlePowder = 1u << 6,
    kParticleTensile = 1u << 7,
};

// Group flag bits.
enum ParticleGroupFlag : uint32_t {
    kParticleGroupSolid = 1u << 0,
    kParticleGroupRigid = 1u << 1,
    kParticleGroupCanBeEmpty = 1u << 2,
};

// The shape a group is filled over (local to the group's transform).
enum class ParticleShapeKind { None, Circle, Box, Polygon };

struct ParticleGroupShape {
    ParticleShapeKind kind = ParticleShapeKind::None;
    float radius = 0.0f;     // circle
    float halfWidth = 0.0f;  // box
    float halfHeight = 0.0f; // box
    b2Vec2 points[8];        // polygon
    int pointCount = 0;      // polygon
};

// The definition a group is made from; kept after a group is made.
struct ParticleGroupDef {
    uint32_t flags = 0;
    uint32_t groupFlags = 0;
    b2Vec2 position{0.0f, 0.0f};
    float angle = 0.0f;
    b2Vec2 linearVelocity{0.0f, 0.0f};
    float angularVelocity = 0.0f;
    uint32_t colour = 0; // bytes red, green, blue, alpha
    float strength = 1.0f;
    bool destroyAutomatically = true;
    int32_t category = 0;
    ParticleGroupShape shape;
};

// A group: a contiguous index range with its own flags and transform.
class CParticleGroup {
public:
    int First() const { return m_first; }
    int Count() const { return m_count; }
    uint32_t GetGroupFlags() const { return m_groupFlags; }
    void SetGroupFlags(uint32_t flags) { m_groupFlags = flags; }
    // Transform: the definition's until a rigid group moves it.
    b2Vec2 GetPosition() const { return m_position; }
    float GetAngle() const { return m_angle; }
    float GetStrength() const { return m_strength; }

private:
    friend class CParticleSystem;
    int m_first = 0;
    int m_count = 0;
    uint32_t m_groupFlags = 0;
    b2Vec2 m_position{0.0f, 0.0f};
    float m_angle = 0.0f;
    float m_strength = 1.0f;
    int32_t m_category = 0;
};

class CParticleSystem {
public:
    explicit CParticleSystem(b2World* world);
    ~CParticleSystem();
    CParticleSystem(const CParticleSystem&) = delete;
    CParticleSystem& operator=(const CParticleSystem&) = delete;

    // --- settings (metres and seconds) ------------------------------------------------------
    int GetMaxCount() const { return m_maxCount; }
    void SetMaxCount(int count) { m_maxCount = count < 0 ? 0 : count; }
    float GetRadius() const { return m_radius; }
    void SetRadius(float radius);
    float GetDensity() const { return m_density; }
    void SetDensity(float density);
    float GetDamping() const { return m_damping; }
    void SetDamping(float damping) { m_damping = damping; }
    float GetGravityScale() const { return m_gravityScale; }
    void SetGravityScale(float scale) { m_gravityScale = scale; }

    // --- particles ---------------------------------------------------------------------------
    int GetCount() const { return (int)m_position.size(); }
    // The new particle's index; -1 (nothing made) at the maximum count.
    int Create(uint32_t flags, b2Vec2 position, b2Vec2 velocity, uint32_t colour, int32_t category);
    // Marks the particle for removal at the end of the next step; an index out
    // of range is ignored.
    void Destroy(int index);
    // Marks every particle inside the shape (placed by xf); the number marked.
    int DestroyInShape(const b2Shape& shape, const b2Transform& xf);

    const b2Vec2* Positions() const { return m_position.data(); }
    const b2Vec2* Velocities() const { return m_velocity.data(); }
    const uint32_t* Colours() const { return m_colour.data(); }
    const uint32_t* Flags() const { return m_flags.data(); }
    const int32_t* Categories() const { return m_category.data(); }
    void SetFlags(int index, uint32_t flags);
    // Category 0: every particle; else those of that category.
    void SetCategoryFlags(int32_t category, uint32_t flags);
    CParticleGroup* GroupOf(int index) const { return m_group[(size_t)index]; }

    // --- groups ------------------------------------------------------------------------------
    // Fills the definition's shape as a lattice at the particle spacing; null
    // when the shape is none (or a polygon that cannot be built).
    CParticleGroup* CreateGroup(const ParticleGroupDef& def);
    // b's particles join a (ranges reordered); b is freed.
    void JoinGroups(CParticleGroup* a, CParticleGroup* b);
    // Marks the group's particles and frees the group.
    void DestroyGroup(CParticleGroup* group);
    float GetGroupMass(const CParticleGroup* group) const;
    float GetGroupInertia(const CParticleGroup* group) const;
    b2Vec2 GetGroupCenter(const CParticleGroup* group) const;
    b2Vec2 GetGroupLinearVelocity(const CParticleGroup* group) const;
    float GetGroupAngularVelocity(const CParticleGroup* group) const;

    // --- the step ----------------------------------------------------------------------------
    // Gravity times scale, damping, pressure, rigid groups, collision with
    // the world's fixtures, then removal of marked particles.
    void Step(float dt);
    // The mass of one particle (density times the spacing squared).
    float ParticleMass() const;

private:
    void Compact();
    void Reorder(const std::vector<int>& order);
    // Each group's range from where its particles now sit.
    void RecountGroups();
    void SolvePressure(float dt);
    void SolveRigid(float dt);
    void SolveCollision(float dt);

    b2World* m_pWorld;
    int m_maxCount = 0;
    float m_radius = 1.0f;
    float m_density = 1.0f;
    float m_damping = 1.0f;
    float m_gravityScale = 1.0f;
    float m_pressureStrength = 0.05f;
    bool m_hasZombies = false;

    std::vector<b2Vec2> m_position;
    std::vector<b2Vec2> m_velocity;
    std::vector<uint32_t> m_colour;
    std::vector<uint32_t> m_flags;
    std::vector<int32_t> m_category;
    std::vector<CParticleGroup*> m_group;
    std::vector<CParticleGroup*> m_groups; // owned
    // Scratch of the pressure pass, kept between steps.
    struct Proxy {
        uint64_t tag; // cell row, then column
        int index;
    };
    struct Pair {
        int a, b;
        float w;
        b2Vec2 normal;
    };
    std::vector<Proxy> m_proxies;
    std::vector<Pair> m_pairs;
    std::vector<float> m_weight;
};
