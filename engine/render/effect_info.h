// Layer-effect definitions: a filter (a shader run over what a layer drew) or
// an effect (a struct made by a constructor script), with the parameters it
// declares. Records are filled from JSON text and owned by the effects
// manager's definition map. Main thread only.
//
// JSON layout: {"name", "displayname", "type": "filter"|"effect",
// "parameters": [{"name", "displayname", "type": "float"|"int"|"bool"|
// "sampler", "elements", "arraysize", "defaults"/"default", "min", "max",
// "options": "repeat|filter"}]}.
#pragma once

#include <cstdint>

// Parameter value types; one value entry is 4 bytes (float, int), 1 byte
// (bool) or an owned text pointer (sampler: a sprite name).
enum : int32_t {
    eEffectParam_None = 0,
    eEffectParam_Float = 1,
    eEffectParam_Int = 2,
    eEffectParam_Bool = 3,
    eEffectParam_Sampler = 4,
};

// Definition kinds.
enum : int32_t {
    eEffectKind_Unknown = 0,
    eEffectKind_Filter = 1,
    eEffectKind_Effect = 2,
};

struct EffectParameterInfo {
    char* m_pName = nullptr;
    char* m_pDisplayName = nullptr;
    int32_t m_type = eEffectParam_None;
    int32_t m_elements = 0;
    int32_t m_arraySize = 0;
    void* m_pDefaults = nullptr; // ValueCount() entries, absent without defaults
    void* m_pMin = nullptr;      // float and int entries only; others stay zero
    void* m_pMax = nullptr;
    bool m_repeat = false; // samplers: wrap instead of clamp
    bool m_filter = false; // samplers: linear filtering

    EffectParameterInfo() = default;
    EffectParameterInfo(const EffectParameterInfo&) = delete;
    EffectParameterInfo& operator=(const EffectParameterInfo&) = delete;
    ~EffectParameterInfo();
    // elements x (array size, or 1 for a plain parameter).
    int32_t ValueCount() const;
    // Bytes of one value entry of a type; 0 for an unknown type.
    static int EntryWidth(int32_t type);
};

struct EffectInfo {
    char* m_pName = nullptr;
    char* m_pDisplayName = nullptr;
    char* m_pTargetName = nullptr; // shader name (filter) or constructor script name (effect)
    int32_t m_kind = eEffectKind_Unknown;
    int32_t m_numParams = 0;
    EffectParameterInfo* m_pParams = nullptr;

    EffectInfo() = default;
    EffectInfo(const EffectInfo&) = delete;
    EffectInfo& operator=(const EffectInfo&) = delete;
    ~EffectInfo();

    // Fills a fresh record from JSON text. fallbackName names the record
    // when the JSON has no "name" (the definition's key). Text that does not
    // parse raises "JSON parse error" (OvError) and leaves the record empty; a
    // top level that is not an object leaves it empty too. A parameter that is
    // not an object is skipped with "Malformed parameter in filter/effect %s\n".
    void SetupFromJson(const char* text, const char* fallbackName = nullptr);
    // Sets the name, the kind and the target name from a type text (null:
    // unknown: kind 0 over name + "_shader").
    void SetKind(const char* type);
};
