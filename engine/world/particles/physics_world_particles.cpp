// The physics world's particle operations: unit conversion (pixels to metres
// with the world's scale), the group definition and its numbered slots and
// the sprite drawing of particles (the buffer export is in
// engine/builtins/physics_particle_data.cpp, beside the buffer).
#include <algorithm>
#include <cmath>

#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/graphics/sprite/sprite.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/graphics/world_transform.h"
#include "engine/world/particles/particle_system.h"
#include "engine/world/physics_debug_draw.h"
#include "engine/world/physics_world.h"

namespace {

constexpr float kPi = 3.14159265358979323846f;

// Engine colour 0xBBGGRR and alpha 0..1 as the bytes red, green, blue, alpha.
uint32_t ParticleColour(uint32_t colour, float alpha) {
    const uint32_t a = (uint32_t)(int)(alpha * 255.0f) & 0xFFu;
    return (colour & 0xFFFFFFu) | a << 24;
}

// The sprite frame's entry and its page, or false when nothing can be drawn.
bool FrameEntry(int sprite, int frame, CSprite** outSprite, const OvTPageEntry** outEntry,
                RTexture** outPage) {
    CSprite* s = Sprite_Data(sprite);
    if (s == nullptr || s->i_numFrames <= 0 || s->i_ppTPE == nullptr) return false;
    int f = frame % s->i_numFrames;
    if (f < 0) f += s->i_numFrames;
    const OvTPageEntry* e = s->i_ppTPE[f];
    if (e == nullptr) return false;
    RTexture* page = GR_Texture_Get(e->tp, false, false, false, true);
    if (page == nullptr || page->texture == nullptr) return false;
    *outSprite = s;
    *outEntry = e;
    *outPage = page;
    return true;
}

bool Selected(uint32_t flags, int32_t category, uint32_t typeFlags, int32_t wanted) {
    return (flags == 0 || (flags & typeFlags) != 0) && (wanted == 0 || category == wanted);
}

// Six vertices of one quad, corners relative to (x, y).
void WriteQuad(SVertex_Float* v, float x, float y, const float* ox, const float* oy, uint32_t colour,
               const float* u, const float* w) {
    static const int kOrder[6] = {0, 1, 2, 2, 3, 0}; // TL, TR, BR, BR, BL, TL
    for (int k = 0; k < 6; ++k) {
        const int i = kOrder[k];
        v[k] = {x + ox[i], y + oy[i], GR_Depth, colour, u[i], w[i]};
    }
}

} // namespace

// --- particles -----------------------------------------------------------------------------

int CPhysicsWorld::CreateParticle(uint32_t flags, float x, float y, float vx, float vy, uint32_t colour,
                                  float alpha, int32_t category) {
    const float s = m_pixelToMetreScale;
    return m_pParticles->Create(flags, b2Vec2(x * s, y * s), b2Vec2(vx * s, vy * s),
                                ParticleColour(colour, alpha), category);
}

void CPhysicsWorld::DeleteParticle(int index) {
    m_pParticles->Destroy(index);
}

int CPhysicsWorld::DeleteParticleCircleRegion(float x, float y, float radius) {
    b2CircleShape circle;
    circle.m_radius = radius * m_pixelToMetreScale;
    const b2Transform xf(b2Vec2(x * m_pixelToMetreScale, y * m_pixelToMetreScale), b2Rot(0.0f));
    return m_pParticles->DestroyInShape(circle, xf);
}

int CPhysicsWorld::DeleteParticleBoxRegion(float x, float y, float halfWidth, float halfHeight) {
    b2PolygonShape box;
    box.SetAsBox(std::fabs(halfWidth * m_pixelToMetreScale), std::fabs(halfHeight * m_pixelToMetreScale));
    const b2Transform xf(b2Vec2(x * m_pixelToMetreScale, y * m_pixelToMetreScale), b2Rot(0.0f));
    return m_pParticles->DestroyInShape(box, xf);
}

int CPhysicsWorld::DeleteParticlePolyRegion(const float* points, int count) {
    if (points == nullptr || count < 3) return 0;
    count = std::min(count, (int)b2_maxPolygonVertices);
    b2Vec2 v[b2_maxPolygonVertices];
    for (int i = 0; i < count; ++i)
        v[i] = b2Vec2(points[2 * i] * m_pixelToMetreScale, points[2 * i + 1] * m_pixelToMetreScale);
    b2PolygonShape polygon;
    polygon.Set(v, count);
    return m_pParticles->DestroyInShape(polygon, b2Transform(b2Vec2(0.0f, 0.0f), b2Rot(0.0f)));
}

