// RValue: the one value type every script value travels in.
//
// Layout (16 bytes, trivially copyable):
//   +0  payload (8 bytes, by kind)   +8  flags (u32)   +12 kind (u32)
//
// Kinds (low 24 bits of the kind word; lists and maps of the data structures
// may set bit 31 (nested map) or bit 30 (nested list) on top):
//   0 number (double)        1 string (_RefThing<const char*>*)   2 array (RefDynamicArrayOfRValue*)
//   3 ptr (raw pointer)      4 vec3                                5 undefined
//   6 struct/method (OvObjectBase*)                                7 int32 (low 4 bytes)
//   8 vec4   9 vec44        10 int64    11 accessor   12 null      13 bool (double 0.0 / 1.0)
//  14 iterator              15 ref (int32 low, 0x7FF80000 high)    0xFFFFFF unset
//
// Flags: bit 0 enumerable, bit 1 configurable, bit 2 writable (struct slots),
//        bit 3 owned pointer (kind 3: releasing deletes the object).
//
// Reference kinds (1, 2, 6): released before being overwritten; the test is
// bit (kind & 31) of 0x46. Main thread only.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

template <typename T> struct _RefThing;
class OvObjectBase;
class RefDynamicArrayOfRValue;
class IBuffer;

enum : uint32_t {
    VALUE_REAL = 0,
    VALUE_STRING = 1,
    VALUE_ARRAY = 2,
    VALUE_PTR = 3,
    VALUE_VEC3 = 4,
    VALUE_UNDEFINED = 5,
    VALUE_OBJECT = 6,
    VALUE_INT32 = 7,
    VALUE_VEC4 = 8,
    VALUE_VEC44 = 9,
    VALUE_INT64 = 10,
    VALUE_ACCESSOR = 11,
    VALUE_NULL = 12,
    VALUE_BOOL = 13,
    VALUE_ITERATOR = 14,
    VALUE_REF = 15,
    VALUE_UNSET = 0x00FFFFFF,
};
constexpr uint32_t MASK_KIND_RVALUE = 0x00FFFFFF;
constexpr uint32_t KIND_FLAG_NESTED_MAP = 0x80000000u;
constexpr uint32_t KIND_FLAG_NESTED_LIST = 0x40000000u;

constexpr uint32_t RVALUE_FLAG_ENUMERABLE = 1;
constexpr uint32_t RVALUE_FLAG_CONFIGURABLE = 2;
constexpr uint32_t RVALUE_FLAG_WRITABLE = 4;
constexpr uint32_t RVALUE_FLAG_OWNED_PTR = 8;

struct RValue {
    union {
        double val;
        int32_t v32;
        int64_t v64;
        void* ptr;
        _RefThing<const char*>* pRefString;
        RefDynamicArrayOfRValue* pRefArray;
        OvObjectBase* pObj;
    };
    uint32_t flags;
    uint32_t kind;

    // The payload when the kind is number, else REAL_RValue_Ex.
    double asReal() const;
    // INT64_RValue of this value.
    int64_t asInt64() const;
    // Binary form (little-endian, one typed buffer write per field).
    void Serialise(IBuffer* buffer) const;
    // Reads the binary form; false (the value undefined) when it could not be
    // read whole.
    bool DeSerialise(IBuffer* buffer);
};
static_assert(sizeof(RValue) == 16, "RValue keeps its 16-byte layout");
static_assert(std::is_trivially_copyable_v<RValue>, "RValue stays trivially copyable");

// True for the reference kinds: string, array, struct/method.
inline bool RValueIsRefKind(uint32_t kind) {
    return ((0x46u >> (kind & 31)) & 1u) != 0;
}

// Releases what a reference-kind value holds (callers test the kind first):
// a string drops its record's count and its payload becomes null; an array
// drops one reference (never frees) and an ownerless array gets the current
// array owner; a ptr with the owned-pointer flag deletes its object. The kind
// word is not changed. Main thread (strings: any thread).
void FREE_RValue__Pre(RValue* value);
inline void FREE_RValue(RValue* value) {
    if (RValueIsRefKind(value->kind)) FREE_RValue__Pre(value);
}

// The reference half of the copy rule (dst's old content is not released).
void COPY_RValue_do__Post(RValue* dst, const RValue* src);
// Copy rule: kind and flags are copied; a string shares its record (+1 count);
// an array shares its array (+1 reference, owner stamped, write barrier with
// the context-stack top); a struct or method shares its object (write
// barrier); every other kind copies its 8 payload bytes. dst is not released.
inline void COPY_RValue(RValue* dst, const RValue* src) {
    if (RValueIsRefKind(src->kind))
        COPY_RValue_do__Post(dst, src);
    else
        memcpy(static_cast<void*>(dst), src, sizeof(RValue));
}
// Assignment rule: nothing when dst and src are the same value; otherwise dst
// is released and receives a copy of src, with src's array kept alive (and its
// count exact) across the release when both hold the same array.
void ASSIGN_RValue(RValue* dst, const RValue* src);
// Like the copy rule, but an array is replaced in dst by a fresh copy of its
// elements made for the current array owner (src's count unchanged), and
// objects are shared without the write barrier. dst is not released.
void DEEP_COPY_RValue(RValue* dst, const RValue* src);

// --- value helpers ---------------------------------------------------------------
// Init... writes raw storage: whatever the value held is not released (a
// fresh result slot, a new array element, a local). Set... first releases a
// live value (FREE_RValue), then writes the same. Both clear the flags word,
// except ...KeepFlags, the in-place kind change of compound assignment, which
// leaves a struct slot's attribute bits as they were.

