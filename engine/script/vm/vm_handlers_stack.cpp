// The handlers that move values between the value stack and the places
// variables live: pushes of constants and variables, stores, discards,
// duplication and swapping, and the comparisons.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "engine/script/code/code.h"
#include "engine/script/code/globals.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/code/variable_access.h"
#include "engine/script/code/variable_names.h"
#include "engine/script/gc/gc_collector.h"
#include "engine/script/gc/gc_roots.h"
#include "engine/script/instance/builtin_instance_vars.h"
#include "engine/script/instance/instance.h"
#include "engine/script/instance/object_definition.h"
#include "engine/script/instance/with_iteration.h"
#include "engine/script/object/error_objects.h"
#include "engine/script/object/js_conversions.h"
#include "engine/script/object/method_call.h"
#include "engine/script/object/object_builtins.h"
#include "engine/script/object/object_model.h"
#include "engine/script/object/object_model_arrays.h"
#include "engine/script/value/conversions.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/script_array.h"
#include "engine/script/value/value_compare.h"
#include "engine/script/vm/vm_debug.h"
#include "engine/script/vm/vm_handlers.h"
#include "engine/script/vm/vm_local.h"
#include "engine/support/console.h"

bool g_fJSIgnoreBadRefs = false;

namespace {

constexpr uint32_t kRefPrepare = 0x10000000u;
constexpr uint32_t kRefImmediate = 0x20000000u;
constexpr uint32_t kRefInstance = 0x40000000u;
constexpr uint32_t kRefNoIndex = 0x80000000u;
constexpr uint32_t kSlotMask = 0x07FFFFFFu;

CInstance* AsInstance(OvObjectBase* p) {
    return reinterpret_cast<CInstance*>(p);
}

const char* CodeName(const VMExec* exec) {
    return exec->pName != nullptr ? exec->pName : "<unnamed>";
}

// The facts the checker proved for the running instruction.
int32_t InstructionInfo(const VMExec* exec) {
    int32_t index = exec->pOffsetMap[exec->curOffs / 4];
    return index >= 0 ? exec->pBuffer->m_pInfo[index] : 0;
}

// A variable named by an instruction, with the values targets -9 and -10 take
// (owned: released by Release).
struct VarPlace {
    int32_t slot;
    int32_t index;
    int32_t target;
    bool prepare;
    bool known;       // the target was an immediate or a proved constant
    RValue container; // -10: the container; -9: the target object value
    RValue key;       // -10: the key
    void Release() {
        FREE_RValue(&container);
        FREE_RValue(&key);
    }
};

// Pops the index, target and the values of targets -9 and -10 as the
// reference word says. False (reported, run stopped) for a target taken from
// the stack that asks for values the checker did not see.
bool PopPlace(unsigned char*& sp, uint32_t word, const unsigned char* operand, bool hasRef, bool read,
              VMExec* exec, VarPlace* place) {
    uint32_t ref = hasRef ? VM_Peek<uint32_t>(operand) : 0;
    bool noIndex = hasRef ? (ref & kRefNoIndex) != 0 : true;
    bool immediate = hasRef ? (ref & kRefImmediate) != 0 : true;
    bool popIndex = hasRef && (!noIndex || (read && (ref & kRefPrepare) != 0));
    place->slot = hasRef ? (int32_t)(ref & kSlotMask) : -1;
    place->prepare = (ref & kRefPrepare) != 0;
    place->index = popIndex ? VM_Pop<int32_t>(sp) : ARRAY_INDEX_NO_INDEX;
    place->target = VM_Immediate(word);
    place->known = true;
    InitUnset(place->container);
    InitUnset(place->key);
    if (!immediate) {
        place->target = VM_Pop<int32_t>(sp);
        place->known = (InstructionInfo(exec) & VM_INFO_TARGET_KNOWN) != 0;
    }
    if ((ref & kRefInstance) != 0) place->target += 100000;
    if (place->target == -10 || place->target == -9) {
        if (!place->known) {
            VMError(exec, "Malformed bytecode in %s: target %d taken from the stack at offset %d",
                    CodeName(exec), place->target, exec->curOffs);
            return false;
        }
        place->container = VM_Pop<RValue>(sp);
        if (place->target == -10) place->key = VM_Pop<RValue>(sp);
    }
    return true;
}

// Where in a variable map each slot (by its low bits) was last found.
int32_t g_mapPositionHint[256];

// The variable-map cell of slot in obj, or null. The hinted position is
// tried first and taken only when it holds the slot, so a stale hint costs
// no more than the lookup.
RValue* MapCell(OvObjectBase* obj, int slot) {
    OvVarMap* map = obj->m_pVarMap;
    if (map == nullptr) return nullptr;
    int32_t& hint = g_mapPositionHint[slot & 255];
    if (hint < map->m_curSize) {
        const auto& e = map->m_elements[hint];
        if (e.hash != 0 && e.k == slot) return e.v;
    }
    int pos = map->FindPosition(slot);
    if (pos < 0) return nullptr;
    hint = pos;
    return map->m_elements[pos].v;
}

// The cell of slot in obj: the slot array when it reaches the slot, else the
// variable map; create makes a missing map cell (unset).
RValue* Cell(OvObjectBase* obj, int slot, bool create) {
    if (obj == nullptr || slot < 0) return nullptr;
    if (obj->m_pSlotValues != nullptr && (uint32_t)slot < obj->m_numSlotValues)
        return &obj->m_pSlotValues[slot];
    RValue* cell = MapCell(obj, slot);
    if (cell != nullptr || !create) return cell;
    cell = obj->InternalGetOvVar(slot);
    InitUnset(*cell);
    return cell;
}

bool HasSlots(const OvObjectBase* obj) {
    return obj != nullptr && obj->m_numSlotValues > 0;
}

// Reads an element (or the whole value) of cell into result.
bool ReadCell(RValue* result, RValue* cell, OvObjectBase* container, int index, bool prepare) {
    g_pGetRValueContainer = container;
    bool ok = GET_RValue(result, cell, container, index, prepare, prepare);
    g_pGetRValueContainer = nullptr;
    return ok;
}

// The struct at slot 0 of a scope's locals, its slot 1 object, then slot n:
// the captured argument n at depth (0: the run's own arguments).
RValue* CapturedArgument(VMExec* exec, int slot, bool create) {
    int n = slot & 0xFF, depth = (slot >> 8) & 0xFF;
    if (depth == 0) return n < exec->argCount ? &exec->pArgs[n] : nullptr;
    OvObjectBase* scope = exec->pLocals;
    for (int d = 0; d < depth && scope != nullptr; ++d)
        scope = scope->m_pPrev;
    if (scope == nullptr) return nullptr;
    RValue* holder = Cell(scope, 0, false);
    if (holder == nullptr || KindOf(*holder) != VALUE_OBJECT || holder->pObj == nullptr) return nullptr;
    RValue* inner = Cell(holder->pObj, 1, false);
    if (inner == nullptr || KindOf(*inner) != VALUE_OBJECT || inner->pObj == nullptr) return nullptr;
    return Cell(inner->pObj, n, create);
}

// The argument an argument-target slot names: slot start + 1 is the argument
// array (the index selects), start + 2 + n argument n.
RValue* ArgumentCell(VMExec* exec, int slot, int* index) {
    int start = g_nStartGlobalVariables;
    if (slot <= start) return nullptr;
    int n = slot - start - 2;
    if (slot == start + 1) {
        n = *index;
        *index = ARRAY_INDEX_NO_INDEX;
    }
    if (n < 0 || n >= exec->argCount) return nullptr;
    return &exec->pArgs[n];
}

// The object a numeric target value names (an object index or instance id).
OvObjectBase* ObjectOfNumber(VMExec* exec, const RValue& value) {
    int32_t n = INT32_RValue(&value);
    WithObjIterator it(n, AsInstance(exec->pSelf), AsInstance(exec->pOther), false);
    for (OvObjectBase* p; (p = *it) != nullptr; it.Next()) {
        if (p->m_kind != OBJECT_KIND_INSTANCE) return p;
        if ((AsInstance(p)->m_Instflags & 0x100003u) == 0) return p;
    }
    return nullptr;
}

void ThrowUnresolved(const char* format, VMExec* exec, const VarPlace& place, bool unset) {
    if (g_fJSIgnoreBadRefs) return;
    char text[256];
    snprintf(text, sizeof text, format,
             Variable_GetObjectName(AsInstance(exec->pSelf), AsInstance(exec->pOther), place.target, 0),
             Code_Variable_Find_Name(0, place.slot), place.slot, place.index);
    if (unset)
        JSThrowReferenceError(text);
    else
        JSThrowTypeError(text);
}

// The numeric key of a computed member access.
int32_t KeyIndex(const RValue& key) {
    double x = RValueIsNumericKind(KindOf(key)) ? key.asReal() : key.val;
    return std::isfinite(x) && x > -2147483648.0 && x < 2147483648.0 ? (int32_t)x : ARRAY_INDEX_NO_INDEX;
}

// The key of a computed member access as a text (a new string value).
bool KeyText(const RValue& key, RValue* text) {
    InitUnset(*text);
    if (F_JS_ToString(*text, &key) != 0 || KindOf(*text) != VALUE_STRING) {
        FREE_RValue(text);
        return false;
    }
    return true;
}

const char* TextOf(const RValue& v) {
    return v.pRefString != nullptr && v.pRefString->get() != nullptr ? v.pRefString->get() : "";
}

bool IsJSArray(const OvObjectBase* obj) {
    return obj != nullptr && obj->m_pClassName != nullptr && strcmp(obj->m_pClassName, "Array") == 0;
}

// --- reads -----------------------------------------------------------------------------------

bool ReadTarget(VMExec* exec, VarPlace& place, RValue* result) {
    int slot = place.slot, index = place.index;
    OvObjectBase* self = exec->pSelf;
    switch (place.target) {
    case -1:
    case -2:
        return Variable_GetValue_Direct(place.target == -1 ? self : exec->pOther, slot, index, result,
                                        place.prepare, place.prepare);
    case -4:
        g_fInstanceNotFound = true;
        return false;
    case -5:
        return Variable_Global_GetVar(slot, index, result, place.prepare, place.prepare);
    case -6:
        if (Variable_Global_Declared(slot))
            return Variable_Global_GetVar(slot, index, result, place.prepare, place.prepare);
        if (slot >= g_nStartGlobalVariables && slot < 10000)
            return Variable_GetBuiltIn_Direct(self, slot, index, result);
        return Variable_GetValue_Direct(self, slot, index, result, place.prepare, place.prepare);
    case -7: {
        if (exec->pSlots == nullptr && !HasSlots(exec->pLocals)) return false;
        RValue* cell = exec->pSlots != nullptr ? VM_CurrentSlot(exec) : Cell(exec->pLocals, slot, true);
        if (place.prepare && KindOf(*cell) != VALUE_ARRAY) {
            RValue fresh;
            InitArray(fresh, ARRAY_RefAlloc());
            SET_RValue(cell, &fresh, exec->pLocals, ARRAY_INDEX_NO_INDEX);
            FREE_RValue(&fresh);
        }
        return ReadCell(result, cell, exec->pLocals, index, place.prepare);
    }
    case -8:
        if (slot >= 100000 && HasSlots(exec->pLocals)) {
            RValue* cell = Cell(exec->pLocals, slot, false);
            if (cell != nullptr && KindOf(*cell) != VALUE_UNSET &&
                ReadCell(result, cell, exec->pLocals, index, place.prepare))
                return true;
        }
        return Variable_GetValue_Direct(self, slot, index, result, place.prepare, place.prepare);
    case -9:
    case -10: {
        RValue& c = place.container;
        uint32_t kind = KindOf(c);
        if (place.target == -10 && kind == VALUE_ARRAY) {
            bool ok = ReadCell(result, &c, nullptr, KeyIndex(place.key), place.prepare);
            if (KindOf(*result) == VALUE_UNSET) InitUndefined(*result);
            return ok;
        }
        if (place.target == -10 && kind == VALUE_OBJECT && c.pObj != nullptr) {
            if (IsJSArray(c.pObj)) {
                JSArrayGet(&c, &place.key, result);
            } else {
                RValue text;
                if (!KeyText(place.key, &text)) return false;
                F_JS_Object_Get(c.pObj, result, TextOf(text));
                FREE_RValue(&text);
            }
            if (KindOf(*result) == VALUE_UNSET) InitUndefined(*result);
            return true;
        }
        if (kind == VALUE_UNDEFINED || kind == VALUE_UNSET) {
            ThrowUnresolved("Variable %s.%s(%d, %d) cannot be resolved.", exec, place, kind == VALUE_UNSET);
            InitUndefined(*result);
            return true;
        }
        if (kind == VALUE_OBJECT || kind == VALUE_PTR) {
            if (c.pObj == nullptr) return false;
            return Variable_GetValue_Direct(c.pObj, slot, index, result, place.prepare, place.prepare);
        }
        if (RValueIsNumericKind(kind) || kind == VALUE_STRING) {
            OvObjectBase* obj = ObjectOfNumber(exec, c);
            if (obj == nullptr) {
                VMError(exec, "Unable to find instance for object index %d", INT32_RValue(&c));
                return false;
            }
            return Variable_GetValue_Direct(obj, slot, index, result, place.prepare, place.prepare);
        }
        CInstance* obj = OvFRL_GetObject(AsInstance(self), AsInstance(exec->pOther), INT32_RValue(&c));
        if (obj == nullptr) {
            VMError(exec, "Unable to get object for index %d\n", INT32_RValue(&c));
            return false;
        }
        return Variable_GetValue_Direct(obj, slot, index, result, place.prepare, place.prepare);
    }
    case -11:
        return Variable_Scope_GetVar(slot, index, result, place.prepare, place.prepare);
    case -12: {
        for (OvObjectBase* scope = exec->pLocals; scope != nullptr && KindOf(*result) == VALUE_UNSET;
             scope = scope->m_pPrev) {
            if ((int64_t)scope->m_numSlotValues <= (int64_t)slot - 100000) continue;
            RValue* cell = Cell(scope, slot, false);
            if (cell != nullptr && KindOf(*cell) != VALUE_UNSET)
                return ReadCell(result, cell, scope, index, false);
        }
        return KindOf(*result) != VALUE_UNSET;
    }
    case -13: {
        RValue* cell = CapturedArgument(exec, slot, false);
        if (cell == nullptr) return false;
        COPY_RValue(result, cell);
        return true;
    }
    case -14:
        return false;
    case -15: {
        if (slot <= g_nStartGlobalVariables) return false;
        RValue* cell = ArgumentCell(exec, slot, &index);
        if (cell == nullptr) {
            InitUndefined(*result);
            return true;
        }
        return ReadCell(result, cell, nullptr, index, place.prepare);
    }
    case -16: {
        OvObjectBase* statics = exec->pCCode != nullptr ? exec->pCCode->GetStatic() : nullptr;
        RValue* cell = Cell(statics, slot, false);
        if (cell != nullptr) return ReadCell(result, cell, statics, index, place.prepare);
        OvObjectBase* proto = self != nullptr ? self->m_pPrototype : nullptr;
        return proto != nullptr &&
               Variable_GetValue_Direct(proto, slot, index, result, place.prepare, place.prepare);
    }
    default: { // -3, object indices, instance ids, and codes below -16
        bool ok = Variable_GetValue(place.target, slot, index, result, place.prepare, place.prepare);
        return ok;
    }
    }
}

// --- stores ------------------------------------------------------------------------------------

void StoreFailed(VMExec* exec, const VarPlace& place) {
    const char* name = Code_Variable_Find_Name(0, place.slot);
    if (g_fIndexOutOfRange) {
        VMError(exec, "Pop :: Execution Error - Variable Index [%d] out of range [%d] - %d.%s(%d,%d)",
                g_nIndexOutOfRange1, g_nMaxIndexRange1, place.target, name, place.slot, place.index);
    } else {
        VMError(exec, "Pop :: Execution Error - Variable set failed %s - read only variable?", name);
    }
}

// A bool value pushed in place of a deleted variable.
unsigned char* PushBoolValue(unsigned char* sp, bool b) {
    RValue v;
    InitBool(v, b);
    return VM_PushValue(sp, v);
}

// Stores value (not consumed) into the place; deletion: the delete form.
// Pushes the deletion result for -7, -11, -12 and -13 when pushResult.
unsigned char* StoreTarget(VMExec* exec, VarPlace& place, RValue* value, bool deletion, bool pushResult,
                           unsigned char* sp) {
    int slot = place.slot, index = place.index;
    OvObjectBase* self = exec->pSelf;
    bool ok = true;
    g_fIndexOutOfRange = false;
    switch (place.target) {
    case -1:
    case -2:
        ok = Variable_SetValue_Direct(place.target == -1 ? self : exec->pOther, slot, index, value);
        break;
    case -5:
        ok = Variable_Global_SetVar(slot, index, value);
        break;
    case -8:
        ok = Variable_Global_Declared(slot) ? Variable_Global_SetVar(slot, index, value)
                                            : Variable_SetValue_Direct(self, slot, index, value);
        break;
    case -6:
        if (Variable_Global_Declared(slot)) {
            ok = Variable_Global_SetVar(slot, index, value);
        } else if (slot >= g_nStartGlobalVariables && slot < 10000) {
            ok = Variable_SetBuiltIn_Direct(self, slot, index, value);
            if (!ok) OvError("unable to set built in variable %s\n", Variable_BuiltIn_Find_Name(slot));
        } else {
            ok = Variable_SetValue_Direct(self, slot, index, value);
        }
        break;
    case -7: {
        if (exec->pSlots == nullptr && !HasSlots(exec->pLocals)) break;
        RValue* cell = exec->pSlots != nullptr ? VM_CurrentSlot(exec) : Cell(exec->pLocals, slot, true);
        if (deletion) {
            bool wasUndefined = KindOf(*cell) == VALUE_UNDEFINED;
            if (pushResult) sp = PushBoolValue(sp, wasUndefined);
            break;
        }
        PushContextStack(exec->pLocals);
        SET_RValue(cell, value, exec->pLocals, index);
        PopContextStack(1);
        break;
    }
    case -9: {
        RValue& c = place.container;
        uint32_t kind = KindOf(c);
        if (deletion && kind == VALUE_UNSET) {
            JSThrowReferenceError("Cannot find variable to delete");
            break;
        }
        if (RValueIsNumericKind(kind)) {
            ok = Variable_SetValue(c, slot, index, value);
        } else if (kind == VALUE_OBJECT || kind == VALUE_PTR) {
            if (c.pObj != nullptr) ok = Variable_SetValue_Direct(c.pObj, slot, index, value);
        } else {
            ThrowUnresolved("Variable %s.%s(%d, %d) cannot be resolved.", exec, place, false);
        }
        break;
    }
    case -10: {
        RValue& c = place.container;
        uint32_t kind = KindOf(c);
        if (deletion && kind == VALUE_UNSET) {
            JSThrowReferenceError("Cannot find variable to delete");
            break;
        }
        if (kind == VALUE_OBJECT && c.pObj != nullptr) {
            RValue text;
            if (!KeyText(place.key, &text)) {
                VMError(exec, "could not convert array-style access key to a string");
                break;
            }
            OvObjectBase* obj = c.pObj;
            if (deletion) {
                if (obj->m_pDeleteProperty != nullptr) {
                    RValue out;
                    InitUndefined(out);
                    obj->m_pDeleteProperty(obj, &out, TextOf(text), false);
                    FREE_RValue(&out);
                }
            } else {
                RValue own;
                InitUnset(own);
                JS_GetOwnProperty(obj, &own, TextOf(text));
                if (KindOf(own) == VALUE_OBJECT && own.pObj != nullptr &&
                    own.pObj->m_kind == OBJECT_KIND_ACCESSOR)
                    Call_Accessor_Set(obj, value, &own);
                else
                    JS_Object_Put(obj, value, TextOf(text), false);
                FREE_RValue(&own);
            }
            FREE_RValue(&text);
        } else if (kind == VALUE_ARRAY) {
            SET_RValue(&c, value, nullptr, KeyIndex(place.key));
        } else if (!g_fJSIgnoreBadRefs) {
            char key[64] = "?";
            RValue text;
            if (KeyText(place.key, &text)) {
                snprintf(key, sizeof key, "%s", TextOf(text));
                FREE_RValue(&text);
            }
            char message[256];
            snprintf(message, sizeof message, "Variable %s[%s](%d, %d) cannot be resolved.",
                     Variable_GetObjectName(AsInstance(self), AsInstance(exec->pOther), place.target, 0), key,
                     slot, index);
            JSThrowTypeError(message);
        }
        break;
    }
    case -11:
        if (deletion) {
            bool done = Variable_Scope_DeleteVar(slot, index);
            if (pushResult) sp = PushBoolValue(sp, done);
        } else {
            ok = Variable_Scope_SetVar(slot, index, value);
        }
        break;
    case -12: {
        for (OvObjectBase* scope = exec->pLocals; scope != nullptr; scope = scope->m_pPrev) {
            if ((int64_t)scope->m_numSlotValues <= (int64_t)slot - 100000) continue;
            RValue* cell = Cell(scope, slot, false);
            if (cell == nullptr || KindOf(*cell) == VALUE_UNSET) continue;
            if (deletion) {
                bool configurable = (cell->flags & RVALUE_FLAG_CONFIGURABLE) != 0;
                if (pushResult) sp = PushBoolValue(sp, configurable);
                if (configurable) {
                    RValue undefined;
                    InitUndefined(undefined);
                    SET_RValue(cell, &undefined, scope, ARRAY_INDEX_NO_INDEX);
                }
                return sp;
            }
            SET_RValue(cell, value, scope, index);
            return sp;
        }
        if (deletion && pushResult) sp = PushBoolValue(sp, false);
        break;
    }
    case -13: {
        if (deletion) {
            if (pushResult) sp = PushBoolValue(sp, false);
            break;
        }
        int n = slot & 0xFF, depth = (slot >> 8) & 0xFF;
        RValue* cell = CapturedArgument(exec, slot, true);
        if (cell == nullptr) {
            VMError(exec, "Unable to find any instance for argument scope '%d / %d'", n, depth);
            break;
        }
        if (depth == 0) {
            RValue copy;
            COPY_RValue(&copy, value);
            FREE_RValue(cell);
            *cell = copy;
        } else {
            SET_RValue(cell, value, nullptr, ARRAY_INDEX_NO_INDEX);
        }
        break;
    }
    case -15: {
        RValue* cell = ArgumentCell(exec, slot, &index);
        if (cell == nullptr) {
            ok = false;
            break;
        }
        SET_RValue(cell, value, nullptr, index);
        break;
    }
    case -16: {
        OvObjectBase* statics = exec->pCCode != nullptr ? exec->pCCode->GetStatic() : nullptr;
        if (statics == nullptr) break;
        RValue* cell = Cell(statics, slot, false);
        if (cell != nullptr)
            SET_RValue(cell, value, statics, index);
        else
            ok = Variable_SetValue_Direct(statics, slot, index, value);
        break;
    }
    default:
        if (place.target >= 0 || place.target == -3) {
            ok = Variable_SetValue(place.target, slot, index, value);
        } else {
            VMError(exec, "Pop :: Execution Error - Variable references invalid object (%d).%s", place.target,
                    Code_Variable_Find_Name(0, slot));
        }
        break;
    }
    if (!ok) StoreFailed(exec, place);
    return sp;
}

// Makes the popped entry of type t a value: double as real, int32 and int64 as
// real (int64 kept when keepInt64), bool as bool, variable and string as they are.
bool PopAsValue(unsigned char*& sp, uint32_t t, bool keepInt64, RValue* value) {
    switch (t) {
    case eVMT_Double:
        InitReal(*value, VM_Pop<double>(sp));
        return true;
    case eVMT_Int32:
        InitReal(*value, VM_Pop<int32_t>(sp));
        return true;
    case eVMT_Int64:
        if (keepInt64)
            InitInt64(*value, VM_Pop<int64_t>(sp));
        else
            InitReal(*value, (double)VM_Pop<int64_t>(sp));
        return true;
    case eVMT_Bool:
        InitBool(*value, VM_Pop<int32_t>(sp) != 0);
        return true;
    case eVMT_Variable:
        *value = VM_Pop<RValue>(sp);
        return true;
    case eVMT_String:
        InitKind(*value, VALUE_STRING);
        value->pRefString = VM_Pop<RefString*>(sp);
        return true;
    default:
        return false;
    }
}

// --- comparisons -------------------------------------------------------------------------------

enum OperandKind { O_DOUBLE, O_FLOAT, O_INT32, O_INT64, O_BOOL, O_STRING, O_POINTER, O_UNDEFINED, O_BAD };

struct Operand {
    OperandKind kind = O_BAD;
    double d = 0;
    int64_t i = 0;
    const char* text = nullptr;
    intptr_t p = 0;
    bool array = false;
    RValue owned; // what the entry held, released afterwards
};

void DecodeOperand(unsigned char*& sp, uint32_t t, Operand* o) {
    InitUnset(o->owned);
    switch (t) {
    case eVMT_Double:
        o->kind = O_DOUBLE;
        o->d = VM_Pop<double>(sp);
        break;
    case eVMT_Float:
        o->kind = O_FLOAT;
        o->d = VM_Pop<float>(sp);
        break;
    case eVMT_Int32:
        o->kind = O_INT32;
        o->i = VM_Pop<int32_t>(sp);
        break;
    case eVMT_Bool:
        o->kind = O_BOOL;
        o->i = VM_Pop<int32_t>(sp);
        break;
    case eVMT_Int64:
        o->kind = O_INT64;
        o->i = VM_Pop<int64_t>(sp);
        break;
    case eVMT_String: {
        RefString* record = VM_Pop<RefString*>(sp);
        o->kind = O_STRING;
        o->text = record != nullptr ? record->get() : nullptr;
        InitKind(o->owned, VALUE_STRING);
        o->owned.pRefString = record;
        break;
    }
    case eVMT_Variable: {
        RValue v = VM_Pop<RValue>(sp);
        o->owned = v;
        switch (KindOf(v)) {
        case VALUE_REAL:
        case VALUE_BOOL:
            o->kind = O_DOUBLE;
            o->d = v.val;
            break;
        case VALUE_STRING:
            o->kind = O_STRING;
            o->text = v.pRefString != nullptr ? v.pRefString->get() : nullptr;
            break;
        case VALUE_INT32:
        case VALUE_REF:
            o->kind = O_INT32;
            o->i = v.v32;
            break;
        case VALUE_INT64:
            o->kind = O_INT64;
            o->i = v.v64;
            break;
        case VALUE_PTR:
        case VALUE_OBJECT:
        case VALUE_ARRAY:
            o->kind = O_POINTER;
            o->p = (intptr_t)v.ptr;
            o->array = KindOf(v) == VALUE_ARRAY;
            break;
        case VALUE_UNDEFINED:
            o->kind = O_UNDEFINED;
            o->i = v.v32;
            break;
        default:
            o->kind = O_BAD;
            break;
        }
        break;
    }
    default:
        o->kind = O_BAD; // pops nothing
        break;
    }
}

bool IsOrdering(uint32_t kind) {
    return kind == 1 || kind == 2 || kind == 5 || kind == 6;
}
bool IsNumber(OperandKind k) {
    return k == O_DOUBLE || k == O_INT32 || k == O_INT64 || k == O_BOOL;
}

// Difference left - right of two numbers (doubles take part as reals).
double NumberDifference(const Operand& l, const Operand& r) {
    if (l.kind == O_DOUBLE || r.kind == O_DOUBLE || l.kind == O_FLOAT || r.kind == O_FLOAT) {
        double a = (l.kind == O_DOUBLE || l.kind == O_FLOAT) ? l.d : (double)l.i;
        double b = (r.kind == O_DOUBLE || r.kind == O_FLOAT) ? r.d : (double)r.i;
        return VM_RealDifference(a, b);
    }
    return (double)((__int128)l.i - (__int128)r.i);
}

// A text against a number: the text parsed as the number's sort. False when
// nothing could be parsed (reported for the ordering kinds; the text counts as 0).
bool ParseAgainst(VMExec* exec, uint32_t kind, const char* text, OperandKind other, Operand* out) {
    const char* s = text != nullptr ? text : "";
    char* end = nullptr;
    bool asFloat = other == O_DOUBLE || other == O_FLOAT;
    if (asFloat) {
        out->kind = O_DOUBLE;
        out->d = strtod(s, &end);
    } else {
        out->kind = O_INT64;
        out->i = strtoll(s, &end, 10);
    }
    if (end != s) return true;
    out->d = 0;
    out->i = 0;
    if (IsOrdering(kind))
        OvError(asFloat ? "unable to convert string \"%s\" to float"
                        : "unable to convert string \"%s\" to int64",
                s);
    (void)exec;
    return false;
}

bool TextTruth(uint32_t kind, const char* text, bool* truth) {
    const char* s = text != nullptr ? text : "";
    char* end = nullptr;
    double x = strtod(s, &end);
    if (end != s) {
        *truth = x > 0.5;
        return true;
    }
    if (strcasecmp(s, "true") == 0 || strcasecmp(s, "false") == 0) {
        *truth = strcasecmp(s, "true") == 0;
        return true;
    }
    if (IsOrdering(kind)) OvError("unable to convert string \"%s\" to bool", s);
    return false;
}

bool TypedCompare(VMExec* exec, uint32_t kind, Operand& l, Operand& r) {
    if ((l.array || r.array) && IsOrdering(kind)) {
        VMError(exec, "illegal array use");
        return false;
    }
    if (l.kind == O_BAD || r.kind == O_BAD) {
        VMError(exec, r.kind == O_BAD ? "DoSet :1: Malformed variable" : "DoSet :2: Malformed variable");
        return false;
    }
    double eps = g_FRLMathEpsilon;
    if (IsNumber(l.kind) && IsNumber(r.kind)) return VM_Judge(kind, NumberDifference(l, r), eps);
    bool lText = l.kind == O_STRING, rText = r.kind == O_STRING;
    if (lText != rText) {
        Operand& text = lText ? l : r;
        Operand& other = lText ? r : l;
        if (other.kind == O_BOOL) {
            bool truth;
            if (!TextTruth(kind, text.text, &truth)) {
                if (kind == 3) return false;
                if (kind == 4) return true;
                truth = false;
            }
            Operand t;
            t.kind = O_INT64;
            t.i = truth ? 1 : 0;
            return VM_Judge(kind, lText ? NumberDifference(t, other) : NumberDifference(other, t), eps);
        }
        if (other.kind == O_DOUBLE || other.kind == O_FLOAT || other.kind == O_INT32 ||
            other.kind == O_INT64) {
            Operand parsed;
            if (!ParseAgainst(exec, kind, text.text, other.kind, &parsed)) {
                if (kind == 3) return false;
                if (kind == 4) return true;
            }
            Operand num = other;
            if (num.kind == O_FLOAT) num.kind = O_DOUBLE;
            return VM_Judge(kind, lText ? NumberDifference(parsed, num) : NumberDifference(num, parsed), eps);
        }
        return kind == 4;
    }
    if (lText && rText) {
        bool lEmpty = l.text == nullptr || l.text[0] == '\0', rEmpty = r.text == nullptr || r.text[0] == '\0';
        int64_t c;
        if ((l.text == nullptr || r.text == nullptr) && lEmpty != rEmpty)
            c = 1; // a missing text against a non-empty one: the left counts as greater
        else
            c = strcmp(l.text != nullptr ? l.text : "", r.text != nullptr ? r.text : "");
        return VM_Judge(kind, (double)c, 0.0);
    }
    if (l.kind == O_POINTER && r.kind == O_POINTER) return VM_Judge(kind, (double)((__int128)l.p - r.p), 0.0);
    if (l.kind == O_UNDEFINED && r.kind == O_UNDEFINED)
        return VM_Judge(kind, (double)((int64_t)(int32_t)l.i - (int64_t)(int32_t)r.i), 0.0);
    return kind == 4;
}

// An operand of the script comparisons as a value (owned).
void PopScriptValue(unsigned char*& sp, uint32_t t, RValue* v) {
    InitUndefined(*v);
    if (t == eVMT_Undefined) return;
    sp = boxType(*v, (eVM_Type)t, sp);
}

// A comparison whose error is raised answers false: with errors suppressed the
// raise returns, and nothing after it may read the operands it refused.
bool ScriptCompare(uint32_t kind, RValue& l, RValue& r) {
    bool lUnset = KindOf(l) == VALUE_UNSET, rUnset = KindOf(r) == VALUE_UNSET;
    if (kind <= 10) {
        if (lUnset || rUnset) {
            JSThrowReferenceError("could not find lhs variable on assignment");
            return false;
        }
        bool swap = kind == 8 || kind == 9;
        RValue out;
        InitUndefined(out);
        JS_Global_abstractRelationalComparison(out, swap ? r : l, swap ? l : r, !swap);
        if (KindOf(out) == VALUE_UNDEFINED) return false;
        bool yes = out.val != 0.0;
        return kind <= 8 ? yes : !yes;
    }
    if (kind == 11) {
        if (lUnset) {
            JSThrowReferenceError("could not find variable before 'in'");
            return false;
        }
        if (rUnset) {
            JSThrowReferenceError("could not find variable after 'in'");
            return false;
        }
        if (KindOf(r) != VALUE_OBJECT || r.pObj == nullptr) {
            JSThrowTypeError("right-hand side of in operator must be an object");
            return false;
        }
        RValue name;
        InitUnset(name);
        if (F_JS_ToString(name, &l) != 0 || KindOf(name) != VALUE_STRING) {
            FREE_RValue(&name);
            JSThrowTypeError("could not convert left-hand side of in operator to a string");
            return false;
        }
        RValue found;
        InitUnset(found);
        JS_GetProperty(r.pObj, &found, TextOf(name));
        bool exists = KindOf(found) != VALUE_UNSET;
        FREE_RValue(&found);
        FREE_RValue(&name);
        return exists;
    }
    if (kind <= 13) {
        if (lUnset || rUnset) {
            JSThrowReferenceError(lUnset ? "could not find variable before comparison"
                                         : "could not find variable after comparison");
            return false;
        }
        RValue out;
        InitReal(out, 0.0);
        JS_Global_abstractEqualityComparison(out, l, r);
        return (out.val != 0.0) == (kind == 12);
    }
    if (lUnset || rUnset) {
        JSThrowReferenceError(lUnset ? "could not find variable before '==='/'!=='"
                                     : "could not find variable after '==='/'!=='");
        return false;
    }
    return JS_Global_abstractStrictEqualityComparison(l, r) == (kind == 14);
}

// Owns two values until the end of a scope (also when a comparison throws).
struct ReleaseOnExit {
    RValue* a;
    RValue* b;
    ~ReleaseOnExit() {
        FREE_RValue(a);
        FREE_RValue(b);
    }
};

} // namespace