void CPhysicsWorld::SetParticleFlags(int index, uint32_t flags) {
    m_pParticles->SetFlags(index, flags);
}

void CPhysicsWorld::SetParticleCategoryFlags(int32_t category, uint32_t flags) {
    m_pParticles->SetCategoryFlags(category, flags);
}

int CPhysicsWorld::GetParticleCount() const {
    return m_pParticles->GetCount();
}
int CPhysicsWorld::GetParticleMaxCount() const {
    return m_pParticles->GetMaxCount();
}
void CPhysicsWorld::SetParticleMaxCount(int count) {
    m_pParticles->SetMaxCount(count);
}
float CPhysicsWorld::GetParticleRadius() const {
    return m_pParticles->GetRadius();
}
void CPhysicsWorld::SetParticleRadius(float radius) {
    m_pParticles->SetRadius(radius);
}
float CPhysicsWorld::GetParticleDensity() const {
    return m_pParticles->GetDensity();
}
void CPhysicsWorld::SetParticleDensity(float density) {
    m_pParticles->SetDensity(density);
}
float CPhysicsWorld::GetParticleDamping() const {
    return m_pParticles->GetDamping();
}
void CPhysicsWorld::SetParticleDamping(float damping) {
    m_pParticles->SetDamping(damping);
}
float CPhysicsWorld::GetParticleGravityScale() const {
    return m_pParticles->GetGravityScale();
}
void CPhysicsWorld::SetParticleGravityScale(float scale) {
    m_pParticles->SetGravityScale(scale);
}

// --- group definition ----------------------------------------------------------------------

void CPhysicsWorld::BeginParticleGroup(uint32_t flags, uint32_t groupFlags, float x, float y, float angle,
                                       float vx, float vy, float angularVelocity, uint32_t colour,
                                       float alpha, float strength, int32_t category) {
    ParticleGroupDef& d = *m_pGroupDef;
    const float s = m_pixelToMetreScale;
    d.flags = flags;
    d.groupFlags = groupFlags;
    d.position = b2Vec2(x * s, y * s);
    d.angle = angle * -kPi / 180.0f;
    d.linearVelocity = b2Vec2(vx * s, vy * s);
    d.angularVelocity = angularVelocity * kPi / 180.0f;
    d.colour = ParticleColour(colour, alpha);
    d.strength = strength;
    d.destroyAutomatically = true;
    d.category = category;
}

void CPhysicsWorld::ParticleGroupCircle(float radius) {
    m_pGroupDef->shape = ParticleGroupShape();
    m_pGroupDef->shape.kind = ParticleShapeKind::Circle;
    m_pGroupDef->shape.radius = std::fabs(radius * m_pixelToMetreScale);
}

void CPhysicsWorld::ParticleGroupBox(float halfWidth, float halfHeight) {
    ParticleGroupShape& shape = m_pGroupDef->shape;
    shape = ParticleGroupShape();
    shape.kind = ParticleShapeKind::Box;
    shape.halfWidth = (halfWidth == 0.0f ? 1.0f : halfWidth) * m_pixelToMetreScale;
    shape.halfHeight = (halfHeight == 0.0f ? 1.0f : halfHeight) * m_pixelToMetreScale;
}

void CPhysicsWorld::ParticleGroupPoly() {
    m_pGroupDef->shape = ParticleGroupShape();
    m_pGroupDef->shape.kind = ParticleShapeKind::Polygon;
}

void CPhysicsWorld::ParticleGroupAddPoint(float x, float y) {
    ParticleGroupShape& shape = m_pGroupDef->shape;
    if (shape.kind != ParticleShapeKind::Polygon || shape.pointCount >= 8) return;
    shape.points[shape.pointCount++] = b2Vec2(x * m_pixelToMetreScale, y * m_pixelToMetreScale);
}

const ParticleGroupDef& CPhysicsWorld::GetParticleGroupDef() const {
    return *m_pGroupDef;
}

int CPhysicsWorld::EndParticleGroup() {
    CParticleGroup* group = m_pParticles->CreateGroup(*m_pGroupDef);
    if (group == nullptr) return -1;
    for (size_t i = 0; i < m_particleGroups.size(); ++i) {
        if (m_particleGroups[i] == nullptr) {
            m_particleGroups[i] = group;
            return (int)i;
        }
    }
    const size_t slot = m_particleGroups.size();
    m_particleGroups.resize((slot * 3 + 3) / 2, nullptr);
    m_particleGroups[slot] = group;
    return (int)slot;
}

// --- group slots ---------------------------------------------------------------------------

