// The vertex batcher: reservations, strip joining, the flush that draws a
// batch and applies pending states, the draw itself, and the quad colours.
#include "engine/graphics/gl/vertex_batcher.h"

#include <cstring>

#include "engine/graphics/gl/builtin_shaders.h"
#include "engine/graphics/gl/gl_api.h"
#include "engine/graphics/gl/render_state_manager.h"
#include "engine/graphics/gl/shader_manager.h"
#include "engine/graphics/gl/textures.h"
#include "engine/graphics/gl/vertex_formats.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/support/console.h"
#include "engine/support/containers/bit_utils.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/ov_assert.h"

unsigned char* SrcVerts = nullptr;
int g_sizeSrcVerts = 0;
int g_maxSrcVerts = 0;
int g_CurrentVertexCount = 0;
int g_LastPrimType = -1;
Texture* g_pLastTexture = nullptr;
int g_LastVertexFormat = 0;
int g_LastVertexSize = 0;
int g_LastBatchStart = 0;
int g_MaxVertCount = 0;
int g_numVertexBatches = 0;
int g_TrianglesDrawn = 0;
bool g_MarkVerts = false;

namespace {

constexpr int kMaxDynamicVertices = 16384;
constexpr int kJoinSlots = 3; // the most degenerate slots a strip join takes

// The white colour arrays, recomputed only when the alpha moves.
float s_whiteAlpha;
uint32_t s_whitePlain[4];
uint32_t s_whiteMarked[4];
uint32_t s_scratchColours[4];

void ResetWhiteColours() {
    s_whiteAlpha = 1.0f;
    for (uint32_t& w : s_whitePlain)
        w = 0xFFFFFFFFu;
    s_whiteMarked[0] = 0xFFFEFFFEu;
    s_whiteMarked[1] = 0xFFFEFFFFu;
    s_whiteMarked[2] = 0xFFFFFFFEu;
    s_whiteMarked[3] = 0xFFFFFFFFu;
}

struct WhiteColoursInit {
    WhiteColoursInit() { ResetWhiteColours(); }
} s_whiteColoursInit;

void CheckGLError(const char* label) {
    const GLenum error = g_GL.GetError();
    if (error != GL_NO_ERROR) dbg_csol.Output("OpenGL Error: %s: 0x%04X\n", label, unsigned(error));
}

GLenum ModeOf(ePrimType prim) {
    static constexpr GLenum kModes[] = {GL_TRIANGLES, GL_POINTS,         GL_LINES,       GL_LINE_STRIP,
                                        GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN};
    return prim >= 1 && prim <= 6 ? kModes[prim] : GL_TRIANGLES;
}

// Grows the store (contents kept) to the smallest power of two holding bytes.
void GrowStore(int64_t bytes) {
    const uint32_t size = NextPowerOfTwo(uint32_t(bytes));
    void* store = SrcVerts;
    MemoryManager::SetLength(&store, size, __FILE__, __LINE__);
    SrcVerts = static_cast<unsigned char*>(store);
    g_sizeSrcVerts = int(size);
    g_maxSrcVerts = g_sizeSrcVerts / g_LastVertexSize;
}

void CopyVertex(int to, int from) {
    std::memcpy(SrcVerts + size_t(to) * size_t(g_LastVertexSize),
                SrcVerts + size_t(from) * size_t(g_LastVertexSize), size_t(g_LastVertexSize));
}

const void* At(const void* data, int offset) {
    return reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(data) + uintptr_t(offset));
}

// Standard attribute slot of an element usage; -1 for usages not bound.
int StandardAttribOf(ovVertexUsage usage) {
    switch (usage) {
    case eVertexUsage_Position:
        return kAttribPosition;
    case eVertexUsage_Colour:
        return kAttribColour;
    case eVertexUsage_Normal:
        return kAttribNormal;
    case eVertexUsage_TexCoord:
        return kAttribTexCoord;
    default:
        return -1;
    }
}