// --- pushes ------------------------------------------------------------------------------------

unsigned char* DoPushImmediate(uint32_t word, unsigned char* sp, const unsigned char*, VMExec*) {
    return VM_Push<int32_t>(sp, VM_Immediate(word));
}

unsigned char* DoPush(uint32_t word, unsigned char* sp, const unsigned char* operand, VMExec* exec) {
    uint32_t t = VM_Type1(word);
    bool hasOperand = (word & VM_OPERAND_BIT) != 0;
    switch (t) {
    case eVMT_Double:
    case eVMT_Int64:
        return VM_Push<uint64_t>(sp, VM_Peek<uint64_t>(operand));
    case eVMT_Float:
    case eVMT_Int32:
    case eVMT_Bool:
        return VM_Push<uint32_t>(sp, VM_Peek<uint32_t>(operand));
    case eVMT_String:
        return VM_Push<RefString*>(sp,
                                   RefString::Create(VM_StringConstant(VM_Peek<int32_t>(operand)), false));
    case eVMT_PatchString:
        // The debugger's patch-string table is not kept here: every entry reads as empty.
        return VM_Push<RefString*>(sp, nullptr);
    case eVMT_Int16:
        return VM_Push<int32_t>(sp, VM_Immediate(word));
    case eVMT_Variable:
        break;
    default:
        return sp;
    }

    bool collecting = g_fGarbageCollection;
    if (collecting) PushContextStack(nullptr);
    VarPlace place;
    if (!PopPlace(sp, word, operand, hasOperand, true, exec, &place)) {
        if (collecting) PopContextStack(1);
        RValue undefined;
        InitUndefined(undefined);
        return VM_PushValue(sp, undefined);
    }
    RValue result;
    InitUnset(result);
    g_fInstanceNotFound = false;
    g_fIndexOutOfRange = false;
    if (g_fVMDebug)
        dbg_csol.Output(
            "getting variable oind=%d, varind=%d, arrind=%d - global=(%d)(%d) - prepareArray=%d\n",
            place.target, place.slot, place.index, 0, 0, place.prepare ? 1 : 0);
    bool ok;
    try {
        ok = ReadTarget(exec, place, &result);
    } catch (...) {
        place.Release();
        if (collecting) PopContextStack(1);
        throw;
    }
    place.Release();
    if (collecting) PopContextStack(1);

    const char* name = Code_Variable_Find_Name(0, place.slot);
    if (!ok) {
        if (g_fIndexOutOfRange)
            VMError(exec, "Push :: Execution Error - Variable Index [%d] out of range [%d] - %d.%s(%d,%d)",
                    g_nIndexOutOfRange1, g_nMaxIndexRange1, place.target, name, place.slot, place.index);
        else if (g_fInstanceNotFound)
            VMError(exec, "Unable to find any instance for object index '%d' name '%s'", place.target,
                    place.target >= 0 && place.target < 100000 ? Object_Name(place.target) : "<undefined>");
        else if (place.target != -14)
            VMError(exec, "Push :: Execution Error - Variable Get %d.%s(%d, %d)",
                    place.target == -1 && exec->pSelf != nullptr ? AsInstance(exec->pSelf)->i_id
                                                                 : place.target,
                    name, place.slot, place.index);
    }
    if (KindOf(result) == VALUE_UNSET && (ok || place.target == -14))
        VMError(exec, "Variable %s.%s(%d, %d) not set before reading it.",
                Variable_GetObjectName(AsInstance(exec->pSelf), AsInstance(exec->pOther), place.target, 0),
                name, place.slot, place.index);
    if (g_fVMDebug) {
        dbg_csol.Output("%s(%d)(%08x) == ", name, place.slot, place.slot);
        OutputValue(&dbg_csol, &result);
        dbg_csol.Output("\n");
    }
    return VM_PushValue(sp, result);
}

