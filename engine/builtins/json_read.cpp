// JSON text to json-c trees (JsonParseText) and trees to script values
// (JsonToValue, JsonParse) and to data-structure maps and lists (JSONToDSMap
// and the map building behind "json_decode").
#include <json-c/json.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/builtins/json_builtins.h"
#include "engine/builtins/json_local.h"
#include "engine/script/code/function_table.h"
#include "engine/script/gc/gc_roots.h"
#include "engine/script/object/object_base.h"
#include "engine/script/object/object_model.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/rvalue.h"
#include "engine/script/value/script_array.h"
#include "engine/support/ds/ds_handles.h"
#include "engine/support/ds/ds_list.h"
#include "engine/support/ds/ds_map.h"

namespace {

constexpr int kMemberFlags =
    static_cast<int>(RVALUE_FLAG_ENUMERABLE | RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE);

// Integer texts with this many digits may not fit 64 bits; json-c would clamp
// them, so they are handed to it as reals ("<digits>.0"), which it rounds.
constexpr int kLongIntegerDigits = 19;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The offsets just past every integer text of kLongIntegerDigits digits or
// more outside strings and comments (json-c's accepted forms: "..." and '...'
// strings with backslash escapes, /* */ and // comments).
std::vector<size_t> LongIntegerEnds(const char* text) {
    std::vector<size_t> ends;
    const char* p = text;
    while (*p != '\0') {
        char c = *p;
        if (c == '"' || c == '\'') {
            for (++p; *p != '\0' && *p != c; ++p)
                if (*p == '\\' && p[1] != '\0') ++p;
            if (*p != '\0') ++p;
        } else if (c == '/' && p[1] == '*') {
            const char* close = strstr(p + 2, "*/");
            p = close != nullptr ? close + 2 : p + strlen(p);
        } else if (c == '/' && p[1] == '/') {
            while (*p != '\0' && *p != '\n')
                ++p;
        } else if (IsDigit(c) || (c == '-' && IsDigit(p[1]))) {
            if (c == '-') ++p;
            const char* digits = p;
            while (IsDigit(*p))
                ++p;
            if (*p == '.' || *p == 'e' || *p == 'E') {
                while (IsDigit(*p) || *p == '.' || *p == 'e' || *p == 'E' || *p == '+' || *p == '-')
                    ++p;
            } else if (p - digits >= kLongIntegerDigits) {
                ends.push_back(static_cast<size_t>(p - text));
            }
        } else {
            ++p;
        }
    }
    return ends;
}

bool IsI64Text(const char* text, size_t length) {
    return length > 10 && memcmp(text, "@i64@", 5) == 0 && memcmp(text + length - 5, "$i64$", 5) == 0;
}

void StringToValue(json_object* json, RValue* out) {
    const char* text = json_object_get_string(json);
    size_t length = static_cast<size_t>(json_object_get_string_len(json));
    if (IsI64Text(text, length)) {
        InitInt64(*out, static_cast<int64_t>(strtoull(text + 5, nullptr, 16)));
        return;
    }
    InitKind(*out, VALUE_STRING);
    OvSetString(out, text);
}

void ObjectToStruct(json_object* json, RValue* out) {
    out->flags = 0;
    OvSetInstance(out);
    JS_GenericObjectConstructor(*out, nullptr, nullptr, 0, nullptr);
    OvObjectBase* obj = out->pObj;
    obj->m_pClassName = "___struct___";
    OvContextStackScope scope(obj);
    json_object_object_foreach(json, name, member) {
        RValue value;
        JsonToValue(member, &value);
        obj->Add(name, value, kMemberFlags);
        FREE_RValue(&value);
    }
}

void ArrayToArray(json_object* json, RValue* out) {
    RefDynamicArrayOfRValue* array = ARRAY_RefAlloc();
    Array_SetOwner(array);
    InitArray(*out, array);
    size_t n = json_object_array_length(json);
    if (n == 0 || !Array_SetLength(array, static_cast<int>(n))) return;
    OvContextStackScope scope(array);
    // Last element first, as the array's length is set by the first store.
    for (size_t i = n; i-- > 0;) {
        RValue value;
        JsonToValue(json_object_array_get_idx(json, i), &value);
        COPY_RValue(Array_GetEntry(array, static_cast<int>(i)), &value);
        FREE_RValue(&value);
    }
}

// --- maps and lists ---------------------------------------------------------------

int BuildMap(json_object* json);
int BuildList(json_object* json);

// A member (inList false) or element value: objects and arrays become marked
// nested maps and lists; null is the null pointer in a map, undefined in a list.
void ToDsValue(json_object* json, RValue* out, bool inList) {
    json_type type = json == nullptr ? json_type_null : json_object_get_type(json);
    if (type == json_type_null) {
        if (inList)
            InitUndefined(*out);
        else
            InitPtr(*out, nullptr);
    } else if (type == json_type_object || type == json_type_array) {
        int index = type == json_type_object ? BuildMap(json) : BuildList(json);
        if (index < 0) {
            InitUndefined(*out);
            return;
        }
        InitReal(*out, index);
        out->kind |= type == json_type_object ? KIND_FLAG_NESTED_MAP : KIND_FLAG_NESTED_LIST;
    } else {
        JsonToValue(json, out);
    }
}

// Adds the object's members in text order; a key the map holds keeps its
// value (the structures the new value would have named are destroyed).
void AddMembers(CDS_Map* map, json_object* json) {
    json_object_object_foreach(json, name, member) {
        RValue key;
        InitKind(key, VALUE_STRING);
        OvSetString(&key, name);
        RValue value;
        ToDsValue(member, &value, false);
        if (!map->Add(&key, &value)) DsDestroyNested(&value);
        FREE_RValue(&key);
        FREE_RValue(&value);
    }
}

// Stores a new structure in the first free slot of its table and answers its
// handle; -1 (the structure deleted) when the table cannot grow. Caller holds
// "DsMutex". A map or list takes its slot only after the structures inside it
// took theirs, so nested ones get the lower handles.
template <typename T> int TakeSlot(cARRAY_STRUCTURE<T*>& table, int& count, T* ds) {
    int index = DsTableAdd(table, count, ds);
    if (index < 0) delete ds;
    return index;
}

int BuildMap(json_object* json) {
    CDS_Map* map = new CDS_Map();
    AddMembers(map, json);
    return TakeSlot(themaps, mapnumb, map);
}

int BuildList(json_object* json) {
    CDS_List* list = new CDS_List();
    size_t n = json_object_array_length(json);
    for (size_t i = 0; i < n; ++i) {
        RValue value;
        ToDsValue(json_object_array_get_idx(json, i), &value, true);
        list->Add(&value);
        FREE_RValue(&value);
    }
    return TakeSlot(thelists, listnumb, list);
}

} // namespace

