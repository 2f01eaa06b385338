// With-statement target lists and the lazy instance walk.
#include "engine/script/instance/with_iteration.h"

#include <cstddef>

#include "engine/runner/rooms/instance_change_lists.h"
#include "engine/runner/rooms/room.h"
#include "engine/script/value/conversions.h"
#include "engine/script/code/globals.h"
#include "engine/script/instance/instance.h"
#include "engine/script/object/object_base.h"
#include "engine/script/instance/object_definition.h"
#include "engine/script/code/ov_error.h"
#include "engine/support/memory/memory_manager.h"

namespace {

constexpr char kListSite[] = "Files/Code/VM_Exec";

// The with-list head: first and last links and where the link sits inside an
// instance (learnt from the first instance appended).
struct WithListHead {
    CInstanceLink* first = nullptr;
    CInstanceLink* last = nullptr;
    ptrdiff_t linkOffset = 0;
    int count = 0;
};
WithListHead g_WithList;

CInstanceLink* LinkOf(CInstance* instance) {
    return &instance->m_Links[INSTANCE_LINK_WITH];
}

CInstance* InstanceOf(CInstanceLink* link) {
    return reinterpret_cast<CInstance*>(reinterpret_cast<char*>(link) - g_WithList.linkOffset);
}

void Unlink(CInstanceLink* link) {
    if (link->m_pPrev != nullptr && link->m_pPrev != link)
        link->m_pPrev->m_pNext = link->m_pNext;
    else
        g_WithList.first = link->m_pNext;
    if (link->m_pNext != nullptr && link->m_pNext != link)
        link->m_pNext->m_pPrev = link->m_pPrev;
    else
        g_WithList.last = link->m_pPrev;
    link->InitUnlinked();
    --g_WithList.count;
}

void Append(CInstance* instance) {
    CInstanceLink* link = LinkOf(instance);
    g_WithList.linkOffset = reinterpret_cast<char*>(link) - reinterpret_cast<char*>(instance);
    if (link->m_pList == &g_WithList) {
        if (g_WithList.last == link) return;
        Unlink(link);
    }
    link->m_pPrev = g_WithList.last;
    link->m_pNext = nullptr;
    if (g_WithList.last != nullptr)
        g_WithList.last->m_pNext = link;
    else
        g_WithList.first = link;
    g_WithList.last = link;
    link->m_pList = &g_WithList;
    ++g_WithList.count;
}

bool Live(const CInstance* instance) {
    return instance != nullptr && (instance->m_Instflags & INSTFLAG_NO_EVENTS) == 0;
}

OvObjectBase** NewList(int entries) {
    return static_cast<OvObjectBase**>(
        MemoryManager::Alloc(sizeof(OvObjectBase*) * (size_t)entries, kListSite, __LINE__, true));
}

// A one-entry list (the null end marker): the body runs once with the self
// already set.
int SingleRun(SWithIterator* it, OvObjectBase** self, OvObjectBase** other, OvObjectBase* newSelf) {
    it->ppBuffer = NewList(1);
    it->ppCurrent = it->ppBuffer + 1;
    *other = it->pOriginalSelf;
    if (newSelf != nullptr) *self = newSelf;
    return 1;
}

int AllInstances(SWithIterator* it, OvObjectBase** self, OvObjectBase** other) {
    if (Run_Room == nullptr) return 0;
    int count = 0;
    for (CInstance* p = Run_Room->m_pFirstActive; p != nullptr; p = p->m_pNextInRoom)
        if (Live(p)) ++count;
    if (count == 0) return 0;
    // Null, then every live instance but the last; the last is the first self.
    OvObjectBase** list = NewList(count);
    int n = 1;
    CInstance* last = nullptr;
    for (CInstance* p = Run_Room->m_pFirstActive; p != nullptr; p = p->m_pNextInRoom) {
        if (!Live(p)) continue;
        if (last != nullptr) list[n++] = last;
        last = p;
    }
    it->ppBuffer = list;
    it->ppCurrent = list + count;
    *self = last;
    *other = it->pOriginalSelf;
    return count;
}

void AddBelonging(const CInstanceChangeList& list, CObjectFr* object) {
    for (int i = 0; i < list.m_count; ++i) {
        CInstance* instance = list.m_pItems[i];
        if (Live(instance) && Instance_BelongsTo(instance, object)) Append(instance);
    }
}

} // namespace

// ---------------------------------------------------------------------------
// The with-list

void AddActiveInstances(CObjectFr* object) {
    if (object == nullptr) return;
    for (SLinkedListNode* node = object->m_Instances_Recursive.m_pFirst;
         node != nullptr && node->m_pObj != nullptr; node = node->m_pNext)
        if (Live(node->m_pObj)) Append(node->m_pObj);
}