// The kind without the data structures' nesting bits.
inline uint32_t KindOf(const RValue& v) {
    return v.kind & MASK_KIND_RVALUE;
}
// Declared with the conversions (conversions.h).
double REAL_RValue_Ex(const RValue* value);
inline double RValue::asReal() const {
    return KindOf(*this) == VALUE_REAL ? val : REAL_RValue_Ex(this);
}
// The kinds that read as a number: number, int32, int64, bool, ref.
inline bool RValueIsNumericKind(uint32_t kind) {
    return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL ||
           kind == VALUE_REF;
}
// The kinds whose payload is a collector object: array, struct/method, accessor.
inline bool RValueIsCollectableKind(uint32_t kind) {
    return kind == VALUE_ARRAY || kind == VALUE_OBJECT || kind == VALUE_ACCESSOR;
}
// The primitive kinds (no object behind them): the numeric ones, string,
// undefined and null.
inline bool RValueIsPrimitiveKind(uint32_t kind) {
    return RValueIsNumericKind(kind) || kind == VALUE_STRING || kind == VALUE_UNDEFINED || kind == VALUE_NULL;
}

// kind with an all-zero payload (undefined, unset, null, ...).
inline void InitKind(RValue& v, uint32_t kind) {
    v.v64 = 0;
    v.flags = 0;
    v.kind = kind;
}
inline void InitUndefined(RValue& v) {
    InitKind(v, VALUE_UNDEFINED);
}
inline void InitUnset(RValue& v) {
    InitKind(v, VALUE_UNSET);
}
inline void InitReal(RValue& v, double x) {
    v.val = x;
    v.flags = 0;
    v.kind = VALUE_REAL;
}
// An instance reference, the form of the built-in variable id: kind ref, the
// id in the low 32 bits and 0x7FF80000 in the high 32 bits.
inline void InitInstanceRef(RValue& v, int32_t id) {
    InitKind(v, VALUE_REF);
    v.v64 = static_cast<int64_t>(0x7FF8000000000000ULL | static_cast<uint32_t>(id));
}
// A bool holds 1.0 or 0.0.
inline void InitBool(RValue& v, bool b) {
    InitReal(v, b ? 1.0 : 0.0);
    v.kind = VALUE_BOOL;
}
// The high half of the payload is 0.
inline void InitInt32(RValue& v, int32_t n) {
    InitKind(v, VALUE_INT32);
    v.v32 = n;
}
inline void InitInt64(RValue& v, int64_t n) {
    InitKind(v, VALUE_INT64);
    v.v64 = n;
}
inline void InitPtr(RValue& v, void* p) {
    InitKind(v, VALUE_PTR);
    v.ptr = p;
}
// The value holds obj without a write barrier (callers that store into a
// container run it themselves).
inline void InitObject(RValue& v, OvObjectBase* obj) {
    InitKind(v, VALUE_OBJECT);
    v.pObj = obj;
}
// The value takes over one reference to array.
inline void InitArray(RValue& v, RefDynamicArrayOfRValue* array) {
    InitKind(v, VALUE_ARRAY);
    v.pRefArray = array;
}

// clang-format off
inline void SetUndefined(RValue& v) { FREE_RValue(&v); InitUndefined(v); }
inline void SetUnset(RValue& v) { FREE_RValue(&v); InitUnset(v); }
inline void SetReal(RValue& v, double x) { FREE_RValue(&v); InitReal(v, x); }
inline void SetBool(RValue& v, bool b) { FREE_RValue(&v); InitBool(v, b); }
inline void SetInt32(RValue& v, int32_t n) { FREE_RValue(&v); InitInt32(v, n); }
inline void SetInt64(RValue& v, int64_t n) { FREE_RValue(&v); InitInt64(v, n); }
inline void SetArray(RValue& v, RefDynamicArrayOfRValue* array) { FREE_RValue(&v); InitArray(v, array); }
// clang-format on
// Releases, then the number or int64; the flags word stays.
inline void SetRealKeepFlags(RValue& v, double x) {
    FREE_RValue(&v);
    v.val = x;
    v.kind = VALUE_REAL;
}
inline void SetInt64KeepFlags(RValue& v, int64_t n) {
    FREE_RValue(&v);
    v.v64 = n;
    v.kind = VALUE_INT64;
}

// The kind's name ("number", "string", ..., "method" for a callable struct,
// "unknown" for the unset marker and unknown codes). Never null.
const char* KindName(const RValue* value);

// Deepest array nesting RValue::DeSerialise accepts; deeper input fails the read.
constexpr int kRValueMaxSerialDepth = 128;

// The nursery: per-frame scratch memory for short-lived texts (main thread).
extern char* g_pStringNursery;         // main block
extern int g_nStringNurserySize;       // its size
extern int g_nStringNurseryTargetSize; // size from the next reset on
extern char* g_pCurrStringNursery;     // next free byte
extern int g_nStringNurseryFree;       // bytes left in the current block
extern void* g_pStringNurseryTemp;     // overflow blocks, linked through their first 8 bytes
// n bytes, unaligned, valid until the next NurseryReset; null for negative n.
void* NurseryAlloc(int n);
// Frees the overflow blocks and resizes the main block to the target size;
// the frame function calls it at the start of every frame.
void NurseryReset();
void NurseryCheck();

// Memory for the compiled game code, through the engine memory manager.
void* OvAlloc(int size);
void* OvRealloc(void* p, int size);
void OvFree(const void* p);
