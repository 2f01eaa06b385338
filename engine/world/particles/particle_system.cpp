// Particle storage, groups and the solver step (see particle_system.h).
#include "engine/world/particles/particle_system.h"

#include <algorithm>
#include <cmath>

#include <box2d/b2_distance.h>

namespace {

// Lattice spacing as a fraction of the diameter, and the pressure limits.
constexpr float kStrideFactor = 0.75f;
constexpr float kMinWeight = 1.0f;
constexpr float kMaxPressure = 0.25f;

// Collects the non-sensor fixtures whose boxes meet the query box.
class FixtureCollector : public b2QueryCallback {
public:
    std::vector<b2Fixture*> fixtures;
    bool ReportFixture(b2Fixture* fixture) override {
        if (!fixture->IsSensor()) fixtures.push_back(fixture);
        return true;
    }
};

} // namespace

CParticleSystem::CParticleSystem(b2World* world) : m_pWorld(world) {}

CParticleSystem::~CParticleSystem() {
    for (CParticleGroup* g : m_groups)
        delete g;
}

void CParticleSystem::SetRadius(float radius) {
    if (radius > 0.0f) m_radius = radius;
}

void CParticleSystem::SetDensity(float density) {
    if (density > 0.0f) m_density = density;
}

float CParticleSystem::ParticleMass() const {
    const float stride = 2.0f * m_radius * kStrideFactor;
    return m_density * stride * stride;
}

// --- particles -----------------------------------------------------------------------------

int CParticleSystem::Create(uint32_t flags, b2Vec2 position, b2Vec2 velocity, uint32_t colour,
                            int32_t category) {
    if (m_maxCount > 0 && GetCount() >= m_maxCount) return -1;
    m_position.push_back(position);
    m_velocity.push_back((flags & kParticleWall) ? b2Vec2(0.0f, 0.0f) : velocity);
    m_colour.push_back(colour);
    m_flags.push_back(flags);
    m_category.push_back(category);
    m_group.push_back(nullptr);
    if (flags & kParticleZombie) m_hasZombies = true;
    return GetCount() - 1;
}

void CParticleSystem::Destroy(int index) {
    if (index < 0 || index >= GetCount()) return;
    m_flags[(size_t)index] |= kParticleZombie;
    m_hasZombies = true;
}

int CParticleSystem::DestroyInShape(const b2Shape& shape, const b2Transform& xf) {
    int n = 0;
    for (int i = 0; i < GetCount(); ++i) {
        if (m_flags[(size_t)i] & kParticleZombie) continue;
        if (shape.TestPoint(xf, m_position[(size_t)i])) {
            Destroy(i);
            ++n;
        }
    }
    return n;
}

void CParticleSystem::SetFlags(int index, uint32_t flags) {
    if (index < 0 || index >= GetCount()) return;
    m_flags[(size_t)index] = flags;
    if (flags & kParticleZombie) m_hasZombies = true;
}

void CParticleSystem::SetCategoryFlags(int32_t category, uint32_t flags) {
    for (int i = 0; i < GetCount(); ++i)
        if (category == 0 || m_category[(size_t)i] == category) SetFlags(i, flags);
}

// --- groups --------------------------------------------------------------------------------

CParticleGroup* CParticleSystem::CreateGroup(const ParticleGroupDef& def) {
    const ParticleGroupShape& s = def.shape;
    b2CircleShape circle;
    b2PolygonShape polygon;
    const b2Shape* shape = nullptr;
    switch (s.kind) {
    case ParticleShapeKind::Circle:
        circle.m_radius = s.radius;
        shape = &circle;
        break;
    case ParticleShapeKind::Box:
        polygon.SetAsBox(s.halfWidth, s.halfHeight);
        shape = &polygon;
        break;
    case ParticleShapeKind::Polygon:
        // The library asserts on fewer than 3 points: refuse them here.
        if (s.pointCount < 3) return nullptr;
        polygon.Set(s.points, s.pointCount);
        shape = &polygon;
        break;
    case ParticleShapeKind::None:
        return nullptr;
    }
    const b2Transform xf(def.position, b2Rot(def.angle));
    b2AABB box;
    shape->ComputeAABB(&box, xf, 0);
    const float stride = 2.0f * m_radius * kStrideFactor;

    auto* group = new CParticleGroup();
    group->m_first = GetCount();
    group->m_groupFlags = def.groupFlags;
    group->m_position = def.position;
    group->m_angle = def.angle;
    group->m_strength = def.strength;
    group->m_category = def.category;
    m_groups.push_back(group);
    for (float y = std::floor(box.lowerBound.y / stride) * stride; y < box.upperBound.y; y += stride) {
        for (float x = std::floor(box.lowerBound.x / stride) * stride; x < box.upperBound.x; x += stride) {
            const b2Vec2 p(x, y);
            if (!shape->TestPoint(xf, p)) continue;
            const b2Vec2 v = def.linearVelocity + b2Cross(def.angularVelocity, p - def.position);
            const int index = Create(def.flags, p, v, def.colour, def.category);
            if (index < 0) break;
            m_group[(size_t)index] = group;
            ++group->m_count;
        }
    }
    return group;
}

