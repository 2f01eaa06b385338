// GLSL program building, uniform discovery, selection and uniform setters.
#include "engine/graphics/gl/shader_manager.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "engine/graphics/gl/builtin_shaders.h"
#include "engine/graphics/gl/device.h"
#include "engine/graphics/gl/gl_api.h"
#include "engine/graphics/gl/textures.h"
#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/script/code/ov_error.h"
#include "engine/support/console.h"
#include "engine/support/files/load_save.h"
#include "engine/support/memory/memory_manager.h"

GLSLShaderList g_Shaders = {0, nullptr};
int g_ActiveUserShaderM = -1;
int g_NextActiveUserShaderM = -1;
bool g_ShaderDirtyM = false;
int g_currentNativeShaderID = -1;
Shader* g_ActiveUserShader = nullptr;

namespace {

const char* const kStandardAttribNames[4] = {"in_Position", "in_Normal", "in_TextureCoord", "in_Colour"};
const char* const kBuiltinUniformNames[kBuiltinUniformCount] = {
    "fr_Matrices",
    "fr_BaseTexture",
    "fr_LightingEnabled",
    "fr_VS_FogEnabled",
    "fr_FogStart",
    "fr_RcpFogRange",
    "fr_PS_FogEnabled",
    "fr_FogColour",
    "fr_AlphaTestEnabled",
    "fr_AlphaRefValue",
    "u_LightEnv.ambientcol",
    "u_LightEnv.m_dirLights_dir",
    "u_LightEnv.m_dirLights_diffusecol",
    "u_LightEnv.m_pointLights_posrange",
    "u_LightEnv.m_pointLights_diffusecol",
};
constexpr int kNameBufferSize = 128;

char* CopyText(const char* text) {
    const size_t n = strlen(text) + 1;
    char* copy = static_cast<char*>(MemoryManager::Alloc(n, __FILE__, __LINE__, false));
    memcpy(copy, text, n);
    return copy;
}

template <typename T> T* AllocArray(int count) {
    if (count <= 0) return nullptr;
    return static_cast<T*>(MemoryManager::Alloc(sizeof(T) * (size_t)count, __FILE__, __LINE__, true));
}

// Stores a new copy of the text in the caller's slot (nothing without one).
void SetupErrorString(char** slot, const char* text) {
    if (slot == nullptr) return;
    dbg_csol.Output("Copying error %s\n", text);
    *slot = CopyText(text);
}

void SetFlag(bool* flag, bool value) {
    if (flag != nullptr) *flag = value;
}

// An info log in a buffer of the size GL reports (1024 when that is 1 or
// less), always terminated.
std::vector<char> ReadLog(GLuint object, bool program) {
    GLint length = 0;
    if (program)
        g_GL.GetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        g_GL.GetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> log((size_t)(length > 1 ? length : 1024) + 1, '\0');
    GLsizei written = 0;
    if (program)
        g_GL.GetProgramInfoLog(object, (GLsizei)log.size() - 1, &written, log.data());
    else
        g_GL.GetShaderInfoLog(object, (GLsizei)log.size() - 1, &written, log.data());
    log.back() = '\0';
    return log;
}

void FreeTables(GLSLShader* s) {
    for (int i = 0; i < s->samplerCount; ++i)
        MemoryManager::Free(s->samplers[i].name);
    MemoryManager::Free(s->samplers);
    s->samplers = nullptr;
    s->samplerCount = 0;
    for (int i = 0; i < s->uniformCount; ++i)
        MemoryManager::Free(s->uniforms[i].name);
    MemoryManager::Free(s->uniforms);
    s->uniforms = nullptr;
    s->uniformCount = 0;
    MemoryManager::Free(s->attribLocations);
    MemoryManager::Free(s->attribUsages);
    MemoryManager::Free(s->attribUsageIndices);
    s->attribLocations = s->attribUsages = s->attribUsageIndices = nullptr;
}

// Deletes the record's GL objects and marks them released (-1).
void ReleaseGL(GLSLShader* s) {
    if (s->program > 0) g_GL.DeleteProgram((GLuint)s->program);
    if (s->vertexShader > 0) g_GL.DeleteShader((GLuint)s->vertexShader);
    if (s->fragmentShader > 0) g_GL.DeleteShader((GLuint)s->fragmentShader);
    if (g_currentNativeShaderID == s->program) g_currentNativeShaderID = -1;
    s->program = s->vertexShader = s->fragmentShader = -1;
}

// "in_Colour", "in_Color" and those followed by 0..16.
bool IsColourName(const char* name) {
    for (const char* stem : {"in_Colour", "in_Color"}) {
        const size_t n = strlen(stem);
        if (strncmp(name, stem, n) != 0) continue;
        const char* rest = name + n;
        if (*rest == '\0') return true;
        if (strlen(rest) > 2) continue;
        bool digits = true;
        for (const char* c = rest; *c != '\0'; ++c)
            digits = digits && *c >= '0' && *c <= '9';
        if (digits && atoi(rest) <= 16 && !(rest[0] == '0' && rest[1] != '\0')) return true;
    }
    return false;
}

int UsageOfAttribute(const char* name) {
    if (strcmp(name, "in_Position") == 0) return kUsagePosition;
    if (IsColourName(name)) return kUsageColour;
    if (strcmp(name, "in_Normal") == 0) return kUsageNormal;
    return kUsageTexCoord;
}

void InitialisePreParsedAttribs(GLSLShader* s) {
    const int n = s->attribCount;
    s->attribLocations = AllocArray<int32_t>(n);
    s->attribUsages = AllocArray<int32_t>(n);
    s->attribUsageIndices = AllocArray<int32_t>(n);
    for (int i = 0; i < n; ++i) {
        s->attribLocations[i] = g_GL.GetAttribLocation((GLuint)s->program, s->attribNames[i]);
        s->attribUsages[i] = UsageOfAttribute(s->attribNames[i]);
        int index = 0;
        for (int j = 0; j < i; ++j)
            index += s->attribUsages[j] == s->attribUsages[i];
        s->attribUsageIndices[i] = index;
    }
}

void InitialiseUniforms(GLSLShader* s) {
    const GLuint program = (GLuint)s->program;
    BindShader(s->program);
    GLint active = 0;
    g_GL.GetProgramiv(program, GL_ACTIVE_UNIFORMS, &active);

    struct Found {
        char name[kNameBufferSize];
        GLint arraySize;
        GLenum type;
    };
    std::vector<Found> found((size_t)(active > 0 ? active : 0));
    int samplers = 0, uniforms = 0;
    bool hasBase = false;
    for (GLint i = 0; i < active; ++i) {
        Found& f = found[(size_t)i];
        GLsizei length = 0;
        f.name[0] = '\0';
        f.arraySize = 0;
        f.type = 0;
        g_GL.GetActiveUniform(program, (GLuint)i, kNameBufferSize, &length, &f.arraySize, &f.type, f.name);
        f.name[kNameBufferSize - 1] = '\0';
        if (f.type == GL_SAMPLER_2D) {
            ++samplers;
            hasBase = hasBase || strcmp(f.name, "fr_BaseTexture") == 0;
        } else if (f.type != GL_SAMPLER_CUBE) {
            ++uniforms;
        }
    }

    FreeTables(s);
    // The base texture takes stage 0; the other 2D samplers follow in GL's
    // order.
    s->samplers = AllocArray<GLSLSampler>(samplers);
    int next = hasBase ? 1 : 0;
    for (const Found& f : found) {
        if (f.type != GL_SAMPLER_2D) continue;
        const bool base = strcmp(f.name, "fr_BaseTexture") == 0;
        GLSLSampler& entry = s->samplers[base ? 0 : next];
        entry.name = CopyText(f.name);
        entry.textureStage = base ? 0 : next;
        entry.location = g_GL.GetUniformLocation(program, f.name);
        g_GL.Uniform1i(entry.location, entry.textureStage);
        if (!base) ++next;
        ++s->samplerCount;
    }

    s->uniforms = AllocArray<GLSLUniform>(uniforms);
    for (const Found& f : found) {
        if (f.type == GL_SAMPLER_2D || f.type == GL_SAMPLER_CUBE) continue;
        GLSLUniform& u = s->uniforms[s->uniformCount++];
        u.name = CopyText(f.name);
        u.location = g_GL.GetUniformLocation(program, f.name);
        u.glType = f.type;
        u.columns = GetColumnsFromType(f.type);
        u.rows = GetRowsFromType(f.type);
        u.size = u.columns * u.rows;
        u.arraySize = f.arraySize;
    }
    BindShader(0);
}

bool Shader_Build(GLSLShader* s, char** errorText, bool* fragmentError) {
    s->vertexShader = (int32_t)LoadShader(GL_VERTEX_SHADER, s->vertexSource, errorText);
    GLErrorCheck("Shader_Build #1");
    if (s->vertexShader == 0) {
        SetFlag(fragmentError, false);
        return false;
    }
    s->fragmentShader = (int32_t)LoadShader(GL_FRAGMENT_SHADER, s->fragmentSource, errorText);
    GLErrorCheck("Shader_Build #2");
    if (s->fragmentShader == 0) {
        SetFlag(fragmentError, true);
        return false;
    }
    const GLuint program = g_GL.CreateProgram();
    GLErrorCheck("Shader_Build #3");
    if (program == 0) {
        SetupErrorString(errorText, "Could not create GL program object\n");
        SetFlag(fragmentError, false);
        return false;
    }
    s->program = (int32_t)program;
    g_GL.AttachShader(program, (GLuint)s->vertexShader);
    g_GL.AttachShader(program, (GLuint)s->fragmentShader);
    GLErrorCheck("Shader_Build #4");
    g_GL.LinkProgram(program);
    GLErrorCheck("Shader_Build #5");
    GLint linked = 0;
    g_GL.GetProgramiv(program, GL_LINK_STATUS, &linked);
    GLErrorCheck("Shader_Build #6");
    if (!linked) {
        std::vector<char> log = ReadLog(program, true);
        dbg_csol.Output("Error linking program:\n%s\n", log.data());
        SetupErrorString(errorText, log.data());
        SetFlag(fragmentError, false);
        return false;
    }
    for (int i = 0; i < 4; ++i)
        s->standardAttribs[i] = g_GL.GetAttribLocation(program, kStandardAttribNames[i]);
    for (int i = 0; i < kBuiltinUniformCount; ++i)
        s->builtinUniforms[i] = g_GL.GetUniformLocation(program, kBuiltinUniformNames[i]);
    GLErrorCheck("Shader_Build #7");
    InitialiseUniforms(s);
    if (s->attribCount > 0) InitialisePreParsedAttribs(s);
    return true;
}

// Builds a released record again from its kept sources and attribute list;
// a failed build leaves it released.
void Rebuild(GLSLShader* s) {
    ReleaseGL(s);
    s->program = s->vertexShader = s->fragmentShader = 0;
    s->matrixSetId = -1;
    if (!Shader_Build(s, nullptr, nullptr)) ReleaseGL(s);
}

GLSLShader* NewRecord(const char* vertexSource, const char* fragmentSource, int attributeCount,
                      char** attributeNames) {
    GLSLShader* s = new GLSLShader();
    for (int32_t& location : s->builtinUniforms)
        location = -1;
    s->vertexSource = CopyText(vertexSource);
    s->fragmentSource = CopyText(fragmentSource);
    if (attributeCount > 0 && attributeNames != nullptr) {
        s->attribCount = attributeCount;
        s->attribNames = AllocArray<char*>(attributeCount);
        for (int i = 0; i < attributeCount; ++i)
            s->attribNames[i] = CopyText(attributeNames[i] != nullptr ? attributeNames[i] : "");
    }
    return s;
}

// A file from the save area when it exists there, else from the bundle,
// NUL-terminated; null when missing.
unsigned char* LoadFile(const char* name) {
    unsigned length = 0;
    if (LoadSave::SaveFileExists(name)) return LoadSave::ReadSaveFile(name, &length);
    return LoadSave::ReadBundleFile(name, &length);
}

// preamble + block + text in one new text (memory manager).
char* Join(const char* preamble, const char* block, const char* text) {
    const size_t a = strlen(preamble), b = strlen(block), c = strlen(text);
    char* out = static_cast<char*>(MemoryManager::Alloc(a + b + c + 1, __FILE__, __LINE__, false));
    memcpy(out, preamble, a);
    memcpy(out + a, block, b);
    memcpy(out + a + b, text, c + 1);
    return out;
}

// A double truncated toward zero into int range (NaN gives 0), so that no
// script value makes the conversion undefined.
int TruncToInt(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return (-2147483647 - 1);
    return (int)v;
}

// The uniform a front-end setter acts on, or null.
GLSLUniform* ActiveUniform(int handle) {
    if (g_UsingGL2 != 1 || g_ActiveUserShader == nullptr) return nullptr;
    GLSLShader* s = Shader_Get(g_ActiveUserShader->m_shaderIndex);
    if (s == nullptr || s->uniforms == nullptr || handle < 0 || handle >= s->uniformCount) return nullptr;
    return &s->uniforms[handle];
}

float ToFloat(double v) {
    return (float)v;
}

// Sets the active user shader's uniform from up to four values: its first
// min(count, columns) components, converted; false without such a uniform.
template <typename T>
bool SetUniformComponents(int handle, int count, const double (&in)[4], T (*convert)(double),
                          void (*set)(int, int, int, const T*)) {
    GLSLUniform* u = ActiveUniform(handle);
    if (u == nullptr) return false;
    T values[4];
    for (int i = 0; i < 4; ++i)
        values[i] = i < count ? convert(in[i]) : T();
    set(u->location, count < u->columns ? count : u->columns, 1, values);
    return true;
}

using FloatSetter = void (*)(int, int, int, const float*);
using IntSetter = void (*)(int, int, int, const int*);

} // namespace

