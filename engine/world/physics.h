// The physics world as instances use it: fixtures built from an object's
// shape, bodies created for instances and destroyed with them. The world
// subsystem owns simulation (bodies, contacts, joints). Main thread only.
#pragma once

#include <cstdint>
#include <vector>

class CInstance;

// Fixture shapes.
constexpr int PHYSICS_SHAPE_NONE = -1;
constexpr int PHYSICS_SHAPE_CIRCLE = 0;
constexpr int PHYSICS_SHAPE_POLYGON = 1;

struct CPhysicsShapePoint {
    float x;
    float y;
};

class CPhysicsFixture {
public:
    void SetPolygonShape() { m_shape = PHYSICS_SHAPE_POLYGON; }
    void SetCircleShape(float radius) {
        m_shape = PHYSICS_SHAPE_CIRCLE;
        m_radius = radius;
    }
    void AddShapePoint(float x, float y) { m_points.push_back({x, y}); }

    int32_t m_id = -1;
    int32_t m_shape = PHYSICS_SHAPE_NONE;
    float m_radius = 0.0f;
    std::vector<CPhysicsShapePoint> m_points; // metres
    float m_linearDamping = 0.0f;
    float m_angularDamping = 0.0f;
    bool m_awake = true;
    bool m_kinematic = false;
    // Definition.
    float m_friction = 0.2f;
    float m_restitution = 0.0f;
    float m_density = 0.0f;
    bool m_sensor = false;
    int16_t m_collisionGroup = 0;
};

class CPhysicsFixtureFactory {
public:
    // A new fixture with a fresh id, owned by the factory.
    static CPhysicsFixture* CreateFixture();
    // Releases the fixture of that id; an unknown id is ignored.
    static void DestroyFixture(int id);
    // Fixtures not yet destroyed.
    static int LiveCount();
};

// An instance's body: the fixture it was made from and its offset.
class CPhysicsObject {
public:
    CPhysicsFixture m_fixture;
    float m_offsetX = 0.0f;
    float m_offsetY = 0.0f;
    float m_prevX = 0.0f; // metres
    float m_prevY = 0.0f;
};

class CPhysicsWorld {
public:
    // Makes the instance's body from the fixture (copied) and stores it in
    // the instance's m_pPhysicsObject; the world owns the body.
    CPhysicsObject* CreateBody(CPhysicsFixture* fixture, CInstance* instance, float offsetX, float offsetY,
                               bool fromInstance);
    // Removes the body from the world and deletes it.
    void DestroyBody(CPhysicsObject* body);

    float m_pixelToMetreScale = 0.1f;
    int32_t m_bodyCount = 0;
};
