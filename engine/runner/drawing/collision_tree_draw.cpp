// The collision tree's debug drawing: boxes as line lists in the batch.
#include "engine/runner/drawing/collision_tree_draw.h"

#include <cstdint>

#include "engine/graphics/display_state.h"
#include "engine/graphics/draw_primitives.h"
#include "engine/graphics/gl/device.h"
#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/graphics/world_transform.h"
#include "engine/runner/collision/collision_bookkeeping.h"

namespace {

using Node = CollisionTree::Node;
using Rect = CollisionTree::Rect;

// Box colours by node level (0xAABBGGRR); deeper trees draw transparent.
constexpr uint32_t kLevelColours[] = {0xff0000ff, 0xff00ff00, 0xffff0000, 0xffffff00, 0xff00ffff, 0xffff00ff,
                                      0xff000088, 0xff008800, 0xff880000, 0xff888800, 0xff008888, 0xff880088};
constexpr int kLevelCount = (int)(sizeof kLevelColours / sizeof kLevelColours[0]);
constexpr uint32_t kLeafColour = 0xffffffff;
// The lines' nudge onto pixel centres, as the line primitives use.
constexpr float kCoordFix = 0.01f;

uint32_t LevelColour(int level) {
    return level >= 0 && level < kLevelCount ? kLevelColours[level] : 0u;
}

// The box grown by widen on every side, as four lines of one colour.
void DrawBox(const Rect& r, float widen, uint32_t colour) {
    const float x1 = r.minX - widen + kCoordFix * g_CoordFixScaleX;
    const float y1 = r.minY - widen + kCoordFix * g_CoordFixScaleY;
    const float x2 = r.maxX + widen + kCoordFix * g_CoordFixScaleX;
    const float y2 = r.maxY + widen + kCoordFix * g_CoordFixScaleY;
    const float corners[5][2] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}};
    auto* v = static_cast<SVertex_Float*>(Graphics::AllocVerts(kPrimLineList, g_SolidWhiteTexturePtr, 24, 8));
    for (int side = 0; side < 4; ++side) {
        for (int end = 0; end < 2; ++end)
            v[side * 2 + end] = {
                corners[side + end][0], corners[side + end][1], GR_Depth, colour, 0.0f, 0.0f};
    }
}

void DrawNode(const Node* node, const Rect& area) {
    if (node->IsLeaf()) {
        for (int i = 0; i < node->m_count; ++i) {
            if (CollisionTree::Overlap(node->m_branch[i].m_rect, area))
                DrawBox(node->m_branch[i].m_rect, 0.0f, kLeafColour);
        }
        return;
    }
    const uint32_t colour = LevelColour(node->m_level);
    for (int i = 0; i < node->m_count; ++i) {
        const auto& branch = node->m_branch[i];
        DrawBox(branch.m_rect, (float)node->m_level, colour);
        if (branch.m_child != nullptr && CollisionTree::Overlap(branch.m_rect, area))
            DrawNode(branch.m_child, area);
    }
}

} // namespace

void DrawCollisionTree() {
    if (g_tree == nullptr || g_tree->Root() == nullptr) return;
    const Rect device = {0.0f, 0.0f, (float)g_DeviceWidth, (float)g_DeviceHeight};
    DrawNode(g_tree->Root(), device);
}
