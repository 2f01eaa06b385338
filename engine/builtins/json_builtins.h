// The JSON builtins: script values and data-structure maps to JSON text and
// back. json-c parses text and holds the object tree; the text these builtins
// write is our own layout (json_write.cpp), not json-c's.
//
// Callers: the four script rows (registered by InitFileFunctions), the secure
// map files (DSMapToJSON, JSONToDSMap), the asynchronous method queue
// (JsonParse, through g_RunnerFrameServices.asyncJsonParse) and the object
// model's EncodeObject (EncodeValue, through g_ScriptServices.encodeValue).
// Main thread; encoding and building maps and lists hold "DsMutex".
//
// Value mapping, script value -> JSON (EncodeValue; the whole kind word is
// compared, so a value with another flag bit set gives null):
//   kind word                   JSON
//   nested-map mark (bit 31)    object of the map named by the real payload
//   nested-list mark (bit 30)   array of the list named by the real payload
//   0 real                      number in real form
//   1 string                    string (no text: "")
//   2 array                     array in index order
//   3 ptr                       null for the null pointer, else "%p" text
//   5 undefined                 null
//   6 struct                    object (EncodeObject: own members, then each prototype's)
//   7 int32, 15 ref             integer of the low 32 bits
//   10 int64                    integer in -2147483647..2147483646; else a real
//                               when it survives the round trip; else the
//                               string "@i64@<hex>$i64$"
//   13 bool                     true / false
//   anything else               null
// A container met inside itself (visited set of conversions.h) gives null.
//
// JSON -> script value (json_parse): null (inside a container) the null ptr,
// booleans and numbers reals, strings strings (the "@i64@...$i64$" form an
// int64), objects new structs of class "___struct___", arrays new arrays.
// Integer texts outside int32 become reals, rounded, never clamped.
//
// Text layout: `{ "a": 1, "b": "x" }`, `{ }`, `[ 1, 2 ]`, `[ ]`; reals as
// "%.32g" plus ".0" when that holds no '.', NaN and the infinities as the
// strings "nan", "infinity", "-infinity"; strings escape `"` `\` `/`, \b \t
// \n \r and other bytes below 0x20 as \u00xx (lowercase).
#pragma once

#include <string>

struct json_object;
struct RValue;
class CDS_Map;
class CInstance;

// Deepest nesting json-c's tokener accepts (its default); deeper text is
// refused with "JSON parse error: nested deeper than 32 levels".
constexpr int kJsonParseMaxDepth = 32;
// Deepest nesting of containers the encoder follows; deeper values raise
// "EncodeValue: values nested deeper than 128 levels" and the rest is null.
constexpr int kJsonEncodeMaxDepth = 128;

// Owns a json-c tree for a scope: released on every exit, also when a script
// error unwinds through it.
struct JsonTree {
    json_object* p;
    explicit JsonTree(json_object* tree = nullptr) : p(tree) {}
    ~JsonTree();
    JsonTree(const JsonTree&) = delete;
    JsonTree& operator=(const JsonTree&) = delete;
    // Hands the tree over; the owner then holds nothing.
    json_object* release() {
        json_object* q = p;
        p = nullptr;
        return q;
    }
};

// --- encoding ---------------------------------------------------------------------
// The JSON object of one value (owned by the caller; null for JSON null).
json_object* EncodeValue(RValue* value);
// The JSON object of a map: one member per entry in map order, named by the
// key's text (a string key) or its value text; a name met again replaces the
// earlier member and moves to the end. The map is in the visited set while
// its members are encoded, so a mark leading back to it gives null.
json_object* EncodeDSMap(CDS_Map* map);
// Appends the JSON text of a tree (null writes "null") in the layout above.
void JsonWriteText(json_object* json, std::string& out);
// The JSON text of the map at handle into a new memory-manager text in *text
// (freeing what *text held before). Nothing for a handle outside the map
// table or an empty slot.
void DSMapToJSON(int handle, char** text);

// --- decoding ---------------------------------------------------------------------
// Parses text with json-c at depth kJsonParseMaxDepth. Null with *nested
// true when the text nests too deeply; null also for text that does not parse
// and for the text "null" (*nested false). Integers that do not fit 64 bits
// are read as reals. The caller owns the tree.
json_object* JsonParseText(const char* text, bool* nested);
// Converts a parsed tree into out (fresh storage; not released first), as
// json_parse does.
void JsonToValue(json_object* json, RValue* out);
// out becomes undefined, then the value of text when text parses to a value
// other than null; true only then.
bool JsonParse(RValue* out, const char* text);
// The text must hold a JSON object. With a negative handle: a new map of its
// members (its handle returned). With a map handle: the members are added to
// that map (present keys keep their values) and -1 is returned. -1 when the
// text does not parse to an object or the handle names no map.
int JSONToDSMap(const char* text, int handle);

// --- builtins -----------------------------------------------------------------------
// "json_stringify"(value): the JSON text of the value.
void F_JsonEncodeExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// "json_parse"(text): the value of the text.
void F_JsonDecodeExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// "json_encode"(map): the JSON text of the map; "" for no such map.
void F_JsonEncode(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// "json_decode"(text): handle of a new map of the (enclosed) text, or -1.
void F_JsonDecode(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Appends the four JSON rows to the function table (InitFileFunctions).
void InitJsonFunctions();