void BindBuiltinLayout(const GLSLShader& s, int format, const void* data) {
    auto bind = [&](int which, GLint n, GLenum type, GLboolean norm, int offset) {
        const int location = s.standardAttribs[which];
        if (location != -1)
            g_GL.VertexAttribPointer(GLuint(location), n, type, norm, format, At(data, offset));
    };
    bind(kAttribPosition, 3, GL_FLOAT, GL_FALSE, 0);
    switch (format) {
    case 16:
        bind(kAttribColour, 4, GL_UNSIGNED_BYTE, GL_TRUE, 12);
        break;
    case 24:
        bind(kAttribColour, 4, GL_UNSIGNED_BYTE, GL_TRUE, 12);
        bind(kAttribTexCoord, 2, GL_FLOAT, GL_FALSE, 16);
        break;
    case 36:
        bind(kAttribNormal, 3, GL_FLOAT, GL_FALSE, 12);
        bind(kAttribColour, 4, GL_UNSIGNED_BYTE, GL_TRUE, 24);
        bind(kAttribTexCoord, 2, GL_FLOAT, GL_FALSE, 28);
        break;
    default:
        break;
    }
}

void BindElement(GLuint location, const VertexFormat& f, int i, const void* data) {
    const NativeVertexElement& n = f.nativeElements[i];
    g_GL.VertexAttribPointer(location, n.count, n.glType, n.normalised != 0 ? GL_TRUE : GL_FALSE, f.stride,
                             At(data, f.elements[i].offset));
}

void BindUserLayout(const GLSLShader& s, const VertexFormat& f, const void* data) {
    if (f.nativeElements == nullptr) return;
    if (s.attribCount <= 0 || s.attribLocations == nullptr) {
        // Last to first, so the first of several elements of one usage stays bound.
        for (int i = f.numElements - 1; i >= 0; --i) {
            const int which = StandardAttribOf(f.elements[i].usage);
            if (which < 0 || s.standardAttribs[which] == -1) continue;
            BindElement(GLuint(s.standardAttribs[which]), f, i, data);
        }
        return;
    }
    if (s.attribUsages != nullptr) {
        for (int a = 0; a < s.attribCount; ++a) {
            if (s.attribLocations[a] == -1) continue;
            const int i = f.FindElement(s.attribUsages[a], s.attribUsageIndices[a]);
            if (i >= 0) BindElement(GLuint(s.attribLocations[a]), f, i, data);
        }
        return;
    }
    const int n = s.attribCount < f.numElements ? s.attribCount : f.numElements;
    for (int i = 0; i < n; ++i)
        if (s.attribLocations[i] != -1) BindElement(GLuint(s.attribLocations[i]), f, i, data);
}

// Stages whose binding went stale get their last texture again, forced.
void RebindDirtyStages(int samplerCount) {
    const int stages = samplerCount < 8 ? samplerCount : 8;
    for (int stage = 0; stage < stages; ++stage) {
        if (!g_LastTextureDirty[stage]) continue;
        const bool force = g_ForceTextureSet;
        g_ForceTextureSet = true;
        Graphics::SetTexture(stage, _pLastTexture[stage]);
        g_ForceTextureSet = force;
        g_LastTextureDirty[stage] = false;
    }
}

} // namespace

