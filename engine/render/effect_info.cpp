// Effect definitions read from JSON (json-c trees are walked directly and
// released before returning).
#include "engine/render/effect_info.h"

#include <json-c/json.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/script/code/ov_error.h"
#include "engine/support/console.h"

namespace {

char* CopyText(const char* text) {
    return text != nullptr ? strdup(text) : nullptr;
}

json_object* Member(json_object* obj, const char* key) {
    json_object* out = nullptr;
    return json_object_object_get_ex(obj, key, &out) ? out : nullptr;
}

const char* MemberText(json_object* obj, const char* key) {
    json_object* v = Member(obj, key);
    return v != nullptr && json_object_is_type(v, json_type_string) ? json_object_get_string(v) : nullptr;
}

int32_t MemberInt(json_object* obj, const char* key) {
    json_object* v = Member(obj, key);
    return v != nullptr ? (int32_t)json_object_get_int(v) : 0;
}

bool IsArray(json_object* v) {
    return v != nullptr && json_object_is_type(v, json_type_array);
}

void* ZeroBlock(int count, int width) {
    const size_t bytes = (size_t)(count > 0 ? count : 0) * (size_t)width;
    return calloc(bytes > 0 ? bytes : 1, 1);
}

// Stores one JSON value as entry i of a block of the given type; bounds take
// numbers only.
void StoreEntry(void* block, int i, int32_t type, json_object* v, bool numbersOnly) {
    switch (type) {
    case eEffectParam_Float:
        static_cast<float*>(block)[i] = (float)json_object_get_double(v);
        break;
    case eEffectParam_Int:
        static_cast<int32_t*>(block)[i] = (int32_t)json_object_get_double(v);
        break;
    case eEffectParam_Bool:
        if (!numbersOnly) static_cast<uint8_t*>(block)[i] = json_object_get_boolean(v) ? 1 : 0;
        break;
    case eEffectParam_Sampler:
        if (!numbersOnly && json_object_is_type(v, json_type_string))
            static_cast<char**>(block)[i] = CopyText(json_object_get_string(v));
        break;
    default:
        break;
    }
}

// A block of count entries from the first count elements of a JSON array.
void* BlockFromArray(json_object* array, int count, int32_t type, bool numbersOnly) {
    void* block = ZeroBlock(count, EffectParameterInfo::EntryWidth(type));
    const int n = (int)json_object_array_length(array);
    for (int i = 0; i < count && i < n; ++i)
        StoreEntry(block, i, type, json_object_array_get_idx(array, (size_t)i), numbersOnly);
    return block;
}

void* BlockFromValue(json_object* v, int32_t type, bool numbersOnly) {
    void* block = ZeroBlock(1, EffectParameterInfo::EntryWidth(type));
    StoreEntry(block, 0, type, v, numbersOnly);
    return block;
}

int32_t ParamType(const char* text) {
    if (text == nullptr) return eEffectParam_None;
    if (strcmp(text, "float") == 0) return eEffectParam_Float;
    if (strcmp(text, "int") == 0) return eEffectParam_Int;
    if (strcmp(text, "bool") == 0) return eEffectParam_Bool;
    if (strcmp(text, "sampler") == 0) return eEffectParam_Sampler;
    return eEffectParam_None;
}

void ReadBound(json_object* param, const char* key, EffectParameterInfo& p, void** out) {
    json_object* v = Member(param, key);
    if (IsArray(v))
        *out = BlockFromArray(v, p.ValueCount(), p.m_type, true);
    else if (v != nullptr && p.m_elements == 1 && p.m_arraySize == 0)
        *out = BlockFromValue(v, p.m_type, true);
}

void ReadParameter(json_object* param, EffectParameterInfo& p) {
    p.m_pName = CopyText(MemberText(param, "name"));
    p.m_pDisplayName = CopyText(MemberText(param, "displayname"));
    p.m_type = ParamType(MemberText(param, "type"));
    p.m_elements = MemberInt(param, "elements");
    p.m_arraySize = MemberInt(param, "arraysize");
    const int count = p.ValueCount();

    json_object* list = IsArray(Member(param, "defaults")) ? Member(param, "defaults") : nullptr;
    if (list == nullptr && IsArray(Member(param, "default"))) list = Member(param, "default");
    if (list != nullptr) {
        p.m_pDefaults = BlockFromArray(list, count, p.m_type, false);
    } else if (p.m_elements == 1 && p.m_arraySize == 0) {
        json_object* single = Member(param, "default");
        if (single == nullptr) single = Member(param, "defaults");
        if (single != nullptr) p.m_pDefaults = BlockFromValue(single, p.m_type, false);
    }
    ReadBound(param, "min", p, &p.m_pMin);
    ReadBound(param, "max", p, &p.m_pMax);

    const char* options = MemberText(param, "options");
    if (p.m_type == eEffectParam_Sampler && options != nullptr) {
        std::string all(options);
        size_t at = 0;
        while (at <= all.size()) {
            size_t bar = all.find('|', at);
            if (bar == std::string::npos) bar = all.size();
            const std::string token = all.substr(at, bar - at);
            if (token == "repeat") p.m_repeat = true;
            if (token == "filter") p.m_filter = true;
            at = bar + 1;
        }
    }
}

} // namespace

