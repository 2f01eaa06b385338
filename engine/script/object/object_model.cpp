// The object model: object set-ups, the property operations along the
// prototype chain and the descriptor conversions.
#include "engine/script/object/object_model.h"

#include <cstring>

#include "engine/script/code/code.h"
#include "engine/script/code/function_table.h"
#include "engine/script/gc/gc_roots.h"
#include "engine/script/object/global_roots.h"
#include "engine/script/object/method_call.h"
#include "engine/script/object/js_conversions.h"
#include "engine/script/object/object_builtins.h"
#include "engine/script/object/object_model_arrays.h"
#include "engine/script/value/ov_rvalue.h"
#include "engine/script/object/weak_ref.h"
#include "engine/script/value/conversions.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/script_array.h"
#include "engine/script/code/variable_names.h"

OvObjectBase* g_OvJSStandardBuiltInObjectPrototype = nullptr;
OvObjectBase* JS_Standard_Builtin_Function_Prototype = nullptr;
OvObjectBase* g_pFRLPrototype = nullptr;
OvObjectBase* JS_Standard_Builtin_Array_Prototype = nullptr;
OvObjectBase* JS_Standard_Builtin_Error_Prototype = nullptr;
OvObjectBase* JS_Standard_Builtin_EvalError_Prototype = nullptr;
OvObjectBase* JS_Standard_Builtin_RangeError_Prototype = nullptr;
OvObjectBase* JS_Standard_Builtin_ReferenceError_Prototype = nullptr;
OvObjectBase* JS_Standard_Builtin_SyntaxError_Prototype = nullptr;
OvObjectBase* JS_Standard_Builtin_TypeError_Prototype = nullptr;
OvObjectBase* JS_Standard_Builtin_URIError_Prototype = nullptr;

