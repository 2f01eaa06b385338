// Attachment geometry, skeleton bounds and clipping: region corners and
// texture coordinates, weighted mesh vertices, bounding-box hit tests and
// triangles clipped by convex and concave polygons.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/render/skeleton_kit_fixture.h"

namespace {

class KitGeometry : public ::testing::Test {
protected:
    KitFixture fx;
    spSkeleton* sk = nullptr;

    void SetUp() override {
        spBone_setYDown(0);
        ASSERT_NE(fx.data, nullptr) << (fx.json ? fx.json->error : spAtlas_getError());
        sk = spSkeleton_create(fx.data);
        spSkeleton_updateWorldTransform(sk);
    }
    void TearDown() override { spSkeleton_dispose(sk); }
};

TEST_F(KitGeometry, RegionCornersFollowTheTrimAndTheBone) {
    spSlot* body = sk->slots[0];
    ASSERT_EQ(body->attachment->type, SP_ATTACHMENT_REGION);
    auto* r = static_cast<spRegionAttachment*>(body->attachment);
    // 20x20 at (1, 2); the 16x16 picture sits 2 px in from the lower left
    // of its 20x20 untrimmed size.
    float v[8];
    spRegionAttachment_computeWorldVertices(r, body->bone, v, 0, 2);
    const float expected[8] = {-7, -6, -7, 10, 9, 10, 9, -6};
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(v[i], expected[i], 1e-4f) << i;
    const float uvs[8] = {0, 0.5f, 0, 0, 0.25f, 0, 0.25f, 0.5f};
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(r->uvs[i], uvs[i]) << i;
    // Moving the skeleton moves the corners; a stride leaves room between.
    sk->x = 100;
    spSkeleton_updateWorldTransform(sk);
    float w[16] = {};
    spRegionAttachment_computeWorldVertices(r, body->bone, w, 1, 4);
    EXPECT_NEAR(w[1], 93, 1e-4f);
    EXPECT_NEAR(w[13], 109, 1e-4f);
    EXPECT_EQ(w[0], 0);
}

TEST_F(KitGeometry, WeightedMeshBlendsItsBones) {
    spSlot* arm = sk->slots[1];
    ASSERT_EQ(arm->attachment->type, SP_ATTACHMENT_MESH);
    auto* m = static_cast<spMeshAttachment*>(arm->attachment);
    ASSERT_EQ(m->worldVerticesLength, 6);
    float v[6];
    spVertexAttachment_computeWorldVertices(m, arm, 0, 6, v, 0, 2);
    // Vertex 0: the root's origin. Vertex 2: (0, 10) of the hand, which sits
    // at (10, 10) turned 90 degrees unscaled, so (0, 10). Vertex 1: half
    // (0, 10) of the arm, (0, 0), half the hand's.
    EXPECT_NEAR(v[0], 0, 1e-4f);
    EXPECT_NEAR(v[1], 0, 1e-4f);
    EXPECT_NEAR(v[4], 0, 1e-4f);
    EXPECT_NEAR(v[5], 10, 1e-4f);
    EXPECT_NEAR(v[2], 0, 1e-4f);
    EXPECT_NEAR(v[3], 5, 1e-4f);
    // Texture coordinates of the turned "arm" region: u from 0.25 to 0.5,
    // v from 0 to 0.25, the picture's top edge along the left.
    EXPECT_FLOAT_EQ(m->uvs[0], 0.25f);
    EXPECT_FLOAT_EQ(m->uvs[1], 0.25f);
    EXPECT_FLOAT_EQ(m->uvs[2], 0.25f);
    EXPECT_FLOAT_EQ(m->uvs[3], 0.0f);
    EXPECT_FLOAT_EQ(m->uvs[4], 0.5f);
    EXPECT_FLOAT_EQ(m->uvs[5], 0.0f);
}

TEST_F(KitGeometry, BoundsHitTests) {
    spSkeletonBounds* b = spSkeletonBounds_create();
    spSkeletonBounds_update(b, sk, 1);
    ASSERT_EQ(b->count, 1);
    ASSERT_EQ(b->polygons[0]->count, 8);
    // The hand sits at (10, 10) turned 90 degrees: its 4x4 box spans 8..12.
    EXPECT_NEAR(b->minX, 8, 1e-4f);
    EXPECT_NEAR(b->minY, 8, 1e-4f);
    EXPECT_NEAR(b->maxX, 12, 1e-4f);
    EXPECT_NEAR(b->maxY, 12, 1e-4f);
    EXPECT_EQ(spSkeletonBounds_containsPoint(b, 10, 10), b->boundingBoxes[0]);
    EXPECT_EQ(spSkeletonBounds_containsPoint(b, 13, 10), nullptr);
    EXPECT_EQ(spSkeletonBounds_intersectsSegment(b, 0, 10, 20, 10), b->boundingBoxes[0]);
    EXPECT_EQ(spSkeletonBounds_intersectsSegment(b, 9, 10, 11, 10), nullptr); // inside, no edge crossed
    EXPECT_EQ(spSkeletonBounds_intersectsSegment(b, 0, 0, 0, 20), nullptr);
    EXPECT_EQ(spSkeletonBounds_getPolygon(b, b->boundingBoxes[0]), b->polygons[0]);
    // No box shown: no polygons, an empty extent, no hits.
    spSlot_setAttachment(sk->slots[3], nullptr);
    spSkeletonBounds_update(b, sk, 1);
    EXPECT_EQ(b->count, 0);
    EXPECT_EQ(b->maxX, 0);
    EXPECT_EQ(spSkeletonBounds_containsPoint(b, 0, 0), nullptr);
    spSkeletonBounds_dispose(b);
}

float Area(const spSkeletonClipping* c) {
    float area = 0;
    const float* v = c->clippedVertices->items;
    const unsigned short* t = c->clippedTriangles->items;
    for (int i = 0; i + 2 < c->clippedTriangles->size; i += 3) {
        const float *a = v + t[i] * 2, *b = v + t[i + 1] * 2, *d = v + t[i + 2] * 2;
        area += std::fabs((b[0] - a[0]) * (d[1] - a[1]) - (b[1] - a[1]) * (d[0] - a[0])) / 2;
    }
    return area;
}

// Clips the triangle (0,0) (20,0) (0,20), with texture coordinates x/20,
// y/20, by the slot's clipping attachment.
void ClipBigTriangle(spSkeletonClipping* c) {
    float verts[6] = {0, 0, 20, 0, 0, 20};
    float uvs[6] = {0, 0, 1, 0, 0, 1};
    unsigned short tris[3] = {0, 1, 2};
    spSkeletonClipping_clipTriangles(c, verts, 6, tris, 3, uvs, 2);
}

TEST_F(KitGeometry, TriangleClippedByAConvexPolygon) {
    spSlot* clipSlot = sk->slots[2];
    ASSERT_EQ(clipSlot->attachment->type, SP_ATTACHMENT_CLIPPING);
    auto* clip = static_cast<spClippingAttachment*>(clipSlot->attachment);
    // Move the 10x10 square to [5,15] x [-5,5]: it cuts the rectangle
    // [5,15] x [0,5] (area 50) out of the triangle.
    for (int i = 0; i < 8; i += 2)
        clip->vertices[i] += 5, clip->vertices[i + 1] -= 5;
    spSkeletonClipping* c = spSkeletonClipping_create();
    EXPECT_EQ(spSkeletonClipping_clipStart(c, clipSlot, clip), 1);
    EXPECT_TRUE(spSkeletonClipping_isClipping(c));
    ClipBigTriangle(c);
    EXPECT_NEAR(Area(c), 50, 1e-3f);
    for (int i = 0; i < c->clippedVertices->size; i += 2) {
        float x = c->clippedVertices->items[i], y = c->clippedVertices->items[i + 1];
        EXPECT_GE(x, 5 - 1e-4f);
        EXPECT_LE(x, 15 + 1e-4f);
        EXPECT_GE(y, -1e-4f);
        EXPECT_LE(y, 5 + 1e-4f);
        EXPECT_NEAR(c->clippedUVs->items[i], x / 20, 1e-5f);
        EXPECT_NEAR(c->clippedUVs->items[i + 1], y / 20, 1e-5f);
    }
    // The clip runs until its end slot ("arm") has been drawn.
    spSkeletonClipping_clipEnd(c, sk->slots[0]);
    EXPECT_TRUE(spSkeletonClipping_isClipping(c));
    spSkeletonClipping_clipEnd(c, sk->slots[1]);
    EXPECT_FALSE(spSkeletonClipping_isClipping(c));
    ClipBigTriangle(c);
    EXPECT_EQ(c->clippedTriangles->size, 0);
    spSkeletonClipping_dispose(c);
}

TEST_F(KitGeometry, ConcavePolygonClipsToItsOwnShape) {
    spSlot* clipSlot = sk->slots[2];
    auto* clip = static_cast<spClippingAttachment*>(clipSlot->attachment);
    // An L of area 75, listed clockwise.
    float l[12] = {0, 0, 0, 10, 5, 10, 5, 5, 10, 5, 10, 0};
    float* saved = clip->vertices;
    clip->vertices = l;
    clip->worldVerticesLength = 12;
    spSkeletonClipping* c = spSkeletonClipping_create();
    EXPECT_GT(spSkeletonClipping_clipStart(c, clipSlot, clip), 1);
    float verts[6] = {-1, -1, 30, -1, -1, 30};
    float uvs[6] = {};
    unsigned short tris[3] = {0, 1, 2};
    spSkeletonClipping_clipTriangles(c, verts, 6, tris, 3, uvs, 2);
    EXPECT_NEAR(Area(c), 75, 1e-3f);
    spSkeletonClipping_clipEnd2(c);
    clip->vertices = saved;
    clip->worldVerticesLength = 8;
    spSkeletonClipping_dispose(c);
}

} // namespace