CParticleGroup* CPhysicsWorld::GetParticleGroup(int slot) const {
    if (slot < 0 || slot >= (int)m_particleGroups.size()) return nullptr;
    return m_particleGroups[(size_t)slot];
}

void CPhysicsWorld::JoinParticleGroups(int slotA, int slotB) {
    CParticleGroup* a = GetParticleGroup(slotA);
    CParticleGroup* b = GetParticleGroup(slotB);
    if (a == nullptr || b == nullptr || a == b) return;
    m_pParticles->JoinGroups(a, b);
    m_particleGroups[(size_t)slotB] = nullptr;
}

void CPhysicsWorld::DeleteParticleGroup(int slot) {
    CParticleGroup* g = GetParticleGroup(slot);
    if (g == nullptr) return;
    m_pParticles->DestroyGroup(g);
    m_particleGroups[(size_t)slot] = nullptr;
}

void CPhysicsWorld::SetParticleGroupFlags(int slot, uint32_t flags) {
    if (CParticleGroup* g = GetParticleGroup(slot)) g->SetGroupFlags(flags);
}

uint32_t CPhysicsWorld::GetParticleGroupFlags(int slot) const {
    const CParticleGroup* g = GetParticleGroup(slot);
    return g != nullptr ? g->GetGroupFlags() : 0;
}

int CPhysicsWorld::GetParticleGroupCount(int slot) const {
    const CParticleGroup* g = GetParticleGroup(slot);
    return g != nullptr ? g->Count() : 0;
}

float CPhysicsWorld::GetParticleGroupMass(int slot) const {
    const CParticleGroup* g = GetParticleGroup(slot);
    return g != nullptr ? m_pParticles->GetGroupMass(g) : 0.0f;
}

float CPhysicsWorld::GetParticleGroupInertia(int slot) const {
    const CParticleGroup* g = GetParticleGroup(slot);
    return g != nullptr ? m_pParticles->GetGroupInertia(g) : 0.0f;
}

float CPhysicsWorld::GetParticleGroupCentreX(int slot) const {
    const CParticleGroup* g = GetParticleGroup(slot);
    return g != nullptr ? m_pParticles->GetGroupCenter(g).x / m_pixelToMetreScale : 0.0f;
}

float CPhysicsWorld::GetParticleGroupCentreY(int slot) const {
    const CParticleGroup* g = GetParticleGroup(slot);
    return g != nullptr ? m_pParticles->GetGroupCenter(g).y / m_pixelToMetreScale : 0.0f;
}

float CPhysicsWorld::GetParticleGroupVelocityX(int slot) const {
    const CParticleGroup* g = GetParticleGroup(slot);
    return g != nullptr ? m_pParticles->GetGroupLinearVelocity(g).x / m_pixelToMetreScale : 0.0f;
}

float CPhysicsWorld::GetParticleGroupVelocityY(int slot) const {
    const CParticleGroup* g = GetParticleGroup(slot);
    return g != nullptr ? m_pParticles->GetGroupLinearVelocity(g).y / m_pixelToMetreScale : 0.0f;
}

float CPhysicsWorld::GetParticleGroupOmega(int slot) const {
    const CParticleGroup* g = GetParticleGroup(slot);
    return g != nullptr ? m_pParticles->GetGroupAngularVelocity(g) * 180.0f / kPi : 0.0f;
}

float CPhysicsWorld::GetParticleGroupX(int slot) const {
    const CParticleGroup* g = GetParticleGroup(slot);
    return g != nullptr ? g->GetPosition().x / m_pixelToMetreScale : 0.0f;
}

float CPhysicsWorld::GetParticleGroupY(int slot) const {
    const CParticleGroup* g = GetParticleGroup(slot);
    return g != nullptr ? g->GetPosition().y / m_pixelToMetreScale : 0.0f;
}

float CPhysicsWorld::GetParticleGroupAngle(int slot) const {
    const CParticleGroup* g = GetParticleGroup(slot);
    return g != nullptr ? g->GetAngle() * 180.0f / kPi : 0.0f;
}

// --- drawing -------------------------------------------------------------------------------