namespace {

constexpr uint32_t kAttrBits = RVALUE_FLAG_ENUMERABLE | RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE;

inline bool IsAbsent(const RValue* v) {
    return KindOf(*v) == VALUE_UNSET || KindOf(*v) == VALUE_UNDEFINED;
}
inline OvObjectBase* AsObject(CInstance* p) {
    return reinterpret_cast<OvObjectBase*>(p);
}

// The cell of a slot: the slot-array entry when the array reaches it, else the
// map cell (created with the object's initial kind when missing).
RValue* SlotPlace(OvObjectBase* obj, int slot) {
    if (obj->m_pSlotValues != nullptr && slot >= 0 && (uint32_t)slot < obj->m_numSlotValues)
        return &obj->m_pSlotValues[slot];
    return obj->InternalGetOvVar(slot);
}

// Stores a copy of src (references taken, obj as the barrier's container)
// into dst with the given flags. The copy is taken before dst is released so
// that dst may be the last holder of what src refers to, or src itself.
void StoreCell(OvObjectBase* obj, RValue* dst, const RValue* src, uint32_t flags) {
    RValue copy;
    {
        OvContextStackScope scope(obj);
        COPY_RValue(&copy, src);
    }
    FREE_RValue(dst);
    *dst = copy;
    dst->flags = flags;
}

// Same value as the define operation compares them: numbers of one kind by
// value, texts by content, undefined and null always, structs by identity.
bool SameStoredValue(const RValue* a, const RValue* b) {
    if (KindOf(*a) != KindOf(*b)) return false;
    switch (KindOf(*a)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return a->val == b->val;
    case VALUE_INT32:
    case VALUE_REF:
        return a->v32 == b->v32;
    case VALUE_INT64:
        return a->v64 == b->v64;
    case VALUE_STRING: {
        const char* x = a->pRefString != nullptr ? a->pRefString->m_thing : nullptr;
        const char* y = b->pRefString != nullptr ? b->pRefString->m_thing : nullptr;
        if (x == nullptr || y == nullptr) return x == y;
        return strcmp(x, y) == 0;
    }
    case VALUE_UNDEFINED:
    case VALUE_NULL:
        return true;
    case VALUE_OBJECT:
        return a->pObj == b->pObj;
    default:
        return false;
    }
}

// Value 0 or 1 of a script accessor, or null when it has none.
RValue* AccessorPart(OvObjectBase* accessor, int index) {
    if (accessor->m_pSlotValues != nullptr && (uint32_t)index < accessor->m_numSlotValues)
        return &accessor->m_pSlotValues[index];
    return accessor->InternalReadOvVar(index);
}

bool IsAllDigits(const char* name) {
    for (const char* p = name; *p != 0; ++p)
        if (*p < '0' || *p > '9') return false;
    return true;
}

bool ClassIs(const OvObjectBase* obj, const char* className) {
    const char* name = obj->m_pClassName;
    return name != nullptr && name[0] == className[0] && strcmp(name, className) == 0;
}

// A property name and its variable slots, looked up by name once per
// operation however often the operation's steps ask for them. The answers
// are those of Code_Variable_FindAlloc_Slot_From_Name and
// Code_Variable_Find_Slot_From_Name; Forget drops them when code that may
// give names slots (a hook other than the default ones) has run.
class PropertyName {
public:
    explicit PropertyName(const char* name) : m_name(name) {}
    const char* Text() const { return m_name; }
    int AllocSlot(OvObjectBase* obj) {
        if (m_alloc == kUnresolved) {
            // Both lookups consult the user names first; only a name that
            // has no user slot takes the longer way (and may get one).
            if (FoundSlot(obj) >= 0) {
                m_alloc = m_found;
            } else {
                m_alloc = Code_Variable_FindAlloc_Slot_From_Name(obj, m_name);
                m_found = kUnresolved;
            }
        }
        return m_alloc;
    }
    int FoundSlot(OvObjectBase* obj) {
        if (m_found == kUnresolved) m_found = Code_Variable_Find_Slot_From_Name(obj, m_name);
        return m_found;
    }
    void Forget() { m_alloc = m_found = kUnresolved; }

private:
    static constexpr int kUnresolved = -0x7fffffff - 1;
    const char* m_name;
    int m_alloc = kUnresolved;
    int m_found = kUnresolved;
};

// The default get-own-property hook with the name's slot looked up once.
void DefaultGetOwn(OvObjectBase* obj, RValue* out, PropertyName& name) {
    InitUnset(*out);
    if (obj->m_pVarMap == nullptr) return;
    if (RValue* cell = obj->InternalReadOvVar(name.AllocSlot(obj))) *out = *cell;
}

// Own property through obj's effective get-own-property hook (unset without one).
void GetOwn(OvObjectBase* obj, RValue* out, PropertyName& name) {
    OvGetOwnPropertyFn hook = JS_EffectiveGetOwnProperty(obj);
    if (hook == JS_DefaultGetOwnProperty) {
        DefaultGetOwn(obj, out, name);
    } else if (hook == nullptr) {
        InitUnset(*out);
    } else {
        hook(obj, out, name.Text());
        name.Forget();
    }
}

// The property along the prototype chain; unset when no object has it.
void GetAlongChain(OvObjectBase* obj, RValue* out, PropertyName& name) {
    for (OvObjectBase* o = obj; o != nullptr; o = o->m_pPrototype) {
        GetOwn(o, out, name);
        if (KindOf(*out) != VALUE_UNSET) return;
    }
    InitUnset(*out);
}

// Whether obj's own properties are read by the default hook (or by none):
// reading one twice with nothing run in between then gives the same answer.
bool DefaultOwnReads(OvObjectBase* obj) {
    OvGetOwnPropertyFn hook = JS_EffectiveGetOwnProperty(obj);
    return hook == nullptr || hook == JS_DefaultGetOwnProperty;
}

// The default define hook; current, when given, is obj's own property as
// the default get hook has just read it (DefaultOwnReads), read again otherwise.
int DefineOwn(OvObjectBase* obj, PropertyName& name, RValue* desc, bool throwFlag,
              const RValue* current = nullptr);

// Define through obj's effective define hook (the default one without any);
// current as for DefineOwn.
int DefineThroughHook(OvObjectBase* obj, PropertyName& name, RValue* desc, bool throwFlag,
                      const RValue* current = nullptr) {
    OvDefineOwnPropertyFn hook = JS_EffectiveDefineOwnProperty(obj);
    if (hook == nullptr || hook == JS_DefineOwnProperty_Internal)
        return DefineOwn(obj, name, desc, throwFlag, current);
    int answer = hook(obj, name.Text(), desc, throwFlag);
    name.Forget();
    return answer;
}

void SetDefaultHooks(OvObjectBase* obj) {
    obj->m_pGetOwnProperty = JS_DefaultGetOwnProperty;
    obj->m_pDeleteProperty = JS_DeleteProperty;
    obj->m_pDefineOwnProperty = JS_DefineOwnProperty_Internal;
}

void SetPrototype(OvObjectBase* obj, OvObjectBase* prototype) {
    obj->m_pPrototype = prototype;
    if (prototype != nullptr) DeterminePotentialRoot(obj, prototype);
}

// A prototype struct with no prototype of its own, the given class, a
// "toString" builtin function object (flags 6) and only the default
// get-own-property hook.
OvObjectBase* MakePrototypeStruct(const char* className, OvBuiltinFn toString) {
    RValue v;
    OvSetInstance(&v);
    OvObjectBase* proto = v.pObj;
    proto->m_pPrototype = nullptr;
    proto->m_pClassName = className;
    proto->m_flags |= OBJ_FLAG_EXTENSIBLE;
    proto->Add("toString", JS_SetupFunction(toString, 0, false), 6);
    proto->m_pGetOwnProperty = JS_DefaultGetOwnProperty;
    return proto;
}

// A function object wrapping routine, for accessors: no constructor, length 0.
OvObjectBase* MakeAccessorFunction(OvBuiltinFn routine) {
    return JS_SetupFunction(routine, 0, false);
}

void Append(OvStrBuilder& sb, const char* text) {
    int n = (int)strlen(text);
    char* at = sb.ensureSpace(n + 1);
    memcpy(at, text, (size_t)n + 1);
    sb.m_len += n;
}

// Appends the entries of holder's variable map, values read with reader.
void AppendCells(OvStrBuilder& sb, OvObjectBase* holder, OvObjectBase* reader) {
    OvVarMap* map = holder->m_pVarMap;
    if (map == nullptr) return;
    bool first = true;
    for (int i = 0; i < map->m_curSize; ++i) {
        auto& e = map->m_elements[i];
        if (e.hash == 0 || e.v == nullptr || KindOf(*e.v) == VALUE_UNSET) continue;
        if (!first) Append(sb, ", ");
        first = false;
        Append(sb, Code_Variable_Find_Name(-1, e.k));
        Append(sb, " : ");
        RValue* cell = e.v;
        if (KindOf(*cell) == VALUE_UNDEFINED) {
            Append(sb, "undefined");
        } else if (KindOf(*cell) == VALUE_OBJECT && STRING_HasBeenVisited(cell->pObj)) {
            Append(sb, "\"Warning: recursive struct found\"");
        } else {
            OvRValue value;
            GET_RValue(&value, cell, reader, ARRAY_INDEX_NO_INDEX, false, false);
            sb << value;
        }
    }
}

void ReturnText(RValue& result, OvStrBuilder& sb) {
    OvCreateString(&result, sb.text());
    OvFree(sb.m_buf);
}

} // namespace

