// Fixture definitions and their class-wide table.
#include "engine/world/physics_fixture.h"

#include <cmath>

#include "engine/script/code/ov_error.h"
#include "engine/script/instance/instance.h"
#include "engine/script/instance/object_definition.h"

namespace {
const char kNoShape[] = "physics_fixture_add_point called without shape having been set";
const char kConcave[] = "ERROR: The polygon shape for fixture %d is concave or ordered anti-clockwise";

std::unordered_map<int, CPhysicsFixture*>& Table() {
    static std::unordered_map<int, CPhysicsFixture*> table;
    return table;
}
int g_lastFixtureId = 0;

const char* InstanceObjectName(const CInstance* instance) {
    return instance != nullptr ? Object_Name(instance->i_objectindex) : "<undefined>";
}

// The library welds points closer than half the linear slop and needs at
// least 3 points left with a positive area; it asserts otherwise.
bool PolygonAcceptable(const b2Vec2* points, int count) {
    if (count < 3 || count > b2_maxPolygonVertices) return false;
    const float weld = (0.5f * b2_linearSlop) * (0.5f * b2_linearSlop);
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        bool unique = true;
        for (int j = 0; j < i && unique; ++j)
            if (b2DistanceSquared(points[i], points[j]) < weld) unique = false;
        if (unique) ++kept;
    }
    if (kept < 3) return false;
    float area = 0.0f;
    for (int i = 0; i < count; ++i) {
        const b2Vec2& p = points[i];
        const b2Vec2& q = points[(i + 1) % count];
        area += b2Cross(p - points[0], q - points[0]);
    }
    return std::fabs(area) * 0.5f > 4.0f * b2_epsilon;
}

// A chain needs 2 points (3 for a loop) and no two neighbours closer than the
// linear slop.
bool ChainAcceptable(const b2Vec2* points, int count, bool loop) {
    if (count < (loop ? 3 : 2)) return false;
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) return false;
    const float slop = b2_linearSlop * b2_linearSlop;
    for (int i = 1; i < count; ++i)
        if (b2DistanceSquared(points[i - 1], points[i]) <= slop) return false;
    if (loop && b2DistanceSquared(points[count - 1], points[0]) <= slop) return false;
    return true;
}
} // namespace

CPhysicsFixture::CPhysicsFixture(int id) : m_id(id), m_pFixtureDef(new b2FixtureDef()) {
    m_pFixtureDef->shape = nullptr;
    m_pFixtureDef->friction = 0.2f;
    m_pFixtureDef->restitution = 0.0f;
    m_pFixtureDef->density = 0.0f;
    m_pFixtureDef->isSensor = false;
    m_pFixtureDef->filter.categoryBits = 1;
    m_pFixtureDef->filter.maskBits = 0xFFFF;
    m_pFixtureDef->filter.groupIndex = 0;
}

CPhysicsFixture::~CPhysicsFixture() {
    DeleteShape();
    delete m_pFixtureDef;
}

void CPhysicsFixture::DeleteShape() {
    delete m_pFixtureDef->shape;
    m_pFixtureDef->shape = nullptr;
    m_shapeKind = EPhysicsShape::None;
    m_points.clear();
    m_points.shrink_to_fit();
    m_pointCount = 0;
    m_pointCapacity = 0;
}

void CPhysicsFixture::AllocVertices(int n) {
    m_pointCapacity = n;
    m_points.resize((size_t)n);
}

void CPhysicsFixture::SetCircleShape(float radius) {
    DeleteShape();
    auto* circle = new b2CircleShape();
    circle->m_radius = radius;
    circle->m_p.SetZero();
    m_pFixtureDef->shape = circle;
    m_shapeKind = EPhysicsShape::Circle;
}

void CPhysicsFixture::SetBoxShape(float halfWidth, float halfHeight) {
    DeleteShape();
    auto* box = new b2PolygonShape();
    box->SetAsBox(halfWidth, halfHeight);
    m_pFixtureDef->shape = box;
    m_shapeKind = EPhysicsShape::Box;
}

void CPhysicsFixture::SetEdgeShape(float x1, float y1, float x2, float y2) {
    DeleteShape();
    auto* edge = new b2EdgeShape();
    edge->SetTwoSided(b2Vec2(x1, y1), b2Vec2(x2, y2));
    m_pFixtureDef->shape = edge;
    m_shapeKind = EPhysicsShape::Edge;
    AllocVertices(2);
    m_points[0] = b2Vec2(x1, y1);
    m_points[1] = b2Vec2(x2, y2);
    m_pointCount = 2;
}

void CPhysicsFixture::SetPolygonShape() {
    DeleteShape();
    m_pFixtureDef->shape = new b2PolygonShape();
    m_shapeKind = EPhysicsShape::Polygon;
    AllocVertices(kPhysicsInitialPointCapacity);
}

void CPhysicsFixture::SetChainShape(bool loop) {
    DeleteShape();
    m_pFixtureDef->shape = new b2ChainShape();
    m_shapeKind = EPhysicsShape::Chain;
    m_chainLoop = loop;
    AllocVertices(kPhysicsInitialPointCapacity);
}

