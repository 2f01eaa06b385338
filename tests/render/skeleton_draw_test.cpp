// Drawing posed skeletons: vertex colours, per-slot blend modes with the
// caller's blend restored, the tint-black uniform sent only on change, and
// drawing for the drawing instance.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/graphics/gl/gl_api.h"
#include "engine/graphics/gl/render_state_manager.h"
#include "engine/graphics/gl/shader_manager.h"
#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/render/skeleton_instance.h"
#include "engine/render/skeleton_kit/skeleton_kit.h"
#include "engine/render/skeleton_sprite.h"
#include "engine/script/instance/instance.h"
#include "tests/graphics/gl_test_context.h"
#include "tests/render/skeleton_sprite_fixture.h"

namespace {

using gltest::Vertex24;
using namespace skeltest;

// What each GL draw of a batch saw: its vertices and the blend factors.
struct Draw {
    std::vector<Vertex24> vertices;
    GLint src = 0, dest = 0;
};
std::vector<Draw>& Draws() {
    static std::vector<Draw> draws;
    return draws;
}
void (*g_realDrawArrays)(GLenum, GLint, GLsizei) = nullptr;
int g_uniformSends = 0;
void (*g_realUniform4fv)(GLint, GLsizei, const GLfloat*) = nullptr;

class SkeletonDrawTest : public gltest::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        Draws().clear();
        g_realDrawArrays = g_GL.DrawArrays;
        g_GL.DrawArrays = [](GLenum mode, GLint first, GLsizei count) {
            Draw d;
            const Vertex24* v = reinterpret_cast<const Vertex24*>(SrcVerts) + first;
            if (g_LastVertexFormat == 24) d.vertices.assign(v, v + count);
            glGetIntegerv(GL_BLEND_SRC_RGB, &d.src);
            glGetIntegerv(GL_BLEND_DST_RGB, &d.dest);
            Draws().push_back(d);
            g_realDrawArrays(mode, first, count);
        };
        sprite_.reset(MakeSprite(kDrawSkeleton));
        ASSERT_TRUE(sprite_->HasData()) << g_pLastSpineError;
        spBone_setYDown(1);
        skeleton_ = spSkeleton_create(sprite_->m_pSkeletonData);
        skeleton_->x = 20;
        skeleton_->y = 20;
        spSkeleton_updateWorldTransform(skeleton_);
    }
    void TearDown() override {
        g_GL.DrawArrays = g_realDrawArrays;
        spSkeleton_dispose(skeleton_);
        sprite_.reset();
        DeviceTest::TearDown();
    }
    std::vector<Draw> Take() {
        Graphics::Flush();
        std::vector<Draw> out = std::move(Draws());
        Draws().clear();
        return out;
    }

    std::unique_ptr<CSkeletonSprite> sprite_;
    spSkeleton* skeleton_ = nullptr;
};

TEST_F(SkeletonDrawTest, RegionsBecomeTrianglesInTheColourAndAlphaGiven) {
    struct Case {
        float alpha;
        uint32_t colour, expected;
    } cases[] = {{1.0f, 0xFFFFFF, 0xFFFFFFFFu}, {0.5f, 0xFFFFFF, 0x7FFFFFFFu}, {1.0f, 0x0000FF, 0xFF0000FFu}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alpha);
        sprite_->DrawSkeleton(skeleton_, c.colour, c.alpha);
        const std::vector<Draw> draws = Take();
        size_t vertices = 0;
        for (const Draw& d : draws)
            for (const Vertex24& v : d.vertices) {
                EXPECT_EQ(v.colour, c.expected);
                ++vertices;
            }
        EXPECT_EQ(vertices, 12u) << "two regions of 6 vertices; a bounding box draws nothing";
    }
    // The first region's quad covers 8 x 8 about the skeleton's position.
    sprite_->DrawSkeleton(skeleton_, 0xFFFFFF, 1);
    const std::vector<Draw> draws = Take();
    ASSERT_FALSE(draws.empty());
    float minX = 1e9f, maxX = -1e9f;
    for (int i = 0; i < 6; ++i) {
        minX = std::min(minX, draws[0].vertices[i].x);
        maxX = std::max(maxX, draws[0].vertices[i].x);
    }
    EXPECT_FLOAT_EQ(minX, 16);
    EXPECT_FLOAT_EQ(maxX, 24);
}

