// The 3D builtin family that Init3DFunctions registers: matrices and the
// script matrix stack (matrix_builtins.cpp, matrix_stack_builtins.cpp), lights
// (light_builtins.cpp) and the render and sampler state builtins
// (gpu_state_builtins.cpp). Main thread only.
#pragma once

#include <cstdint>

#include "engine/script/value/rvalue.h"

class CInstance;

// --- script matrices: arrays of 16 numbers, row-major, row vectors -----------------
// The 16 elements of an array of exactly 16 as floats (other kinds through
// the numeric conversion); false, out untouched, for any other length.
bool ScriptMatrixRead(RefDynamicArrayOfRValue* array, float* out);
// result becomes a new array of the n numbers.
void NumberArrayResult(RValue& result, const float* values, int n);

// --- light tables (lights 0..7), read by the user-shader uniform upload -----------
// Directional: negated normalised direction and 1; else zeros.
extern float g_LightsDirection[8][4];
// Point: x, y, z, range; else zeros.
extern float g_LightsPosRange[8][4];
// Red, green, blue as byte / 255, and 1.
extern float g_LightsColour[8][4];
extern float g_LightsEnabled[8];  // 1 or 0
extern int32_t g_LightsType[8];   // 0 directional, 1 point
extern int32_t g_LightingEnabled; // the lighting switch [0]
extern uint32_t g_AmbientColour;  // red lowest, alpha top [0xFFFFFFFF]
// Tables, switch, ambient colour and the matrix stack back to their start.
void ThreeD_Reset();
// The matrix stack's base becomes the identity and its top index 0.
void MatrixStack_Clear();

#define OV_3D_BUILTIN(name)                                                                                  \
    void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

OV_3D_BUILTIN(F_D3DGetMatrix);
OV_3D_BUILTIN(F_D3DSetMatrix);
OV_3D_BUILTIN(F_D3DBuildMatrixIdentity);
OV_3D_BUILTIN(F_D3DBuildMatrix);
OV_3D_BUILTIN(F_D3DBuildMatrixLookat);
OV_3D_BUILTIN(F_D3DBuildMatrixProjOrtho);
OV_3D_BUILTIN(F_D3DBuildMatrixProjPersp);
OV_3D_BUILTIN(F_D3DBuildMatrixProjPerspFov);
OV_3D_BUILTIN(F_D3DMatrixMultiply);
OV_3D_BUILTIN(F_D3DMatrixTransformVertex);
OV_3D_BUILTIN(F_D3DMatrixStackPush);
OV_3D_BUILTIN(F_D3DMatrixStackPop);
OV_3D_BUILTIN(F_D3DMatrixStackSet);
OV_3D_BUILTIN(F_D3DMatrixStackClear);
OV_3D_BUILTIN(F_D3DMatrixStackTop);
OV_3D_BUILTIN(F_D3DMatrixStackIsEmpty);
OV_3D_BUILTIN(F_D3DLightSetAmbient);
OV_3D_BUILTIN(F_D3DLightDefineDirection);
OV_3D_BUILTIN(F_D3DLightDefinePoint);
OV_3D_BUILTIN(F_D3DLightEnable);
OV_3D_BUILTIN(F_D3DSetLighting);
OV_3D_BUILTIN(F_D3DLightGetAmbient);
OV_3D_BUILTIN(F_D3DLightGet);
OV_3D_BUILTIN(F_D3DGetLighting);

OV_3D_BUILTIN(F_Ovkin_DrawFlush);
OV_3D_BUILTIN(F_Ovkin_DrawTextureFlush);

// Registers the render and sampler state builtins (gpu_state_builtins.cpp).
void RegisterGpuStateBuiltins();