void* Graphics::AllocVerts(ePrimType prim, void* texture, int format, int count) {
    const int c = g_CurrentVertexCount;
    int extra = c;
    if (prim != g_LastPrimType || texture != g_pLastTexture || format != g_LastVertexFormat || prim == 3 ||
        prim == 6 || c + count > g_maxSrcVerts - kJoinSlots || g_States.AnyDirty() || g_ShaderDirtyM) {
        Flush();
        g_LastPrimType = prim;
        g_pLastTexture = static_cast<Texture*>(texture);
        g_LastVertexFormat = format;
        g_LastVertexSize = VertexFormat_Size(format);
        g_maxSrcVerts = g_sizeSrcVerts / g_LastVertexSize;
        // When the flushed batch and this request did not fit together, the
        // store grows to hold both plus a strip join, so that a batch of that
        // size stays one draw next time (up to the dynamic vertex limit). The
        // first reservation into an empty batch takes only what it asks for.
        const int wanted = c + count + kJoinSlots;
        extra = c > 0 && wanted > g_maxSrcVerts && wanted <= kMaxDynamicVertices ? c + kJoinSlots : 0;
    }
    if (g_LastPrimType == 5) {
        if (g_LastBatchStart > 0) JoinToPreviousStrip();
        const int e = g_CurrentVertexCount;
        if (e > 0) {
            // The new strip starts at an even index, keeping its winding.
            const int slots = (e & 1) + 2;
            g_LastBatchStart = e;
            g_CurrentVertexCount = e + slots;
            extra += slots;
        }
    }
    const int64_t required = (int64_t(extra) + count) * g_LastVertexSize;
    if (required > g_sizeSrcVerts) GrowStore(required);
    unsigned char* at = SrcVerts + size_t(g_CurrentVertexCount) * size_t(g_LastVertexSize);
    g_CurrentVertexCount += count;
    return at;
}

void Graphics::FreeVerts(int count) {
    OV_ASSERT_NAMED((g_CurrentVertexCount - count) >= 0, "(g_CurrentVertexCount-_FreeCount)>=0",
                    "Files/Graphics_API/CommonOpenGL/VertexBuilderM", 1533);
    g_CurrentVertexCount = g_CurrentVertexCount - count >= 0 ? g_CurrentVertexCount - count : 0;
}

void JoinToPreviousStrip() {
    const int s = g_LastBatchStart;
    if (s <= 0) return;
    CopyVertex(s, s - 1);
    if ((s & 1) == 0) {
        CopyVertex(s + 1, s + 2);
    } else {
        CopyVertex(s + 1, s + 3);
        CopyVertex(s + 2, s + 3);
    }
    g_LastBatchStart = 0;
}

void Graphics::Flush() {
    if (g_LastPrimType >= 0) {
        if (g_CurrentVertexCount > g_MaxVertCount) g_MaxVertCount = g_CurrentVertexCount;
        if (g_LastPrimType == 5 && g_LastBatchStart > 0) JoinToPreviousStrip();
        CheckGLError("Graphics::Flush(1)");
        SetTexture(g_DefaultTextureStage, g_pLastTexture);
        CheckGLError("Graphics::Flush(2)");
        if (g_CurrentVertexCount > 0)
            _DrawArray(g_LastPrimType, g_CurrentVertexCount, SrcVerts, g_LastVertexFormat);
        CheckGLError("Graphics::Flush(3)");
        g_LastPrimType = -1;
        g_CurrentVertexCount = 0;
        g_LastBatchStart = 0;
        ++g_numVertexBatches;
    }
    if (g_States.AnyDirty()) g_States.Flush();
    Shader_Commit();
}

void Graphics::ResetVBuffers() {
    g_LastPrimType = -1;
    g_CurrentVertexCount = 0;
    g_LastBatchStart = 0;
    g_TrianglesDrawn = 0;
}

void _DrawArray(ePrimType prim, int count, void* data, int format) {
    const GLenum mode = ModeOf(prim);
    if (prim == 1 || prim == 4 || prim == 5 || prim == 6) g_TrianglesDrawn += count;
    GLSLShader* shader = StartShaderBlock(format);
    if (shader == nullptr) return;
    if ((format & kVertexFormatIdBit) != 0) {
        if (const VertexFormat* f = GetVertexFormat(format)) BindUserLayout(*shader, *f, data);
    } else {
        BindBuiltinLayout(*shader, format, data);
    }
    RebindDirtyStages(shader->samplerCount);
    g_GL.DrawArrays(mode, 0, count);
    EndShaderBlock();
}

void Graphics::DrawArrayEx(ePrimType prim, int count, void* data, int format) {
    if (count != 0) _DrawArray(prim, count, data, format);
}