TEST_F(SkeletonDrawTest, SlotBlendModesApplyOnlyWhenEnabledAndTheCallersBlendComesBack) {
    // The caller's blend: source one, destination inverse source colour.
    for (eRenderState s : {6, 34})
        g_States.SetRenderState(s, 2);
    for (eRenderState s : {7, 35})
        g_States.SetRenderState(s, 4);
    struct Case {
        bool perSlot, premultiplied;
        GLint backSrc, backDest, glowSrc, glowDest;
    } cases[] = {
        {false, false, GL_ONE, GL_ONE_MINUS_SRC_COLOR, GL_ONE, GL_ONE_MINUS_SRC_COLOR},
        {true, false, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE},
        {true, true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.perSlot * 2 + c.premultiplied);
        g_SpinePerSlotBlendmodes = c.perSlot;
        sprite_->SetPremultiplied(c.premultiplied);
        sprite_->DrawSkeleton(skeleton_, 0xFFFFFF, 1);
        const std::vector<Draw> draws = Take();
        ASSERT_EQ(draws.size(), 2u);
        EXPECT_EQ(draws[0].src, c.backSrc);
        EXPECT_EQ(draws[0].dest, c.backDest);
        EXPECT_EQ(draws[1].src, c.glowSrc);
        EXPECT_EQ(draws[1].dest, c.glowDest);
        EXPECT_EQ(g_States.GetRenderState(6), 2u);
        EXPECT_EQ(g_States.GetRenderState(34), 2u);
        EXPECT_EQ(g_States.GetRenderState(7), 4u);
        EXPECT_EQ(g_States.GetRenderState(35), 4u);
    }
}

TEST_F(SkeletonDrawTest, TheTintUniformIsSentOnlyWhenItsValueOrTheShaderChanges) {
    Shader shader;
    shader.m_pVertexSource = "#version 120\nattribute vec3 in_Position;\n"
                             "void main() { gl_Position = vec4(in_Position, 1.0); }\n";
    shader.m_pFragmentSource = "#version 120\nuniform vec4 fr_SpineTintBlackColour;\n"
                               "void main() { gl_FragColor = fr_SpineTintBlackColour; }\n";
    ASSERT_TRUE(Shader_Load(&shader));
    g_ActiveUserShader = &shader;
    SetShader(&shader);
    Shader_Commit();
    g_realUniform4fv = g_GL.Uniform4fv;
    g_uniformSends = 0;
    g_GL.Uniform4fv = [](GLint loc, GLsizei n, const GLfloat* v) {
        ++g_uniformSends;
        g_realUniform4fv(loc, n, v);
    };
    sprite_->DrawSkeleton(skeleton_, 0xFFFFFF, 1);
    sprite_->DrawSkeleton(skeleton_, 0xFFFFFF, 1);
    EXPECT_EQ(g_uniformSends, 1) << "same shader, same value";
    EXPECT_EQ(g_SpineTintBlackCol[3], 1.0f);
    sprite_->DrawSkeleton(skeleton_, 0xFFFFFF, 0.5f);
    EXPECT_EQ(g_uniformSends, 2) << "the alpha is part of the value";
    Take();
    g_GL.Uniform4fv = g_realUniform4fv;
    g_ActiveUserShader = nullptr;
    SetShader(nullptr);
}