// --- building --------------------------------------------------------------------------------------------

unsigned LoadShader(unsigned type, const char* source, char** errorText) {
    const GLuint shader = g_GL.CreateShader(type);
    GLErrorCheck("LoadShader #1");
    if (shader == 0) {
        SetupErrorString(errorText, "Could not create GL shader object\n");
        return 0;
    }
    g_GL.ShaderSource(shader, 1, &source, nullptr);
    GLErrorCheck("LoadShader #2");
    g_GL.CompileShader(shader);
    GLErrorCheck("LoadShader #3");
    GLint compiled = 0;
    g_GL.GetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    GLErrorCheck("LoadShader #4");
    if (compiled) return shader;
    std::vector<char> log = ReadLog(shader, false);
    GLErrorCheck("LoadShader #5");
    dbg_csol.Output("Error compiling shader:\n%s\n", log.data());
    dbg_csol.Output("\n%s\n", source);
    SetupErrorString(errorText, log.data());
    g_GL.DeleteShader(shader);
    GLErrorCheck("LoadShader #6");
    return 0;
}

GLSLShader* Shader_Setup(const char* vertexSource, const char* fragmentSource, char** errorText,
                         bool* fragmentError, int attributeCount, char** attributeNames) {
    if (vertexSource == nullptr || fragmentSource == nullptr || *vertexSource == '\0' ||
        *fragmentSource == '\0')
        return nullptr;
    GLSLShader* s = NewRecord(vertexSource, fragmentSource, attributeCount, attributeNames);
    if (!Shader_Build(s, errorText, fragmentError)) {
        Shader_Destroy(s);
        return nullptr;
    }
    return s;
}

