// The physics debug painter and the instance view, as the batcher receives
// them: which flags draw, colours, units, rotation and joint lines.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <algorithm>
#include <vector>

#include "engine/graphics/draw_primitives.h"
#include "engine/graphics/gl/matrices.h"
#include "engine/graphics/gl/vertex_formats.h"
#include "engine/world/physics_debug_draw.h"
#include "engine/world/physics_object.h"
#include "engine/world/physics_world.h"
#include "tests/graphics/draw_capture.h"
#include "tests/graphics/gl_test_context.h"

namespace {

constexpr float kScale = 0.1f; // metres per pixel

// A drawn vertex of either vertex format.
struct Vertex {
    float x, y;
    uint32_t colour;
    int prim;
};

struct Bounds {
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
};

class PhysicsDebugDraw : public gltest::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        drawcap::Install();
        GR_D3D_Set_View_Area(0, 0, 64, 48, 0);
        world_ = new CPhysicsWorld(kScale, 60);
    }
    void TearDown() override {
        for (CPhysicsObject* o : objects_)
            delete o;
        delete world_;
        DeviceTest::TearDown();
    }

    // A body at a room position (pixels) with one shape.
    CPhysicsObject* Body(float x, float y, const b2Shape& shape, b2BodyType type = b2_dynamicBody,
                         float angle = 0) {
        b2BodyDef def;
        def.type = type;
        def.position.Set(x * kScale, y * kScale);
        def.angle = angle;
        b2Body* body = world_->GetWorld()->CreateBody(&def);
        body->CreateFixture(&shape, 1.0f);
        objects_.push_back(new CPhysicsObject(world_, body, 0.0f, 0.0f, -1));
        return objects_.back();
    }
    CPhysicsDebugRender* Painter() const {
        return static_cast<CPhysicsDebugRender*>(world_->GetDebugRender());
    }

    // Lines and ellipse outlines come in the 16-byte format, triangles in
    // the 24-byte one.
    static std::vector<Vertex> Drawn() {
        std::vector<Vertex> out;
        for (const drawcap::Batch& b : drawcap::Take())
            for (int i = 0; i < b.count; ++i) {
                if (VertexFormat_Size(b.format) == (int)sizeof(gltest::Vertex16)) {
                    const auto v = b.At<gltest::Vertex16>(i);
                    out.push_back({v.x, v.y, v.colour, b.prim});
                } else {
                    const auto v = b.At<gltest::Vertex24>(i);
                    out.push_back({v.x, v.y, v.colour, b.prim});
                }
            }
        return out;
    }
    static Bounds BoundsOf(const std::vector<Vertex>& v) {
        Bounds b;
        for (const auto& p : v) {
            b.minX = std::min(b.minX, p.x);
            b.minY = std::min(b.minY, p.y);
            b.maxX = std::max(b.maxX, p.x);
            b.maxY = std::max(b.maxY, p.y);
        }
        return b;
    }

    CPhysicsWorld* world_ = nullptr;
    std::vector<CPhysicsObject*> objects_;
};

b2PolygonShape Box(float halfWidth, float halfHeight) {
    b2PolygonShape box;
    box.SetAsBox(halfWidth, halfHeight);
    return box;
}

TEST_F(PhysicsDebugDraw, OnlyTheListedFlagsDrawAndTheLibraryFlagsFallBackToZero) {
    ASSERT_NE(Painter(), nullptr); // every world gets the painter from the program's installer
    const b2PolygonShape box = Box(1, 1);
    CPhysicsObject* a = Body(10, 10, box, b2_staticBody);
    CPhysicsObject* b = Body(40, 10, box);
    world_->CreateDistanceJoint(a, b, 10, 10, 40, 10, false);
    for (int flags : {0, 16, 32, 64, 16 | 32 | 64 | 128}) {
        world_->DebugRender(flags);
        EXPECT_TRUE(Drawn().empty()) << flags;
    }
    for (int flags : {1, 2, 4, 8}) {
        world_->DebugRender(flags);
        EXPECT_FALSE(Drawn().empty()) << flags;
        EXPECT_EQ(Painter()->GetFlags(), 0u);
    }
    const struct {
        int engine;
        uint32_t library;
    } flags[] = {{1, 0x1},  {2, 0x2}, {4, 0x10}, {8, 0x4},
                 {64, 0x8}, {16, 0},  {32, 0},   {1 | 2 | 4 | 8 | 64, 0x1F}};
    for (const auto& f : flags)
        EXPECT_EQ(CPhysicsDebugRender::LibraryFlags(f.engine), f.library) << f.engine;
}