namespace {

// Pushes a copy of a local's or global's cell (null: missing), reporting a
// missing or unset one.
unsigned char* PushValueOf(unsigned char* sp, VMExec* exec, RValue* cell, int slot, bool local) {
    RValue value;
    if (cell == nullptr || KindOf(*cell) == VALUE_UNSET) {
        if (local)
            VMError(exec, "local variable %s(%d) not set before reading it.",
                    Code_Variable_Find_Name(-7, slot), slot);
        else
            VMError(exec, "global variable name '%s' index (%d) not set before reading it.",
                    Code_Variable_Find_Name(-5, slot), slot);
        InitUndefined(value);
    } else {
        COPY_RValue(&value, cell);
    }
    return VM_PushValue(sp, value);
}

unsigned char* PushCell(unsigned char* sp, VMExec* exec, OvObjectBase* holder, int slot, bool local) {
    return PushValueOf(sp, exec, Cell(holder, slot, false), slot, local);
}

} // namespace

unsigned char* DoPushLocal(uint32_t, unsigned char* sp, const unsigned char* operand, VMExec* exec) {
    int slot = (int)(VM_Peek<uint32_t>(operand) & kSlotMask);
    if (exec->pSlots != nullptr) return PushValueOf(sp, exec, VM_CurrentSlot(exec), slot, true);
    return PushCell(sp, exec, exec->pLocals, slot, true);
}