int Shader_Add(const char* vertexSource, const char* fragmentSource, char** errorText, bool* fragmentError,
               int attributeCount, char** attributeNames) {
    GLSLShader* s =
        Shader_Setup(vertexSource, fragmentSource, errorText, fragmentError, attributeCount, attributeNames);
    if (s == nullptr) return -1;
    g_Shaders.arr = static_cast<GLSLShader**>(MemoryManager::ReAlloc(
        g_Shaders.arr, sizeof(GLSLShader*) * (size_t)(g_Shaders.count + 1), __FILE__, __LINE__, false));
    g_Shaders.arr[g_Shaders.count] = s;
    return g_Shaders.count++;
}

void Shader_Destroy(GLSLShader* s) {
    if (s == nullptr) return;
    ReleaseGL(s);
    FreeTables(s);
    MemoryManager::Free(s->vertexSource);
    MemoryManager::Free(s->fragmentSource);
    for (int i = 0; i < s->attribCount; ++i)
        MemoryManager::Free(s->attribNames[i]);
    MemoryManager::Free(s->attribNames);
    delete s;
}

int Shader_Load(const char* vertexFile, const char* fragmentFile) {
    if (vertexFile == nullptr || fragmentFile == nullptr) return -1;
    unsigned char* vertex = LoadFile(vertexFile);
    unsigned char* fragment = LoadFile(fragmentFile);
    int index = -1;
    if (vertex != nullptr && fragment != nullptr) {
        char* vs = Join(g_VertexPreamble, g_CommonVertexBlock, reinterpret_cast<const char*>(vertex));
        char* fs = Join(g_FragmentPreamble, g_CommonFragmentBlock, reinterpret_cast<const char*>(fragment));
        index = Shader_Add(vs, fs, nullptr, nullptr, 0, nullptr);
        MemoryManager::Free(vs);
        MemoryManager::Free(fs);
    }
    MemoryManager::Free(vertex);
    MemoryManager::Free(fragment);
    return index;
}

