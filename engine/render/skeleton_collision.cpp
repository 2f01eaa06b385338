// Collision shapes of posed skeletons: the bounding-box polygons and their
// extent, the precise tests the instance collision routines use, the slots
// under a point and the drawing of the shapes. A shape wholly inside another
// without an edge crossing does not count, except where a pixel or point
// test is used.
#include <cmath>
#include <vector>

#include "engine/graphics/draw_primitives.h"
#include "engine/graphics/gl/device.h"
#include "engine/graphics/gl/shader_manager.h"
#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/graphics/sprite/sprite.h"
#include "engine/graphics/sprite/sprite_table.h"
#include "engine/graphics/world_transform.h"
#include "engine/render/skeleton_instance.h"
#include "engine/render/skeleton_kit/skeleton_kit.h"
#include "engine/render/skeleton_sprite.h"
#include "engine/script/instance/instance.h"
#include "engine/support/ds/ds_list.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/rvalue.h"

namespace {

float Cross(float ax, float ay, float bx, float by, float px, float py) {
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

// The sprite whose playback speed applies while posing for the drawing
// instance, or null.
CSprite* DrawInstanceSprite() {
    CInstance* inst = CSkeletonSprite::ms_drawInstance;
    return inst != nullptr ? Sprite_Data(inst->i_spriteindex) : nullptr;
}

bool HasPolygons(const spSkeletonBounds* bounds) {
    return bounds != nullptr && bounds->count > 0;
}

// World transform and bounds of the skeleton's current pose, turned by the
// angle of its last posing as posing does (the angle is not kept in the
// bones).
void RefreshPose(CSkeletonInstance* self) {
    spBone* root = self->m_skeleton->root;
    const float rotation = root != nullptr ? root->rotation : 0.0f;
    if (root != nullptr) root->rotation = rotation + self->m_lastAngle;
    spSkeleton_updateWorldTransform(self->m_skeleton);
    if (root != nullptr) root->rotation = rotation;
    spSkeletonBounds_update(self->m_bounds, self->m_skeleton, 1);
}

bool SegmentHits(spSkeletonBounds* bounds, float x1, float y1, float x2, float y2) {
    return spSkeletonBounds_intersectsSegment(bounds, x1, y1, x2, y2) != nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// Bounds

bool CSkeletonInstance::ComputeBoundingBox(OvBBox& box, int frame, float x, float y, float xscale,
                                           float yscale, float angle) {
    if (!HasPolygons(m_bounds)) return false;
    SetAnimationTransform((float)frame, x, y, xscale, yscale, angle, nullptr, DrawInstanceSprite());
    box.left = m_bounds->minX;
    box.top = m_bounds->minY;
    box.right = m_bounds->maxX;
    box.bottom = m_bounds->maxY;
    return true;
}

bool CSkeletonInstance::GetBoundingBox(float& minX, float& minY, float& maxX, float& maxY) {
    if (m_bounds == nullptr || m_skeleton == nullptr) return false;
    RefreshPose(this);
    if (m_bounds->count <= 0) return false;
    minX = m_bounds->minX;
    minY = m_bounds->minY;
    maxX = m_bounds->maxX;
    maxY = m_bounds->maxY;
    return true;
}

int CSkeletonInstance::GetNumBoundingBoxAttachments() {
    if (m_bounds == nullptr || m_skeleton == nullptr) return 0;
    spSkeletonBounds_update(m_bounds, m_skeleton, 1);
    return m_bounds->count;
}

bool CSkeletonInstance::GetBoundingBoxAttachment(int index, const char** name, int* count, float* points) {
    if (m_bounds == nullptr || m_skeleton == nullptr || index < 0) return false;
    RefreshPose(this);
    if (index >= m_bounds->count) return false;
    const spPolygon* polygon = m_bounds->polygons[index];
    if (name != nullptr) *name = m_bounds->boundingBoxes[index]->name;
    if (count != nullptr) *count = polygon->count / 2;
    if (points != nullptr)
        for (int i = 0; i < polygon->count; ++i)
            points[i] = polygon->vertices[i];
    return true;
}

// ---------------------------------------------------------------------------
// Precise tests

bool CSkeletonInstance::PointCollision(int frame, float x, float y, float xscale, float yscale, float angle,
                                       float px, float py) {
    if (m_skeleton == nullptr || m_bounds == nullptr) return false;
    SetAnimationTransform((float)frame, x, y, xscale, yscale, angle, nullptr, nullptr);
    return spSkeletonBounds_containsPoint(m_bounds, px, py) != nullptr;
}

bool CSkeletonInstance::LineCollision(int frame, float x, float y, float xscale, float yscale, float angle,
                                      float x1, float y1, float x2, float y2) {
    if (m_skeleton == nullptr || m_bounds == nullptr) return false;
    SetAnimationTransform((float)frame, x, y, xscale, yscale, angle, nullptr, nullptr);
    return SegmentHits(m_bounds, x1, y1, x2, y2);
}

bool CSkeletonInstance::RectangleCollision(int frame, float x, float y, float xscale, float yscale,
                                           float angle, float x1, float y1, float x2, float y2) {
    if (m_skeleton == nullptr || m_bounds == nullptr) return false;
    SetAnimationTransform((float)frame, x, y, xscale, yscale, angle, nullptr, nullptr);
    // The diagonal first, so that a rectangle around a polygon collides.
    return SegmentHits(m_bounds, x1, y1, x2, y2) || SegmentHits(m_bounds, x1, y1, x2, y1) ||
           SegmentHits(m_bounds, x2, y1, x2, y2) || SegmentHits(m_bounds, x2, y2, x1, y2) ||
           SegmentHits(m_bounds, x1, y2, x1, y1);
}

bool CSkeletonInstance::SkeletonCollision(int frame, float x, float y, float xscale, float yscale,
                                          float angle, CSkeletonInstance* other, int otherFrame, float ox,
                                          float oy, float oxscale, float oyscale, float oangle) {
    if (m_skeleton == nullptr || m_bounds == nullptr || other == nullptr || other->m_skeleton == nullptr ||
        other->m_bounds == nullptr)
        return false;
    SetAnimationTransform((float)frame, x, y, xscale, yscale, angle, nullptr, nullptr);
    other->SetAnimationTransform((float)otherFrame, ox, oy, oxscale, oyscale, oangle, nullptr, nullptr);
    const spSkeletonBounds* theirs = other->m_bounds;
    for (int p = 0; p < theirs->count; ++p) {
        const spPolygon* polygon = theirs->polygons[p];
        if (polygon->count < 2) continue;
        const int n = polygon->count / 2;
        const float* v = polygon->vertices;
        for (int j = 0; j < n; ++j) {
            const int k = (j + 1) % n;
            if (SegmentHits(m_bounds, v[2 * j], v[2 * j + 1], v[2 * k], v[2 * k + 1])) return true;
        }
    }
    return false;
}

bool CSkeletonInstance::SpriteCollision(int frame, float x, float y, float xscale, float yscale, float angle,
                                        CSprite* sprite, int spriteFrame, const OvBBox& box, int sx, int sy,
                                        float sxscale, float syscale, float sangle) {
    if (m_skeleton == nullptr) return false;
    SetAnimationTransform((float)frame, x, y, xscale, yscale, angle, nullptr, nullptr);
    if (sprite == nullptr || sprite->i_numFrames <= 0 || m_bounds == nullptr) return false;
    const uint8_t* mask = sprite->GetMaskData(spriteFrame);
    const int left = (int)std::max(m_bounds->minX, box.left);
    const int right = (int)std::min(m_bounds->maxX, box.right);
    const int top = (int)std::max(m_bounds->minY, box.top);
    const int bottom = (int)std::min(m_bounds->maxY, box.bottom);
    if (left > right || top > bottom) return false;
    const float s = std::sin(sangle * -0.017453292f);
    const float c = std::cos(sangle * -0.017453292f);
    for (int i = left; i <= right; ++i) {
        for (int j = top; j <= bottom; ++j) {
            const float dx = (float)(i - sx), dy = (float)(j - sy);
            const int u = (int)((float)sprite->i_xOrigin + (c * dx + s * dy) / sxscale);
            const int v = (int)((float)sprite->i_yOrigin + (c * dy - s * dx) / syscale);
            if (u < 0 || u >= sprite->i_width || v < 0 || v >= sprite->i_height) continue;
            if (!sprite->ColMaskSet(u, v, mask)) continue;
            if (spSkeletonBounds_containsPoint(m_bounds, (float)i, (float)j) != nullptr) return true;
        }
    }
    return false;
}

bool CSkeletonInstance::EllipseCollision(int frame, float x, float y, float xscale, float yscale, float angle,
                                         const OvBBox& rect) {
    if (m_skeleton == nullptr || m_bounds == nullptr) return false;
    SetAnimationTransform((float)frame, x, y, xscale, yscale, angle, nullptr, nullptr);
    const float x0 = m_bounds->minX, y0 = m_bounds->minY, x1 = m_bounds->maxX, y1 = m_bounds->maxY;
    const float w = x1 - x0, h = y1 - y0;
    const float ox = m_skeleton->x - x0, oy = m_skeleton->y - y0;
    const int left = (int)std::max(x0, rect.left);
    const int right = (int)std::min(x1, rect.right);
    const int top = (int)std::max(y0, rect.top);
    const int bottom = (int)std::min(y1, rect.bottom);
    if (left > right || top > bottom) return false;
    const float cx = (rect.left + rect.right) / 2, cy = (rect.top + rect.bottom) / 2;
    const float rx = (rect.right - rect.left) / 2, ry = (rect.bottom - rect.top) / 2;
    auto inEllipse = [&](int i, int j) {
        const float ex = ((float)i - cx) / rx, ey = ((float)j - cy) / ry;
        return ex * ex + ey * ey <= 1.0f;
    };
    if (xscale == 1.0f && yscale == 1.0f && std::fabs(angle) < 0.0001f) {
        const int bx = (int)(x - ox - 0.5f), by = (int)(y - oy - 0.5f);
        for (int i = left; i <= right; ++i)
            for (int j = top; j <= bottom; ++j) {
                if (i - bx < 0 || (float)(i - bx) >= w || !inEllipse(i, j)) continue;
                if (j - by < 0 || (float)(j - by) >= h) continue;
                if (spSkeletonBounds_containsPoint(m_bounds, (float)i, (float)j) != nullptr) return true;
            }
        return false;
    }
    const float s = std::sin(angle * -3.1415927f / 180.0f), c = std::cos(angle * -3.1415927f / 180.0f);
    for (int i = left; i <= right; ++i)
        for (int j = top; j <= bottom; ++j) {
            if (!inEllipse(i, j)) continue;
            const float dx = (float)i - x, dy = (float)j - y;
            const float lx = std::floor((s * dy + c * dx) / xscale + ox);
            const float ly = std::floor((c * dy - s * dx) / yscale + oy);
            if (lx < 0 || lx >= w || ly < 0 || ly >= h) continue;
            if (spSkeletonBounds_containsPoint(m_bounds, (float)i, (float)j) != nullptr) return true;
        }
    return false;
}

// ---------------------------------------------------------------------------
// Slots under a point

bool CSkeletonSprite::PointInRegion(spSlot* slot, float px, float py) {
    float q[8];
    spRegionAttachment_computeWorldVertices(static_cast<spRegionAttachment*>(slot->attachment), slot->bone, q,
                                            0, 2);
    for (int k = 0; k < 4; ++k) {
        const int n = (k + 1) % 4;
        if (!(Cross(q[2 * k], q[2 * k + 1], q[2 * n], q[2 * n + 1], px, py) > 0)) return false;
    }
    return true;
}

bool CSkeletonSprite::PointInMesh(spSlot* slot, float px, float py) {
    spMeshAttachment* mesh = static_cast<spMeshAttachment*>(slot->attachment);
    const int length = mesh->worldVerticesLength;
    if (length < 6) return false;
    std::vector<float> v((size_t)length);
    spVertexAttachment_computeWorldVertices(mesh, slot, 0, length, v.data(), 0, 2);
    const int vertexCount = length / 2;
    for (int t = 0; t + 2 < mesh->trianglesCount; t += 3) {
        const int a = mesh->triangles[t], b = mesh->triangles[t + 1], c = mesh->triangles[t + 2];
        if (a >= vertexCount || b >= vertexCount || c >= vertexCount) continue;
        if (Cross(v[2 * a], v[2 * a + 1], v[2 * b], v[2 * b + 1], px, py) > 0 &&
            Cross(v[2 * b], v[2 * b + 1], v[2 * c], v[2 * c + 1], px, py) > 0 &&
            Cross(v[2 * c], v[2 * c + 1], v[2 * a], v[2 * a + 1], px, py) > 0)
            return true;
    }
    return false;
}

bool CSkeletonSprite::PointInBoundingBox(spSlot* slot, float px, float py) {
    spBoundingBoxAttachment* box = static_cast<spBoundingBoxAttachment*>(slot->attachment);
    const int length = box->worldVerticesLength;
    const int n = length / 2;
    if (n < 2) return false;
    std::vector<float> q((size_t)length);
    spVertexAttachment_computeWorldVertices(box, slot, 0, length, q.data(), 0, 2);
    for (int k = 0; k < n; ++k) {
        const int next = (k + 1) % n;
        if (!(Cross(q[2 * k], q[2 * k + 1], q[2 * next], q[2 * next + 1], px, py) < 0)) return false;
    }
    return true;
}

void CSkeletonSprite::GetSlotsAtWorldPos(CInstance* instance, const char* animation, const char* skin,
                                         float frame, float x, float y, float xscale, float yscale,
                                         float angle, float px, float py, CDS_List* list) {
    if (list == nullptr) return;
    list->Clear();
    spBone_setYDown(1);
    CSkeletonInstance* own = instance != nullptr ? instance->SkeletonAnimation() : nullptr;
    CSkeletonInstance* temporary = nullptr;
    if (own != nullptr) {
        if (animation != nullptr) own->SelectAnimationExt(animation, 0, true, nullptr);
        if (skin != nullptr) own->SelectSkin(skin);
    } else {
        temporary = new CSkeletonInstance(this);
        temporary->SelectAnimationExt(animation, 0, true, nullptr);
        temporary->SelectSkin(skin);
    }
    CSkeletonInstance* skeleton = own != nullptr ? own : temporary;
    if (skeleton->m_skeleton != nullptr) {
        skeleton->SetAnimationTransform(frame, x, y, xscale, yscale, angle, instance, nullptr);
        const spSkeleton* posed = skeleton->m_skeleton;
        for (int i = posed->slotsCount - 1; i >= 0; --i) {
            spSlot* slot = posed->drawOrder[i];
            const spAttachment* attachment = slot->attachment;
            if (attachment == nullptr) continue;
            bool hit = false;
            if (attachment->type == SP_ATTACHMENT_REGION)
                hit = PointInRegion(slot, px, py);
            else if (attachment->type == SP_ATTACHMENT_MESH)
                hit = PointInMesh(slot, px, py);
            else if (attachment->type == SP_ATTACHMENT_BOUNDING_BOX)
                hit = PointInBoundingBox(slot, px, py);
            if (!hit) continue;
            RValue name;
            OvCreateString(&name, slot->data->name);
            list->Add(&name);
            FREE_RValue(&name);
        }
    }
    delete temporary;
}

// ---------------------------------------------------------------------------
// Drawing the shapes

void CSkeletonSprite::DrawCollision(const char* animation, float frame, float x, float y, float xscale,
                                    float yscale, float angle, unsigned int, CSprite* sprite) {
    spBone_setYDown(1);
    CSkeletonInstance skeleton(this);
    skeleton.SelectAnimationExt(animation, 0, true, nullptr);
    skeleton.SetAnimationTransform(frame, x, y, xscale, yscale, angle, nullptr, sprite);
    DrawCollisionBounds(skeleton.m_bounds);
}

void CSkeletonSprite::DrawCollisionBounds(spSkeletonBounds* bounds) {
    if (bounds == nullptr) return;
    const float x0 = bounds->minX, y0 = bounds->minY, x1 = bounds->maxX, y1 = bounds->maxY;
    DrawCollisionLine(x0, y0, x0, y1);
    DrawCollisionLine(x0, y1, x1, y1);
    DrawCollisionLine(x1, y1, x1, y0);
    DrawCollisionLine(x1, y0, x0, y0);
    for (int p = 0; p < bounds->count; ++p) {
        const spPolygon* polygon = bounds->polygons[p];
        if (polygon->count <= 1) continue;
        const int n = polygon->count / 2;
        const float* v = polygon->vertices;
        for (int j = 0; j < n; ++j) {
            const int k = (j + 1) % n;
            DrawCollisionLine(v[2 * j], v[2 * j + 1], v[2 * k], v[2 * k + 1]);
        }
    }
}

void CSkeletonSprite::DrawCollisionLine(float x1, float y1, float x2, float y2) {
    if (g_ActiveUserShader == nullptr) {
        GR_Draw_Line(x1, y1, x2, y2);
        return;
    }
    if (g_SolidWhiteTexturePtr == nullptr) return;
    SVertex_Float* v =
        static_cast<SVertex_Float*>(Graphics::AllocVerts(kPrimLineList, g_SolidWhiteTexturePtr, 24, 2));
    v[0] = {x1, y1, GR_Depth, Draw_Color, 0, 0};
    v[1] = {x2, y2, GR_Depth, Draw_Color, 0, 0};
}