bool CPhysicsFixture::AddShapePoint(float x, float y) {
    if (m_pFixtureDef->shape == nullptr) {
        OvError("%s", kNoShape);
        return false;
    }
    if (m_shapeKind == EPhysicsShape::Chain) {
        if (m_pointCount >= m_pointCapacity) AllocVertices(m_pointCount * 3 / 2);
        m_points[(size_t)m_pointCount++] = b2Vec2(x, y);
        return true;
    }
    if (m_shapeKind != EPhysicsShape::Polygon || m_pointCount >= kPhysicsMaxPolygonPoints) return false;
    m_points[(size_t)m_pointCount++] = b2Vec2(x, y);
    return CheckPolygonIntegrity();
}

bool CPhysicsFixture::CheckPolygonIntegrity() {
    const int n = m_pointCount;
    if (n < 3) return true;
    for (int i = 0; i < n; ++i) {
        const int next = (i + 1) % n;
        const b2Vec2 e = m_points[(size_t)next] - m_points[(size_t)i];
        for (int j = 0; j < n; ++j) {
            if (j == i || j == next) continue;
            const b2Vec2 d = m_points[(size_t)j] - m_points[(size_t)i];
            if (e.x * d.y - e.y * d.x <= -0.00001f) {
                OvError(kConcave, m_id);
                return false;
            }
        }
    }
    return true;
}

bool CPhysicsFixture::Finalise(CInstance* instance) {
    const b2Shape* shape = m_pFixtureDef->shape;
    if (shape == nullptr) return true;
    // A negative radius inverts the shape's bounding box and an empty or
    // inverted box has no area: the library asserts on both.
    if (m_shapeKind == EPhysicsShape::Circle && !(shape->m_radius >= 0.0f)) {
        OvError("Invalid circle shape fixture for %.1024s: the radius must be 0 or more",
                InstanceObjectName(instance));
        return false;
    }
    if (m_shapeKind == EPhysicsShape::Box) {
        const b2Vec2& corner = static_cast<const b2PolygonShape*>(shape)->m_vertices[2];
        if (!(corner.x > 0.5f * b2_linearSlop && corner.y > 0.5f * b2_linearSlop)) {
            OvError("Invalid box shape fixture for %.1024s: the half width and height must be above 0",
                    InstanceObjectName(instance));
            return false;
        }
    }
    if (m_pointCapacity == 0) return true;
    if (m_shapeKind == EPhysicsShape::Chain) {
        if (!ChainAcceptable(m_points.data(), m_pointCount, m_chainLoop)) {
            OvError("Invalid chain shape fixture for %.1024s: too few points or points too close together",
                    InstanceObjectName(instance));
            return false;
        }
        // Rebuilt from the points each time, so one definition binds anywhere.
        delete m_pFixtureDef->shape;
        auto* chain = new b2ChainShape();
        m_pFixtureDef->shape = chain;
        if (m_chainLoop) {
            chain->CreateLoop(m_points.data(), m_pointCount);
        } else {
            // Ghost vertices continue the end segments straight on, so a body
            // sliding over the chain's ends meets no phantom corner.
            const b2Vec2& first = m_points[0];
            const b2Vec2& last = m_points[(size_t)m_pointCount - 1];
            const b2Vec2 prev = first + (first - m_points[1]);
            const b2Vec2 next = last + (last - m_points[(size_t)m_pointCount - 2]);
            chain->CreateChain(m_points.data(), m_pointCount, prev, next);
        }
        return true;
    }
    if (m_shapeKind == EPhysicsShape::Polygon) {
        if (m_pointCount <= 2) {
            OvError("Too few vertices in polygon shape fixture for %.1024s", InstanceObjectName(instance));
            return false;
        }
        if (!PolygonAcceptable(m_points.data(), m_pointCount)) {
            OvError("Invalid polygon shape fixture for %.1024s: points too close together or in a line",
                    InstanceObjectName(instance));
            return false;
        }
        static_cast<b2PolygonShape*>(const_cast<b2Shape*>(m_pFixtureDef->shape))
            ->Set(m_points.data(), m_pointCount);
    }
    return true;
}

void CPhysicsFixture::SetDensity(float density) {
    m_pFixtureDef->density = density;
}

void CPhysicsFixture::SetRestitution(float restitution) {
    m_pFixtureDef->restitution = restitution;
}

void CPhysicsFixture::SetFriction(float friction) {
    m_pFixtureDef->friction = friction < 0.0f ? 0.0f : friction;
}

void CPhysicsFixture::SetCollisionGroup(int group) {
    m_pFixtureDef->filter.groupIndex = (int16_t)(uint16_t)(group & 0xFFFF);
}

void CPhysicsFixture::SetSensor(bool sensor) {
    m_pFixtureDef->isSensor = sensor;
}

CPhysicsFixture* CPhysicsFixtureFactory::CreateFixture() {
    auto* fixture = new CPhysicsFixture(++g_lastFixtureId);
    Table()[fixture->m_id] = fixture;
    return fixture;
}

CPhysicsFixture* CPhysicsFixtureFactory::FindFixture(int id) {
    auto it = Table().find(id);
    return it == Table().end() ? nullptr : it->second;
}

bool CPhysicsFixtureFactory::DestroyFixture(int id) {
    auto it = Table().find(id);
    if (it == Table().end()) return false;
    delete it->second;
    Table().erase(it);
    return true;
}

int CPhysicsFixtureFactory::LiveCount() {
    return (int)Table().size();
}

void CPhysicsFixtureFactory::Reset() {
    for (auto& entry : Table())
        delete entry.second;
    Table().clear();
    g_lastFixtureId = 0;
}