unsigned char* DoPushGlobal(uint32_t, unsigned char* sp, const unsigned char* operand, VMExec* exec) {
    return PushCell(sp, exec, g_pGlobal, (int)(VM_Peek<uint32_t>(operand) & kSlotMask), false);
}

unsigned char* DoPushBuiltin(uint32_t, unsigned char* sp, const unsigned char* operand, VMExec* exec) {
    int slot = (int)(VM_Peek<uint32_t>(operand) & kSlotMask);
    RValue value;
    InitKind(value, VALUE_REAL);
    if (slot < builtin_numb) {
        if (!Variable_GetBuiltIn_Direct(nullptr, slot, ARRAY_INDEX_NO_INDEX, &value)) InitUndefined(value);
    } else {
        VMError(exec, "DoPushBuiltin :: variable index is out of range %d max is %d", slot, builtin_numb);
    }
    return VM_PushValue(sp, value);
}

// --- stores ------------------------------------------------------------------------------------

unsigned char* DoPop(uint32_t word, unsigned char* sp, const unsigned char* operand, VMExec* exec) {
    uint32_t t1 = VM_Type1(word), t2 = VM_Type2(word);
    if (t1 == eVMT_Int16) {
        if (t2 > eVMT_String) {
            VMError(exec, "Pop :: Execution Error - Instruction malformed");
            return sp;
        }
        int s = ParamSizeOnStack((int)t2);
        int down = 4 * (int)(word & 0xFF), drop = 4 * (int)((word >> 8) & 0xFF);
        unsigned char entry[16];
        memcpy(entry, sp, (size_t)s);
        memmove(sp, sp + s, (size_t)down);
        memcpy(sp + down, entry, (size_t)s);
        return sp + drop;
    }
    RValue value;
    InitUndefined(value);
    VarPlace place;
    bool deletion = false, pushResult = false;
    if (t1 == eVMT_Int32) {
        if (!PopAsValue(sp, t2, false, &value)) {
            VMError(exec, "Pop :: Execution Engine");
            return sp;
        }
        if (!PopPlace(sp, word, operand, true, false, exec, &place)) {
            FREE_RValue(&value);
            return sp;
        }
    } else if (t1 == eVMT_Variable) {
        if (!PopPlace(sp, word, operand, true, false, exec, &place)) {
            // The store is not made; its value goes as the store would take it.
            if (t2 <= eVMT_String && PopAsValue(sp, t2, true, &value)) FREE_RValue(&value);
            return sp;
        }
        if (t2 == 8) {
            deletion = true;
            InitUnset(value);
            pushResult = place.known && (place.target == -7 || place.target == -11 || place.target == -12 ||
                                         place.target == -13);
        } else if (t2 == eVMT_Undefined) {
            InitUnset(value);
            if (place.target == -12) {
                if (HasSlots(exec->pLocals) && place.slot != 100000) {
                    RValue undefined;
                    InitUndefined(undefined);
                    SET_RValue(Cell(exec->pLocals, place.slot, true), &undefined, exec->pLocals,
                               ARRAY_INDEX_NO_INDEX);
                }
                place.Release();
                return sp;
            }
        } else if (!PopAsValue(sp, t2, true, &value)) {
            place.Release();
            VMError(exec, "Pop :: Execution Engine");
            return sp;
        }
    } else {
        VMError(exec, "Pop :: Execution Engine");
        return sp;
    }
    if ((word & VM_OPERAND_BIT) != 0 && (VM_Peek<uint32_t>(operand) & kRefPrepare) != 0 && !deletion)
        value.flags &= ~RVALUE_FLAG_CONFIGURABLE;
    try {
        sp = StoreTarget(exec, place, &value, deletion, pushResult, sp);
    } catch (...) {
        FREE_RValue(&value);
        place.Release();
        throw;
    }
    if (g_fVMDebug && exec->pName != nullptr) {
        dbg_csol.Output("%s == ", Code_Variable_Find_Name(0, place.slot));
        OutputValue(&dbg_csol, &value);
        dbg_csol.Output("\n");
    }
    FREE_RValue(&value);
    place.Release();
    return sp;
}