EffectParameterInfo::~EffectParameterInfo() {
    if (m_type == eEffectParam_Sampler && m_pDefaults != nullptr) {
        char** texts = static_cast<char**>(m_pDefaults);
        for (int i = 0, n = ValueCount(); i < n; ++i)
            free(texts[i]);
    }
    free(m_pName);
    free(m_pDisplayName);
    free(m_pDefaults);
    free(m_pMin);
    free(m_pMax);
}

int32_t EffectParameterInfo::ValueCount() const {
    const int64_t n = (int64_t)m_elements * (m_arraySize != 0 ? m_arraySize : 1);
    return n > 0 && n <= 0x100000 ? (int32_t)n : 0;
}

int EffectParameterInfo::EntryWidth(int32_t type) {
    switch (type) {
    case eEffectParam_Float:
    case eEffectParam_Int:
        return 4;
    case eEffectParam_Bool:
        return 1;
    case eEffectParam_Sampler:
        return (int)sizeof(char*);
    default:
        return 0;
    }
}

EffectInfo::~EffectInfo() {
    free(m_pName);
    free(m_pDisplayName);
    free(m_pTargetName);
    delete[] m_pParams;
}

void EffectInfo::SetKind(const char* type) {
    const std::string name = m_pName != nullptr ? m_pName : "";
    free(m_pTargetName);
    if (type != nullptr && strcmp(type, "effect") == 0) {
        m_kind = eEffectKind_Effect;
        m_pTargetName = CopyText(name.c_str());
        return;
    }
    m_kind = type != nullptr && strcmp(type, "filter") == 0 ? eEffectKind_Filter : eEffectKind_Unknown;
    m_pTargetName = CopyText((name + "_shader").c_str());
}

void EffectInfo::SetupFromJson(const char* text, const char* fallbackName) {
    json_object* root = text != nullptr ? json_tokener_parse(text) : nullptr;
    if (root == nullptr) {
        OvError("JSON parse error");
        return;
    }
    if (json_object_is_type(root, json_type_object)) {
        const char* name = MemberText(root, "name");
        m_pName = CopyText(name != nullptr ? name : fallbackName);
        m_pDisplayName = CopyText(MemberText(root, "displayname"));
        SetKind(MemberText(root, "type"));

        json_object* params = Member(root, "parameters");
        const int n = IsArray(params) ? (int)json_object_array_length(params) : 0;
        if (n > 0) m_pParams = new EffectParameterInfo[(size_t)n];
        for (int i = 0; i < n; ++i) {
            json_object* param = json_object_array_get_idx(params, (size_t)i);
            if (param == nullptr || !json_object_is_type(param, json_type_object)) {
                rel_csol.Output("Malformed parameter in filter/effect %s\n",
                                m_pName != nullptr ? m_pName : "");
                continue;
            }
            ReadParameter(param, m_pParams[m_numParams++]);
        }
    }
    json_object_put(root);
}