GLSLShader* Shader_Get(int index) {
    return index >= 0 && index < g_Shaders.count ? g_Shaders.arr[index] : nullptr;
}

void Shader_Reload(int index) {
    GLSLShader* s = Shader_Get(index);
    if (s != nullptr) Rebuild(s);
}

void Shader_Reload_All() {
    for (int i = 0; i < g_Shaders.count; ++i)
        if (g_Shaders.arr[i]->program == -1) Rebuild(g_Shaders.arr[i]);
    if (g_ActiveUserShaderM == -1) return;
    if (GLSLShader* active = Shader_Get(g_ActiveUserShaderM))
        BindShader(active->program);
    else
        g_ActiveUserShaderM = -1;
}

int GetColumnsFromType(unsigned type) {
    switch (type) {
    case GL_INT:
    case GL_FLOAT:
    case GL_BOOL:
        return 1;
    case GL_FLOAT_VEC2:
    case GL_INT_VEC2:
    case GL_BOOL_VEC2:
    case GL_FLOAT_MAT2:
        return 2;
    case GL_FLOAT_VEC3:
    case GL_INT_VEC3:
    case GL_BOOL_VEC3:
    case GL_FLOAT_MAT3:
        return 3;
    default:
        return 4;
    }
}

int GetRowsFromType(unsigned type) {
    switch (type) {
    case GL_FLOAT_MAT2:
        return 2;
    case GL_FLOAT_MAT3:
        return 3;
    case GL_FLOAT_MAT4:
        return 4;
    default:
        return 1;
    }
}