void AddChangingInstances(CObjectFr* object) {
    if (object != nullptr) AddBelonging(g_InstanceChangeArray, object);
}

void AddDeactivatingInstances(CObjectFr* object) {
    if (object != nullptr) AddBelonging(g_InstanceActivateDeactive, object);
}

int WithList_Count() {
    return g_WithList.count;
}

void WithList_Clear() {
    CInstanceLink* link = g_WithList.first;
    while (link != nullptr) {
        CInstanceLink* next = link->m_pNext;
        link->InitUnlinked();
        link = next;
    }
    g_WithList.first = g_WithList.last = nullptr;
    g_WithList.count = 0;
}

bool Instance_BelongsTo(const CInstance* instance, const CObjectFr* object) {
    if (instance == nullptr || object == nullptr) return false;
    // Bounded by the object count: the loader refuses parent cycles, but a
    // walk that outlives them must still end.
    int guard = g_ObjectNumber + 1;
    for (const CObjectFr* def = instance->m_pObject; def != nullptr && guard-- > 0; def = def->m_pParent)
        if (def->m_ID == object->m_ID) return true;
    return false;
}

// ---------------------------------------------------------------------------
// Compiled with-statements

int OvFRL_NewWithIterator(SWithIterator* iterator, OvObjectBase** self, OvObjectBase** other,
                          RValue* target) {
    iterator->pOriginalSelf = *self;
    iterator->pOriginalOther = *other;
    iterator->ppBuffer = nullptr;
    iterator->ppCurrent = nullptr;
    uint32_t kind = target->kind & MASK_KIND_RVALUE;
    switch (kind) {
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_REF: {
        int32_t n = INT32_RValue(target);
        switch (n) {
        case -1:
        case -6:
            return SingleRun(iterator, self, other, nullptr);
        case -2:
            SingleRun(iterator, self, other, nullptr);
            *self = iterator->pOriginalOther;
            return 1;
        case -3:
            return AllInstances(iterator, self, other);
        case -4:
        case -5:
        case -7:
            return -1;
        default:
            break;
        }
        if (n >= 100000) {
            CInstance* instance = Instance_Find(n);
            if (!Live(instance)) return 0;
            return SingleRun(iterator, self, other, instance);
        }
        if (n >= 0) return OvFRL_NewWithIteratorEx(iterator, self, other, n);
        // Every other negative number, -9 included: a plain number holds no
        // object to take as self, so nothing runs.
        return 0;
    }
    case VALUE_UNDEFINED:
        return -1;
    case VALUE_OBJECT:
        if (target->pObj == nullptr) return 0;
        return SingleRun(iterator, self, other, target->pObj);
    default:
        OvErrorC("invalid with reference");
        return 0;
    }
}

int OvFRL_NewWithIteratorEx(SWithIterator* iterator, OvObjectBase** self, OvObjectBase** other,
                            int objectIndex) {
    iterator->pOriginalSelf = *self;
    iterator->pOriginalOther = *other;
    iterator->ppBuffer = nullptr;
    iterator->ppCurrent = nullptr;
    CObjectFr* object = Object_Data(objectIndex);
    if (object == nullptr) return 0;
    WithList_Clear();
    AddActiveInstances(object);
    AddChangingInstances(object);
    AddDeactivatingInstances(object);
    int n = g_WithList.count;
    if (n == 0) return 0;
    // Null, then the first n - 1 instances; the last one is the first self.
    OvObjectBase** list = NewList(n);
    int i = 1;
    for (CInstanceLink* link = g_WithList.first; link != g_WithList.last; link = link->m_pNext)
        list[i++] = InstanceOf(link);
    CInstance* last = InstanceOf(g_WithList.last);
    WithList_Clear();
    iterator->ppBuffer = list;
    iterator->ppCurrent = list + n;
    *self = last;
    *other = iterator->pOriginalSelf;
    return n;
}

bool OvFRL_WithIteratorNext(SWithIterator* iterator, OvObjectBase** self) {
    if (iterator->ppBuffer == nullptr || iterator->ppCurrent <= iterator->ppBuffer) return false;
    --iterator->ppCurrent;
    OvObjectBase* next = *iterator->ppCurrent;
    if (next == nullptr) return false;
    *self = next;
    return true;
}

void OvFRL_DeleteWithIterator(SWithIterator* iterator, OvObjectBase** self, OvObjectBase** other) {
    if (iterator->ppBuffer != nullptr) MemoryManager::Free(iterator->ppBuffer);
    iterator->ppBuffer = nullptr;
    iterator->ppCurrent = nullptr;
    *self = iterator->pOriginalSelf;
    *other = iterator->pOriginalOther;
}

