// Instance activation and deactivation builtins: by target, all at once, or by
// a rectangle of the room. The "all" and region builtins work from two cached
// arrays, of the active and of the exactly deactivated instances, rebuilt
// when an activation change or a destruction marked them dirty.
#include "engine/world/activation_builtins.h"

#include <cstdint>

#include "engine/graphics/sprite/sprite.h"
#include "engine/runner/rooms/instance_change_lists.h"
#include "engine/runner/rooms/room.h"
#include "engine/script/code/builtin_args.h"
#include "engine/script/code/function_table.h"
#include "engine/script/instance/instance.h"
#include "engine/script/instance/object_definition.h"
#include "engine/script/instance/with_iteration.h"
#include "engine/script/value/conversions.h"
#include "engine/world/instance_builtins.h"
#include "engine/world/world_builtins.h"

CInstanceChangeList g_ActiveList = {nullptr, 0, 0};
CInstanceChangeList g_DeactiveList = {nullptr, 0, 0};

namespace {

// Of marked, deactivated and provisionally destroyed, only deactivated.
bool ExactlyDeactivated(const CInstance* inst) {
    return (inst->m_Instflags & INSTFLAG_NO_EVENTS) == INSTFLAG_DEACTIVATED;
}

bool MarkedOrProvisional(const CInstance* inst) {
    return (inst->m_Instflags & (INSTFLAG_DESTROYED | INSTFLAG_PROVISIONALLY_DEAD)) != 0;
}

// The region of the pass running now.
struct Region {
    float left, top, right, bottom;
    bool inside;
};
Region g_region;

bool BoxOutside(const OvBBox& box) {
    return box.right < g_region.left || box.left > g_region.right || box.bottom < g_region.top ||
           box.top > g_region.bottom;
}

const OvBBox& FreshBox(CInstance* inst) {
    if (inst->m_Instflags & INSTFLAG_BBOX_DIRTY) inst->Compute_BoundingBox(true);
    return inst->i_bbox;
}

// Whether the region test selects the instance under the pass's inside flag.
bool Selected(bool outside) {
    return g_region.inside ? !outside : outside;
}

void SetRegion(int argc, RValue* args, bool* notme) {
    BuiltinArgs<6> a(argc, args, notme != nullptr ? 6 : 5);
    g_region.left = OvGetFloat(a.get(), 0);
    g_region.top = OvGetFloat(a.get(), 1);
    g_region.right = g_region.left + OvGetFloat(a.get(), 2);
    g_region.bottom = g_region.top + OvGetFloat(a.get(), 3);
    g_region.inside = OvGetBool(a.get(), 4);
    if (notme != nullptr) *notme = OvGetBool(a.get(), 5);
}

void F_DeactivateAll(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    const bool notme = OvGetBool(a.get(), 0);
    CInstanceChangeList* list = GetActiveList(nullptr);
    for (int i = 0; i < list->m_count; ++i)
        if (!InstanceSkipped(list->m_pItems[i])) list->m_pItems[i]->Deactivate();
    if (self != nullptr && self->m_kind == OBJECT_KIND_INSTANCE && notme && !MarkedOrProvisional(self))
        self->Activate();
}

void F_DeactivateObject(RValue&, CInstance* self, CInstance* other, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    for (WithObjIterator it(OvGetInt32(a.get(), 0), self, other, false); *it != nullptr; it.Next()) {
        OvObjectBase* obj = *it;
        if (obj->m_kind != OBJECT_KIND_INSTANCE) continue;
        auto* inst = static_cast<CInstance*>(obj);
        if (!InstanceSkipped(inst)) inst->Deactivate();
    }
}

void F_DeactivateRegion(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
    bool notme = false;
    SetRegion(argc, args, &notme);
    GetActiveList(InstanceRegionDeactivate);
    if (self != nullptr && self->m_kind == OBJECT_KIND_INSTANCE && notme && ExactlyDeactivated(self))
        self->Activate();
}

void F_ActivateAll(RValue&, CInstance*, CInstance*, int, RValue*) {
    CInstanceChangeList* list = GetDeactiveList(nullptr);
    for (int i = 0; i < list->m_count; ++i)
        if (ExactlyDeactivated(list->m_pItems[i])) list->m_pItems[i]->Activate();
}

void F_ActivateObject(RValue&, CInstance* self, CInstance* other, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    OvFRL_instance_activate_object(self, other, OvGetInt32(a.get(), 0));
}

void F_ActivateRegion(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    SetRegion(argc, args, nullptr);
    GetDeactiveList(InstanceRegionActivate);
}

} // namespace