TEST_F(PhysicsDebugDraw, ColoursBecomeBytesAndTheLastShapesColourStays) {
    const struct {
        float component;
        int byte;
    } cases[] = {{1.0f, 255}, {0.5f, 128}, {0.0f, 0}, {0.25f, 64}, {0.999f, 255}, {2.0f, 255}, {-1.0f, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(CPhysicsDebugRender::TranslateColour(b2Color(c.component, 0, 0)), (uint32_t)c.byte)
            << c.component;
    EXPECT_EQ(CPhysicsDebugRender::TranslateColour(b2Color(0.0f, 0.5f, 1.0f)), 0xFF8000u);

    // A static body is painted in the library's static green (0.5, 0.9, 0.5);
    // the draw alpha stays as the script left it.
    OvFRL_draw_set_alpha(0.5f);
    const b2PolygonShape box = Box(1, 1);
    Body(20, 20, box, b2_staticBody);
    world_->DebugRender(PHYSICS_DEBUG_SHAPES);
    EXPECT_EQ(GR_Draw_Get_Color() & 0xFFFFFFu, 0x80E680u);
    EXPECT_EQ(Draw_Alpha, 127);
    for (const auto& v : Drawn())
        EXPECT_EQ(v.colour, 0x7F80E680u);
}

TEST_F(PhysicsDebugDraw, PainterScalesMetresToPixels) {
    CPhysicsDebugRender* p = Painter();
    // A solid pentagon is a fan of three triangles.
    const b2Vec2 pentagon[5] = {{0, 0}, {2, 0}, {3, 1}, {1, 2}, {-1, 1}};
    p->DrawSolidPolygon(pentagon, 5, b2Color(1, 1, 1));
    const std::vector<Vertex> fan = Drawn();
    ASSERT_EQ(fan.size(), 9u);
    EXPECT_EQ(fan[0].prim, kPrimTriangleList);
    EXPECT_NEAR(fan[6].x, 0.0f, 0.05f); // the third triangle: vertices 0, 3, 4
    EXPECT_NEAR(fan[7].x, 10.0f, 0.05f);
    EXPECT_NEAR(fan[8].x, -10.0f, 0.05f);
    EXPECT_NEAR(fan[8].y, 10.0f, 0.05f);
    p->DrawSolidPolygon(pentagon, 2, b2Color(1, 1, 1));
    EXPECT_TRUE(Drawn().empty());
    // A circle of 1 m at (2, 3) m spans 10 pixels either side of (20, 30).
    p->DrawCircle(b2Vec2(2, 3), 1.0f, b2Color(1, 0, 0));
    const Bounds c = BoundsOf(Drawn());
    EXPECT_NEAR(c.minX, 10.0f, 0.05f);
    EXPECT_NEAR(c.maxX, 30.0f, 0.05f);
    EXPECT_NEAR(c.minY, 20.0f, 0.05f);
    EXPECT_NEAR(c.maxY, 40.0f, 0.05f);
    // A frame: a red x axis, then a blue y axis, 0.4 m (4 pixels) long.
    b2Transform xf;
    xf.Set(b2Vec2(1, 1), 0.0f);
    p->DrawTransform(xf);
    const std::vector<Vertex> axes = Drawn();
    ASSERT_EQ(axes.size(), 4u);
    EXPECT_EQ(axes[0].colour & 0xFFFFFFu, 0x0000FFu);
    EXPECT_NEAR(axes[1].x, 14.0f, 0.05f);
    EXPECT_EQ(axes[2].colour & 0xFFFFFFu, 0xFF0000u);
    EXPECT_NEAR(axes[3].y, 14.0f, 0.05f);
    EXPECT_EQ(GR_Draw_Get_Color() & 0xFFFFFFu, 0xFF0000u);
    // Particles in their own colours, or in grey without a colour list.
    const b2Vec2 centres[2] = {{1, 1}, {2, 2}};
    const uint32_t colours[2] = {0xFF0000FFu, 0xFF00FF00u}; // bytes r, g, b, a
    p->DrawParticles(centres, 0.2f, colours, 2);
    std::vector<Vertex> dots = Drawn();
    ASSERT_FALSE(dots.empty());
    EXPECT_EQ(dots.front().colour & 0xFFFFFFu, 0x0000FFu);
    EXPECT_EQ(dots.back().colour & 0xFFFFFFu, 0x00FF00u);
    p->DrawParticles(centres, 0.2f, nullptr, 2);
    dots = Drawn();
    ASSERT_FALSE(dots.empty());
    EXPECT_EQ(dots.back().colour & 0xFFFFFFu, 0x808080u);
}

TEST_F(PhysicsDebugDraw, InstanceViewDrawsOffsetCirclesAtTheBodyAndTurnsPolygons) {
    // A circle bound 10 m off its body is drawn around the body.
    b2CircleShape circle;
    circle.m_radius = 0.5f;
    circle.m_p.Set(10.0f, 0.0f);
    CPhysicsObject* ball = Body(100, 50, circle);
    ball->DebugRender(1.0f / kScale);
    Bounds b = BoundsOf(Drawn());
    EXPECT_NEAR(b.minX, 95.0f, 0.05f);
    EXPECT_NEAR(b.maxX, 105.0f, 0.05f);
    EXPECT_NEAR(b.minY, 45.0f, 0.05f);
    EXPECT_NEAR(b.maxY, 55.0f, 0.05f);
    // A 4 x 2 m box turned by 90 degrees stands 2 m wide and 4 m tall; the
    // lines take the current draw colour.
    OvFRL_draw_set_colour(0x00FF00u);
    const b2PolygonShape box = Box(2, 1);
    CPhysicsObject* turned = Body(0, 0, box, b2_dynamicBody, b2_pi / 2);
    turned->DebugRender(1.0f / kScale);
    const std::vector<Vertex> lines = Drawn();
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0].colour & 0xFFFFFFu, 0x00FF00u);
    b = BoundsOf(lines);
    EXPECT_NEAR(b.minX, -10.0f, 0.05f);
    EXPECT_NEAR(b.maxX, 10.0f, 0.05f);
    EXPECT_NEAR(b.minY, -20.0f, 0.05f);
    EXPECT_NEAR(b.maxY, 20.0f, 0.05f);
    // Edges are not drawn.
    b2EdgeShape edge;
    edge.SetTwoSided(b2Vec2(0, 0), b2Vec2(1, 0));
    Body(10, 10, edge, b2_staticBody)->DebugRender(1.0f / kScale);
    EXPECT_TRUE(Drawn().empty());
}

