// The four JSON script rows and their registration: "json_stringify" and
// "json_parse" on script values, "json_encode" and "json_decode" on maps.
#include "engine/builtins/json_builtins.h"

#include <json-c/json.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/builtins/json_local.h"
#include "engine/script/code/builtin_args.h"
#include "engine/script/object/object_base.h"
#include "engine/script/code/function_table.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/conversions.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/rvalue.h"
#include "engine/support/ds/ds_handles.h"

namespace {

// The text of a string value; null for another kind or a string without text.
const char* StringText(const RValue& v) {
    if (KindOf(v) != VALUE_STRING || v.pRefString == nullptr) return nullptr;
    return v.pRefString->get();
}

void SetText(RValue& result, const std::string& text) {
    OvCreateString(&result, text.c_str());
}

std::string EncloseAsString(const std::string& text) {
    return "{ \"default\" : \"" + text + "\" }";
}

// The text "json_decode" parses: a bare array or other text is enclosed in an
// object under "default"; an object's text is used as it is.
std::string EncloseForMap(const char* text) {
    size_t length = strlen(text);
    if (length > 2 && memcmp(text, "\xEF\xBB\xBF", 3) == 0) {
        text += 3;
        length -= 3;
    }
    size_t first = 0;
    while (first < length && isspace(static_cast<unsigned char>(text[first])))
        ++first;
    size_t last = length;
    while (last > first && isspace(static_cast<unsigned char>(text[last - 1])))
        --last;
    std::string whole(text, length);
    char open = first < length ? text[first] : '\0';
    char close = last > first ? text[last - 1] : '\0';
    if (open == '[' && close == ']') return "{ \"default\" : " + whole + " }";
    if (open == '{' && close == '}') return whole;
    return EncloseAsString(whole);
}

// A new map of the text, which is enclosed once more as a string when it does
// not parse; -1 when that fails too.
int DecodeToMap(const char* text) {
    std::string enclosed = EncloseForMap(text);
    bool nested = false;
    JsonTree json{JsonParseText(enclosed.c_str(), &nested)};
    if (json.p == nullptr) json.p = JsonParseText(EncloseAsString(enclosed).c_str(), &nested);
    if (json.p == nullptr || !json_object_is_type(json.p, json_type_object)) return -1;
    return JsonMapFromTree(json.p);
}

} // namespace

void F_JsonEncodeExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) {
        OvError("json_stringify expects a parameter");
        return;
    }
    JsonTree json{EncodeValue(&args[0])};
    std::string text;
    JsonWriteText(json.p, text);
    SetText(result, text);
}

void F_JsonDecodeExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1 || KindOf(args[0]) != VALUE_STRING) {
        OvError("json_parse : expects a string argument");
        return;
    }
    SetUndefined(result);
    const char* text = StringText(args[0]);
    if (text == nullptr) return;
    bool nested = false;
    JsonTree json{JsonParseText(text, &nested)};
    if (json.p == nullptr) {
        if (nested)
            OvError("JSON parse error: nested deeper than %d levels", kJsonParseMaxDepth);
        else
            OvError("JSON parse error");
        return;
    }
    JsonToValue(json.p, &result);
}

void F_JsonEncode(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    std::string text;
    int handle = argc >= 1 ? OvGetInt32(args, 0) : -1;
    DS_AutoMutex lock;
    CDS_Map* map = DsTableGet(themaps, mapnumb, handle);
    if (map != nullptr) {
        JsonTree json{EncodeDSMap(map)};
        JsonWriteText(json.p, text);
    }
    SetText(result, text);
}

void F_JsonDecode(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    int handle = -1;
    if (argc >= 1 && KindOf(args[0]) == VALUE_STRING) {
        const char* text = StringText(args[0]);
        if (text != nullptr) handle = DecodeToMap(text);
    } else if (argc >= 1) {
        char text[400];
        snprintf(text, sizeof text, "{ \"default\" : \"%.2f\" }", OvGetReal(args, 0));
        handle = DecodeToMap(text);
    }
    SetReal(result, handle);
}

namespace {

struct JsonBuiltinRow {
    const char* name;
    OvBuiltinFn function;
    int argc;
};
const JsonBuiltinRow kJsonRows[] = {
    {"json_encode", F_JsonEncode, 1},
    {"json_decode", F_JsonDecode, 1},
    {"json_stringify", F_JsonEncodeExt, 1},
    {"json_parse", F_JsonDecodeExt, 1},
};

} // namespace

void InitJsonFunctions() {
    for (const JsonBuiltinRow& row : kJsonRows)
        Function_Add(row.name, row.function, row.argc, true);
}
