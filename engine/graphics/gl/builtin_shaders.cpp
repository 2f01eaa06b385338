// The built-in shader variations: generated sources, the program choice per
// draw, the fog, alpha-test, transform and light uniforms, and the lights.
#include "engine/graphics/gl/builtin_shaders.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "engine/graphics/gl/gl_api.h"
#include "engine/graphics/gl/matrices.h"
#include "engine/graphics/gl/render_state_manager.h"
#include "engine/graphics/gl/shader_manager.h"
#include "engine/graphics/gl/vertex_formats.h"
#include "engine/support/memory/memory_manager.h"

// --- sources ---------------------------------------------------------------------------------------------

const char g_VertexPreamble[] = "#version 120\n#define LOWPREC \n";
const char g_FragmentPreamble[] = "#version 120\n#define HIGHPREC \n#define LOWPREC \n";

const char g_CommonVertexBlock[] = R"(
#define MATRIX_VIEW 0
#define MATRIX_PROJECTION 1
#define MATRIX_WORLD 2
#define MATRIX_WORLD_VIEW 3
#define MATRIX_WORLD_VIEW_PROJECTION 4
#define MATRICES_MAX 5
uniform mat4 fr_Matrices[MATRICES_MAX];
uniform bool fr_LightingEnabled;
uniform bool fr_VS_FogEnabled;
uniform float fr_FogStart;
uniform float fr_RcpFogRange;
#ifndef MAX_VS_LIGHTS
#define MAX_VS_LIGHTS 8
#endif
#define MIRROR_WIN32_LIGHTING_EQUATION
struct LightEnv {
    vec4 ambientcol;
    vec4 m_dirLights_dir[MAX_VS_LIGHTS];
    vec4 m_dirLights_diffusecol[MAX_VS_LIGHTS];
    vec4 m_pointLights_posrange[MAX_VS_LIGHTS];
    vec4 m_pointLights_diffusecol[MAX_VS_LIGHTS];
};
uniform LightEnv u_LightEnv;
float CalcFogFactor(vec4 pos) {
#ifdef USE_FOG
    vec4 viewpos = fr_Matrices[MATRIX_WORLD_VIEW] * pos;
    return (viewpos.z - fr_FogStart) * fr_RcpFogRange;
#else
    return 0.0;
#endif
}
vec4 DoDirLight(vec3 ws_normal, vec4 dir, vec4 diffusecol) {
    return max(0.0, dot(ws_normal, dir.xyz)) * diffusecol;
}
vec4 DoPointLight(vec3 ws_pos, vec3 ws_normal, vec4 posrange, vec4 diffusecol) {
    vec3 diffvec = ws_pos - posrange.xyz;
    float veclen = length(diffvec);
    diffvec /= veclen;
    // Mirrors the fixed-function model: no falloff inside the range.
    float atten = veclen < posrange.w ? 1.0 : 0.0;
    return max(0.0, dot(ws_normal, diffvec)) * atten * diffusecol;
}
vec4 DoLighting(vec4 vertexcolour, vec4 objectspacepos, vec3 objectspacenormal) {
    vec3 ws_normal = -normalize((fr_Matrices[MATRIX_WORLD] * vec4(objectspacenormal, 0.0)).xyz);
    vec3 ws_pos = (fr_Matrices[MATRIX_WORLD] * objectspacepos).xyz;
    vec4 accumcol = vec4(0.0);
    for (int i = 0; i < MAX_VS_LIGHTS; i++)
        accumcol += DoDirLight(ws_normal, u_LightEnv.m_dirLights_dir[i], u_LightEnv.m_dirLights_diffusecol[i]);
    for (int i = 0; i < MAX_VS_LIGHTS; i++)
        accumcol += DoPointLight(ws_pos, ws_normal, u_LightEnv.m_pointLights_posrange[i],
                                 u_LightEnv.m_pointLights_diffusecol[i]);
    accumcol *= vertexcolour;
    accumcol += u_LightEnv.ambientcol;
    accumcol = min(vec4(1.0), accumcol);
    accumcol.a = vertexcolour.a;
    return accumcol;
}
)";