void CParticleSystem::Reorder(const std::vector<int>& order) {
    auto apply = [&order](auto& v) {
        auto copy = v;
        for (size_t i = 0; i < order.size(); ++i)
            v[i] = copy[(size_t)order[i]];
    };
    apply(m_position);
    apply(m_velocity);
    apply(m_colour);
    apply(m_flags);
    apply(m_category);
    apply(m_group);
    RecountGroups();
}

void CParticleSystem::RecountGroups() {
    for (CParticleGroup* g : m_groups) {
        g->m_count = 0;
        g->m_first = std::min(g->m_first, GetCount());
    }
    for (int i = GetCount() - 1; i >= 0; --i) {
        CParticleGroup* g = m_group[(size_t)i];
        if (g == nullptr) continue;
        g->m_first = i;
        ++g->m_count;
    }
}

void CParticleSystem::JoinGroups(CParticleGroup* a, CParticleGroup* b) {
    if (a == nullptr || b == nullptr || a == b) return;
    // New order: every particle outside b, with b's range inserted right
    // after a's last particle.
    const int bEnd = b->m_first + b->m_count;
    const int aEnd = a->m_first + a->m_count;
    std::vector<int> order;
    order.reserve((size_t)GetCount());
    for (int i = 0; i < GetCount(); ++i)
        if (i < b->m_first || i >= bEnd) order.push_back(i);
    const int at = aEnd <= b->m_first ? aEnd : aEnd - b->m_count;
    std::vector<int> moved;
    for (int j = b->m_first; j < bEnd; ++j) {
        moved.push_back(j);
        m_group[(size_t)j] = a;
    }
    order.insert(order.begin() + at, moved.begin(), moved.end());
    m_groups.erase(std::find(m_groups.begin(), m_groups.end(), b));
    delete b;
    Reorder(order);
}

void CParticleSystem::DestroyGroup(CParticleGroup* group) {
    if (group == nullptr) return;
    for (int i = group->m_first; i < group->m_first + group->m_count; ++i) {
        Destroy(i);
        m_group[(size_t)i] = nullptr;
    }
    m_groups.erase(std::find(m_groups.begin(), m_groups.end(), group));
    delete group;
}

float CParticleSystem::GetGroupMass(const CParticleGroup* group) const {
    return (float)group->m_count * ParticleMass();
}

b2Vec2 CParticleSystem::GetGroupCenter(const CParticleGroup* group) const {
    b2Vec2 c(0.0f, 0.0f);
    if (group->m_count == 0) return c;
    for (int i = group->m_first; i < group->m_first + group->m_count; ++i)
        c += m_position[(size_t)i];
    return (1.0f / (float)group->m_count) * c;
}

b2Vec2 CParticleSystem::GetGroupLinearVelocity(const CParticleGroup* group) const {
    b2Vec2 v(0.0f, 0.0f);
    if (group->m_count == 0) return v;
    for (int i = group->m_first; i < group->m_first + group->m_count; ++i)
        v += m_velocity[(size_t)i];
    return (1.0f / (float)group->m_count) * v;
}

float CParticleSystem::GetGroupInertia(const CParticleGroup* group) const {
    const b2Vec2 c = GetGroupCenter(group);
    float sum = 0.0f;
    for (int i = group->m_first; i < group->m_first + group->m_count; ++i)
        sum += b2Dot(m_position[(size_t)i] - c, m_position[(size_t)i] - c);
    return sum * ParticleMass();
}

float CParticleSystem::GetGroupAngularVelocity(const CParticleGroup* group) const {
    const float inertia = GetGroupInertia(group);
    if (inertia <= 0.0f) return 0.0f;
    const b2Vec2 c = GetGroupCenter(group), v = GetGroupLinearVelocity(group);
    float l = 0.0f;
    for (int i = group->m_first; i < group->m_first + group->m_count; ++i)
        l += b2Cross(m_position[(size_t)i] - c, m_velocity[(size_t)i] - v);
    return l * ParticleMass() / inertia;
}

