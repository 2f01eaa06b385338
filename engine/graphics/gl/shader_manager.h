// GLSL programs: the list of built programs, the user program in effect and
// its pending change, which the batcher commits at its next flush.
// Main thread only.
#pragma once

#include <cstdint>

struct GLSLSampler {
    char* name;
    int32_t location;     // -1 initially
    int32_t textureStage;
};

struct GLSLUniform {
    char* name;
    int32_t location;
    uint32_t glType;
    int32_t columns;
    int32_t rows;
    int32_t size;      // columns x rows
    int32_t arraySize; // as GL reports it for the active uniform
};

// Order of the standard attribute locations.
enum { kAttribPosition = 0, kAttribNormal = 1, kAttribTexCoord = 2, kAttribColour = 3 };

// One program.
struct GLSLShader {
    int32_t vertexShader = 0;   // GL shader object; -1 after release
    int32_t fragmentShader = 0;
    int32_t program = 0;        // -1 after release
    char* vertexSource = nullptr;
    char* fragmentSource = nullptr;
    GLSLSampler* samplers = nullptr;
    int32_t samplerCount = 0;
    // "in_Position", "in_Normal", "in_TextureCoord", "in_Colour"; -1 when absent.
    int32_t standardAttribs[4] = {-1, -1, -1, -1};
    int32_t* attribLocations = nullptr;
    int32_t attribCount = 0;
    int32_t* attribUsages = nullptr;
    int32_t* attribUsageIndices = nullptr;
    // "fr_Matrices" ... "u_LightEnv.m_pointLights_diffusecol" in that order; -1 when absent.
    int32_t builtinUniforms[15];
    GLSLUniform* uniforms = nullptr;
    int32_t uniformCount = 0;
    int32_t matrixSetId = -1;
};

// A change of user program is pending (read by Graphics::AllocVerts).
extern bool g_ShaderDirtyM;
// Makes the pending user program the one in effect.
void Shader_Commit();
// The record at an index; null outside the list.
GLSLShader* Shader_Get(int index);
