// Layer effect descriptions: deep copies and release of their parameters.
#include "engine/runner/layers/layer_elements.h"

#include <cstring>

#include "engine/script/value/ref_string.h"

int CLayerEffectParam::ValueSize(int32_t valueType) {
    switch (valueType) {
    case eFXParam_Float:
        return (int)sizeof(float);
    case eFXParam_Int:
        return (int)sizeof(int32_t);
    case eFXParam_Bool:
        return 1;
    case eFXParam_Sampler:
        return (int)sizeof(char*);
    default:
        return 0;
    }
}

CLayerEffectParam::CLayerEffectParam(const CLayerEffectParam& other) {
    *this = other;
}

CLayerEffectParam& CLayerEffectParam::operator=(const CLayerEffectParam& other) {
    if (this == &other) return *this;
    this->~CLayerEffectParam();
    m_pName = OvStrDup(other.m_pName);
    m_valueType = other.m_valueType;
    m_count = other.m_count;
    m_pValues = nullptr;
    const int size = ValueSize(m_valueType);
    if (other.m_pValues != nullptr && m_count > 0 && size > 0) {
        m_pValues = OV_CALLOC((size_t)m_count * (size_t)size);
        if (m_valueType == eFXParam_Sampler) {
            // Sampler values are texts: each one is copied, not shared.
            char** dst = static_cast<char**>(m_pValues);
            char* const* src = static_cast<char* const*>(other.m_pValues);
            for (int i = 0; i < m_count; ++i)
                dst[i] = OvStrDup(src[i]);
        } else {
            memcpy(m_pValues, other.m_pValues, (size_t)m_count * (size_t)size);
        }
    }
    return *this;
}

CLayerEffectParam::~CLayerEffectParam() {
    if (m_pValues != nullptr && m_valueType == eFXParam_Sampler) {
        char** texts = static_cast<char**>(m_pValues);
        for (int i = 0; i < m_count; ++i)
            OvStrFree(texts[i]);
    }
    OV_FREE(m_pValues);
    OvStrFree(m_pName);
    m_pValues = nullptr;
    m_pName = nullptr;
    m_count = 0;
}

CLayerEffectInfo::CLayerEffectInfo(const CLayerEffectInfo& other)
    : m_pType(OvStrDup(other.m_pType)), m_affectsSingleLayer(other.m_affectsSingleLayer) {
    AllocParams(other.m_pParams != nullptr ? other.m_numParams : 0);
    for (int i = 0; i < m_numParams; ++i)
        m_pParams[i] = other.m_pParams[i];
}

CLayerEffectInfo::~CLayerEffectInfo() {
    AllocParams(0);
    OvStrFree(m_pType);
    m_pType = nullptr;
}

void CLayerEffectInfo::AllocParams(int32_t n) {
    for (int i = 0; i < m_numParams && m_pParams != nullptr; ++i)
        m_pParams[i].~CLayerEffectParam();
    OV_FREE(m_pParams);
    m_pParams = nullptr;
    m_numParams = 0;
    if (n <= 0) return;
    m_pParams = static_cast<CLayerEffectParam*>(OV_CALLOC(sizeof(CLayerEffectParam) * (size_t)n));
    for (int i = 0; i < n; ++i)
        new (&m_pParams[i]) CLayerEffectParam();
    m_numParams = n;
}
