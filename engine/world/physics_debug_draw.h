// The physics debug painter: CPhysicsDebugRender turns the library's debug
// drawing (b2World::DebugDraw) into the engine's plain primitives, in room
// pixels (metres divided by the world's metres-per-pixel scale), in the
// current draw phase. CPhysicsWorld::DebugRender (script
// physics_world_draw_debug) drives it; CPhysicsObject::DebugRender (script
// physics_draw_debug) draws one instance's shapes and joints without the
// library's painter. Both are defined in physics_debug_draw.cpp.
//
// Callers: the physics builtins from a draw event. Main thread only.
//
// Engine flags of CPhysicsWorld::DebugRender and the library flags they set
// (the library flags are 0 outside that call, so a step never draws):
//   engine  library              drawn
//   1       shapes      0x0001   every fixture, coloured by its body's state
//   2       joints      0x0002   every joint
//   4       centre      0x0010   every body's centre-of-mass frame
//   8       boxes       0x0004   broad-phase boxes of active bodies' fixtures
//   64      pairs       0x0008   nothing (the library draws no pairs)
// Other bits have no effect.
//
// Every painter call sets the draw colour to its colour and leaves it set
// (the draw alpha is kept). Library colours (0 to 1 per component) become
// bytes by x 256, truncated and kept within 0 to 255: 1.0 gives 255, 0.5
// gives 128.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>

class CPhysicsWorld;

// Engine debug flags and their library flags.
constexpr int PHYSICS_DEBUG_SHAPES = 1;
constexpr int PHYSICS_DEBUG_JOINTS = 2;
constexpr int PHYSICS_DEBUG_CENTRE_OF_MASS = 4;
constexpr int PHYSICS_DEBUG_BOUNDING_BOXES = 8;
constexpr int PHYSICS_DEBUG_PAIRS = 64;

class CPhysicsDebugRender : public b2Draw {
public:
    explicit CPhysicsDebugRender(CPhysicsWorld* world) : m_pWorld(world) {}

    // The library flag word for an engine flag word (table above).
    static uint32_t LibraryFlags(int engineFlags);
    // The engine colour 0xBBGGRR of a library colour.
    static uint32_t TranslateColour(const b2Color& colour);

    void DrawPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& colour) override;
    // A fan of filled triangles from vertex 0; nothing below 3 vertices.
    void DrawSolidPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& colour) override;
    void DrawCircle(const b2Vec2& centre, float radius, const b2Color& colour) override;
    // Filled; the axis is not drawn.
    void DrawSolidCircle(const b2Vec2& centre, float radius, const b2Vec2& axis,
                         const b2Color& colour) override;
    void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour) override;
    // A red line 0.4 m along the frame's x axis, then a blue one along its y axis.
    void DrawTransform(const b2Transform& transform) override;
    // One point (the library's joint anchors); the size is not used.
    void DrawPoint(const b2Vec2& p, float size, const b2Color& colour) override;
    // Particles: an outlined circle of the radius around each centre, in the
    // particle's colour (red, green, blue bytes; alpha unused) or, without a
    // colour list, in the library's particle grey. Each colour holds the
    // bytes red, green, blue, alpha in memory order.
    void DrawParticles(const b2Vec2* centres, float radius, const uint32_t* colours, int32 count);

    CPhysicsWorld* m_pWorld; // the owner, for its scale
};

// Makes the painter of a new world (CPhysicsWorld::ms_pMakeDebugRender,
// installed by World_InstallServices); the world owns it.
b2Draw* PhysicsDebugRender_Make(CPhysicsWorld* world);

// Paints a world's particles with its painter, between the library's shapes
// and its joints. The physics particles own it.
void PhysicsParticles_DebugDraw(CPhysicsWorld* world, CPhysicsDebugRender* painter);