unsigned char* DoPopLocalVariable(uint32_t word, unsigned char* sp, const unsigned char* operand,
                                  VMExec* exec) {
    (void)word;
    uint32_t ref = VM_Peek<uint32_t>(operand);
    int index = ARRAY_INDEX_NO_INDEX;
    if ((ref & kRefNoIndex) == 0) index = VM_Pop<int32_t>(sp);
    if ((ref & kRefImmediate) == 0) sp += 4; // the target is ignored
    RValue value = VM_Pop<RValue>(sp);
    OvObjectBase* locals = exec->pLocals;
    if (exec->pSlots != nullptr || HasSlots(locals)) {
        RValue* cell =
            exec->pSlots != nullptr ? VM_CurrentSlot(exec) : Cell(locals, (int)(ref & kSlotMask), true);
        // A plain value over a plain value: the assignment is a copy of the
        // 16 bytes, with no counts or owners to update.
        if (index == ARRAY_INDEX_NO_INDEX && !RValueIsRefKind(value.kind) && !RValueIsRefKind(cell->kind)) {
            *cell = value;
            return sp;
        }
        PushContextStack(locals);
        SET_RValue(cell, &value, locals, index);
        PopContextStack(1);
    }
    FREE_RValue(&value);
    return sp;
}

unsigned char* DoPopNull(uint32_t word, unsigned char* sp, const unsigned char* operand, VMExec* exec) {
    if (VM_IsBreakWord(word)) return DoBreak(word, 0, sp, operand, exec, true);
    switch (VM_Type1(word)) {
    case eVMT_Double:
    case eVMT_Int64:
        return sp + 8;
    case eVMT_Float:
    case eVMT_Int32:
    case eVMT_Bool:
        return sp + 4;
    case eVMT_String: {
        RefString* record = VM_Pop<RefString*>(sp);
        if (record != nullptr) record->dec();
        return sp;
    }
    case eVMT_Variable: {
        RValue value = VM_Pop<RValue>(sp);
        bool unset = KindOf(value) == VALUE_UNSET;
        FREE_RValue(&value);
        if (unset) JSThrowReferenceError("DoPopNull : Could not find variable");
        return sp;
    }
    default:
        return sp;
    }
}