// --- selection ---------------------------------------------------------------------------------------

void Shader_SetM(int index) {
    if (index == g_NextActiveUserShaderM) return;
    g_ShaderDirtyM = index != g_ActiveUserShaderM;
    g_NextActiveUserShaderM = index;
}

void Shader_Commit() {
    if (!g_ShaderDirtyM) return;
    if (GLSLShader* s = Shader_Get(g_NextActiveUserShaderM)) {
        g_ActiveUserShaderM = g_NextActiveUserShaderM;
        BindShader(s->program);
    } else {
        // The batcher binds a built-in program per draw.
        g_ActiveUserShaderM = -1;
    }
    g_ShaderDirtyM = false;
}

void BindShader(int program) {
    // A released program (-1) has no GL name to bind.
    if (program < 0 || program == g_currentNativeShaderID) return;
    g_GL.UseProgram((GLuint)program);
    g_currentNativeShaderID = program;
}

// --- uniforms by GL location -----------------------------------------------------------------------

void Shader_Set_Uniform_F(int location, int components, int count, const float* values) {
    static constexpr decltype(&GLApi::Uniform1fv) kSetters[4] = {&GLApi::Uniform1fv, &GLApi::Uniform2fv,
                                                                 &GLApi::Uniform3fv, &GLApi::Uniform4fv};
    if (location == -1 || values == nullptr || components < 1 || components > 4) return;
    (g_GL.*kSetters[components - 1])(location, count, values);
}