TEST_F(PhysicsDebugDraw, InstanceViewDrawsJointsFromEachBody) {
    b2CircleShape circle;
    circle.m_radius = 0.5f;
    CPhysicsObject* a = Body(0, 100, circle);
    CPhysicsObject* b = Body(200, 100, circle);
    const float ppm = 1.0f / kScale;
    // A pulley: each body draws its rope, then the ground line; the ground
    // line is drawn once per body.
    world_->CreatePulleyJoint(a, b, 0, 0, 200, 0, 0, 0, 0, 0, 1.0f, false);
    a->DebugRenderJoints(ppm);
    std::vector<Vertex> v = Drawn();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_NEAR(v[0].y, 100.0f, 0.05f);
    EXPECT_NEAR(v[1].y, 0.0f, 0.05f);
    EXPECT_NEAR(v[3].x, 200.0f, 0.05f);
    b->DebugRenderJoints(ppm);
    v = Drawn();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_NEAR(v[0].x, 200.0f, 0.05f);
    EXPECT_NEAR(v[1].y, 0.0f, 0.05f);
    // A revolute joint is an X of 2 pixels around its anchor; a rope is not drawn.
    CPhysicsObject* c = Body(300, 300, circle);
    CPhysicsObject* d = Body(320, 300, circle);
    c->DebugRender(ppm);
    const size_t outline = Drawn().size();
    world_->CreateRevoluteJoint(c, d, 310, 300, 0, 0, false, 0, 0, false, false);
    world_->CreateRopeJoint(c, d, 300, 300, 320, 300, 50, false);
    c->DebugRender(ppm);
    v = Drawn();
    ASSERT_EQ(v.size(), outline + 4);
    const Bounds x = BoundsOf(std::vector<Vertex>(v.end() - 4, v.end()));
    EXPECT_NEAR(x.minX, 308.0f, 0.05f);
    EXPECT_NEAR(x.maxX, 312.0f, 0.05f);
    EXPECT_NEAR(x.minY, 298.0f, 0.05f);
    EXPECT_NEAR(x.maxY, 302.0f, 0.05f);
}

} // namespace