// --- duplicate and swap ------------------------------------------------------------------------

unsigned char* DoDup(uint32_t word, unsigned char* sp, const unsigned char*, VMExec* exec) {
    uint32_t type = VM_TypePair(word);
    if (type > eVMT_String) return sp;
    if ((word & 0x8000u) != 0) {
        if (type != eVMT_Int32 && type != eVMT_Variable) {
            VMError(exec, "Argument type %d currently unhandled by DoDup swap mode", (int)type);
            return sp;
        }
        size_t s = (size_t)ParamSizeOnStack((int)type);
        size_t n = (word & 0x7FF) * s, m = ((word >> 11) & 0xF) * s;
        unsigned char moved[0x7FF * 16];
        memcpy(moved, sp, n);
        memmove(sp, sp + n, m);
        memcpy(sp + m, moved, n);
        return sp;
    }
    size_t count = (word & 0x7FFF) + 1;
    size_t s = (size_t)ParamSizeOnStack((int)type);
    unsigned char* copy = sp - count * s;
    memmove(copy, sp, count * s);
    for (size_t k = 0; k < count; ++k) {
        unsigned char* at = copy + k * s;
        if (type == eVMT_Variable) {
            RValue raw = VM_Peek<RValue>(at), value;
            COPY_RValue(&value, &raw);
            VM_Poke<RValue>(at, value);
        } else if (type == eVMT_String) {
            RefString* record = VM_Peek<RefString*>(at);
            VM_Poke<RefString*>(at, record != nullptr ? RefString::Create(record->get(), false) : nullptr);
        }
    }
    return copy;
}