bool JS_IsAccessorValue(const RValue* value) {
    return KindOf(*value) == VALUE_OBJECT && value->pObj != nullptr &&
           value->pObj->m_kind == OBJECT_KIND_ACCESSOR;
}

// ---------------------------------------------------------------------------
// Set-ups

void JS_StandardObjectSetup(OvObjectBase* obj) {
    SetPrototype(obj, g_OvJSStandardBuiltInObjectPrototype);
    obj->m_pClassName = "Object";
    obj->m_flags |= OBJ_FLAG_EXTENSIBLE;
    SetDefaultHooks(obj);
}

void JS_StandardBuiltInObjectConstructor(RValue& result, CInstance*, CInstance*, int, RValue*) {
    OvSetInstance(&result);
    JS_StandardObjectSetup(result.pObj);
}

void JS_GenericObjectSetup(OvObjectBase* obj) {
    if (g_pFRLPrototype == nullptr) {
        g_pFRLPrototype = MakePrototypeStruct("[[Object]]", F_FRL_Object_prototype_toString);
        AddGlobalObject(g_pFRLPrototype);
    }
    obj->m_pClassName = "Object";
    obj->m_flags |= OBJ_FLAG_EXTENSIBLE;
    SetDefaultHooks(obj);
    SetPrototype(obj, g_pFRLPrototype);
}

OvObjectBase* JS_NewClassedStruct(const char* className, const char* prototypeClassName) {
    RValue v;
    OvSetInstance(&v);
    OvObjectBase* obj = v.pObj;
    obj->m_pClassName = className;
    obj->m_flags |= OBJ_FLAG_EXTENSIBLE;
    SetDefaultHooks(obj);
    SetPrototype(obj, MakePrototypeStruct(prototypeClassName, F_FRL_Object_prototype_toString));
    return obj;
}

