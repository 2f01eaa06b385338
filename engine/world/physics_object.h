// An instance's physics state: its body, visual offset, category slot and
// the fixtures bound to it by instance-local id. Owned by the instance
// (CInstance::m_pPhysicsObject); deleting it deletes the body's joints and
// the body. Positions are metres, velocities metres per second. Main
// thread only.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <utility>
#include <vector>

class CPhysicsWorld;

class CPhysicsObject {
public:
    // Wraps body (whose user data is the instance) of world.
    CPhysicsObject(CPhysicsWorld* world, b2Body* body, float visualOffsetX, float visualOffsetY,
                   int category);
    // Deletes every joint attached to the body through the joint table, then
    // the body, in the world that made it; empties the fixture table.
    ~CPhysicsObject();
    CPhysicsObject(const CPhysicsObject&) = delete;
    CPhysicsObject& operator=(const CPhysicsObject&) = delete;

    CPhysicsWorld* World() const { return m_pWorld; }
    b2Body* Body() const { return m_pBody; }

    // False (with a script error, nothing changed) when the mass data would
    // break the library: a negative mass or a rotational inertia about the
    // centre of mass that is not above 0 for a body with mass.
    bool SetMass(float mass, float centreX, float centreY, float inertia);
    void SetPosition(float x, float y);
    void SetRotation(float degrees);
    void SetLinearVelocity(float vx, float vy);
    void SetAngularVelocity(float degreesPerSecond);
    // Dynamic bodies only; the others ignore them.
    void ApplyForce(float x, float y, float fx, float fy);
    void ApplyImpulse(float x, float y, float ix, float iy);
    void ApplyLocalForce(float x, float y, float fx, float fy);
    void ApplyLocalImpulse(float x, float y, float ix, float iy);
    void ApplyTorque(float torque);
    void ApplyAngularImpulse(float impulse);

    // Takes the next fixture id (always advancing) and, when fixture is one
    // of the body's, enters it under that id. Returns the id.
    int GetFixtureIndex(b2Fixture* fixture);
    // The body's fixture of that instance-local id, or null.
    b2Fixture* FindFixture(int id) const;
    // False for an unknown id; otherwise clears the fixture from the queued
    // contacts, destroys it (the body's mass is recomputed) and forgets it.
    bool RemoveFixture(int id);
    // The fixture's value; *found false and 0 for an unknown id.
    float GetFriction(int id, bool* found) const;
    float GetDensity(int id, bool* found) const;
    float GetRestitution(int id, bool* found) const;
    // Nothing for an unknown id. SetDensity recomputes the body's mass.
    void SetFriction(int id, float friction);
    void SetRestitution(int id, float restitution);
    void SetDensity(int id, float density);

    // Debug drawing of this body's shapes and joints in pixels (scale is
    // pixels per metre, the inverse of the world's scale); defined with the
    // debug painter.
    void DebugRender(float scale);
    void DebugRenderShapes(float scale);
    void DebugRenderJoints(float scale);

    // Called by the world when it deletes the body itself (world teardown):
    // the object no longer owns a body.
    void DetachBody();

    CPhysicsWorld* m_pWorld;
    b2Body* m_pBody;
    float m_visualOffsetX; // pixels, added rotated by the body angle on transfer
    float m_visualOffsetY;
    float m_prevX = 0.0f; // metres, body position at the start of the last step
    float m_prevY = 0.0f;
    int32_t m_category; // collision-category slot, -1 for none
    int32_t m_nextFixtureId = 0;
    // Instance-local fixture ids in binding order.
    std::vector<std::pair<int32_t, b2Fixture*>> m_fixtures;
};