// --- the step ------------------------------------------------------------------------------

void CParticleSystem::Step(float dt) {
    if (dt <= 0.0f || m_position.empty()) {
        if (m_hasZombies) Compact();
        return;
    }
    const b2Vec2 g = dt * m_gravityScale * m_pWorld->GetGravity();
    const float keep = std::max(0.0f, 1.0f - dt * m_damping * 0.1f);
    const size_t n = m_position.size();
    for (size_t i = 0; i < n; ++i) {
        if (m_flags[i] & kParticleWall) continue;
        m_velocity[i] = keep * (m_velocity[i] + g);
    }
    SolvePressure(dt);
    SolveRigid(dt);
    SolveCollision(dt);
    for (size_t i = 0; i < n; ++i)
        if (!(m_flags[i] & kParticleWall)) m_position[i] += dt * m_velocity[i];
    if (m_hasZombies) Compact();
}

void CParticleSystem::SolvePressure(float dt) {
    const size_t n = m_position.size();
    const float diameter = 2.0f * m_radius;
    const float invDiameter = 1.0f / diameter;
    // Neighbour grid of one diameter per cell: particles sorted by cell (row
    // by row), so each particle meets the rest of its own cell and the cell to
    // its right by walking on, and the three cells of the next row through a
    // cursor that only moves forward.
    auto tag = [](int cx, int cy) {
        return (uint64_t)(uint32_t)(cy + 0x40000000) << 32 | (uint32_t)(cx + 0x40000000);
    };
    m_proxies.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const b2Vec2 p = m_position[i];
        m_proxies[i] = {tag((int)std::floor(p.x * invDiameter), (int)std::floor(p.y * invDiameter)), (int)i};
    }
    std::sort(m_proxies.begin(), m_proxies.end(),
              [](const Proxy& l, const Proxy& r) { return l.tag < r.tag; });
    m_pairs.clear();
    m_weight.assign(n, 0.0f);
    auto meet = [&](int a, int b) {
        const b2Vec2 delta = m_position[(size_t)b] - m_position[(size_t)a];
        const float d2 = b2Dot(delta, delta);
        if (d2 >= diameter * diameter) return;
        const float dist = std::sqrt(d2);
        const float w = 1.0f - dist * invDiameter;
        const b2Vec2 normal = dist > b2_epsilon ? (1.0f / dist) * delta : b2Vec2(0.0f, 1.0f);
        m_pairs.push_back({a, b, w, normal});
        m_weight[(size_t)a] += w;
        m_weight[(size_t)b] += w;
    };
    size_t below = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint64_t t = m_proxies[i].tag;
        const int a = m_proxies[i].index;
        const uint64_t rightEnd = t + 1; // this cell and the next in the row
        for (size_t j = i + 1; j < n && m_proxies[j].tag <= rightEnd; ++j)
            meet(a, m_proxies[j].index);
        const uint64_t lowFirst = t + (1ull << 32) - 1, lowEnd = t + (1ull << 32) + 1;
        while (below < n && m_proxies[below].tag < lowFirst)
            ++below;
        for (size_t j = below; j < n && m_proxies[j].tag <= lowEnd; ++j)
            meet(a, m_proxies[j].index);
    }
    // Pressure from each particle's weight sum pushes overlapping pairs apart.
    const float criticalVelocity = diameter / dt;
    const float pressurePerWeight = m_pressureStrength * m_density * criticalVelocity * criticalVelocity;
    for (size_t i = 0; i < n; ++i) {
        const float w = m_weight[i];
        m_weight[i] = pressurePerWeight * std::max(0.0f, std::min(w - kMinWeight, kMaxPressure));
    }
    const float velocityPerPressure = dt / (m_density * diameter);
    for (const Pair& p : m_pairs) {
        const float h = m_weight[(size_t)p.a] + m_weight[(size_t)p.b];
        const b2Vec2 f = velocityPerPressure * p.w * h * p.normal;
        const bool wallA = m_flags[(size_t)p.a] & kParticleWall, wallB = m_flags[(size_t)p.b] & kParticleWall;
        // Overlap alone also separates (so two particles can never merge).
        const b2Vec2 sep = (0.25f * p.w * diameter / dt) * p.normal;
        if (!wallA) m_velocity[(size_t)p.a] -= (wallB ? 2.0f : 1.0f) * (f + 0.5f * sep);
        if (!wallB) m_velocity[(size_t)p.b] += (wallA ? 2.0f : 1.0f) * (f + 0.5f * sep);
    }
}