void Shader_Set_Uniform_I(int location, int components, int count, const int* values) {
    static constexpr decltype(&GLApi::Uniform1iv) kSetters[4] = {&GLApi::Uniform1iv, &GLApi::Uniform2iv,
                                                                 &GLApi::Uniform3iv, &GLApi::Uniform4iv};
    Graphics::Flush();
    if (location == -1 || values == nullptr || components < 1 || components > 4) return;
    (g_GL.*kSetters[components - 1])(location, count, values);
}

void Shader_Set_Uniform_Matrix(int location, int dimension, int count, const float* values) {
    static constexpr decltype(&GLApi::UniformMatrix2fv) kSetters[3] = {
        &GLApi::UniformMatrix2fv, &GLApi::UniformMatrix3fv, &GLApi::UniformMatrix4fv};
    Graphics::Flush();
    if (location == -1 || values == nullptr || dimension < 2 || dimension > 4) return;
    (g_GL.*kSetters[dimension - 2])(location, count, GL_FALSE, values);
}

void Shader_Set_Texture(int stage, Texture* texture) {
    if (stage < 0 || stage > 7 || _pLastTexture[stage] == texture) return;
    Graphics::Flush();
    Graphics::SetTexture(stage, texture);
}

// --- resources -----------------------------------------------------------------------------------------

void InitShaderManagerResources() {
    Shader_Reload_All();
    if (g_ActiveUserShaderM != g_NextActiveUserShaderM) {
        g_NextActiveUserShaderM = g_ActiveUserShaderM;
        g_ShaderDirtyM = false;
    }
}

void FreeShaderManagerResources() {
    GLErrorCheck("FreeShaderManagerResources 1");
    Shader_Flush_All();
    GLErrorCheck("FreeShaderManagerResources 2");
}

void Shader_Flush_All() {
    if (g_currentNativeShaderID > 0) BindShader(0);
    for (int i = 0; i < g_Shaders.count; ++i)
        ReleaseGL(g_Shaders.arr[i]);
}

void DeleteShaderManagerResources() {
    for (int i = 0; i < g_Shaders.count; ++i)
        Shader_Destroy(g_Shaders.arr[i]);
    MemoryManager::Free(g_Shaders.arr);
    g_Shaders = {0, nullptr};
}

// --- front end -----------------------------------------------------------------------------------------

bool Shader_Load(Shader* shader) {
    if (g_UsingGL2 != 1 || shader == nullptr) return false;
    MemoryManager::Free(shader->m_pErrorText);
    shader->m_pErrorText = nullptr;
    shader->m_shaderIndex =
        Shader_Add(shader->m_pVertexSource, shader->m_pFragmentSource, &shader->m_pErrorText,
                   &shader->m_fragmentError, shader->m_attributeCount, shader->m_attributeNames);
    if (shader->m_shaderIndex == -1) return false;
    shader->m_baseTextureStage = Shader_Get_Sampler_Index(shader, "fr_BaseTexture");
    shader->m_uniformMatrices = Shader_Get_Uniform_Handle(shader, "fr_Matrices");
    shader->m_uniformLightsDirection = Shader_Get_Uniform_Handle(shader, "fr_Lights_Direction");
    shader->m_uniformLightsPosRange = Shader_Get_Uniform_Handle(shader, "fr_Lights_PosRange");
    shader->m_uniformLightsColour = Shader_Get_Uniform_Handle(shader, "fr_Lights_Colour");
    shader->m_uniformAmbientColour = Shader_Get_Uniform_Handle(shader, "fr_AmbientColour");
    shader->m_uniformLightingEnabled = Shader_Get_Uniform_Handle(shader, "fr_LightingEnabled");
    return true;
}

void SetShader(Shader* shader) {
    if (g_UsingGL2 != 1) return;
    Shader_SetM(shader != nullptr ? shader->m_shaderIndex : -1);
}

