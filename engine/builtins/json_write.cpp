// Script values and maps to json-c trees (EncodeValue, EncodeDSMap) and trees
// to the JSON text layout of json_builtins.h (JsonWriteText).
#include <json-c/json.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/builtins/json_builtins.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/object/object_base.h"
#include "engine/script/object/object_model_arrays.h"
#include "engine/script/value/conversions.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/rvalue.h"
#include "engine/script/value/script_array.h"
#include "engine/support/ds/ds_handles.h"
#include "engine/support/ds/ds_list.h"
#include "engine/support/ds/ds_map.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/memory/scoped_block.h"

namespace {

// Holds a container in the visited set for the scope (removed again on every
// exit; removals run in reverse order of the adds, so positions stay right).
struct Visit {
    void* obj;
    int position;
    explicit Visit(void* o) : obj(o), position(STRING_AddVisited(o)) {}
    ~Visit() { STRING_RemoveVisited(position, obj); }
    Visit(const Visit&) = delete;
    Visit& operator=(const Visit&) = delete;
};

// Containers the encoder is inside of; bounded by kJsonEncodeMaxDepth.
int g_encodeValueDepth = 0;
struct EncodeDepth {
    EncodeDepth() { ++g_encodeValueDepth; }
    ~EncodeDepth() { --g_encodeValueDepth; }
    EncodeDepth(const EncodeDepth&) = delete;
    EncodeDepth& operator=(const EncodeDepth&) = delete;
};
// Raises the text conversion's nesting count for the scope: a value text made
// meanwhile (a map key's name, a getter's own conversion) must not start a
// new visited set while this one holds the encoding path.
struct OnEncodingPath {
    OnEncodingPath() { ++g_stringCountStackPointer; }
    ~OnEncodingPath() { --g_stringCountStackPointer; }
    OnEncodingPath(const OnEncodingPath&) = delete;
    OnEncodingPath& operator=(const OnEncodingPath&) = delete;
};
bool TooDeep() {
    if (g_encodeValueDepth < kJsonEncodeMaxDepth) return false;
    OvError("EncodeValue: values nested deeper than %d levels", kJsonEncodeMaxDepth);
    return true;
}

// The slot a marked value names: its real payload as an index into the table,
// null for a payload that names no live structure.
template <typename T> T* MarkedSlot(const RValue& v, const cARRAY_STRUCTURE<T*>& table, int count) {
    double d = v.val;
    if (!(d >= 0.0 && d < 2147483648.0)) return nullptr;
    return DsTableGet(table, count, static_cast<int>(d));
}

json_object* EncodeList(CDS_List* list) {
    JsonTree json{json_object_new_array_ext(list->Size() > 0 ? list->Size() : 1)};
    for (int i = 0; i < list->Size(); ++i)
        json_object_array_add(json.p, EncodeValue(list->GetValue(i)));
    return json.release();
}

json_object* EncodeArray(RefDynamicArrayOfRValue* array) {
    JsonTree json{json_object_new_array_ext(array->length > 0 ? array->length : 1)};
    for (int i = 0; i < array->length; ++i)
        json_object_array_add(json.p, EncodeValue(&array->m_Array[i]));
    return json.release();
}

json_object* EncodeInt64(int64_t n) {
    if (n >= -2147483647LL && n <= 2147483646LL) return json_object_new_int64(n);
    // Exactly representable as a real: written as one (4294967296 -> 4294967296.0).
    double d = static_cast<double>(n);
    if (d >= -9223372036854775808.0 && d < 9223372036854775808.0 && static_cast<int64_t>(d) == n)
        return json_object_new_double(d);
    char text[48];
    snprintf(text, sizeof text, "@i64@%llx$i64$", static_cast<unsigned long long>(n));
    return json_object_new_string(text);
}

json_object* EncodeContainer(RValue* value) {
    uint32_t kind = value->kind;
    if ((kind & KIND_FLAG_NESTED_MAP) != 0) {
        CDS_Map* map = MarkedSlot(*value, themaps, mapnumb);
        if (map == nullptr || STRING_HasBeenVisited(map)) return nullptr;
        return EncodeDSMap(map);
    }
    if ((kind & KIND_FLAG_NESTED_LIST) != 0) {
        CDS_List* list = MarkedSlot(*value, thelists, listnumb);
        if (list == nullptr || STRING_HasBeenVisited(list)) return nullptr;
        Visit visit(list);
        return EncodeList(list);
    }
    if (kind == VALUE_ARRAY) {
        RefDynamicArrayOfRValue* array = value->pRefArray;
        if (array == nullptr || STRING_HasBeenVisited(array)) return nullptr;
        Visit visit(array);
        return EncodeArray(array);
    }
    OvObjectBase* obj = value->pObj;
    if (obj == nullptr || STRING_HasBeenVisited(obj)) return nullptr;
    Visit visit(obj);
    return EncodeObject(obj);
}

// Appends text as a JSON string body with the escapes of the layout.
void WriteString(const char* text, size_t length, std::string& out) {
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    size_t run = 0;
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\' && c != '/') continue;
        out.append(text + run, i - run);
        run = i + 1;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '/':
            out += "\\/";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default: {
            char esc[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
            out.append(esc, 6);
        }
        }
    }
    out.append(text + run, length - run);
    out += '"';
}

