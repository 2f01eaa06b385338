// The physics debug painter and the two debug views: the whole world through
// the library's debug drawing, and one instance's shapes and joints.
#include "engine/world/physics_debug_draw.h"

#include <cmath>

#include "engine/graphics/draw_primitives.h"
#include "engine/world/physics_joint.h"
#include "engine/world/physics_object.h"
#include "engine/world/physics_world.h"

namespace {

int ColourByte(float component) {
    const float v = component * 256.0f;
    if (!(v > 0.0f)) return 0; // NaN too
    return v >= 255.0f ? 255 : (int)v;
}

// The grey the library paints particles without colours in.
constexpr uint32_t kParticleGrey = 0x808080u;

} // namespace

uint32_t CPhysicsDebugRender::LibraryFlags(int engineFlags) {
    uint32_t flags = 0;
    if (engineFlags & PHYSICS_DEBUG_SHAPES) flags |= b2Draw::e_shapeBit;
    if (engineFlags & PHYSICS_DEBUG_JOINTS) flags |= b2Draw::e_jointBit;
    if (engineFlags & PHYSICS_DEBUG_CENTRE_OF_MASS) flags |= b2Draw::e_centerOfMassBit;
    if (engineFlags & PHYSICS_DEBUG_BOUNDING_BOXES) flags |= b2Draw::e_aabbBit;
    if (engineFlags & PHYSICS_DEBUG_PAIRS) flags |= b2Draw::e_pairBit;
    return flags;
}

uint32_t CPhysicsDebugRender::TranslateColour(const b2Color& colour) {
    return GR_Draw_Create_Color(ColourByte(colour.r), ColourByte(colour.g), ColourByte(colour.b));
}

void CPhysicsDebugRender::DrawPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& colour) {
    OvFRL_draw_set_colour(TranslateColour(colour));
    const float scale = m_pWorld->GetPixelToMetreScale();
    for (int32 i = 0; i < vertexCount; ++i) {
        const b2Vec2& a = vertices[i];
        const b2Vec2& b = vertices[(i + 1) % vertexCount];
        GR_Draw_Line(a.x / scale, a.y / scale, b.x / scale, b.y / scale);
    }
}

void CPhysicsDebugRender::DrawSolidPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& colour) {
    OvFRL_draw_set_colour(TranslateColour(colour));
    const float scale = m_pWorld->GetPixelToMetreScale();
    for (int32 i = 2; i < vertexCount; ++i)
        GR_Draw_Triangle(vertices[0].x / scale, vertices[0].y / scale, vertices[i - 1].x / scale,
                         vertices[i - 1].y / scale, vertices[i].x / scale, vertices[i].y / scale, false);
}

void CPhysicsDebugRender::DrawCircle(const b2Vec2& centre, float radius, const b2Color& colour) {
    OvFRL_draw_set_colour(TranslateColour(colour));
    const float scale = m_pWorld->GetPixelToMetreScale();
    GR_Draw_Ellipse((centre.x - radius) / scale, (centre.y - radius) / scale, (centre.x + radius) / scale,
                    (centre.y + radius) / scale, true);
}

void CPhysicsDebugRender::DrawSolidCircle(const b2Vec2& centre, float radius, const b2Vec2& /*axis*/,
                                          const b2Color& colour) {
    OvFRL_draw_set_colour(TranslateColour(colour));
    const float scale = m_pWorld->GetPixelToMetreScale();
    GR_Draw_Ellipse((centre.x - radius) / scale, (centre.y - radius) / scale, (centre.x + radius) / scale,
                    (centre.y + radius) / scale, false);
}

void CPhysicsDebugRender::DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour) {
    OvFRL_draw_set_colour(TranslateColour(colour));
    const float scale = m_pWorld->GetPixelToMetreScale();
    GR_Draw_Line(p1.x / scale, p1.y / scale, p2.x / scale, p2.y / scale);
}

void CPhysicsDebugRender::DrawTransform(const b2Transform& transform) {
    constexpr float kAxis = 0.4f; // metres
    const float scale = m_pWorld->GetPixelToMetreScale();
    const b2Vec2 p = transform.p;
    const b2Vec2 x = p + kAxis * transform.q.GetXAxis();
    const b2Vec2 y = p + kAxis * transform.q.GetYAxis();
    OvFRL_draw_set_colour(0x0000FFu);
    GR_Draw_Line(p.x / scale, p.y / scale, x.x / scale, x.y / scale);
    OvFRL_draw_set_colour(0xFF0000u);
    GR_Draw_Line(p.x / scale, p.y / scale, y.x / scale, y.y / scale);
}

void CPhysicsDebugRender::DrawPoint(const b2Vec2& p, float /*size*/, const b2Color& colour) {
    OvFRL_draw_set_colour(TranslateColour(colour));
    const float scale = m_pWorld->GetPixelToMetreScale();
    OvFRL_draw_point(p.x / scale, p.y / scale);
}

