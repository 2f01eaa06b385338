// The script objects of layer effects. An EffectInstance (object kind 22) is
// what a layer's effect value holds: it ties the parameter struct (the host)
// to its definition. A filter's host is a FilterHost (kind 21), which routes
// a layer's drawing through the filter's shader between "layer_begin" and
// "layer_end"; an effect's host is the struct its constructor script made.
// Parameters are plain members of the host. Main thread only.
#pragma once

#include <cstdint>

#include "engine/script/object/object_base.h"

struct EffectInfo;
struct GameShader;
struct GCContext;

// The prototype every filter host shares (made by the first host).
extern OvObjectBase* g_pFilterHostPrototype;

class FilterHost : public OvObjectBase {
public:
    FilterHost(GameShader* shader, EffectInfo* info);
    ~FilterHost() override;
    void Free(bool reuse) override;
    void ThreadFree(bool reuse, GCContext* ctx) override;

    void Step();
    void LayerBegin(int layerID);
    void LayerEnd(int layerID);
    void RoomStart() {}
    void RoomEnd();
    void Cleanup();

    GameShader* m_pShader;
    EffectInfo* m_pInfo;
    int32_t m_tempSurface = -1; // pooled surface of a single-layer filter between begin and end
    int64_t m_startTime = -1;   // microseconds of the first step
    int64_t m_elapsed = 0;
    // Built-in uniforms: fr_vTime, fr_pTime, fr_pSurfaceDimensions,
    // fr_pSurfaceTexelSize, fr_pCamOffset, fr_pPreMultiplyAlpha (-1: absent).
    int32_t m_commonHandles[6] = {-1, -1, -1, -1, -1, -1};
    // Per declared parameter: uniform handle (samplers: stage), and the
    // "Dimensions" / "TexelSize" uniforms of a sampler. Null without shader or definition.
    int32_t* m_pParamHandles = nullptr;
    int32_t* m_pDimensionHandles = nullptr;
    int32_t* m_pTexelSizeHandles = nullptr;

private:
    void GetCommonShaderConstants();
    void GetCustomShaderConstants();
    void SetParameterUniforms();
    // True while the render state and target pushed by LayerBegin are held.
    bool m_statesPushed = false;
};

class EffectInstance : public OvObjectBase {
public:
    EffectInstance(OvObjectBase* host, EffectInfo* info, bool unused = false);
    bool Mark4GC(uint32_t* bitmap, int bitCount) override;
    void PreFree() override;
    void Free(bool reuse) override;
    void ThreadFree(bool reuse, GCContext* ctx) override;

    // Writes one parameter into the host: count 1 a single value, more an
    // array (floats as numbers, ints and bools as int32, samplers as sprite
    // indices, -1 for an unknown sprite). Other types and count 0 leave the
    // member undefined.
    void SetParam(const char* name, int32_t type, int32_t count, const void* values);
    void SetDefaultValues();
    // The host's member slot, or null when it lacks it.
    RValue* GetVar(const char* name);
    // The host's slot of a declared parameter (made when missing); null otherwise.
    RValue* GetParamVar(const char* name);
    // Copies value into a declared parameter's member; false for other names.
    bool SetParamVar(const char* name, const RValue& value);
    // result becomes an array of the declared parameter names; untouched
    // without host, definition or declared parameters.
    void GetParamNames(RValue& result);
    // result becomes a new struct of class "EffectParameterObject" holding a
    // copy of each declared parameter's current value (made in the host when
    // missing), in declaration order; untouched without host, definition or
    // declared parameters.
    void GetParamVars(RValue& result);
    // Copies each declared parameter the struct has into the host; false
    // without host, definition, declared parameters or struct.
    bool SetParamVars(OvObjectBase* values);

    OvObjectBase* m_pHost;
    EffectInfo* m_pInfo;
    int32_t m_id;
    int32_t m_lastStepped = -1;
};

// Calls "@@Dispose@@" of an effect's struct: its own "cleanup" method when it has one.
void F_Effect_dispose(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