// --- comparisons -------------------------------------------------------------------------------

unsigned char* DoSet(uint32_t word, unsigned char* sp, const unsigned char*, VMExec* exec) {
    uint32_t kind = VM_Mode(word), t1 = VM_Type1(word), t2 = VM_Type2(word);
    bool answer;
    if (kind <= 6) {
        Operand right, left;
        DecodeOperand(sp, t1, &right);
        DecodeOperand(sp, t2, &left);
        ReleaseOnExit guard{&left.owned, &right.owned};
        answer = TypedCompare(exec, kind, left, right);
    } else {
        RValue right, left;
        PopScriptValue(sp, t1, &right);
        PopScriptValue(sp, t2, &left);
        ReleaseOnExit guard{&left, &right};
        answer = ScriptCompare(kind, left, right);
    }
    return VM_Push<int32_t>(sp, answer ? 1 : 0);
}

// --- typed fast comparisons ----------------------------------------------------------------------

namespace {

template <uint32_t R, uint32_t L> struct FastSet {
    static unsigned char* Run(uint32_t word, unsigned char* sp, const unsigned char* operand, VMExec* exec) {
        double right, left;
        if (!VM_FastNumber<R>(sp, &right) || !VM_FastNumber<L>(sp + VM_FastBytes(R), &left))
            return DoSet(word, sp, operand, exec);
        bool answer = VM_Judge(VM_Mode(word), VM_RealDifference(left, right), g_FRLMathEpsilon);
        return VM_Push<int32_t>(sp + VM_FastBytes(R) + VM_FastBytes(L), answer ? 1 : 0);
    }
};

} // namespace