// ---------------------------------------------------------------------------
// The lazy walk

namespace {
constexpr int kPhaseSingle = -1;
constexpr int kPhaseAll = -2;
constexpr int kPhaseObject = 0;
constexpr int kPhaseChanged = 1;
constexpr int kPhaseActivation = 2;
constexpr int kPhaseInactive = 3;
constexpr int kPhaseDone = 4;
} // namespace

WithObjIterator::WithObjIterator(int target, CInstance* self, CInstance* other, bool includeInactive)
    : m_pNode(nullptr), m_pCurrent(nullptr), m_pCurrentInactive(nullptr), m_pObject(nullptr),
      m_pSingle(nullptr), m_target(target), m_phase(kPhaseSingle), m_index(0),
      m_includeInactive(includeInactive) {
    if (target == -5) {
        m_pSingle = g_pGlobal;
    } else if (target == -3) {
        if (Run_Room != nullptr) {
            m_pCurrent = Run_Room->m_pFirstActive;
            m_phase = kPhaseAll;
        }
    } else if (target == -2) {
        m_pSingle = other;
    } else if (target == -1) {
        m_pSingle = self;
    } else if (target > 99999) {
        m_pSingle = Instance_Find(target);
    } else {
        m_phase = kPhaseObject;
        m_pObject = Object_Data(target);
        if (m_pObject == nullptr) {
            // No definition: nothing is handed out, not even changed instances.
            m_phase = kPhaseDone;
            return;
        }
        m_pNode = m_pObject->m_Instances_Recursive.m_pFirst;
        if (m_pNode == nullptr || m_pNode->m_pObj == nullptr) m_phase = kPhaseChanged;
    }
}

void WithObjIterator::EnterInactivePhase() {
    m_phase = kPhaseInactive;
    m_index = 0;
    m_pCurrentInactive = m_includeInactive && Run_Room != nullptr ? Run_Room->m_pFirstInactive : nullptr;
}

OvObjectBase* WithObjIterator::operator*() {
    switch (m_phase) {
    case kPhaseSingle:
        return m_pSingle;
    case kPhaseAll:
        return m_pCurrent;
    case kPhaseObject:
        return m_pNode != nullptr ? m_pNode->m_pObj : nullptr;
    default:
        break;
    }
    if (m_phase == kPhaseChanged) {
        for (; m_index < g_InstanceChangeArray.m_count; ++m_index)
            if (Instance_BelongsTo(g_InstanceChangeArray.m_pItems[m_index], m_pObject))
                return g_InstanceChangeArray.m_pItems[m_index];
        m_phase = kPhaseActivation;
        m_index = 0;
    }
    if (m_phase == kPhaseActivation) {
        // Instances being activated this step still sit in the inactive list.
        for (; m_index < g_InstanceActivateDeactive.m_count; ++m_index) {
            CInstance* p = g_InstanceActivateDeactive.m_pItems[m_index];
            if ((p->m_Instflags & INSTFLAG_IN_INACTIVE_LIST) && Instance_BelongsTo(p, m_pObject)) return p;
        }
        EnterInactivePhase();
    }
    if (m_phase == kPhaseInactive) {
        while (m_pCurrentInactive != nullptr && !Instance_BelongsTo(m_pCurrentInactive, m_pObject))
            m_pCurrentInactive = m_pCurrentInactive->m_pNextInRoom;
        return m_pCurrentInactive;
    }
    return nullptr;
}

void WithObjIterator::Next() {
    switch (m_phase) {
    case kPhaseSingle:
        m_pSingle = nullptr;
        break;
    case kPhaseAll:
        if (m_pCurrent != nullptr) m_pCurrent = m_pCurrent->m_pNextInRoom;
        break;
    case kPhaseObject:
        if (m_pNode != nullptr) m_pNode = m_pNode->m_pNext;
        if (m_pNode == nullptr || m_pNode->m_pObj == nullptr) {
            m_phase = kPhaseChanged;
            m_index = 0;
        }
        break;
    case kPhaseChanged:
        if (m_index < g_InstanceChangeArray.m_count) {
            ++m_index;
        } else {
            m_phase = kPhaseActivation;
            m_index = 0;
        }
        break;
    case kPhaseActivation:
        if (m_index < g_InstanceActivateDeactive.m_count)
            ++m_index;
        else
            EnterInactivePhase();
        break;
    case kPhaseInactive:
        if (m_pCurrentInactive != nullptr) m_pCurrentInactive = m_pCurrentInactive->m_pNextInRoom;
        break;
    default:
        break;
    }
}