JsonTree::~JsonTree() {
    if (p != nullptr) json_object_put(p);
}

json_object* JsonParseText(const char* text, bool* nested) {
    *nested = false;
    std::vector<size_t> ends = LongIntegerEnds(text);
    std::string rewritten;
    if (!ends.empty()) {
        size_t from = 0;
        for (size_t end : ends) {
            rewritten.append(text + from, end - from);
            rewritten += ".0";
            from = end;
        }
        rewritten.append(text + from);
        text = rewritten.c_str();
    }
    json_tokener* tokener = json_tokener_new_ex(kJsonParseMaxDepth);
    if (tokener == nullptr) return nullptr;
    json_object* json = json_tokener_parse_ex(tokener, text, -1);
    json_tokener_error error = json_tokener_get_error(tokener);
    json_tokener_free(tokener);
    if (error != json_tokener_success) {
        *nested = error == json_tokener_error_depth;
        if (json != nullptr) json_object_put(json);
        return nullptr;
    }
    return json;
}

void JsonToValue(json_object* json, RValue* out) {
    switch (json == nullptr ? json_type_null : json_object_get_type(json)) {
    case json_type_null:
        InitPtr(*out, nullptr);
        return;
    case json_type_boolean:
        InitReal(*out, json_object_get_boolean(json) ? 1.0 : 0.0);
        return;
    case json_type_double:
        InitReal(*out, json_object_get_double(json));
        return;
    case json_type_int:
        // Long integer texts were read as reals, so this fits 64 bits.
        InitReal(*out, static_cast<double>(json_object_get_int64(json)));
        return;
    case json_type_string:
        StringToValue(json, out);
        return;
    case json_type_object:
        ObjectToStruct(json, out);
        return;
    case json_type_array:
        ArrayToArray(json, out);
        return;
    }
}

bool JsonParse(RValue* out, const char* text) {
    SetUndefined(*out);
    if (text == nullptr) return false;
    bool nested = false;
    JsonTree json{JsonParseText(text, &nested)};
    if (json.p == nullptr) return false;
    JsonToValue(json.p, out);
    return true;
}

int JsonMapFromTree(json_object* json) {
    DS_AutoMutex lock;
    return BuildMap(json);
}

int JSONToDSMap(const char* text, int handle) {
    if (text == nullptr) return -1;
    bool nested = false;
    JsonTree json{JsonParseText(text, &nested)};
    if (json.p == nullptr || !json_object_is_type(json.p, json_type_object)) return -1;
    DS_AutoMutex lock;
    if (handle < 0) return BuildMap(json.p);
    CDS_Map* map = DsTableGet(themaps, mapnumb, handle);
    if (map != nullptr) AddMembers(map, json.p);
    return -1;
}