VMHandler VM_FastCompare(uint32_t word) {
    if (VM_Opcode(word) != eVMO_Set || VM_Mode(word) > 6) return nullptr;
    return VM_PickFast<FastSet>(VM_Type1(word), VM_Type2(word));
}

// --- fast pushes ---------------------------------------------------------------------------------

namespace {

unsigned char* DoPushConst4(uint32_t, unsigned char* sp, const unsigned char* operand, VMExec*) {
    return VM_Push<uint32_t>(sp, VM_Peek<uint32_t>(operand));
}

unsigned char* DoPushConst8(uint32_t, unsigned char* sp, const unsigned char* operand, VMExec*) {
    return VM_Push<uint64_t>(sp, VM_Peek<uint64_t>(operand));
}

// An argument that holds a set plain value is copied as it is; everything
// else (references, unset, missing arguments, tracing) takes DoPush's way.
unsigned char* DoPushArgument(uint32_t word, unsigned char* sp, const unsigned char* operand, VMExec* exec) {
    int n = (int)(VM_Peek<uint32_t>(operand) & kSlotMask) - g_nStartGlobalVariables - 2;
    if (n >= 0 && n < exec->argCount && !g_fVMDebug) {
        RValue value = VM_Peek<RValue>(reinterpret_cast<const unsigned char*>(exec->pArgs + n));
        if (!RValueIsRefKind(value.kind) && KindOf(value) != VALUE_UNSET) {
            g_fInstanceNotFound = false;
            g_fIndexOutOfRange = false;
            return VM_PushValue(sp, value);
        }
    }
    return DoPush(word, sp, operand, exec);
}

} // namespace

VMHandler VM_FastPush(uint32_t word, const unsigned char* operand) {
    if (VM_Opcode(word) != eVMO_Push) return nullptr;
    if (VM_Type1(word) == eVMT_Int16) return DoPushImmediate;
    if ((word & VM_OPERAND_BIT) == 0) return nullptr;
    switch (VM_Type1(word)) {
    case eVMT_Double:
    case eVMT_Int64:
        return DoPushConst8;
    case eVMT_Float:
    case eVMT_Int32:
    case eVMT_Bool:
        return DoPushConst4;
    case eVMT_Variable:
        // No index, immediate target, no array preparation, no instance flag.
        if (VM_Immediate(word) == -15 &&
            (VM_Peek<uint32_t>(operand) & ~kSlotMask) == (kRefNoIndex | kRefImmediate))
            return DoPushArgument;
        return nullptr;
    default:
        return nullptr;
    }
}

bool VM_NamesLocals(uint32_t word, const unsigned char* operand) {
    uint32_t op = VM_Opcode(word), t1 = VM_Type1(word);
    if (op == eVMO_PushLocal) return true;
    bool place = (op == eVMO_Push && t1 == eVMT_Variable) ||
                 (op == eVMO_Pop && (t1 == eVMT_Variable || t1 == eVMT_Int32));
    if (!place) return false;
    bool hasRef = (word & VM_OPERAND_BIT) != 0 || op == eVMO_Pop;
    uint32_t ref = (word & VM_OPERAND_BIT) != 0 ? VM_Peek<uint32_t>(operand) : 0;
    // A target taken from the stack may be any of them.
    if (hasRef && (ref & kRefImmediate) == 0) return true;
    if ((ref & kRefInstance) != 0) return false;
    int32_t target = VM_Immediate(word);
    return target == -7 || target == -8 || target == -12 || target == -13;
}

VMLocalUse VM_LocalUse(uint32_t word, const unsigned char* operand, int32_t* id) {
    if (!VM_NamesLocals(word, operand)) return VMLocalUse::None;
    // (Unreached instructions are classified too: only a 4-byte operand is read.)
    if (VM_InstructionLength(word) != 8) return VMLocalUse::Object;
    uint32_t ref = VM_Peek<uint32_t>(operand);
    *id = (int32_t)(ref & kSlotMask);
    if (VM_Opcode(word) == eVMO_PushLocal) return VMLocalUse::Slot;
    if ((ref & (kRefImmediate | kRefInstance)) != kRefImmediate || VM_Immediate(word) != -7)
        return VMLocalUse::Object;
    if (VM_Opcode(word) == eVMO_Pop && VM_Type1(word) == eVMT_Variable && VM_Type2(word) == 8)
        return VMLocalUse::Object; // a deletion reports on the cell by name
    return VMLocalUse::Slot;
}

void VM_ReleaseSlots(RValue* slots, int32_t count) {
    for (int32_t k = 0; k < count; ++k) {
        RValue value = VM_Peek<RValue>(reinterpret_cast<unsigned char*>(slots + k));
        if (!RValueIsRefKind(value.kind)) continue;
        FREE_RValue(&value);
        InitUnset(value);
        VM_Poke<RValue>(reinterpret_cast<unsigned char*>(slots + k), value);
    }
}