void Graphics::DrawArrayFromVB(ePrimType prim, int count, int, int format, void* texture, VertexBuffer* vb) {
    if (vb == nullptr || count <= 0 || vb->glBuffer == 0) return;
    Flush();
    SetTexture(g_DefaultTextureStage, static_cast<Texture*>(texture));
    g_GL.BindBuffer(GL_ARRAY_BUFFER, vb->glBuffer);
    _DrawArray(prim, count, nullptr, format);
    g_GL.BindBuffer(GL_ARRAY_BUFFER, 0);
}

void Graphics::DrawQuad(Texture* texture, float x1, float y1, float x2, float y2, float u1, float v1,
                        float u2, float v2, unsigned colour) {
    auto* v = static_cast<SVertex_Float*>(AllocVerts(kPrimTriangleList, texture, 24, 6));
    v[0] = {x1, y1, 0, colour, u1, v1};
    v[1] = {x2, y1, 0, colour, u2, v1};
    v[2] = {x2, y2, 0, colour, u2, v2};
    v[3] = {x2, y2, 0, colour, u2, v2};
    v[4] = {x1, y2, 0, colour, u1, v2};
    v[5] = {x1, y1, 0, colour, u1, v1};
}

uint32_t* Graphics::GetColourArray(unsigned colour, float alpha) {
    const float scaled = alpha * 255.0f;
    const uint32_t alphaByte = scaled >= 255.0f ? 255u : scaled > 0.0f ? uint32_t(scaled) : 0u;
    colour &= 0xFFFFFFu;
    if (colour == 0xFFFFFFu) {
        const float delta = alpha - s_whiteAlpha;
        if (delta > 0.0001f || delta < -0.0001f) {
            s_whiteAlpha = alpha;
            const uint32_t w = alphaByte << 24 | 0xFFFFFFu;
            for (uint32_t& p : s_whitePlain)
                p = w;
            s_whiteMarked[0] = w & ~0x10001u;
            s_whiteMarked[1] = w & ~0x10000u;
            s_whiteMarked[2] = w & ~1u;
            s_whiteMarked[3] = w;
        }
        return g_MarkVerts ? s_whiteMarked : s_whitePlain;
    }
    const uint32_t w = alphaByte << 24 | colour;
    if (g_MarkVerts) {
        const uint32_t m = w & ~0x10001u;
        s_scratchColours[0] = m;
        s_scratchColours[1] = m | 1u;
        s_scratchColours[2] = m | 0x10000u;
        s_scratchColours[3] = w | 0x10001u;
    } else {
        for (uint32_t& p : s_scratchColours)
            p = w;
    }
    return s_scratchColours;
}

int Graphics::GetMaxDynamicVertexCount() {
    return kMaxDynamicVertices;
}
int Graphics::GetMaxDynamicVertexSpace() {
    return kMaxDynamicVertices * 36;
}
bool Graphics::IsSupportedNativePrimtype(ePrimType) {
    return true;
}
void* Graphics::AddVertexBuffer(int, int, bool) {
    return nullptr;
}
void Graphics::VBLinkLast() {}
void Graphics::VBUnLast() {}
int Graphics::FVFSize(int) {
    return 0;
}
int Graphics::FindVBSpace(int, int) {
    return 0;
}
int Graphics::GetFVF(int) {
    return 0;
}
void FreeAllVertexData() {}

void VertexBatcher_Reset() {
    MemoryManager::Free(SrcVerts);
    SrcVerts = nullptr;
    g_sizeSrcVerts = 0;
    g_maxSrcVerts = 0;
    g_CurrentVertexCount = 0;
    g_LastPrimType = -1;
    g_pLastTexture = nullptr;
    g_LastVertexFormat = 0;
    g_LastVertexSize = 0;
    g_LastBatchStart = 0;
    g_MaxVertCount = 0;
    g_numVertexBatches = 0;
    g_TrianglesDrawn = 0;
    g_MarkVerts = false;
    ResetWhiteColours();
}
