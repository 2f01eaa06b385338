// An instance's physics object: operations on its body and its fixtures.
#include "engine/world/physics_object.h"

#include <algorithm>

#include "engine/script/code/ov_error.h"
#include "engine/world/physics_world.h"

namespace {
constexpr float kDegToRad = b2_pi / 180.0f;

bool IsDynamic(const b2Body* body) {
    return body->GetType() == b2_dynamicBody;
}
} // namespace

CPhysicsObject::CPhysicsObject(CPhysicsWorld* world, b2Body* body, float visualOffsetX, float visualOffsetY,
                               int category)
    : m_pWorld(world), m_pBody(body), m_visualOffsetX(visualOffsetX), m_visualOffsetY(visualOffsetY),
      m_category(category) {
    if (body != nullptr) {
        m_prevX = body->GetPosition().x;
        m_prevY = body->GetPosition().y;
    }
}

CPhysicsObject::~CPhysicsObject() {
    if (m_pWorld != nullptr && m_pBody != nullptr) m_pWorld->DestroyBody(this);
    m_pBody = nullptr;
    m_fixtures.clear();
}

void CPhysicsObject::DetachBody() {
    m_pBody = nullptr;
    m_pWorld = nullptr;
    m_fixtures.clear();
}

bool CPhysicsObject::SetMass(float mass, float centreX, float centreY, float inertia) {
    if (m_pBody == nullptr) return false;
    // The library keeps the inertia about the centre of mass and requires it
    // to stay positive; a mass of 0 or less counts as 1 there.
    const float effective = mass > 0.0f ? mass : 1.0f;
    const float central = inertia - effective * (centreX * centreX + centreY * centreY);
    if (IsDynamic(m_pBody) && !m_pBody->IsFixedRotation() && inertia > 0.0f && !(central > 0.0f)) {
        OvError("Invalid mass data: the inertia %g is too small for mass %g about centre (%g, %g)",
                (double)inertia, (double)mass, (double)centreX, (double)centreY);
        return false;
    }
    b2MassData data;
    data.mass = mass;
    data.center.Set(centreX, centreY);
    data.I = inertia;
    m_pBody->SetMassData(&data);
    return true;
}

void CPhysicsObject::SetPosition(float x, float y) {
    if (m_pBody == nullptr) return;
    m_pBody->SetTransform(b2Vec2(x, y), m_pBody->GetAngle());
    m_pBody->SetAwake(true);
}

void CPhysicsObject::SetRotation(float degrees) {
    if (m_pBody == nullptr) return;
    m_pBody->SetTransform(m_pBody->GetPosition(), degrees * kDegToRad);
    m_pBody->SetAwake(true);
}

void CPhysicsObject::SetLinearVelocity(float vx, float vy) {
    if (m_pBody == nullptr) return;
    const bool moving = vx != 0.0f || vy != 0.0f;
    if (m_pBody->GetType() == b2_staticBody && moving) m_pBody->SetType(b2_kinematicBody);
    if (m_pBody->GetType() != b2_staticBody) {
        if (moving) m_pBody->SetAwake(true);
        m_pBody->SetLinearVelocity(b2Vec2(vx, vy));
    }
    m_pBody->SetAwake(true);
}

void CPhysicsObject::SetAngularVelocity(float degreesPerSecond) {
    if (m_pBody == nullptr) return;
    if (m_pBody->GetType() != b2_staticBody) {
        if (degreesPerSecond != 0.0f) m_pBody->SetAwake(true);
        m_pBody->SetAngularVelocity(degreesPerSecond * kDegToRad);
    }
    m_pBody->SetAwake(true);
}

void CPhysicsObject::ApplyForce(float x, float y, float fx, float fy) {
    if (m_pBody == nullptr || !IsDynamic(m_pBody)) return;
    m_pBody->ApplyForce(b2Vec2(fx, fy), b2Vec2(x, y), true);
}

