// GLSL programs: compiling and linking, discovering uniforms, samplers and
// attributes, the list of built programs (an index stays valid for the run),
// and the user program in effect with its pending change, which the batcher
// commits at its next flush (Shader_Commit) so that vertices reserved before
// a script's selection draw with the previous program.
//
// Two kinds of program live in the list: the built-in variations
// (builtin_shaders.h), bound per draw, and the game's shaders, handed over by
// the rendering builtins through the front end below (Shader records). All
// sources are GLSL 1.20. Main thread only.
//
// Texts this manager hands out (error texts) come from the memory manager;
// the caller frees them with MemoryManager::Free.
#pragma once

#include <cstdint>

struct Texture;

struct GLSLSampler {
    char* name;
    int32_t location; // -1 initially
    int32_t textureStage;
};

struct GLSLUniform {
    char* name;
    int32_t location;
    uint32_t glType;
    int32_t columns;   // 1 int/float/bool, 2 and 3 the vec2/vec3 and mat2/mat3 kinds, 4 the rest
    int32_t rows;      // 2, 3, 4 for mat2, mat3, mat4; 1 otherwise
    int32_t size;      // columns x rows
    int32_t arraySize; // as GL reports it for the active uniform
};

// Order of the standard attribute locations.
enum { kAttribPosition = 0, kAttribNormal = 1, kAttribTexCoord = 2, kAttribColour = 3 };

// Order of the built-in uniform locations.
enum eBuiltinUniform {
    kUniformMatrices = 0,        // "fr_Matrices"
    kUniformBaseTexture,         // "fr_BaseTexture"
    kUniformLightingEnabled,     // "fr_LightingEnabled"
    kUniformVSFogEnabled,        // "fr_VS_FogEnabled"
    kUniformFogStart,            // "fr_FogStart"
    kUniformRcpFogRange,         // "fr_RcpFogRange"
    kUniformPSFogEnabled,        // "fr_PS_FogEnabled"
    kUniformFogColour,           // "fr_FogColour"
    kUniformAlphaTestEnabled,    // "fr_AlphaTestEnabled"
    kUniformAlphaRefValue,       // "fr_AlphaRefValue"
    kUniformAmbientColour,       // "u_LightEnv.ambientcol"
    kUniformDirLightsDir,        // "u_LightEnv.m_dirLights_dir"
    kUniformDirLightsColour,     // "u_LightEnv.m_dirLights_diffusecol"
    kUniformPointLightsPosRange, // "u_LightEnv.m_pointLights_posrange"
    kUniformPointLightsColour,   // "u_LightEnv.m_pointLights_diffusecol"
    kBuiltinUniformCount
};

// Vertex usages of listed attributes (the vertex-format usages).
enum { kUsagePosition = 1, kUsageColour = 2, kUsageNormal = 3, kUsageTexCoord = 4 };

// One program.
struct GLSLShader {
    int32_t vertexShader = 0; // GL shader object; 0 before the first build, -1 after release
    int32_t fragmentShader = 0;
    int32_t program = 0;          // -1 after release (InitShaderManagerResources rebuilds it)
    char* vertexSource = nullptr; // owned copies
    char* fragmentSource = nullptr;
    GLSLSampler* samplers = nullptr; // one per active 2D sampler
    int32_t samplerCount = 0;
    // "in_Position", "in_Normal", "in_TextureCoord", "in_Colour"; -1 when absent.
    int32_t standardAttribs[4] = {-1, -1, -1, -1};
    // The attribute list given at creation, in its order (0 when none):
    // locations, vertex usages and the index among attributes of that usage.
    int32_t* attribLocations = nullptr;
    int32_t attribCount = 0;
    int32_t* attribUsages = nullptr;
    int32_t* attribUsageIndices = nullptr;
    // eBuiltinUniform order; -1 when absent.
    int32_t builtinUniforms[kBuiltinUniformCount];
    GLSLUniform* uniforms = nullptr; // every active uniform that is not a sampler
    int32_t uniformCount = 0;
    // g_MatrixSetID when "fr_Matrices" was last uploaded; -1 initially.
    int32_t matrixSetId = -1;
    // Owned copies of the attribute names, kept to rebuild a released program.
    char** attribNames = nullptr;
};

// The list of programs.
struct GLSLShaderList {
    int32_t count;
    GLSLShader** arr;
};
extern GLSLShaderList g_Shaders;
// Index of the user program in effect / asked for (-1 none).
extern int g_ActiveUserShaderM;
extern int g_NextActiveUserShaderM;
// A change of user program is pending (read by Graphics::AllocVerts).
extern bool g_ShaderDirtyM;
// The GL program last made current (-1 initially).
extern int g_currentNativeShaderID;

// --- building --------------------------------------------------------------------------------------------
// Compiles one shader; the GL object, or 0 on failure (the compiler log then
// goes to *errorText when errorText is given, and to the debug console).
unsigned LoadShader(unsigned type, const char* source, char** errorText);
// Builds a program from two non-empty sources and appends it to the list.
// Returns its index, or -1 (then *errorText holds the log or reason when
// given, and *fragmentError tells whether the fragment shader failed).
// attributeNames lists the program's vertex attributes (may be null).
int Shader_Add(const char* vertexSource, const char* fragmentSource, char** errorText, bool* fragmentError,
               int attributeCount, char** attributeNames);