void JS_GenericObjectConstructor(RValue& value, CInstance*, CInstance*, int, RValue*) {
    if (KindOf(value) != VALUE_OBJECT || value.pObj == nullptr) return;
    JS_GenericObjectSetup(value.pObj);
}

void JS_SharedPrototypeObjectConstructor(OvObjectBase* obj, OvObjectBase** sharedPrototype,
                                         const char* className, const char* prototypeClassName,
                                         PropListEntry* props, int count) {
    obj->m_pClassName = className;
    obj->m_flags |= OBJ_FLAG_EXTENSIBLE;
    SetDefaultHooks(obj);
    if (sharedPrototype == nullptr) return;
    if (*sharedPrototype == nullptr) {
        OvObjectBase* proto = MakePrototypeStruct(prototypeClassName, F_Shared_prototype_toString);
        for (int i = 0; props != nullptr && i < count; ++i)
            proto->SetProperty(props[i].name, true, props[i].getter, props[i].setter, 0);
        AddGlobalObject(proto);
        *sharedPrototype = proto;
    }
    SetPrototype(obj, *sharedPrototype);
}

OvObjectBase* JS_SetupFunction(OvBuiltinFn routine, int argc, bool isConstructor) {
    RValue v;
    OvSetScriptRef(&v);
    auto* fn = static_cast<CScriptRef*>(v.pObj);
    SetPrototype(fn, JS_Standard_Builtin_Function_Prototype);
    fn->m_pClassName = "Function";
    fn->m_flags |= OBJ_FLAG_EXTENSIBLE;
    SetDefaultHooks(fn);
    fn->m_pBuiltin = routine;
    fn->m_pHasInstance = HasInstance;
    fn->m_pConstruct = isConstructor ? JS_StandardBuiltInObjectConstructor : nullptr;
    fn->Add("length", argc, 0);
    return fn;
}

OvObjectBase* JS_SetupProperty(OvBuiltinFn getter, OvBuiltinFn setter) {
    OvObjectBase* accessor = OvObjectBase::Alloc(2, (int)VALUE_UNSET, OBJECT_KIND_ACCESSOR, false);
    OvObjectBase* parts[2] = {MakeAccessorFunction(getter), MakeAccessorFunction(setter)};
    for (int i = 0; i < 2; ++i) {
        RValue* cell = SlotPlace(accessor, i);
        cell->v64 = 0;
        cell->pObj = parts[i];
        cell->flags = 0;
        cell->kind = VALUE_ACCESSOR;
        DeterminePotentialRoot(accessor, parts[i]);
    }
    return accessor;
}

void JS_StandardScriptRefConstructor(RValue& result, CInstance*, CInstance*, int, RValue*) {
    OvSetScriptRef(&result);
    OvObjectBase* fn = result.pObj;
    SetPrototype(fn, JS_Standard_Builtin_Function_Prototype);
    fn->m_pClassName = "Function";
    fn->m_flags |= OBJ_FLAG_EXTENSIBLE;
    SetDefaultHooks(fn);
}

void F_JSObjectConstructor(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    JS_StandardBuiltInObjectConstructor(result, self, other, argc, args);
    OvObjectBase* obj = result.pObj;
    OvObjectBase* selfObj = AsObject(self);
    if (selfObj == nullptr || selfObj->m_kind != OBJECT_KIND_SCRIPTREF) return;
    auto* method = static_cast<CScriptRef*>(selfObj);
    RValue* proto = AccessorPart(method, 0);
    SetPrototype(obj, proto != nullptr && KindOf(*proto) == VALUE_OBJECT ? proto->pObj : nullptr);
    if (method->m_pScript == nullptr) return;
    RValue callResult;
    InitUndefined(callResult);
    // The new struct is reachable only from result while the script runs.
    OvContextStackScope scope(obj);
    Call_ScriptRef_Construct(obj, AsObject(other), &callResult, method, argc, args);
    FREE_RValue(&callResult);
}

void JS_WeakRefObjectConstructor(RValue& value, CInstance* self, CInstance* other, int argc, RValue* args) {
    JS_GenericObjectConstructor(value, self, other, argc, args);
    if (KindOf(value) != VALUE_OBJECT || value.pObj == nullptr) return;
    value.pObj->m_pClassName = "WeakRef";
    value.pObj->SetProperty("ref", false, WeakRef_GetRef, nullptr, 0);
}

