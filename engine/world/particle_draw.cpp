// Drawing of particle systems and the textures they draw with.
#include "engine/world/particle_draw.h"

#include <cmath>
#include <cstring>

#include "engine/graphics/bitmap/rom_disk.h"
#include "engine/graphics/gl/render_state_manager.h"
#include "engine/graphics/gl/textures.h"
#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/graphics/sprite/sprite.h"
#include "engine/graphics/texture/texture_groups.h"
#include "engine/graphics/texture_draw.h"
#include "engine/graphics/world_transform.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/world/particle_systems.h"
#include "engine/world/particle_types.h"
#include "engine/world/path_load.h"
#include "engine/world/world_lifecycle.h"

Texture* g_ParticleTextures[kParticleShapeCount] = {};
Texture* g_pMouseCursorTexture = nullptr;
Texture* g_pFlatTexture = nullptr;

namespace {

constexpr float kNoDepth = -1e9f;
constexpr double kDegToRad = 3.14159265358979323846 / 180.0;
constexpr int kFlatSide = 64;

const char* const kShapeNames[kParticleShapeCount] = {
    "pt_shape_pixel",     "pt_shape_disk",  "pt_shape_square", "pt_shape_line",  "pt_shape_star",
    "pt_shape_circle",    "pt_shape_ring",  "pt_shape_sphere", "pt_shape_flare", "pt_shape_spark",
    "pt_shape_explosion", "pt_shape_cloud", "pt_shape_smoke",  "pt_shape_snow"};

OvTPageEntry* g_ShapeImages[kParticleShapeCount] = {};

inline float Wave(float m) {
    return (m <= 2.0f ? m : 4.0f - m) - 1.0f;
}

// Two triangles of the shape's fallback texture around the particle.
void DrawFallback(Texture* texture, const RParticle& p, const RParticleType& t, float x, float y, float size,
                  float angle) {
    auto* v = static_cast<SVertex_Float*>(Graphics::AllocVerts(kPrimTriangleList, texture, 24, 6));
    if (v == nullptr) return;
    const float hx = 32.0f * t.xScale * size, hy = 32.0f * t.yScale * size;
    const float cx = std::trunc(x), cy = std::trunc(y);
    int ai = (int)(p.alpha * 255.0f);
    ai = ai < 0 ? 0 : (ai > 255 ? 255 : ai);
    const uint32_t colour = ((uint32_t)ai << 24) | (p.color & 0xFFFFFF);
    float xs[4] = {-hx, hx, hx, -hx}, ys[4] = {-hy, -hy, hy, hy};
    if (std::fabs(angle) >= 0.0001f) {
        const double r = angle * kDegToRad;
        const float s = (float)std::sin(r), c = (float)std::cos(r);
        for (int i = 0; i < 4; ++i) {
            const float rx = xs[i] * c + ys[i] * s, ry = -xs[i] * s + ys[i] * c;
            xs[i] = rx;
            ys[i] = ry;
        }
    }
    const float us[4] = {0.0f, 1.0f, 1.0f, 0.0f}, vs[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    static const int kOrder[6] = {0, 1, 2, 2, 3, 0};
    for (int k = 0; k < 6; ++k) {
        const int i = kOrder[k];
        v[k] = {cx + xs[i], cy + ys[i], GR_Depth, colour, us[i], vs[i]};
    }
}

} // namespace

void DrawParticles(RParticleSystem* ps, int first, int end, int step) {
    bool additive = false;
    for (int i = first; i != end; i += step) {
        const RParticle& p = ps->particles[i];
        const RParticleType* t = ParticleType_Get(p.type);
        if (t == nullptr || p.life < 1) continue;
        CSprite* sprite = t->sprite >= 0 ? Sprite_Data(t->sprite) : nullptr;
        if (sprite != nullptr && sprite->i_numFrames <= 0) continue;
        if (sprite == nullptr && (t->shape < 0 || t->shape >= kParticleShapeCount)) continue;

        const int age = p.age, phase = p.sindex;
        float angle = p.ang;
        if (t->angRelative) angle += p.dir;
        if (t->angWiggle != 0.0f) angle += Wave((float)((age + 2 * phase) % 16) / 4.0f) * t->angWiggle;
        float size = p.size;
        if (t->sizeWiggle != 0.0f) size += Wave((float)((age + phase) % 16) / 4.0f) * t->sizeWiggle;

        if (t->additiveblend != additive) {
            additive = t->additiveblend;
            GR_D3D_Set_Blend(additive ? 1 : 0);
        }
        const float x = p.x + ps->xdraw, y = p.y + ps->ydraw;
        if (sprite != nullptr) {
            int frame = p.spos;
            if (t->animate) {
                const int frames = sprite->i_numFrames;
                frame += t->stretch && p.life > 0 ? (int)((int64_t)frames * age / p.life) : age;
            }
            sprite->Draw((float)frame, x, y, t->xScale * size, t->yScale * size, angle, p.color, p.alpha);
        } else if (OvTPageEntry* image = g_ShapeImages[t->shape]) {
            GR_Texture_Draw(image, 32.0f, 32.0f, x, y, t->xScale * size, t->yScale * size,
                            (float)(angle * kDegToRad), p.color, p.alpha);
        } else {
            DrawFallback(g_ParticleTextures[t->shape], p, *t, x, y, size, angle);
        }
    }
    if (additive) GR_D3D_Set_Blend(0);
}

void ParticleSystem_Draw(int system) {
    RParticleSystem* ps = ParticleSystem_Get(system);
    if (ps == nullptr || ps->particlesCount == 0) return;
    if (ps->oldtonew)
        DrawParticles(ps, 0, ps->particlesCount, 1);
    else
        DrawParticles(ps, ps->particlesCount - 1, -1, -1);
}

void ParticleSystem_AutoDraw(int system) {
    const RParticleSystem* ps = ParticleSystem_Get(system);
    if (ps != nullptr && ps->automaticdraw) ParticleSystem_Draw(system);
}

float ParticleSystem_LargestDepth() {
    float best = kNoDepth;
    for (int i = 0; i < g_ParticleSystemCount; ++i) {
        const RParticleSystem* ps = g_ParticleSystems[i];
        if (ps != nullptr && ps->automaticdraw && ps->depth > best) best = ps->depth;
    }
    return best;
}

float ParticleSystem_NextDepth(float depth) {
    float best = kNoDepth;
    for (int i = 0; i < g_ParticleSystemCount; ++i) {
        const RParticleSystem* ps = g_ParticleSystems[i];
        if (ps != nullptr && ps->automaticdraw && ps->depth < depth && ps->depth > best) best = ps->depth;
    }
    return best;
}

void ParticleSystem_DrawDepth(float depth) {
    for (int i = 0; i < g_ParticleSystemCount; ++i) {
        const RParticleSystem* ps = g_ParticleSystems[i];
        if (ps != nullptr && ps->automaticdraw && std::fabs(ps->depth - depth) < 0.01f)
            ParticleSystem_Draw(i);
    }
}

void Part_CreateTextures() {
    for (int i = 0; i < kParticleShapeCount; ++i)
        g_ParticleTextures[i] = RomDisk::LoadTexture(i + 1);
    g_pMouseCursorTexture = RomDisk::LoadTexture(16);
    // A raw image: "RAW ", width, height, a 0 (32-bit) word, then the pixels.
    const int size = 16 + kFlatSide * kFlatSide * 4;
    auto* raw = static_cast<unsigned char*>(MemoryManager::Alloc((size_t)size, __FILE__, __LINE__, false));
    std::memcpy(raw, "RAW ", 4);
    const uint32_t header[3] = {kFlatSide, kFlatSide, 0};
    std::memcpy(raw + 4, header, sizeof(header));
    std::memset(raw + 16, 0xFF, (size_t)size - 16);
    ImageInfo info{};
    g_pFlatTexture = Graphics::CreateTextureFromFile(raw, size, &info, 6, false);
}

void Part_SetupEmbeddedImages() {
    for (int i = 0; i < kParticleShapeCount; ++i) {
        EmbeddedImage* image = EmbeddedImage_Find(kShapeNames[i], true);
        g_ShapeImages[i] = image != nullptr ? image->entry : nullptr;
    }
}

void Part_FreeTextures() {
    for (Texture* t : g_ParticleTextures)
        if (t != nullptr) Graphics::FreeTexture(t);
    if (g_pMouseCursorTexture != nullptr) Graphics::FreeTexture(g_pMouseCursorTexture);
    if (g_pFlatTexture != nullptr) Graphics::FreeTexture(g_pFlatTexture);
    Part_ForgetTextures();
}

void Part_ForgetTextures() {
    for (Texture*& t : g_ParticleTextures)
        t = nullptr;
    g_pMouseCursorTexture = g_pFlatTexture = nullptr;
    for (OvTPageEntry*& e : g_ShapeImages)
        e = nullptr;
}
