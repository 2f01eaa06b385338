// Instance iteration for with: turning a target (self, other, all, none, the
// global object, an object index with its descendants, an instance id, a
// struct) into the instances and objects it names.
//
// Two mechanisms:
//  - the compiled with-statement builds its complete target list before the
//    body runs (OvFRL_NewWithIterator and companions), so instances created,
//    destroyed or changed by the body do not disturb the walk;
//  - WithObjIterator walks lazily for engine code and builtins, and also sees
//    instances whose object or activation changed this step that the runner
//    has not yet moved into place.
//
// Main thread only; the with-list is a single global that is empty except
// inside OvFRL_NewWithIteratorEx.
//
// Target numbers: -1 self, -2 other, -3 all, -4 none, -5 the global object,
// 0..99999 an object index, 100000 and above an instance id.
//
// Compiled code runs a with-statement as:
//   n = OvFRL_NewWithIterator(&it, &self, &other, &target);
//   if (n > 0) do { body } while (OvFRL_WithIteratorNext(&it, &self));
//   OvFRL_DeleteWithIterator(&it, &self, &other);
#pragma once

#include <cstdint>

#include "engine/script/value/rvalue.h"

class CInstance;
class CObjectFr;
class OvObjectBase;
struct SLinkedListNode;

// State of one with-statement, kept in the compiled function's frame.
struct SWithIterator {
    OvObjectBase* pOriginalSelf;  // self before the statement
    OvObjectBase* pOriginalOther; // other before the statement
    // Targets from the memory manager ("Files/Code/VM_Exec"), or null. Entry 0
    // is null; the walk goes backwards and ends there.
    OvObjectBase** ppBuffer;
    OvObjectBase** ppCurrent; // one past the next entry to hand out
};

// Starts a with-statement: the number of times the body runs (0 or -1: not at
// all) and self (and other) for the first run. A value of a kind that names no
// target raises "invalid with reference" through OvError.
int OvFRL_NewWithIterator(SWithIterator* iterator, OvObjectBase** self, OvObjectBase** other, RValue* target);
// The object-index case: the live instances of the object and its descendants,
// including those that changed object or activation during this step.
int OvFRL_NewWithIteratorEx(SWithIterator* iterator, OvObjectBase** self, OvObjectBase** other,
                            int objectIndex);
// Moves to the next target: false when there is none, else sets self.
bool OvFRL_WithIteratorNext(SWithIterator* iterator, OvObjectBase** self);
// Releases the target list and restores self and other.
void OvFRL_DeleteWithIterator(SWithIterator* iterator, OvObjectBase** self, OvObjectBase** other);

// The with-list: instances linked through their third list link
// (CInstance::m_Links[INSTANCE_LINK_WITH]). Appending an instance already in
// it moves it to the end.
void AddActiveInstances(CObjectFr* object);       // the object's recursive instance list
void AddChangingInstances(CObjectFr* object);     // the step's object-change list
void AddDeactivatingInstances(CObjectFr* object); // the step's activation-change list
// Number of instances in the with-list (0 outside OvFRL_NewWithIteratorEx).
int WithList_Count();
// Empties the with-list.
void WithList_Clear();

// True when the instance's object definition is the object or one of its
// descendants (parent pointers walked, indexes compared).
bool Instance_BelongsTo(const CInstance* instance, const CObjectFr* object);

// Lazy walk. Use: construct; while (OvObjectBase* p = *it) { use p; it.Next(); }
// No flag of the instances is tested: destroyed and deactivated ones are
// handed out too (the caller decides).
class WithObjIterator {
public:
    WithObjIterator(int target, CInstance* self, CInstance* other, bool includeInactive);
    // The current instance or object; null when finished.
    OvObjectBase* operator*();
    void Next();

    // Phases: -1 single target, -2 all instances of the room, 0 the object's
    // recursive instance list, 1 the step's object-change list, 2 its
    // activation-change list, 3 the room's inactive list; others: finished.
    SLinkedListNode* m_pNode;
    CInstance* m_pCurrent;
    CInstance* m_pCurrentInactive;
    CObjectFr* m_pObject;
    OvObjectBase* m_pSingle;
    int32_t m_target;
    int32_t m_phase;
    int32_t m_index;
    bool m_includeInactive;

private:
    void EnterInactivePhase();
};