void CParticleSystem::SolveRigid(float dt) {
    for (CParticleGroup* g : m_groups) {
        if (!(g->m_groupFlags & kParticleGroupRigid) || g->m_count == 0) continue;
        const b2Vec2 c = GetGroupCenter(g), v = GetGroupLinearVelocity(g);
        const float w = GetGroupAngularVelocity(g);
        for (int i = g->m_first; i < g->m_first + g->m_count; ++i)
            m_velocity[(size_t)i] = v + b2Cross(w, m_position[(size_t)i] - c);
        g->m_position += dt * v;
        g->m_angle += dt * w;
    }
}

void CParticleSystem::SolveCollision(float dt) {
    const size_t n = m_position.size();
    b2AABB all;
    all.lowerBound = all.upperBound = m_position[0];
    for (size_t i = 0; i < n; ++i) {
        const b2Vec2 p1 = m_position[i], p2 = p1 + dt * m_velocity[i];
        all.lowerBound = b2Min(all.lowerBound, b2Min(p1, p2));
        all.upperBound = b2Max(all.upperBound, b2Max(p1, p2));
    }
    const b2Vec2 margin(m_radius, m_radius);
    all.lowerBound -= margin;
    all.upperBound += margin;
    FixtureCollector found;
    m_pWorld->QueryAABB(&found, all);
    if (found.fixtures.empty()) return;

    b2CircleShape point;
    point.m_radius = 0.0f;
    for (b2Fixture* fixture : found.fixtures) {
        const b2Shape* shape = fixture->GetShape();
        const b2Transform& xf = fixture->GetBody()->GetTransform();
        for (int child = 0; child < shape->GetChildCount(); ++child) {
            b2AABB box;
            shape->ComputeAABB(&box, xf, child);
            box.lowerBound -= margin;
            box.upperBound += margin;
            b2DistanceProxy proxy;
            proxy.Set(shape, child);
            for (size_t i = 0; i < n; ++i) {
                if (m_flags[i] & kParticleWall) continue;
                b2Vec2& v = m_velocity[i];
                const b2Vec2 p1 = m_position[i], p2 = p1 + dt * v;
                if (std::max(p1.x, p2.x) < box.lowerBound.x || std::min(p1.x, p2.x) > box.upperBound.x ||
                    std::max(p1.y, p2.y) < box.lowerBound.y || std::min(p1.y, p2.y) > box.upperBound.y)
                    continue;
                // The move crosses the surface: stop on it, just outside.
                b2RayCastInput ray{p1, p2, 1.0f};
                b2RayCastOutput hit;
                if (shape->RayCast(&hit, ray, xf, child)) {
                    const b2Vec2 at =
                        (1.0f - hit.fraction) * p1 + hit.fraction * p2 + b2_linearSlop * hit.normal;
                    v = (1.0f / dt) * (at - p1);
                    const float vn = b2Dot(v, hit.normal);
                    if (vn < 0.0f) v -= vn * hit.normal;
                    continue;
                }
                // Closer than the radius: no further approach, and a gentle push out.
                b2DistanceInput in;
                in.proxyA = proxy;
                in.proxyB.Set(&point, 0);
                in.transformA = xf;
                in.transformB = b2Transform(p1, b2Rot(0.0f));
                in.useRadii = true;
                b2SimplexCache cache;
                cache.count = 0;
                b2DistanceOutput out;
                b2Distance(&out, &cache, &in);
                if (out.distance >= m_radius || out.distance <= 0.0f) continue;
                const b2Vec2 normal = (1.0f / out.distance) * (p1 - out.pointA);
                const float vn = b2Dot(v, normal);
                if (vn < 0.0f) v -= vn * normal;
                v += (0.5f * (m_radius - out.distance) / dt) * normal;
            }
        }
    }
}

void CParticleSystem::Compact() {
    size_t to = 0;
    for (size_t i = 0; i < m_position.size(); ++i) {
        if (m_flags[i] & kParticleZombie) continue;
        if (to != i) {
            m_position[to] = m_position[i];
            m_velocity[to] = m_velocity[i];
            m_colour[to] = m_colour[i];
            m_flags[to] = m_flags[i];
            m_category[to] = m_category[i];
            m_group[to] = m_group[i];
        }
        ++to;
    }
    m_position.resize(to);
    m_velocity.resize(to);
    m_colour.resize(to);
    m_flags.resize(to);
    m_category.resize(to);
    m_group.resize(to);
    m_hasZombies = false;
    RecountGroups();
}