void CPhysicsObject::ApplyImpulse(float x, float y, float ix, float iy) {
    if (m_pBody == nullptr || !IsDynamic(m_pBody)) return;
    m_pBody->ApplyLinearImpulse(b2Vec2(ix, iy), b2Vec2(x, y), true);
}

void CPhysicsObject::ApplyLocalForce(float x, float y, float fx, float fy) {
    if (m_pBody == nullptr || !IsDynamic(m_pBody)) return;
    m_pBody->ApplyForce(m_pBody->GetWorldVector(b2Vec2(fx, fy)), m_pBody->GetWorldPoint(b2Vec2(x, y)), true);
}

void CPhysicsObject::ApplyLocalImpulse(float x, float y, float ix, float iy) {
    if (m_pBody == nullptr || !IsDynamic(m_pBody)) return;
    m_pBody->ApplyLinearImpulse(m_pBody->GetWorldVector(b2Vec2(ix, iy)), m_pBody->GetWorldPoint(b2Vec2(x, y)),
                                true);
}

void CPhysicsObject::ApplyTorque(float torque) {
    if (m_pBody == nullptr || !IsDynamic(m_pBody)) return;
    m_pBody->ApplyTorque(torque, true);
}

void CPhysicsObject::ApplyAngularImpulse(float impulse) {
    if (m_pBody == nullptr || !IsDynamic(m_pBody)) return;
    m_pBody->ApplyAngularImpulse(impulse, true);
}

int CPhysicsObject::GetFixtureIndex(b2Fixture* fixture) {
    const int id = m_nextFixtureId++;
    if (m_pBody != nullptr && fixture != nullptr && fixture->GetBody() == m_pBody)
        m_fixtures.emplace_back(id, fixture);
    return id;
}

b2Fixture* CPhysicsObject::FindFixture(int id) const {
    for (const auto& entry : m_fixtures)
        if (entry.first == id) return entry.second;
    return nullptr;
}

bool CPhysicsObject::RemoveFixture(int id) {
    auto it =
        std::find_if(m_fixtures.begin(), m_fixtures.end(), [id](const auto& e) { return e.first == id; });
    if (it == m_fixtures.end() || m_pBody == nullptr) return false;
    b2Fixture* fixture = it->second;
    m_fixtures.erase(it);
    if (m_pWorld != nullptr) m_pWorld->InvalidateFixture(fixture);
    m_pBody->DestroyFixture(fixture);
    return true;
}

float CPhysicsObject::GetFriction(int id, bool* found) const {
    const b2Fixture* f = FindFixture(id);
    if (found != nullptr) *found = f != nullptr;
    return f != nullptr ? f->GetFriction() : 0.0f;
}

float CPhysicsObject::GetDensity(int id, bool* found) const {
    const b2Fixture* f = FindFixture(id);
    if (found != nullptr) *found = f != nullptr;
    return f != nullptr ? f->GetDensity() : 0.0f;
}

float CPhysicsObject::GetRestitution(int id, bool* found) const {
    const b2Fixture* f = FindFixture(id);
    if (found != nullptr) *found = f != nullptr;
    return f != nullptr ? f->GetRestitution() : 0.0f;
}

void CPhysicsObject::SetFriction(int id, float friction) {
    if (b2Fixture* f = FindFixture(id)) f->SetFriction(friction);
}

void CPhysicsObject::SetRestitution(int id, float restitution) {
    if (b2Fixture* f = FindFixture(id)) f->SetRestitution(restitution);
}

void CPhysicsObject::SetDensity(int id, float density) {
    b2Fixture* f = FindFixture(id);
    if (f == nullptr) return;
    // The library requires a density of 0 or more.
    if (!(density >= 0.0f)) {
        OvError("Invalid density %g for fixture %d: it must be 0 or more", (double)density, id);
        return;
    }
    f->SetDensity(density);
    m_pBody->ResetMassData();
}