OvObjectBase* JS_MakeFunctionPrototype() {
    if (JS_Standard_Builtin_Function_Prototype == nullptr) {
        // The prototype's own "toString" is made before the global is set, so
        // it has no prototype itself (as the function object of any prototype).
        OvObjectBase* proto = MakePrototypeStruct("[[Method]]", F_FRL_Method_toString);
        AddGlobalObject(proto);
        JS_Standard_Builtin_Function_Prototype = proto;
    }
    return JS_Standard_Builtin_Function_Prototype;
}

void JS_ForgetPrototypes() {
    g_OvJSStandardBuiltInObjectPrototype = nullptr;
    JS_Standard_Builtin_Function_Prototype = nullptr;
    g_pFRLPrototype = nullptr;
    length_slot = -1;
}

// ---------------------------------------------------------------------------
// Effective hooks

OvGetOwnPropertyFn JS_EffectiveGetOwnProperty(OvObjectBase* obj) {
    for (OvObjectBase* o = obj; o != nullptr; o = o->m_pPrototype)
        if (o->m_pGetOwnProperty != nullptr) return o->m_pGetOwnProperty;
    return nullptr;
}

OvDeletePropertyFn JS_EffectiveDeleteProperty(OvObjectBase* obj) {
    for (OvObjectBase* o = obj; o != nullptr; o = o->m_pPrototype)
        if (o->m_pDeleteProperty != nullptr) return o->m_pDeleteProperty;
    return nullptr;
}