const char g_CommonFragmentBlock[] = R"(
uniform sampler2D fr_BaseTexture;
uniform bool fr_PS_FogEnabled;
uniform vec4 fr_FogColour;
uniform bool fr_AlphaTestEnabled;
uniform float fr_AlphaRefValue;
void DoAlphaTest(vec4 colour) {
#ifdef USE_ALPHATEST
    if (colour.a <= fr_AlphaRefValue) discard;
#endif
}
vec4 DoFog(vec4 colour, float fogval) {
#ifdef USE_FOG
    return vec4(mix(colour.rgb, fr_FogColour.rgb, clamp(fogval, 0.0, 1.0)), colour.a);
#else
    return colour;
#endif
}
)";

namespace {

// Vertex bodies: the colour family, the textured families, the lit family,
// assembled from shared parts.
#define OV_VS_DECLARATIONS                                                                                   \
    "attribute vec3 in_Position;\n"                                                                          \
    "attribute vec4 in_Colour;\n"                                                                            \
    "varying LOWPREC vec4 v_vColour;\n"                                                                      \
    "varying float v_fFog;\n"
#define OV_VS_TEXTURED_DECLARATIONS                                                                          \
    "attribute vec2 in_TextureCoord;\n"                                                                      \
    "varying vec2 v_vTexcoord;\n"
#define OV_VS_MAIN                                                                                           \
    "void main() {\n"                                                                                        \
    "    vec4 object_space_pos = vec4(in_Position, 1.0);\n"                                                  \
    "    v_fFog = CalcFogFactor(object_space_pos);\n"                                                        \
    "    gl_Position = fr_Matrices[MATRIX_WORLD_VIEW_PROJECTION] * object_space_pos;\n"                      \
    "    gl_PointSize = 1.0;\n"
#define OV_VS_COLOUR "    v_vColour = in_Colour;\n"
#define OV_VS_TEXCOORD "    v_vTexcoord = in_TextureCoord;\n"

#define OV_VS_NORMAL_DECLARATION "attribute vec3 in_Normal;\n"

const char SVS_VertexShader[] = OV_VS_DECLARATIONS OV_VS_MAIN OV_VS_COLOUR "}\n";
const char SV_VertexShader[] =
    OV_VS_DECLARATIONS OV_VS_TEXTURED_DECLARATIONS OV_VS_MAIN OV_VS_COLOUR OV_VS_TEXCOORD "}\n";
// Declares the normal the format carries; unused here, it is not active.
const char SVN_VertexShader[] = OV_VS_DECLARATIONS OV_VS_TEXTURED_DECLARATIONS OV_VS_NORMAL_DECLARATION
    OV_VS_MAIN OV_VS_COLOUR OV_VS_TEXCOORD "}\n";
const char SVN_Lit_VertexShader[] =
    OV_VS_DECLARATIONS OV_VS_TEXTURED_DECLARATIONS OV_VS_NORMAL_DECLARATION OV_VS_MAIN
    "    v_vColour = DoLighting(in_Colour, object_space_pos, in_Normal);\n" OV_VS_TEXCOORD "}\n";

// Fragment bodies: the colour family and the textured ones.
#define OV_FS_DECLARATIONS                                                                                   \
    "varying LOWPREC vec4 v_vColour;\n"                                                                      \
    "varying float v_fFog;\n"
#define OV_FS_END                                                                                            \
    "    DoAlphaTest(colour);\n"                                                                             \
    "    gl_FragColor = DoFog(colour, v_fFog);\n"                                                            \
    "}\n"

const char SVS_PixelShader[] = OV_FS_DECLARATIONS "void main() {\n"
                                                  "    vec4 colour = v_vColour;\n" OV_FS_END;
const char SV_PixelShader[] = OV_FS_DECLARATIONS "varying HIGHPREC vec2 v_vTexcoord;\n"
                                                 "void main() {\n"
                                                 "    vec4 colour = v_vColour * texture2D(fr_BaseTexture, "
                                                 "v_vTexcoord);\n" OV_FS_END;

// Vertex components.
enum : unsigned { kPosition = 1, kNormal = 2, kColour = 4, kTexCoord = 8 };

// Render states read here (the values the last flush applied).
enum {
    kStateAlphaTest = 5,
    kStateAlphaRef = 10,
    kStateFog = 13,
    kStateFogColour = 15,
    kStateFogStart = 17,
    kStateFogEnd = 18,
    kStateLighting = 21,
};

// Light-array size for the number of lights in use (0..8).
constexpr int kLightsFor[9] = {1, 1, 2, 4, 4, 8, 8, 8, 8};

constexpr float kDirectionalRange = 1000000.0f;

// The attribute arrays StartShaderBlock enabled, for EndShaderBlock (a user
// format may feed one per element).
int s_enabled[kMaxVertexElements];
int s_enabledCount = 0;

// The batcher applies every pending state before it chooses a program, so
// the requested values read here are the applied ones.
unsigned State(int state) {
    return g_States.GetRenderState(state);
}

float StateFloat(int state) {
    const unsigned bits = State(state);
    float value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

void ColourToFloats(unsigned colour, float out[4]) {
    out[0] = (float)(colour & 0xFF) / 255.0f;
    out[1] = (float)((colour >> 8) & 0xFF) / 255.0f;
    out[2] = (float)((colour >> 16) & 0xFF) / 255.0f;
    out[3] = 1.0f;
}

// The components a format feeds; for a user format the union over its
// elements' usages (usages other than the four standard ones add nothing).
unsigned ComponentsOf(const VertexFormat* user, int format) {
    if (user != nullptr) {
        unsigned components = 0;
        for (const auto& [usage, component] : {std::pair{eVertexUsage_Position, kPosition},
                                               {eVertexUsage_Colour, kColour},
                                               {eVertexUsage_Normal, kNormal},
                                               {eVertexUsage_TexCoord, kTexCoord}})
            if (user->usageMask & (1u << usage)) components |= component;
        return components;
    }
    switch (format) {
    case 16:
        return kPosition | kColour;
    case 24:
        return kPosition | kColour | kTexCoord;
    case 36:
        return kPosition | kNormal | kColour | kTexCoord;
    default:
        return 0;
    }
}

int Log2(int lights) {
    int bits = 0;
    while ((1 << bits) < lights)
        ++bits;
    return bits;
}

void EnableAttribute(int location) {
    if (location == -1 || s_enabledCount >= kMaxVertexElements) return;
    g_GL.EnableVertexAttribArray((GLuint)location);
    s_enabled[s_enabledCount++] = location;
}

// A program with its own attribute list and a user format: with usages, each
// listed attribute whose usage and usage index the format has; without, the
// first min(elements, attributes) listed locations.
void EnableListedAttributes(const GLSLShader& program, const VertexFormat& format) {
    if (program.attribUsages != nullptr) {
        for (int a = 0; a < program.attribCount; ++a)
            if (program.attribLocations[a] != -1 &&
                format.FindElement(program.attribUsages[a], program.attribUsageIndices[a]) >= 0)
                EnableAttribute(program.attribLocations[a]);
        return;
    }
    const int n = program.attribCount < format.numElements ? program.attribCount : format.numElements;
    for (int a = 0; a < n; ++a)
        EnableAttribute(program.attribLocations[a]);
}

void Uniform1i(int location, int value) {
    if (location != -1) g_GL.Uniform1i(location, value);
}

void Uniform1f(int location, float value) {
    if (location != -1) g_GL.Uniform1fv(location, 1, &value);
}

void RecountLights() {
    int directional = 0, point = 0;
    g_HighestUsedLight = -1;
    for (int i = 0; i < 8; ++i) {
        if ((g_LightFlags & (1u << i)) == 0) continue;
        g_HighestUsedLight = i;
        if (g_LightTypes[i] == 0) ++directional;
        if (g_LightTypes[i] == 1) ++point;
    }
    g_NumUsedDirectionalLights = directional;
    g_NumUsedPointLights = point;
    g_MaxUsedLights = directional > point ? directional : point;
}

} // namespace

int g_ColourShaders[4] = {-1, -1, -1, -1};
int g_TexturedShaders[4] = {-1, -1, -1, -1};
int g_TexturedNormalShaders[4] = {-1, -1, -1, -1};
int g_LitShaders[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

float g_LightColour[8][4] = {{1, 0, 0, 0}};
float g_LightPos[8][4] = {};
float g_LightRange[8] = {};
int g_LightTypes[8] = {};
uint32_t g_LightFlags = 0;
float g_LightAmbient[4] = {0, 0, 0, 1};
int g_NumUsedDirectionalLights = 0, g_NumUsedPointLights = 0, g_HighestUsedLight = -1, g_MaxUsedLights = 0;

// --- generation ------------------------------------------------------------------------------------------

char* GenerateShaderVariation(int bits, const char* preamble, const char* common, const char* body,
                              bool lit) {
    char defines[128];
    int n = snprintf(defines, sizeof defines, "%s%s", (bits & 1) ? "#define USE_FOG\n" : "",
                     (bits & 2) ? "#define USE_ALPHATEST\n" : "");
    if (lit)
        snprintf(defines + n, sizeof defines - (size_t)n, "#define MAX_VS_LIGHTS %d\n",
                 1 << ((bits >> 2) & 3));
    const size_t a = strlen(preamble), b = strlen(defines), c = strlen(common), d = strlen(body);
    char* out = static_cast<char*>(MemoryManager::Alloc(a + b + c + d + 1, __FILE__, __LINE__, false));
    memcpy(out, preamble, a);
    memcpy(out + a, defines, b);
    memcpy(out + a + b, common, c);
    memcpy(out + a + b + c, body, d + 1);
    return out;
}

void InitShaderVariations(int* table, const char* vertexBody, const char* fragmentBody, bool lit) {
    const int entries = lit ? 16 : 4;
    for (int i = 0; i < entries; ++i) {
        char* vs = GenerateShaderVariation(i, g_VertexPreamble, g_CommonVertexBlock, vertexBody, lit);
        char* fs = GenerateShaderVariation(i, g_FragmentPreamble, g_CommonFragmentBlock, fragmentBody, lit);
        table[i] = Shader_Add(vs, fs, nullptr, nullptr, 0, nullptr);
        MemoryManager::Free(vs);
        MemoryManager::Free(fs);
    }
}

void InitVertexBuilderResources() {
    if (g_TexturedShaders[0] == -1)
        InitShaderVariations(g_TexturedShaders, SV_VertexShader, SV_PixelShader, false);
    if (g_TexturedNormalShaders[0] == -1)
        InitShaderVariations(g_TexturedNormalShaders, SVN_VertexShader, SV_PixelShader, false);
    if (g_LitShaders[0] == -1) InitShaderVariations(g_LitShaders, SVN_Lit_VertexShader, SV_PixelShader, true);
    if (g_ColourShaders[0] == -1)
        InitShaderVariations(g_ColourShaders, SVS_VertexShader, SVS_PixelShader, false);
}

void DeleteVertexBuilderResources() {
    for (int* table : {g_ColourShaders, g_TexturedShaders, g_TexturedNormalShaders})
        for (int i = 0; i < 4; ++i)
            table[i] = -1;
    for (int& entry : g_LitShaders)
        entry = -1;
}

void FreeVertexBuilderResources() {}

// --- uniforms ------------------------------------------------------------------------------------------

void SetFogUniforms(GLSLShader* p) {
    const int* u = p->builtinUniforms;
    const int on = State(kStateFog) != 0 ? 1 : 0;
    Uniform1i(u[kUniformVSFogEnabled], on);
    Uniform1i(u[kUniformPSFogEnabled], on);
    const float start = StateFloat(kStateFogStart), range = StateFloat(kStateFogEnd) - start;
    Uniform1f(u[kUniformFogStart], start);
    Uniform1f(u[kUniformRcpFogRange], range > 0.0f ? 1.0f / range : 1.0f);
    if (u[kUniformFogColour] != -1) {
        float colour[4];
        ColourToFloats(State(kStateFogColour), colour);
        g_GL.Uniform4fv(u[kUniformFogColour], 1, colour);
    }
}

void SetAlphaTestUniforms(GLSLShader* p) {
    Uniform1i(p->builtinUniforms[kUniformAlphaTestEnabled], State(kStateAlphaTest) != 0 ? 1 : 0);
    Uniform1f(p->builtinUniforms[kUniformAlphaRefValue], (float)State(kStateAlphaRef) / 255.0f);
}

void SetTransformUniforms(GLSLShader* p) {
    if (p->matrixSetId == g_MatrixSetID) return;
    if (p->builtinUniforms[kUniformMatrices] != -1)
        g_GL.UniformMatrix4fv(p->builtinUniforms[kUniformMatrices], 5, GL_FALSE,
                              Graphics::m_CurrentMatrix[0].m);
    p->matrixSetId = g_MatrixSetID;
}

void SetLightingUniforms(GLSLShader* p, int lightCount) {
    if (lightCount < 0) lightCount = 0;
    if (lightCount > 8) lightCount = 8;
    float dirs[8][4], dirColours[8][4], points[8][4], pointColours[8][4];
    int nd = 0, np = 0;
    for (int i = 0; i < 8; ++i) {
        if ((g_LightFlags & (1u << i)) == 0) continue;
        const float* pos = g_LightPos[i];
        if (g_LightTypes[i] == 0 && nd < 8) {
            const float entry[4] = {pos[0], pos[1], pos[2], g_LightRange[i]};
            memcpy(dirs[nd], entry, sizeof entry);
            memcpy(dirColours[nd++], g_LightColour[i], sizeof g_LightColour[i]);
        } else if (g_LightTypes[i] == 1 && np < 8) {
            const float entry[4] = {pos[0], pos[1], pos[2], g_LightRange[i]};
            memcpy(points[np], entry, sizeof entry);
            memcpy(pointColours[np++], g_LightColour[i], sizeof g_LightColour[i]);
        }
    }
    // Unused entries point nowhere harmful and add no colour.
    const float pad[4] = {0, 1, 0, 1}, black[4] = {0, 0, 0, 0};
    for (; nd < lightCount; ++nd) {
        memcpy(dirs[nd], pad, sizeof pad);
        memcpy(dirColours[nd], black, sizeof black);
    }
    for (; np < lightCount; ++np) {
        memcpy(points[np], pad, sizeof pad);
        memcpy(pointColours[np], black, sizeof black);
    }
    const int* u = p->builtinUniforms;
    if (u[kUniformAmbientColour] != -1) g_GL.Uniform4fv(u[kUniformAmbientColour], 1, g_LightAmbient);
    if (lightCount == 0) return;
    if (u[kUniformDirLightsDir] != -1) g_GL.Uniform4fv(u[kUniformDirLightsDir], lightCount, dirs[0]);
    if (u[kUniformDirLightsColour] != -1)
        g_GL.Uniform4fv(u[kUniformDirLightsColour], lightCount, dirColours[0]);
    if (u[kUniformPointLightsPosRange] != -1)
        g_GL.Uniform4fv(u[kUniformPointLightsPosRange], lightCount, points[0]);
    if (u[kUniformPointLightsColour] != -1)
        g_GL.Uniform4fv(u[kUniformPointLightsColour], lightCount, pointColours[0]);
}

// --- program choice ------------------------------------------------------------------------------------

GLSLShader* StartShaderBlock(int format) {
    s_enabledCount = 0;
    const VertexFormat* user = (format & kVertexFormatIdBit) != 0 ? GetVertexFormat(format) : nullptr;
    const unsigned components = ComponentsOf(user, format);
    const bool fog = State(kStateFog) != 0, alphaTest = State(kStateAlphaTest) != 0;
    GLSLShader* program = Shader_Get(g_ActiveUserShaderM);
    int lights = 0;
    if (program != nullptr) {
        // Bound at its commit already; bound again in case a program built
        // since then took its place.
        BindShader(program->program);
    } else {
        const int key = (fog ? 1 : 0) | (alphaTest ? 2 : 0);
        int index = -1;
        if (components == (kPosition | kNormal | kColour | kTexCoord)) {
            if (State(kStateLighting) != 0) {
                const int used = g_MaxUsedLights < 0 ? 0 : (g_MaxUsedLights > 8 ? 8 : g_MaxUsedLights);
                lights = kLightsFor[used];
                index = g_LitShaders[key | (Log2(lights) << 2)];
            } else {
                index = g_TexturedNormalShaders[key];
            }
        } else if (components == (kPosition | kColour | kTexCoord)) {
            index = g_TexturedShaders[key];
        } else if (components == (kPosition | kColour)) {
            index = g_ColourShaders[key];
        }
        program = Shader_Get(index);
        if (program == nullptr) return nullptr;
        BindShader(program->program);
        SetTransformUniforms(program);
    }
    if (fog) SetFogUniforms(program);
    if (alphaTest) SetAlphaTestUniforms(program);
    if (lights > 0) SetLightingUniforms(program, lights);

    if (user != nullptr && program->attribCount > 0 && program->attribLocations != nullptr) {
        EnableListedAttributes(*program, *user);
        return program;
    }
    if (components & kPosition) EnableAttribute(program->standardAttribs[kAttribPosition]);
    if (components & kNormal) EnableAttribute(program->standardAttribs[kAttribNormal]);
    if (components & kColour) EnableAttribute(program->standardAttribs[kAttribColour]);
    if (components & kTexCoord) EnableAttribute(program->standardAttribs[kAttribTexCoord]);
    return program;
}

void EndShaderBlock() {
    for (int i = 0; i < s_enabledCount; ++i)
        g_GL.DisableVertexAttribArray((GLuint)s_enabled[i]);
    s_enabledCount = 0;
}

// --- lights --------------------------------------------------------------------------------------------

void GR_3D_Set_Ambient(unsigned colour) {
    ColourToFloats(colour, g_LightAmbient);
}

void GR_3D_Light_Define_Direction(int index, float dx, float dy, float dz, unsigned colour) {
    // The index is taken modulo 8 (as a bit mask, so negative ones wrap too).
    const int i = index & 7;
    ColourToFloats(colour, g_LightColour[i]);
    const float pos[4] = {dx, dy, dz, 0.0f};
    memcpy(g_LightPos[i], pos, sizeof pos);
    g_LightRange[i] = kDirectionalRange;
    g_LightTypes[i] = 0;
}

void GR_3D_Light_Define_Point(int index, float x, float y, float z, float range, unsigned colour) {
    const int i = index & 7;
    ColourToFloats(colour, g_LightColour[i]);
    const float pos[4] = {x, y, z, 1.0f};
    memcpy(g_LightPos[i], pos, sizeof pos);
    g_LightRange[i] = range > 0.0f ? range : 0.001f;
    g_LightTypes[i] = 1;
}

void GR_3D_Light_Enable(int index, bool on) {
    const uint32_t bit = 1u << (index & 7);
    g_LightFlags = on ? (g_LightFlags | bit) : (g_LightFlags & ~bit);
    RecountLights();
}

void GR_3D_Light_Set_Ambient() {}
void GR_3D_Light_Update(int) {}
void GR_3D_Light_Process() {}
void GR_D3D_Lights_Resume() {}

void BuiltinShaders_Reset() {
    DeleteVertexBuilderResources();
    s_enabledCount = 0;
    memset(g_LightColour, 0, sizeof g_LightColour);
    g_LightColour[0][0] = 1.0f;
    memset(g_LightPos, 0, sizeof g_LightPos);
    memset(g_LightRange, 0, sizeof g_LightRange);
    memset(g_LightTypes, 0, sizeof g_LightTypes);
    g_LightFlags = 0;
    const float ambient[4] = {0, 0, 0, 1};
    memcpy(g_LightAmbient, ambient, sizeof ambient);
    RecountLights();
}