void CPhysicsWorld::DrawParticles(uint32_t typeFlags, int32_t category, int sprite, int frame) {
    CSprite* s;
    const OvTPageEntry* e;
    RTexture* page;
    if (!FrameEntry(sprite, frame, &s, &e, &page)) return;
    const CParticleSystem& ps = *m_pParticles;
    const int count = ps.GetCount();
    int selected = 0;
    for (int i = 0; i < count; ++i)
        selected += Selected(ps.Flags()[i], ps.Categories()[i], typeFlags, category);
    if (selected == 0) return;

    const float left = (float)(e->xoff - s->i_xOrigin), top = (float)(e->yoff - s->i_yOrigin);
    const float w = (float)(e->cropw == 0 ? 1 : e->cropw), h = (float)(e->croph == 0 ? 1 : e->croph);
    const float ox[4] = {left, left + w, left + w, left}, oy[4] = {top, top, top + h, top + h};
    const float u0 = e->x * page->texelW, u1 = (e->x + e->w) * page->texelW;
    const float v0 = e->y * page->texelH, v1 = (e->y + e->h) * page->texelH;
    const float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
    const float inv = 1.0f / m_pixelToMetreScale;
    const int batchMax = std::max(6, Graphics::GetMaxDynamicVertexCount() / 6 * 6) / 6;

    int i = 0;
    while (selected > 0) {
        const int n = std::min(selected, batchMax);
        auto* v =
            static_cast<SVertex_Float*>(Graphics::AllocVerts(kPrimTriangleList, page->texture, 24, n * 6));
        if (v == nullptr) return;
        for (int done = 0; done < n; ++i) {
            if (!Selected(ps.Flags()[i], ps.Categories()[i], typeFlags, category)) continue;
            const uint32_t c = ps.Colours()[i];
            int alpha = (int)((float)(c >> 24) / 255.0f * 255.0f);
            alpha = std::clamp(alpha, 0, 255);
            const uint32_t colour = (uint32_t)alpha << 24 | (c & 0xFFFFFFu);
            WriteQuad(v + (size_t)done * 6, ps.Positions()[i].x * inv, ps.Positions()[i].y * inv, ox, oy,
                      colour, us, vs);
            ++done;
        }
        selected -= n;
    }
}

void CPhysicsWorld::DrawParticlesExt(uint32_t typeFlags, int32_t category, int sprite, int frame,
                                     float xscale, float yscale, float angle, uint32_t colour, float alpha) {
    CSprite* s;
    const OvTPageEntry* e;
    RTexture* page;
    if (!FrameEntry(sprite, frame, &s, &e, &page)) return;
    const CParticleSystem& ps = *m_pParticles;
    const int count = ps.GetCount();
    int selected = 0;
    for (int i = 0; i < count; ++i)
        selected += Selected(ps.Flags()[i], ps.Categories()[i], typeFlags, category);
    if (selected == 0) return;

    int a = (int)(alpha * 255.0f);
    a = std::clamp(a, 0, 255);
    const uint32_t packed = (uint32_t)a << 24 | (colour & 0xFFFFFFu);
    const float left = (float)(e->xoff - s->i_xOrigin) * xscale,
                top = (float)(e->yoff - s->i_yOrigin) * yscale;
    const float w = (float)(e->cropw == 0 ? 1 : e->cropw) * xscale;
    const float h = (float)(e->croph == 0 ? 1 : e->croph) * yscale;
    float ox[4] = {left, left + w, left + w, left}, oy[4] = {top, top, top + h, top + h};
    if (std::fabs(angle) >= 0.001f) {
        const float sn = std::sin(angle), cs = std::cos(angle);
        for (int k = 0; k < 4; ++k) {
            const float rx = ox[k] * cs + oy[k] * sn, ry = -ox[k] * sn + oy[k] * cs;
            ox[k] = rx;
            oy[k] = ry;
        }
    }
    const float u0 = e->x * page->texelW, u1 = (e->x + e->w) * page->texelW;
    const float v0 = e->y * page->texelH, v1 = (e->y + e->h) * page->texelH;
    const float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
    const float inv = 1.0f / m_pixelToMetreScale;
    auto* v =
        static_cast<SVertex_Float*>(Graphics::AllocVerts(kPrimTriangleList, page->texture, 24, selected * 6));
    if (v == nullptr) return;
    for (int i = 0, done = 0; done < selected; ++i) {
        if (!Selected(ps.Flags()[i], ps.Categories()[i], typeFlags, category)) continue;
        WriteQuad(v + (size_t)done * 6, ps.Positions()[i].x * inv, ps.Positions()[i].y * inv, ox, oy, packed,
                  us, vs);
        ++done;
    }
}

// The debug painter's particle layer: every particle as a circle of the radius.
void PhysicsParticles_DebugDraw(CPhysicsWorld* world, CPhysicsDebugRender* painter) {
    const CParticleSystem* ps = world->Particles();
    if (ps == nullptr || ps->GetCount() == 0) return;
    painter->DrawParticles(ps->Positions(), ps->GetRadius(), ps->Colours(), ps->GetCount());
}