CInstanceChangeList* GetActiveList(void (*test)(CInstance*)) {
    if (!g_ActiveListDirty && test == nullptr) return &g_ActiveList;
    g_ActiveList.Clear();
    g_ActiveListDirty = false;
    if (Run_Room == nullptr) return &g_ActiveList;
    auto take = [&](CInstance* first) {
        for (CInstance* inst = first; inst != nullptr; inst = inst->m_pNextInRoom) {
            if (InstanceSkipped(inst)) continue;
            if (test != nullptr) test(inst);
            g_ActiveList.Add(inst);
        }
    };
    take(Run_Room->m_pFirstActive);
    if (g_InstanceActivateDeactive.m_count > 0) take(Run_Room->m_pFirstInactive);
    return &g_ActiveList;
}

CInstanceChangeList* GetDeactiveList(void (*test)(CInstance*)) {
    if (!g_DeactiveListDirty && test == nullptr) return &g_DeactiveList;
    g_DeactiveList.Clear();
    g_DeactiveListDirty = false;
    if (Run_Room == nullptr) return &g_DeactiveList;
    auto take = [&](CInstance* first) {
        for (CInstance* inst = first; inst != nullptr; inst = inst->m_pNextInRoom) {
            if (!ExactlyDeactivated(inst)) continue;
            if (test != nullptr) test(inst);
            g_DeactiveList.Add(inst);
        }
    };
    if (g_InstanceActivateDeactive.m_count > 0) take(Run_Room->m_pFirstActive);
    take(Run_Room->m_pFirstInactive);
    return &g_DeactiveList;
}

void InstanceRegionDeactivate(CInstance* inst) {
    if (InstanceSkipped(inst)) return;
    if (Selected(BoxOutside(FreshBox(inst)))) inst->Deactivate();
}

void InstanceRegionActivate(CInstance* inst) {
    bool outside;
    if (Sprite_Exists(inst->i_spriteindex) || Sprite_Exists(inst->i_maskindex)) {
        outside = BoxOutside(FreshBox(inst));
    } else {
        outside = inst->i_x < g_region.left || inst->i_x > g_region.right || inst->i_y < g_region.top ||
                  inst->i_y > g_region.bottom;
    }
    if (Selected(outside) && ExactlyDeactivated(inst)) inst->Activate();
}

void OvFRL_instance_activate_object(CInstance* self, CInstance* other, int target) {
    if (target == -1 || target == -2) {
        CInstance* inst = target == -1 ? self : other;
        if (inst != nullptr && inst->m_kind == OBJECT_KIND_INSTANCE && !MarkedOrProvisional(inst))
            inst->Activate();
        return;
    }
    if (target >= 100000) {
        CInstance* inst = Instance_Find(target);
        if (inst != nullptr && ExactlyDeactivated(inst)) inst->Activate();
        return;
    }
    CInstanceChangeList* list = GetDeactiveList(nullptr);
    for (int i = 0; i < list->m_count; ++i) {
        CInstance* inst = list->m_pItems[i];
        if (!ExactlyDeactivated(inst)) continue;
        if (target == -3 || inst->i_objectindex == target ||
            (inst->m_pObject != nullptr && inst->m_pObject->IsDecendentOf(target)))
            inst->Activate();
    }
}

void RegisterActivationBuiltins() {
    Function_Add("instance_deactivate_all", F_DeactivateAll, 1, false);
    Function_Add("instance_deactivate_object", F_DeactivateObject, 1, false);
    Function_Add("instance_deactivate_region", F_DeactivateRegion, 6, false);
    Function_Add("instance_activate_all", F_ActivateAll, 0, false);
    Function_Add("instance_activate_object", F_ActivateObject, 1, false);
    Function_Add("instance_activate_region", F_ActivateRegion, 5, false);
}
