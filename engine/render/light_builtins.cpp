// Lights 0..7 for the fixed lighting model and user shaders: this file keeps
// the tables the user-shader upload reads and mirrors every change into the
// graphics core's copy for the built-in shaders.
#include <cmath>
#include <cstring>

#include "engine/graphics/gl/builtin_shaders.h"
#include "engine/graphics/gl/render_state_manager.h"
#include "engine/render/three_d_builtins.h"
#include "engine/script/code/builtin_args.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/script_array.h"

float g_LightsDirection[8][4];
float g_LightsPosRange[8][4];
float g_LightsColour[8][4];
float g_LightsEnabled[8];
int32_t g_LightsType[8];
int32_t g_LightingEnabled = 0;
uint32_t g_AmbientColour = 0xFFFFFFFFu;

void ThreeD_Reset() {
    memset(g_LightsDirection, 0, sizeof g_LightsDirection);
    memset(g_LightsPosRange, 0, sizeof g_LightsPosRange);
    memset(g_LightsColour, 0, sizeof g_LightsColour);
    memset(g_LightsEnabled, 0, sizeof g_LightsEnabled);
    memset(g_LightsType, 0, sizeof g_LightsType);
    g_LightingEnabled = 0;
    g_AmbientColour = 0xFFFFFFFFu;
    MatrixStack_Clear();
}

namespace {

constexpr const char* kIndexError = "Light index out of range - must be between 0 and 7 (inclusive)";

// The light index of argument 0; -1 after the error when outside 0..7.
int LightIndex(RValue* args) {
    const int32_t i = OvGetInt32(args, 0);
    if (i < 0 || i > 7) {
        OvError("%s", kIndexError);
        return -1;
    }
    return i;
}

// Colour table entry from 0xBBGGRR; the colour with alpha 255 for the core.
uint32_t StoreColour(int i, uint32_t colour) {
    const float c[4] = {static_cast<float>(colour & 0xFF) / 255.0f,
                        static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
                        static_cast<float>((colour >> 16) & 0xFF) / 255.0f, 1.0f};
    memcpy(g_LightsColour[i], c, sizeof c);
    return (colour & 0xFFFFFFu) | 0xFF000000u;
}

} // namespace

void F_D3DLightSetAmbient(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    g_AmbientColour = static_cast<uint32_t>(OvGetInt32(a.get(), 0));
    GR_3D_Set_Ambient(g_AmbientColour);
}

// A zero-length direction stays the zero vector instead of dividing by zero.
void F_D3DLightDefineDirection(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<5> a(argc, args, 5);
    const int i = LightIndex(a.get());
    if (i < 0) return;
    float dx = OvGetFloat(a.get(), 1), dy = OvGetFloat(a.get(), 2), dz = OvGetFloat(a.get(), 3);
    const float length = sqrtf(dx * dx + dy * dy + dz * dz);
    if (length > 0.0f) {
        dx /= length;
        dy /= length;
        dz /= length;
    } else {
        dx = dy = dz = 0.0f;
    }
    const float direction[4] = {dx == 0.0f ? 0.0f : -dx, dy == 0.0f ? 0.0f : -dy, dz == 0.0f ? 0.0f : -dz,
                                1.0f};
    memcpy(g_LightsDirection[i], direction, sizeof direction);
    memset(g_LightsPosRange[i], 0, sizeof g_LightsPosRange[i]);
    g_LightsType[i] = 0;
    const uint32_t colour = StoreColour(i, static_cast<uint32_t>(OvGetInt32(a.get(), 4)));
    GR_3D_Light_Define_Direction(i, dx, dy, dz, colour);
}

void F_D3DLightDefinePoint(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<6> a(argc, args, 6);
    const int i = LightIndex(a.get());
    if (i < 0) return;
    const float x = OvGetFloat(a.get(), 1), y = OvGetFloat(a.get(), 2), z = OvGetFloat(a.get(), 3),
                range = OvGetFloat(a.get(), 4);
    const float position[4] = {x, y, z, range};
    memcpy(g_LightsPosRange[i], position, sizeof position);
    memset(g_LightsDirection[i], 0, sizeof g_LightsDirection[i]);
    g_LightsType[i] = 1;
    const uint32_t colour = StoreColour(i, static_cast<uint32_t>(OvGetInt32(a.get(), 5)));
    GR_3D_Light_Define_Point(i, x, y, z, range, colour);
}

void F_D3DLightEnable(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<2> a(argc, args, 2);
    const int i = LightIndex(a.get());
    if (i < 0) return;
    const bool on = OvGetBool(a.get(), 1);
    g_LightsEnabled[i] = on ? 1.0f : 0.0f;
    GR_3D_Light_Enable(i, on);
}

void F_D3DSetLighting(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    const bool on = OvGetBool(a.get(), 0);
    g_LightingEnabled = on ? 1 : 0;
    GR_D3D_Set_Lighting(on);
}

void F_D3DLightGetAmbient(RValue& result, CInstance*, CInstance*, int, RValue*) {
    InitReal(result, static_cast<double>(g_AmbientColour));
}

// [enabled, type, four floats of the light's vector table, colour].
void F_D3DLightGet(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc != 1) return OvError("draw_light_get() - wrong number of arguments - should take light index");
    const int32_t i = OvGetInt32(args, 0);
    if (i < 0 || i > 7) return OvError("draw_light_get() - light index out of range");
    const float* vec = g_LightsType[i] == 0 ? g_LightsDirection[i] : g_LightsPosRange[i];
    double colour = 0.0, scale = 1.0;
    for (int c = 0; c < 4; ++c, scale *= 256.0)
        colour += static_cast<double>(static_cast<uint32_t>(g_LightsColour[i][c] * 255.0f)) * scale;
    const float values[6] = {g_LightsEnabled[i] != 0.0f ? 1.0f : 0.0f,
                             static_cast<float>(g_LightsType[i]),
                             vec[0],
                             vec[1],
                             vec[2],
                             vec[3]};
    NumberArrayResult(result, values, 6);
    // The colour needs all 32 bits, more than a float holds exactly.
    RefDynamicArrayOfRValue* array = ArrayOf(result);
    if (array != nullptr && Array_SetLength(array, 7)) InitReal(*Array_GetEntry(array, 6), colour);
}

void F_D3DGetLighting(RValue& result, CInstance*, CInstance*, int, RValue*) {
    InitBool(result, g_LightingEnabled != 0);
}
