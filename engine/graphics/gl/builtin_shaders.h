// The built-in shader variations: the 28 programs the engine draws with when
// the game has no shader of its own, one per combination of the batch's
// vertex components, fog, alpha test and (for lit geometry) the number of
// lights; the choice of program per draw (the user program when one is in
// effect), the uniforms carrying fog, alpha-test, transform and light state,
// and the 3D light records the script's light builtins fill.
// Main thread only.
//
// Families (program indices of the shader manager; -1 while not built):
//
//   family                 components (format)           entries  index bits
//   colour                 position, colour (16)              4      0 fog, 1 alpha test
//   textured               + texture coordinate (24)          4      0 fog, 1 alpha test
//   textured with normals  + normal (36), lighting off        4      0 fog, 1 alpha test
//   lit                    the same, lighting on             16      0 fog, 1 alpha test,
//                                                                    2-3 log2(light count)
//
// The switches and values come from the render states as last applied:
// fog 13 (colour 15, start 17, end 18), alpha test 5 (reference 10),
// lighting 21.
#pragma once

#include <cstdint>

struct GLSLShader;

// Chooses, binds and prepares the program for a vertex format (16, 24, 36
// or a user format id, whose components are its elements' usages) and
// enables the attribute arrays the format feeds: a user program's listed
// attributes that a user format has, else the standard ones of the
// components. Null when no program fits (nothing is drawn then).
GLSLShader* StartShaderBlock(int format);
// Disables the attribute arrays StartShaderBlock enabled.
void EndShaderBlock();

// The texts put before every generated program and before the game's shader
// files: "#version 120" with the precision macros, then the common block.
extern const char g_VertexPreamble[];
extern const char g_CommonVertexBlock[];
extern const char g_FragmentPreamble[];
extern const char g_CommonFragmentBlock[];

// The four families' tables.
extern int g_ColourShaders[4];
extern int g_TexturedShaders[4];
extern int g_TexturedNormalShaders[4];
extern int g_LitShaders[16];

// Builds every family whose first entry is -1: textured, textured with
// normals, lit, colour.
void InitVertexBuilderResources();
// Builds one family (4 entries, 16 when lit) into table.
void InitShaderVariations(int* table, const char* vertexBody, const char* fragmentBody, bool lit);
// Sets all 28 entries to -1 (the shader manager deletes the programs).
void DeleteVertexBuilderResources();
void FreeVertexBuilderResources();
// preamble, the defines of bits, common and body in one new text (memory
// manager; the caller frees it).
char* GenerateShaderVariation(int bits, const char* preamble, const char* common, const char* body, bool lit);

// Uniform uploads to the bound program, each only for uniforms it has.
void SetFogUniforms(GLSLShader* program);
void SetAlphaTestUniforms(GLSLShader* program);
// The five current matrices to "fr_Matrices" when g_MatrixSetID moved.
void SetTransformUniforms(GLSLShader* program);
// The enabled lights in index order, padded to lightCount entries.
void SetLightingUniforms(GLSLShader* program, int lightCount);

// --- lights (index taken modulo 8; colours are 0xBBGGRR) ---------------------------------------------
extern float g_LightColour[8][4]; // red, green, blue (0..1) and 1.0
extern float g_LightPos[8][4];    // direction and 0, or position and 1
extern float g_LightRange[8];     // 1000000 for a directional light
extern int g_LightTypes[8];       // 0 directional, 1 point
extern uint32_t g_LightFlags;     // bit i: light i enabled
extern float g_LightAmbient[4];
// Recomputed whenever a light is enabled or disabled.
extern int g_NumUsedDirectionalLights, g_NumUsedPointLights, g_HighestUsedLight, g_MaxUsedLights;

void GR_3D_Set_Ambient(unsigned colour);
void GR_3D_Light_Define_Direction(int index, float dx, float dy, float dz, unsigned colour);
// A range that is not positive becomes 0.001.
void GR_3D_Light_Define_Point(int index, float x, float y, float z, float range, unsigned colour);
void GR_3D_Light_Enable(int index, bool on);
// Nothing to do on this back end.
void GR_3D_Light_Set_Ambient();
void GR_3D_Light_Update(int index);
void GR_3D_Light_Process();
void GR_D3D_Lights_Resume();

// Back to the start values (tests): tables -1, lights as at start.
void BuiltinShaders_Reset();
