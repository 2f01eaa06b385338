// Fixture definitions: a shape with its material and collision settings,
// described once by scripts under an id and bound to any number of
// instances (CPhysicsWorld::CreateBody). Lengths are metres. Main thread only.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

class CInstance;

// The shape a definition describes; the library shape is built from it.
enum class EPhysicsShape : int32_t { None, Circle, Box, Edge, Polygon, Chain };

// Polygons hold at most this many points (the library's limit).
constexpr int kPhysicsMaxPolygonPoints = b2_maxPolygonVertices;
// Point lists of polygons and chains start with room for this many points.
constexpr int kPhysicsInitialPointCapacity = 8;

class CPhysicsFixture {
public:
    // A definition with the defaults below and the given id.
    explicit CPhysicsFixture(int id);
    // Deletes the shape, the points and the library definition.
    ~CPhysicsFixture();
    CPhysicsFixture(const CPhysicsFixture&) = delete;
    CPhysicsFixture& operator=(const CPhysicsFixture&) = delete;

    // Deletes the shape and frees the points.
    void DeleteShape();
    // Sets the capacity to n and resizes the point list to n points.
    void AllocVertices(int n);

    // Shape setters; each deletes the previous shape and points first.
    void SetCircleShape(float radius);
    void SetBoxShape(float halfWidth, float halfHeight);
    void SetEdgeShape(float x1, float y1, float x2, float y2);
    // An empty polygon or chain with room for 8 points, filled by AddShapePoint.
    void SetPolygonShape();
    void SetChainShape(bool loop);

    // Appends a point to a polygon or chain. False without a shape (script
    // error "physics_fixture_add_point called without shape having been
    // set"), for a shape without a point list, for a ninth polygon point (no
    // error) and for a polygon that turns concave or anti-clockwise on
    // screen (script error; the point stays in the list).
    bool AddShapePoint(float x, float y);
    // Every point lies on the inner side of every edge (clockwise on screen,
    // y down); fewer than 3 points pass. Raises the concave error on failure.
    bool CheckPolygonIntegrity();
    // Builds the library shape from the points for a bind to instance.
    // False (with a script error) when the points cannot make a valid
    // library shape: the bind then goes no further. Circles and boxes need
    // nothing.
    bool Finalise(CInstance* instance);

    // Material and filter setters used by the fixture builtins.
    void SetDensity(float density);
    void SetRestitution(float restitution);
    // A negative friction is stored as 0.
    void SetFriction(float friction);
    // Keeps the low 16 bits of group as a signed number.
    void SetCollisionGroup(int group);
    void SetSensor(bool sensor);
    void SetLinearDamping(float damping) { m_linearDamping = damping; }
    void SetAngularDamping(float damping) { m_angularDamping = damping; }
    void SetAwake(bool awake) { m_awake = awake; }
    void SetKinematic(bool kinematic) { m_kinematic = kinematic; }

    int Id() const { return m_id; }
    EPhysicsShape ShapeKind() const { return m_shapeKind; }
    // The library definition (shape pointer null until a shape is set).
    b2FixtureDef& Definition() { return *m_pFixtureDef; }
    const b2FixtureDef& Definition() const { return *m_pFixtureDef; }

    float m_linearDamping = 0.0f;
    float m_angularDamping = 0.0f;
    bool m_awake = true; // awake state of a body created from it
    int32_t m_pointCount = 0;
    int32_t m_pointCapacity = 0;
    std::vector<b2Vec2> m_points; // m_pointCapacity entries, m_pointCount used
    bool m_kinematic = false;     // density 0 makes a kinematic body instead of a static one
    bool m_chainLoop = false;
    int32_t m_id;
    // The library definition: friction 0.2, restitution 0, density 0, no
    // sensor, group 0. Its filter's 16-bit category and mask are unused: the
    // 32-bit bits below travel with each created fixture and our contact
    // filter applies them.
    b2FixtureDef* m_pFixtureDef;
    uint32_t m_categoryBits = 1;
    uint32_t m_maskBits = 0xFFFF;
    EPhysicsShape m_shapeKind = EPhysicsShape::None;
};

// The class-wide table of definitions, keyed by id; ids count up from 1 and
// are never reused. The table lives for the whole run.
class CPhysicsFixtureFactory {
public:
    // A new definition with the next id, entered in the table.
    static CPhysicsFixture* CreateFixture();
    // The definition of that id, or null.
    static CPhysicsFixture* FindFixture(int id);
    // False for an unknown id; otherwise removes and deletes the definition.
    // Fixtures already created from it on bodies stay.
    static bool DestroyFixture(int id);
    // Definitions in the table.
    static int LiveCount();
    // Deletes every definition and restarts ids at 1 (game end, tests).
    static void Reset();
};