// The same record without adding it; null on failure. Shader_Destroy frees it.
GLSLShader* Shader_Setup(const char* vertexSource, const char* fragmentSource, char** errorText,
                         bool* fragmentError, int attributeCount, char** attributeNames);
void Shader_Destroy(GLSLShader* shader);
// Builds a program from two files (the save area's when present, else the
// bundle's), each prefixed with the built-in preamble and common block.
// -1 when a name is null, a file is missing or the build fails.
int Shader_Load(const char* vertexFile, const char* fragmentFile);
// The record at an index; null outside the list.
GLSLShader* Shader_Get(int index);
// Rebuilds one record from its sources / every released one (then re-binds
// the active user program).
void Shader_Reload(int index);
void Shader_Reload_All();

// Columns and rows of a uniform of a GL type.
int GetColumnsFromType(unsigned glType);
int GetRowsFromType(unsigned glType);

// --- selection ---------------------------------------------------------------------------------------
// Asks for a user program (-1: none); takes effect at the next Shader_Commit.
void Shader_SetM(int index);
// Makes the asked-for program the one in effect (the batcher's flush).
void Shader_Commit();
// glUseProgram unless the program is already current.
void BindShader(int program);

// --- uniforms by GL location -----------------------------------------------------------------------
// glUniform1fv..4fv by components; nothing for location -1, null values or
// components outside 1..4. Does not flush: callers flush first.
void Shader_Set_Uniform_F(int location, int components, int count, const float* values);
// The same with integers, after flushing the batcher.
void Shader_Set_Uniform_I(int location, int components, int count, const int* values);
// Flushes, then glUniformMatrix2fv/3fv/4fv (not transposed) by dimension.
void Shader_Set_Uniform_Matrix(int location, int dimension, int count, const float* values);
// Binds a texture on stage 0..7 unless it is bound there already (flushing
// first).
void Shader_Set_Texture(int stage, Texture* texture);

// --- resources -----------------------------------------------------------------------------------------
// Rebuilds released programs and re-binds the active one; drops a pending
// change that names no longer valid state (window open).
void InitShaderManagerResources();
// Deletes every record's GL objects (marking them -1); Shader_Flush_All
// does the same without the error checks.
void FreeShaderManagerResources();
void Shader_Flush_All();
// Destroys every record and empties the list.
void DeleteShaderManagerResources();

// --- front end: the game's shader records ---------------------------------------------------------------
// What the graphics core reads and writes of a game shader; the rendering
// builtins keep one per shader of the data file.
struct Shader {
    const char* m_pVertexSource = nullptr; // GLSL sources
    const char* m_pFragmentSource = nullptr;
    char* m_pErrorText = nullptr; // written on failure: the log (memory manager)
    bool m_fragmentError = false; // the failure is in the fragment shader
    int32_t m_attributeCount = 0;
    char** m_attributeNames = nullptr;
    int32_t m_shaderIndex = -1;      // its program's index; -1 when the build failed
    int32_t m_baseTextureStage = -1; // stage of "fr_BaseTexture"; -1 when none
    // Uniform-table handles; -1 when absent.
    int32_t m_uniformMatrices = -1;        // "fr_Matrices"
    int32_t m_uniformLightsDirection = -1; // "fr_Lights_Direction"
    int32_t m_uniformLightsPosRange = -1;  // "fr_Lights_PosRange"
    int32_t m_uniformLightsColour = -1;    // "fr_Lights_Colour"
    int32_t m_uniformAmbientColour = -1;   // "fr_AmbientColour"
    int32_t m_uniformLightingEnabled = -1; // "fr_LightingEnabled"
};
// The user shader in effect, or null (set by the rendering builtins).
extern Shader* g_ActiveUserShader;

// Every front-end call does nothing and answers false, -1 or null while
// g_UsingGL2 is not 1.
// Builds the record's program; true on success. Stores the index (-1 on
// failure, with the error text and flag), the base-texture stage and the six
// uniform handles.
bool Shader_Load(Shader* shader);
// Asks for the record's program (null: none).
void SetShader(Shader* shader);
// Index in the uniform table of the uniform GL locates by that name; -1 when
// none.
int Shader_Get_Uniform_Handle(Shader* shader, const char* name);
// Texture stage of the sampler of exactly that name; -1 when none.
int Shader_Get_Sampler_Index(Shader* shader, const char* name);
// Setters on the active user shader's uniform table. Each answers false when
// there is no active user shader, no uniform table or the handle is not an
// index into it, and true otherwise. Values are read only up to count.
bool Shader_Set_Uniform_F(int handle, int count, double a, double b, double c, double d);
bool Shader_Set_Uniform_I(int handle, int count, double a, double b, double c, double d);
bool Shader_Set_Uniform_B(int handle, int count, double a, double b, double c, double d);
// count floats; more than the uniform holds raises the script error
// "shader_set_uniform_f_array: Array too large for shader" and sets nothing.
bool Shader_Set_Uniform_FA(int handle, int count, const float* values);
bool Shader_Set_Uniform_IA(int handle, int count, const int* values);
// count 4 x 4 matrices, for a uniform of 4 columns only.
bool Shader_Set_Uniform_Matrix_N(int handle, int count, const float* matrices);

// Back to the start values (tests): every record destroyed, no selection.
void ShaderManager_Reset();
