// Script arrays: growable blocks of values that are collector objects (object
// kind 5) and, at the same time, reference counted so that copy-on-write knows
// whether an array is shared. Also the element accessors of compiled code, the
// interpreter and the builtins, and the property (accessor) objects through
// which a variable read or write can run native code.
//
// Array fields (after the object base):
//   m_refCount   s32     values holding the array (never frees it)
//   m_arrayFlags s32     bit 0: immutable (writes report an error)
//   m_Array      RValue* block of `length` values, null while empty
//   m_Owner      s64     owner identity stamped on first use; 0 = none yet
//   length       s32     number of elements
//
// Copy-on-write: a write to an element of an array held by value V first makes
// a private copy when copy-on-write is on, the array's owner differs from
// g_CurrentArrayOwner and (compiled-code writes and SET_RValue) its count is
// not 1; an element-preparing GET_RValue copies on the owner test alone. The
// copy gets the current owner and count 1, V points at it and the old array
// loses V's reference.
//
// Out-of-range report (written by every failed element access, worded by the
// caller): g_fIndexOutOfRange, g_nIndexOutOfRange1 (index), g_nIndexOutOfRange2
// (0), g_nMaxIndexRange1 (length, 0 without array), g_nMaxIndexRange2 (-1).
//
// Property object: an object of kind 4, class "Property", slot array of three
// ptr values: 0 owner (null: the self of the access), 1 getter, 2 setter.
//
// Main thread only, except ThreadFree (collector thread).
#pragma once

#include <cstdint>

#include "engine/script/object/object_base.h"
#include "engine/script/value/rvalue.h"

struct GCContext;

class RefDynamicArrayOfRValue : public OvObjectBase {
public:
    static constexpr int32_t kFlagImmutable = 1;

    // Empty, count and owner 0, object kind 5, with a collector slot.
    RefDynamicArrayOfRValue();
    // Releases every element and frees the block.
    ~RefDynamicArrayOfRValue() override;

    // Marks as the base does; when newly marked, queues every element.
    bool Mark4GC(uint32_t* bitmap, int bitCount) override;
    // Main thread: FreeVars, then deletes the array.
    void Free(bool reuse) override;
    // Collector thread: FreeVars; with a context, string and array elements go
    // on its release list and the array on its list of arrays to delete; without
    // one, every element is released and the array deleted.
    void ThreadFree(bool reuse, GCContext* ctx) override;

    int32_t m_refCount;
    int32_t m_arrayFlags;
    RValue* m_Array;
    int64_t m_Owner;
    int32_t length;
};

// Owner identity of the running code; compiled bodies set it on entry and
// before each element write. Not restored when a body ends.
extern int64_t g_CurrentArrayOwner;
// Copy-on-write switch (the game options may turn it off).
extern bool g_fCopyOnWriteEnabled;
extern bool g_fIndexOutOfRange;
extern int g_nIndexOutOfRange1;
extern int g_nIndexOutOfRange2;
extern int g_nMaxIndexRange1;
extern int g_nMaxIndexRange2;
// Barrier container for arrays made by GET_RValue (g_pGlobal when null).
extern OvObjectBase* g_pGetRValueContainer;
// The array holding the element the last element-preparing read returned.
extern OvObjectBase* g_pArraySetContainer;
// The global-variables object; the barrier's container when no other is known.
extern OvObjectBase* g_pGlobal;

// --- array record ---------------------------------------------------------------
// A new empty array with count 1 and no owner. Arrays are never deleted by
// their users: they die by collection.
RefDynamicArrayOfRValue* ARRAY_RefAlloc();
inline int Array_GetRef(const RefDynamicArrayOfRValue* a) {
    return a->m_refCount;
}
inline void Array_IncRef(RefDynamicArrayOfRValue* a) {
    ++a->m_refCount;
}
inline void Array_DecRef(RefDynamicArrayOfRValue* a) {
    --a->m_refCount;
}
// Stamps g_CurrentArrayOwner on an array that has no owner yet.
inline void Array_SetOwner(RefDynamicArrayOfRValue* a) {
    if (a->m_Owner == 0) a->m_Owner = g_CurrentArrayOwner;
}
inline int64_t Array_GetOwner(const RefDynamicArrayOfRValue* a) {
    return a->m_Owner;
}
inline int Array_GetLength(const RefDynamicArrayOfRValue* a) {
    return a->length;
}
// Address of element index; no bounds check.
inline RValue* Array_GetEntry(RefDynamicArrayOfRValue* a, int index) {
    return a->m_Array + index;
}
// Sets the length: new elements are the number 0, removed ones are released.
// False (nothing changed) when the block cannot be had.
bool Array_SetLength(RefDynamicArrayOfRValue* a, int newLength);

// A copy of source (count 1, the given owner, elements copied by the copy rule
// with the copy on the context stack); source then loses one reference. Null
// for a null source.
RefDynamicArrayOfRValue* CopyRefArrayAndUnref(RefDynamicArrayOfRValue* source, int64_t owner);

// --- element access for compiled code ---------------------------------------------
// The writable element index of value (made an array when it holds none, copied
// when shared under another owner, grown to index + 1). Null for a negative
// index. An immutable array reports "Unable to write to immutable array".
RValue* ARRAY_LVAL_RValue(RValue* value, int index);
// The readable element, or null (out of range, not an array). An unset value
// reports "ARRAY argument is unset".
RValue* ARRAY_RVAL_RValue(const RValue* value, int index);

// --- element access for the interpreter, variables and builtins ---------------------
// Reads value (index ARRAY_INDEX_NO_INDEX) or value[index] into result. With
// prepare the element is readied for a write and result becomes a ptr to it;
// with prepare and partOfSet the array grows to hold index. False (result the
// number 0, out-of-range report written) when the element does not exist.
bool GET_RValue(RValue* result, RValue* value, OvObjectBase* self, int index, bool prepare, bool partOfSet);
// Writes source into target (index ARRAY_INDEX_NO_INDEX) or target[index].
void SET_RValue(RValue* target, RValue* source, OvObjectBase* self, int index);
// Writes source into element index of the array target holds, growing it. A
// negative index writes the out-of-range report and nothing else.
void SET_RValue_Array(RValue* target, RValue* source, OvObjectBase* self, int index);

// --- property objects ----------------------------------------------------------------
// A new property object (see above). Collected like every object.
OvObjectBase* CreateProperty(OvObjectBase* owner, OvBuiltinFn getter, OvBuiltinFn setter);
// Makes value (not released first) a struct holding a new property object;
// returns the address of its setter slot.
RValue* RValue_AssignProperty(RValue* value, OvObjectBase* owner, OvBuiltinFn getter, OvBuiltinFn setter);
// A property value runs its getter (result, self, self, 1, [index as int64]);
// anything else is copied into result.
void GET_RValue_Property(RValue* result, RValue* value, OvObjectBase* self, int index);
// A property value runs its setter (scratch, self, self, 1, [source, index]);
// anything else is assigned to target.
void SET_RValue_Property(RValue* target, RValue* source, OvObjectBase* self, int index);
// True when value is a struct whose object is a property object.
bool RValue_IsProperty(const RValue* value);
