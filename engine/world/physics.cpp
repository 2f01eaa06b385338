// Fixtures and bodies of the physics world.
#include "engine/world/physics.h"

#include <map>

#include "engine/script/instance/instance.h"

namespace {
std::map<int, CPhysicsFixture*>& Fixtures() {
    static std::map<int, CPhysicsFixture*> fixtures;
    return fixtures;
}
int g_nextFixtureId = 0;
} // namespace

CPhysicsFixture* CPhysicsFixtureFactory::CreateFixture() {
    CPhysicsFixture* fixture = new CPhysicsFixture();
    fixture->m_id = g_nextFixtureId++;
    Fixtures()[fixture->m_id] = fixture;
    return fixture;
}

void CPhysicsFixtureFactory::DestroyFixture(int id) {
    auto it = Fixtures().find(id);
    if (it == Fixtures().end()) return;
    delete it->second;
    Fixtures().erase(it);
}

int CPhysicsFixtureFactory::LiveCount() {
    return (int)Fixtures().size();
}

CPhysicsObject* CPhysicsWorld::CreateBody(CPhysicsFixture* fixture, CInstance* instance, float offsetX,
                                          float offsetY, bool) {
    CPhysicsObject* body = new CPhysicsObject();
    body->m_fixture = *fixture;
    body->m_offsetX = offsetX;
    body->m_offsetY = offsetY;
    body->m_prevX = instance->i_x * m_pixelToMetreScale;
    body->m_prevY = instance->i_y * m_pixelToMetreScale;
    instance->m_pPhysicsObject = body;
    ++m_bodyCount;
    return body;
}

void CPhysicsWorld::DestroyBody(CPhysicsObject* body) {
    if (body == nullptr) return;
    delete body;
    --m_bodyCount;
}