OvDefineOwnPropertyFn JS_EffectiveDefineOwnProperty(OvObjectBase* obj) {
    for (OvObjectBase* o = obj; o != nullptr; o = o->m_pPrototype)
        if (o->m_pDefineOwnProperty != nullptr) return o->m_pDefineOwnProperty;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Reading

void JS_DefaultGetOwnProperty(OvObjectBase* obj, RValue* out, const char* name) {
    PropertyName property(name);
    DefaultGetOwn(obj, out, property);
}

void JS_GetOwnProperty(OvObjectBase* obj, RValue* out, const char* name) {
    PropertyName property(name);
    GetOwn(obj, out, property);
}

void JS_GetProperty(OvObjectBase* obj, RValue* out, const char* name) {
    PropertyName property(name);
    GetAlongChain(obj, out, property);
}

bool JS_HasProperty(OvObjectBase* obj, const char* name) {
    RValue found;
    JS_GetProperty(obj, &found, name);
    return KindOf(found) != VALUE_UNSET;
}

void F_JS_Object_Get(OvObjectBase* obj, RValue* out, const char* name) {
    PropertyName property(name);
    GetAlongChain(obj, out, property);
    if (KindOf(*out) == VALUE_UNSET || !JS_IsAccessorValue(out)) return;
    RValue accessor = *out;
    RValue* getter = AccessorPart(accessor.pObj, 0);
    InitUndefined(*out);
    if (getter == nullptr || IsAbsent(getter)) return;
    Call_Accessor_Get(obj, out, &accessor);
}

// ---------------------------------------------------------------------------
// Writing

namespace {

// own receives obj's own property as read on the way.
bool CanPut(OvObjectBase* obj, PropertyName& name, RValue& own) {
    GetOwn(obj, &own, name);
    if (!IsAbsent(&own)) {
        if (JS_IsAccessorValue(&own)) {
            RValue* setter = AccessorPart(own.pObj, 1);
            return setter != nullptr && !IsAbsent(setter);
        }
        return (own.flags & RVALUE_FLAG_WRITABLE) != 0;
    }
    bool extensible = obj->IsExtensible();
    if (obj->m_pPrototype == nullptr) return extensible;
    RValue inherited;
    GetAlongChain(obj, &inherited, name);
    if (IsAbsent(&inherited) || JS_IsAccessorValue(&inherited)) return extensible;
    return (inherited.flags & RVALUE_FLAG_WRITABLE) != 0;
}

} // namespace

bool JS_CanPut(OvObjectBase* obj, const char* name) {
    PropertyName property(name);
    RValue own;
    return CanPut(obj, property, own);
}

void JS_Object_Put(OvObjectBase* obj, RValue* value, const char* name, bool throwFlag) {
    PropertyName property(name);
    RValue own;
    if (!CanPut(obj, property, own)) {
        if (throwFlag) OvErrorC("NoMessage");
        return;
    }
    // The default hook's answer stands (nothing ran since); another hook is asked again.
    const bool defaultReads = DefaultOwnReads(obj);
    if (!defaultReads) GetOwn(obj, &own, property);
    if (KindOf(own) != VALUE_UNSET && !JS_IsAccessorValue(&own)) {
        RValue cell = *value;
        cell.flags = own.flags;
        if (ClassIs(obj, "Array")) {
            if (IsAllDigits(name)) {
                RValue object;
                object.v64 = 0;
                object.pObj = obj;
                object.flags = 0;
                object.kind = VALUE_OBJECT;
                RValue index;
                index.val = *name != 0 ? strtod(name, nullptr) : 0.0;
                index.flags = 0;
                index.kind = VALUE_REAL;
                JSArrayPut(&object, &index, &cell);
            } else {
                DefineThroughHook(obj, property, &cell, false);
            }
        } else if (ClassIs(obj, "Arguments")) {
            JS_Argument_Put(obj, &cell, name);
        } else {
            DefineThroughHook(obj, property, &cell, throwFlag, defaultReads ? &own : nullptr);
        }
        return;
    }
    for (OvObjectBase* o = obj; o != nullptr; o = o->m_pPrototype) {
        RValue found;
        GetOwn(o, &found, property);
        if (KindOf(found) == VALUE_UNSET) continue;
        if (JS_IsAccessorValue(&found)) {
            Call_Accessor_Set(obj, value, &found);
            return;
        }
        break;
    }
    RValue cell = *value;
    cell.flags = kAttrBits;
    DefineThroughHook(obj, property, &cell, throwFlag);
}

int JS_DefineOwnProperty(OvObjectBase* obj, const char* name, RValue* desc, bool throwFlag) {
    PropertyName property(name);
    return DefineThroughHook(obj, property, desc, throwFlag);
}

int JS_DefineOwnPropertyRV(OvObjectBase* obj, RValue* name, RValue* desc, bool throwFlag) {
    if (KindOf(*name) != VALUE_STRING || name->pRefString == nullptr || name->pRefString->m_thing == nullptr)
        return 0;
    return JS_DefineOwnProperty(obj, name->pRefString->m_thing, desc, throwFlag);
}

int JS_DefineOwnProperty_Internal(OvObjectBase* obj, const char* name, RValue* desc, bool throwFlag) {
    PropertyName property(name);
    return DefineOwn(obj, property, desc, throwFlag);
}

namespace {

int DefineOwn(OvObjectBase* obj, PropertyName& name, RValue* desc, bool throwFlag, const RValue* known) {
    const int refused = throwFlag ? 2 : 0;
    OvContextStackScope scope(obj);

    RValue current;
    if (known != nullptr)
        current = *known;
    else
        GetOwn(obj, &current, name);

    if (IsAbsent(&current)) {
        if (!obj->IsExtensible()) return refused;
        int slot = name.AllocSlot(obj);
        if (slot < 0) return 1;
        StoreCell(obj, SlotPlace(obj, slot), desc, desc->flags);
        return 1;
    }
    if (KindOf(*desc) == VALUE_UNSET) return 1;
    if (SameStoredValue(&current, desc) && current.flags == desc->flags) return 1;

    const bool currentConfigurable = (current.flags & RVALUE_FLAG_CONFIGURABLE) != 0;
    if (!currentConfigurable) {
        if ((desc->flags & RVALUE_FLAG_CONFIGURABLE) != 0) return refused;
        if ((desc->flags & RVALUE_FLAG_ENUMERABLE) != 0 && (current.flags & RVALUE_FLAG_ENUMERABLE) == 0)
            return refused;
    }

    uint32_t newFlags = desc->flags;
    const bool currentAccessor = JS_IsAccessorValue(&current);
    const bool descAccessor = JS_IsAccessorValue(desc);
    if (currentAccessor != descAccessor) {
        if (!currentConfigurable) return refused;
        newFlags = desc->flags & (current.flags | ~(RVALUE_FLAG_ENUMERABLE | RVALUE_FLAG_CONFIGURABLE));
    } else if (currentAccessor) {
        OvErrorC("these are both accessors i guess??");
    } else if (!currentConfigurable && (current.flags & RVALUE_FLAG_WRITABLE) == 0) {
        if ((desc->flags & RVALUE_FLAG_WRITABLE) != 0 || KindOf(current) != KindOf(*desc)) return refused;
        if (!SameStoredValue(&current, desc)) return refused;
    }

    int slot = name.FoundSlot(obj);
    if (slot < 0) {
        obj->Add(name.Text(), *desc, (int)newFlags);
        return 1;
    }
    StoreCell(obj, SlotPlace(obj, slot), desc, newFlags);
    return 1;
}

} // namespace

// ---------------------------------------------------------------------------
// Deleting

void JS_DeleteProperty(OvObjectBase* obj, RValue* out, const char* name, bool strict) {
    if (*name != 0 && IsAllDigits(name) && (ClassIs(obj, "Array") || ClassIs(obj, "Arguments"))) {
        double index = strtod(name, nullptr);
        RValue* backing = AccessorPart(obj, 1);
        bool deleted = false;
        if (backing != nullptr && KindOf(*backing) == VALUE_OBJECT && backing->pObj != nullptr) {
            OvObjectBase* b = backing->pObj;
            if (index >= 0 && index < (double)b->m_numSlotValues) {
                RValue* element = SlotPlace(b, (int)index);
                SetUndefined(*element);
                deleted = true;
            }
        }
        InitBool(*out, deleted);
        return;
    }
    int slot = Code_Variable_Find_Slot_From_Name(obj, name);
    if (slot == -1) {
        InitBool(*out, true);
        return;
    }
    RValue* cell = SlotPlace(obj, slot);
    if (KindOf(*cell) == VALUE_UNSET) {
        InitBool(*out, true);
        return;
    }
    if ((cell->flags & RVALUE_FLAG_CONFIGURABLE) != 0) {
        SetUnset(*cell);
        InitBool(*out, true);
        return;
    }
    if (strict) OvErrorC("Trying to delete a non-configurable variable in a strict mode script.");
    InitBool(*out, false);
}

void JS_Delete(OvObjectBase* obj, RValue* out, const char* name, bool strict) {
    OvDeletePropertyFn hook = JS_EffectiveDeleteProperty(obj);
    (hook != nullptr ? hook : JS_DeleteProperty)(obj, out, name, strict);
}

// ---------------------------------------------------------------------------
// Descriptors

int F_JS_ToPropertyDescriptor(RValue* out, RValue* obj) {
    if (KindOf(*obj) != VALUE_OBJECT || obj->pObj == nullptr) return 1;
    OvObjectBase* o = obj->pObj;
    InitUndefined(*out);
    bool isData = false;
    RValue member;

    F_JS_Object_Get(o, &member, "value");
    if (KindOf(member) != VALUE_UNSET) {
        isData = true;
        uint32_t flags = out->flags;
        COPY_RValue(out, &member);
        out->flags = flags;
    }
    static const struct {
        const char* name;
        uint32_t bit;
    } kBits[] = {{"enumerable", RVALUE_FLAG_ENUMERABLE},
                 {"configurable", RVALUE_FLAG_CONFIGURABLE},
                 {"writable", RVALUE_FLAG_WRITABLE}};
    for (const auto& b : kBits) {
        F_JS_Object_Get(o, &member, b.name);
        if (KindOf(member) == VALUE_UNSET) continue;
        if (b.bit == RVALUE_FLAG_WRITABLE) isData = true;
        if (JS_ToBoolean(member)) out->flags |= b.bit;
    }

    RValue parts[2];
    const char* partNames[2] = {"get", "set"};
    bool any = false;
    for (int i = 0; i < 2; ++i) {
        F_JS_Object_Get(o, &parts[i], partNames[i]);
        if (KindOf(parts[i]) == VALUE_UNSET) continue;
        bool method = KindOf(parts[i]) == VALUE_OBJECT && parts[i].pObj != nullptr &&
                      parts[i].pObj->m_kind == OBJECT_KIND_SCRIPTREF;
        if (KindOf(parts[i]) != VALUE_UNDEFINED && !method) {
            FREE_RValue(out);
            return 1;
        }
        any = true;
    }
    if (!any) return 0;
    if (isData) {
        FREE_RValue(out);
        return 1;
    }
    OvObjectBase* accessor = OvObjectBase::Alloc(2, (int)VALUE_UNSET, OBJECT_KIND_ACCESSOR, false);
    for (int i = 0; i < 2; ++i) {
        if (KindOf(parts[i]) == VALUE_UNSET) continue;
        RValue* cell = SlotPlace(accessor, i);
        if (KindOf(parts[i]) == VALUE_UNDEFINED) {
            InitUndefined(*cell);
            continue;
        }
        cell->v64 = 0;
        cell->pObj = parts[i].pObj;
        cell->flags = 0;
        cell->kind = VALUE_ACCESSOR;
        DeterminePotentialRoot(accessor, parts[i].pObj);
    }
    uint32_t flags = out->flags;
    out->v64 = 0;
    out->pObj = accessor;
    out->kind = VALUE_OBJECT;
    out->flags = flags;
    return 0;
}

void F_JS_FromPropertyDescriptor(RValue* out, RValue* desc) {
    if (IsAbsent(desc)) {
        InitUndefined(*out);
        return;
    }
    JS_StandardBuiltInObjectConstructor(*out, nullptr, nullptr, 0, nullptr);
    OvObjectBase* obj = out->pObj;
    OvContextStackScope scope(obj);
    auto define = [obj](const char* name, RValue v) {
        v.flags = kAttrBits;
        PropertyName property(name);
        DefineThroughHook(obj, property, &v, false);
    };
    auto boolValue = [](bool b) {
        RValue v;
        InitBool(v, b);
        return v;
    };
    if (JS_IsAccessorValue(desc)) {
        for (int i = 0; i < 2; ++i) {
            RValue part;
            InitUndefined(part);
            RValue* cell = AccessorPart(desc->pObj, i);
            if (cell != nullptr && KindOf(*cell) == VALUE_ACCESSOR && cell->pObj != nullptr) {
                part.pObj = cell->pObj;
                part.kind = VALUE_OBJECT;
            }
            define(i == 0 ? "get" : "set", part);
        }
    } else {
        define("value", *desc);
        define("writable", boolValue((desc->flags & RVALUE_FLAG_WRITABLE) != 0));
    }
    define("enumerable", boolValue((desc->flags & RVALUE_FLAG_ENUMERABLE) != 0));
    define("configurable", boolValue((desc->flags & RVALUE_FLAG_CONFIGURABLE) != 0));
}

bool JS_IsDataDescriptor(RValue* desc) {
    return KindOf(*desc) != VALUE_UNSET && !JS_IsAccessorValue(desc);
}

bool JS_IsAccessorDescriptor(RValue* desc) {
    return JS_IsAccessorValue(desc);
}

bool JS_IsGenericDescriptor(RValue* desc) {
    return KindOf(*desc) == VALUE_UNSET;
}

bool JS_SameValue(RValue* x, RValue* y) {
    if (KindOf(*x) != KindOf(*y)) return false;
    switch (KindOf(*x)) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_REF:
    case VALUE_STRING:
    case VALUE_UNDEFINED:
    case VALUE_NULL:
    case VALUE_BOOL:
    case VALUE_OBJECT:
        return SameStoredValue(x, y);
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------
// Text forms

void F_FRL_Object_prototype_toString(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    OvStrBuilder sb{};
    Append(sb, "{ ");
    if (OvObjectBase* obj = AsObject(self)) AppendCells(sb, obj, obj);
    Append(sb, " }");
    ReturnText(result, sb);
}

void F_Shared_prototype_toString(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    OvStrBuilder sb{};
    Append(sb, "{ ");
    if (OvObjectBase* obj = AsObject(self)) {
        AppendCells(sb, obj, obj);
        for (OvObjectBase* proto = obj->m_pPrototype; proto != nullptr; proto = proto->m_pPrototype) {
            Append(sb, ", ");
            AppendCells(sb, proto, obj);
        }
    }
    Append(sb, " }");
    ReturnText(result, sb);
}

RValue& WeakRef_prop_GetRef(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    int64_t index =
        (args != nullptr && args[0] != nullptr) ? args[0]->asInt64() : (int64_t)ARRAY_INDEX_NO_INDEX;
    if (index != (int64_t)ARRAY_INDEX_NO_INDEX) {
        OvErrorC("trying to index a property which is not an array");
        return result;
    }
    auto* ref = reinterpret_cast<CWeakRef*>(self);
    if (ref != nullptr && ref->m_pTarget != nullptr) {
        result.v64 = 0;
        result.pObj = ref->m_pTarget;
        result.flags = 0;
        result.kind = VALUE_OBJECT;
    } else {
        InitUndefined(result);
    }
    return result;
}