void WriteReal(double d, std::string& out) {
    if (std::isnan(d)) {
        out += "\"nan\"";
        return;
    }
    if (std::isinf(d)) {
        out += d > 0 ? "\"infinity\"" : "\"-infinity\"";
        return;
    }
    // As printf "%.32g" writes it.
    char text[64];
    auto r = std::to_chars(text, text + sizeof text, d, std::chars_format::general, 32);
    size_t n = static_cast<size_t>(r.ptr - text);
    out.append(text, n);
    if (memchr(text, '.', n) == nullptr) out += ".0";
}

void WriteTree(json_object* json, std::string& out) {
    switch (json == nullptr ? json_type_null : json_object_get_type(json)) {
    case json_type_null:
        out += "null";
        return;
    case json_type_boolean:
        out += json_object_get_boolean(json) ? "true" : "false";
        return;
    case json_type_double:
        WriteReal(json_object_get_double(json), out);
        return;
    case json_type_int: {
        char text[24];
        auto r = std::to_chars(text, text + sizeof text, json_object_get_int64(json));
        out.append(text, static_cast<size_t>(r.ptr - text));
        return;
    }
    case json_type_string:
        WriteString(json_object_get_string(json), static_cast<size_t>(json_object_get_string_len(json)), out);
        return;
    case json_type_object: {
        out += '{';
        bool first = true;
        json_object_object_foreach(json, name, member) {
            out += first ? " " : ", ";
            first = false;
            WriteString(name, strlen(name), out);
            out += ": ";
            WriteTree(member, out);
        }
        out += " }";
        return;
    }
    case json_type_array: {
        out += '[';
        size_t n = json_object_array_length(json);
        for (size_t i = 0; i < n; ++i) {
            out += i == 0 ? " " : ", ";
            WriteTree(json_object_array_get_idx(json, i), out);
        }
        out += " ]";
        return;
    }
    }
}

} // namespace

json_object* EncodeValue(RValue* value) {
    DS_AutoMutex lock;
    uint32_t kind = value->kind;
    if ((kind & (KIND_FLAG_NESTED_MAP | KIND_FLAG_NESTED_LIST)) != 0 || kind == VALUE_ARRAY ||
        kind == VALUE_OBJECT) {
        if (TooDeep()) return nullptr;
        EncodeDepth depth;
        OnEncodingPath path;
        return EncodeContainer(value);
    }
    switch (kind) {
    case VALUE_REAL:
        return json_object_new_double(value->val);
    case VALUE_STRING: {
        const char* text = value->pRefString != nullptr ? value->pRefString->get() : nullptr;
        return json_object_new_string(text != nullptr ? text : "");
    }
    case VALUE_PTR: {
        if (value->ptr == nullptr) return nullptr;
        char text[24];
        snprintf(text, sizeof text, "%p", value->ptr);
        return json_object_new_string(text);
    }
    case VALUE_INT32:
    case VALUE_REF:
        return json_object_new_int(value->v32);
    case VALUE_INT64:
        return EncodeInt64(value->v64);
    case VALUE_BOOL:
        return json_object_new_boolean(value->val != 0.0);
    default:
        return nullptr;
    }
}

json_object* EncodeDSMap(CDS_Map* map) {
    DS_AutoMutex lock;
    // The map is on the encoding path while its members are encoded.
    OnEncodingPath path;
    Visit visit(map);
    JsonTree json{json_object_new_object()};
    std::string name;
    map->ForEachEntry([&](MapStore& entry) {
        const RValue& key = entry.m_key;
        if (KindOf(key) == VALUE_STRING && key.pRefString != nullptr && key.pRefString->get() != nullptr) {
            name = key.pRefString->get();
        } else {
            ScopedBlock<char> buffer;
            char* pos = nullptr;
            int capacity = 0;
            STRING_RValue(&pos, buffer.slot(), &capacity, &key);
            name.assign(buffer.get() != nullptr ? buffer.get() : "",
                        buffer.get() != nullptr ? static_cast<size_t>(pos - buffer.get()) : 0);
        }
        json_object* member = EncodeValue(&entry.m_value);
        // A name met again replaces the earlier member and moves to the end.
        if (json_object_object_get_ex(json.p, name.c_str(), nullptr))
            json_object_object_del(json.p, name.c_str());
        json_object_object_add(json.p, name.c_str(), member);
        return true;
    });
    return json.release();
}

void JsonWriteText(json_object* json, std::string& out) {
    WriteTree(json, out);
}

void DSMapToJSON(int handle, char** text) {
    DS_AutoMutex lock;
    CDS_Map* map = DsTableGet(themaps, mapnumb, handle);
    if (map == nullptr) return;
    JsonTree json{EncodeDSMap(map)};
    std::string out;
    JsonWriteText(json.p, out);
    char* copy = static_cast<char*>(MemoryManager::Alloc(out.size() + 1, __FILE__, __LINE__, false));
    memcpy(copy, out.c_str(), out.size() + 1);
    MemoryManager::Free(*text);
    *text = copy;
}