void CPhysicsDebugRender::DrawParticles(const b2Vec2* centres, float radius, const uint32_t* colours,
                                        int32 count) {
    const float scale = m_pWorld->GetPixelToMetreScale();
    if (colours == nullptr) OvFRL_draw_set_colour(kParticleGrey);
    for (int32 i = 0; i < count; ++i) {
        // Bytes red, green, blue, alpha in memory order: the low three bytes
        // of the little-endian word are the engine colour.
        if (colours != nullptr) OvFRL_draw_set_colour(colours[i] & 0xFFFFFFu);
        const b2Vec2& c = centres[i];
        GR_Draw_Ellipse((c.x - radius) / scale, (c.y - radius) / scale, (c.x + radius) / scale,
                        (c.y + radius) / scale, true);
    }
}

// --- the world's view -----------------------------------------------------------------------------

b2Draw* PhysicsDebugRender_Make(CPhysicsWorld* world) {
    return new CPhysicsDebugRender(world);
}

void CPhysicsWorld::DebugRender(int flags) {
    auto* painter = static_cast<CPhysicsDebugRender*>(m_pDebugRender);
    if (painter == nullptr || m_pWorld == nullptr) return;
    // Shapes, then particles, then the rest in the library's order (joints,
    // boxes, centres of mass).
    const uint32_t library = CPhysicsDebugRender::LibraryFlags(flags);
    if (library & b2Draw::e_shapeBit) {
        painter->SetFlags(b2Draw::e_shapeBit);
        m_pWorld->DebugDraw();
        PhysicsParticles_DebugDraw(this, painter);
    }
    if (library & ~(uint32_t)b2Draw::e_shapeBit) {
        painter->SetFlags(library & ~(uint32_t)b2Draw::e_shapeBit);
        m_pWorld->DebugDraw();
    }
    painter->SetFlags(0);
}

// --- one instance's view --------------------------------------------------------------------------

void CPhysicsObject::DebugRender(float scale) {
    if (m_pBody == nullptr) return;
    DebugRenderShapes(scale);
    DebugRenderJoints(scale);
}

void CPhysicsObject::DebugRenderShapes(float scale) {
    const b2Vec2 p = m_pBody->GetPosition();
    const float angle = m_pBody->GetAngle();
    const float c = std::cos(angle), s = std::sin(angle);
    for (b2Fixture* f = m_pBody->GetFixtureList(); f != nullptr; f = f->GetNext()) {
        const b2Shape* shape = f->GetShape();
        if (shape->GetType() == b2Shape::e_polygon) {
            const auto* poly = static_cast<const b2PolygonShape*>(shape);
            const int n = poly->m_count;
            auto world = [&](int i) {
                const b2Vec2& v = poly->m_vertices[i];
                return b2Vec2((c * v.x - s * v.y + p.x) * scale, (s * v.x + c * v.y + p.y) * scale);
            };
            for (int i = 0; i < n; ++i) {
                const b2Vec2 a = world(i), b = world((i + 1) % n);
                GR_Draw_Line(a.x, a.y, b.x, b.y);
            }
        } else if (shape->GetType() == b2Shape::e_circle) {
            // Around the body position: the circle's own offset is not applied.
            const float r = shape->m_radius;
            GR_Draw_Ellipse((p.x - r) * scale, (p.y - r) * scale, (p.x + r) * scale, (p.y + r) * scale, true);
        }
    }
}

void CPhysicsObject::DebugRenderJoints(float scale) {
    for (b2JointEdge* e = m_pBody->GetJointList(); e != nullptr; e = e->next) {
        b2Joint* j = e->joint;
        const CPhysicsJoint* rec = CPhysicsJointFactory::FindJoint(j);
        const int kind = rec != nullptr ? rec->GetKind() : (int)j->GetType();
        const b2Vec2 a = scale * j->GetAnchorA();
        switch (kind) {
        case PHYSICS_JOINT_REVOLUTE:
            GR_Draw_Line(a.x - 2.0f, a.y - 2.0f, a.x + 2.0f, a.y + 2.0f);
            GR_Draw_Line(a.x - 2.0f, a.y + 2.0f, a.x + 2.0f, a.y - 2.0f);
            break;
        case PHYSICS_JOINT_PRISMATIC: {
            const b2Vec2 p = scale * m_pBody->GetPosition();
            GR_Draw_Line(a.x, a.y, p.x, p.y);
            break;
        }
        case PHYSICS_JOINT_DISTANCE: {
            const b2Vec2 b = scale * j->GetAnchorB();
            GR_Draw_Line(a.x, a.y, b.x, b.y);
            break;
        }
        case PHYSICS_JOINT_PULLEY: {
            auto* pulley = static_cast<b2PulleyJoint*>(j);
            const b2Vec2 ga = scale * pulley->GetGroundAnchorA();
            const b2Vec2 gb = scale * pulley->GetGroundAnchorB();
            if (j->GetBodyA() == m_pBody) {
                GR_Draw_Line(a.x, a.y, ga.x, ga.y);
            } else {
                const b2Vec2 b = scale * j->GetAnchorB();
                GR_Draw_Line(b.x, b.y, gb.x, gb.y);
            }
            GR_Draw_Line(ga.x, ga.y, gb.x, gb.y);
            break;
        }
        default:
            break;
        }
    }
}