TEST_F(SkeletonDrawTest, AClippingAttachmentClipsTheSlotsUpToItsEndSlotAndDrawsNothing) {
    // The clip covers x <= 0 about the skeleton and ends at "back"; "glow"
    // comes after it.
    const char* json = R"({"skeleton": {"spine": "3.8.99"}, "bones": [{"name": "root"}],
"slots": [{"name": "clip", "bone": "root", "attachment": "c"},
          {"name": "back", "bone": "root", "attachment": "r1"}, {"name": "glow", "bone": "root", "attachment": "r2"}],
"skins": [{"name": "default", "attachments": {
  "clip": {"c": {"type": "clipping", "end": "back", "vertexCount": 4, "vertices": [-10, -10, 0, -10, 0, 10, -10, 10]}},
  "back": {"r1": {"width": 8, "height": 8}}, "glow": {"r2": {"x": 2, "width": 4, "height": 4}}}}]})";
    std::unique_ptr<CSkeletonSprite> clipped(MakeSprite(json));
    ASSERT_TRUE(clipped->HasData()) << g_pLastSpineError;
    spSkeleton* skeleton = spSkeleton_create(clipped->m_pSkeletonData);
    skeleton->x = skeleton->y = 20;
    spSkeleton_updateWorldTransform(skeleton);
    clipped->DrawSkeleton(skeleton, 0xFFFFFF, 1);
    const std::vector<Draw> draws = Take();
    ASSERT_EQ(draws.size(), 2u);
    float backMax = 0, glowMax = 0;
    for (const Vertex24& v : draws[0].vertices)
        backMax = std::max(backMax, v.x);
    for (const Vertex24& v : draws[1].vertices)
        glowMax = std::max(glowMax, v.x);
    EXPECT_FALSE(draws[0].vertices.empty());
    EXPECT_NEAR(backMax, 20, 1e-4) << "cut at the clip's edge";
    EXPECT_FLOAT_EQ(glowMax, 24) << "after the end slot";
    spSkeleton_dispose(skeleton);
}

TEST_F(SkeletonDrawTest, TimedAndCopiedDrawsPoseTheirOwnSkeletons) {
    auto vertexCount = [](const std::vector<Draw>& draws) {
        size_t n = 0;
        for (const Draw& d : draws)
            n += d.vertices.size();
        return n;
    };
    sprite_->DrawTime("other", nullptr, 0.5f, 20, 20, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(vertexCount(Take()), 12u);
    // A copy shows what the source shows: an emptied slot stays empty, and
    // the source is not changed.
    CSkeletonInstance source(sprite_.get());
    source.SetAttachment("glow", nullptr, false);
    sprite_->DrawFrame(&source, nullptr, nullptr, 0, 20, 20, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(vertexCount(Take()), 6u);
    EXPECT_STREQ(source.GetAttachment("back"), "r1");
}

TEST_F(SkeletonDrawTest, APlainDrawUsesTheDrawingInstancesOwnSkeleton) {
    auto vertexCount = [](const std::vector<Draw>& draws) {
        size_t n = 0;
        for (const Draw& d : draws)
            n += d.vertices.size();
        return n;
    };
    sprite_->Draw(0, 20, 20, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(vertexCount(Take()), 12u) << "no drawing instance: the sprite's own default pose";

    // The drawing instance animates another skeleton sprite (one region and
    // a bounding box): that skeleton is drawn, with its collision shapes
    // when asked.
    std::unique_ptr<CSkeletonSprite> other(MakeSprite(kBoxSkeleton, 1));
    CInstance* inst = CInstance::Alloc(0, 0, 100001, -1, false);
    inst->m_pSkeletonAnimation = new CSkeletonInstance(other.get());
    CSkeletonSprite::ms_drawInstance = inst;
    sprite_->Draw(0, 20, 20, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(vertexCount(Take()), 0u) << "a bounding box alone draws nothing";
    inst->m_pSkeletonAnimation->m_drawCollision = true;
    sprite_->Draw(0, 20, 20, 1, 1, 0, 0xFFFFFF, 1);
    std::vector<Draw> draws = Take();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].vertices.size(), 0u) << "lines of the 16-byte format";
    CSkeletonSprite::ms_drawInstance = nullptr;
    delete inst->m_pSkeletonAnimation;
    inst->m_pSkeletonAnimation = nullptr;
}

} // namespace