int Shader_Get_Uniform_Handle(Shader* shader, const char* name) {
    if (g_UsingGL2 != 1 || shader == nullptr || name == nullptr) return -1;
    GLSLShader* s = Shader_Get(shader->m_shaderIndex);
    if (s == nullptr || s->uniforms == nullptr) return -1;
    const GLint location = g_GL.GetUniformLocation((GLuint)s->program, name);
    if (location == -1) return -1;
    for (int i = 0; i < s->uniformCount; ++i)
        if (s->uniforms[i].location == location) return i;
    return -1;
}

int Shader_Get_Sampler_Index(Shader* shader, const char* name) {
    if (g_UsingGL2 != 1 || shader == nullptr || name == nullptr) return -1;
    GLSLShader* s = Shader_Get(shader->m_shaderIndex);
    if (s == nullptr || s->samplers == nullptr) return -1;
    for (int i = 0; i < s->samplerCount; ++i)
        if (strcmp(s->samplers[i].name, name) == 0) return s->samplers[i].textureStage;
    return -1;
}

bool Shader_Set_Uniform_F(int handle, int count, double a, double b, double c, double d) {
    return SetUniformComponents(handle, count, {a, b, c, d}, ToFloat, FloatSetter(Shader_Set_Uniform_F));
}

bool Shader_Set_Uniform_I(int handle, int count, double a, double b, double c, double d) {
    return SetUniformComponents(handle, count, {a, b, c, d}, TruncToInt, IntSetter(Shader_Set_Uniform_I));
}

// Booleans are set as integers.
bool Shader_Set_Uniform_B(int handle, int count, double a, double b, double c, double d) {
    return Shader_Set_Uniform_I(handle, count, a, b, c, d);
}

bool Shader_Set_Uniform_FA(int handle, int count, const float* values) {
    GLSLUniform* u = ActiveUniform(handle);
    if (u == nullptr) return false;
    if (values == nullptr || count <= 0) return true;
    if (u->rows >= 2) {
        const int matrices = count / (u->columns * u->rows);
        if (matrices > 0) Shader_Set_Uniform_Matrix(u->location, u->rows, matrices, values);
        return true;
    }
    const int64_t total = (int64_t)u->columns * u->rows * u->arraySize;
    if (count > total) {
        OvErrorC("shader_set_uniform_f_array: Array too large for shader");
        return true;
    }
    const int elements = (count + u->columns - 1) / u->columns;
    if (count % u->columns == 0) {
        Shader_Set_Uniform_F(u->location, u->columns, elements, values);
        return true;
    }
    // A part element: GL reads whole elements, so the last one is completed
    // with zeros here rather than read past the caller's values.
    std::vector<float> padded((size_t)elements * (size_t)u->columns, 0.0f);
    memcpy(padded.data(), values, sizeof(float) * (size_t)count);
    Shader_Set_Uniform_F(u->location, u->columns, elements, padded.data());
    return true;
}

bool Shader_Set_Uniform_IA(int handle, int count, const int* values) {
    GLSLUniform* u = ActiveUniform(handle);
    if (u == nullptr) return false;
    if (values == nullptr || count <= 0) return true;
    if (u->rows < 2) {
        const int elements = count / u->columns;
        if (elements > 0) Shader_Set_Uniform_I(u->location, u->columns, elements, values);
        return true;
    }
    const int matrices = count / (u->columns * u->rows);
    if (matrices <= 0) return true;
    std::vector<float> floats((size_t)matrices * (size_t)(u->columns * u->rows));
    for (size_t i = 0; i < floats.size(); ++i)
        floats[i] = (float)values[i];
    Shader_Set_Uniform_Matrix(u->location, u->rows, matrices, floats.data());
    return true;
}

bool Shader_Set_Uniform_Matrix_N(int handle, int count, const float* matrices) {
    GLSLUniform* u = ActiveUniform(handle);
    if (u == nullptr || u->columns != 4) return false;
    Shader_Set_Uniform_Matrix(u->location, 4, count, matrices);
    return true;
}

void ShaderManager_Reset() {
    DeleteShaderManagerResources();
    g_ActiveUserShaderM = -1;
    g_NextActiveUserShaderM = -1;
    g_ShaderDirtyM = false;
    g_currentNativeShaderID = -1;
    g_ActiveUserShader = nullptr;
}
