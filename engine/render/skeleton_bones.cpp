// Bone data and bone state of a skeleton instance, copied to and from
// script maps.
#include <cmath>

#include "engine/render/skeleton_instance.h"
#include "engine/script/value/ov_rvalue.h"
#include "engine/script/value/ref_string.h"
#include "engine/support/ds/ds_handles.h"
#include "engine/support/ds/ds_map.h"

namespace {

// Moves below this distance from the bone's world position count as none.
constexpr float kWorldMoveEpsilon = 0.01f;

CDS_Map* MapAt(int index) {
    return DsTableGet(themaps, mapnumb, index);
}

// The map's value of key as a number; false when the key is absent.
bool Read(CDS_Map* map, const char* key, float* out) {
    OvRValue k;
    OvCreateString(&k, key);
    MapStore* entry = map->Find(&k);
    if (entry == nullptr) return false;
    *out = (float)entry->m_value.asReal();
    return true;
}

void Write(CDS_Map* map, const char* key, float value) {
    map->Add(key, (double)value, nullptr);
}

// The setup-pose values of a bone's data and the local values of a posed
// bone, under their map keys.
template <typename T> struct Field {
    const char* key;
    float T::*value;
};
constexpr Field<spBoneData> kDataFields[] = {
    {"length", &spBoneData::length},  {"x", &spBoneData::x},           {"y", &spBoneData::y},
    {"angle", &spBoneData::rotation}, {"xscale", &spBoneData::scaleX}, {"yscale", &spBoneData::scaleY},
};
constexpr Field<spBone> kLocalFields[] = {
    {"x", &spBone::x},           {"y", &spBone::y},           {"angle", &spBone::rotation},
    {"xscale", &spBone::scaleX}, {"yscale", &spBone::scaleY},
};

} // namespace

bool CSkeletonInstance::GetBoneData(const char* name, int index) {
    spBone* bone = m_skeleton != nullptr ? spSkeleton_findBone(m_skeleton, name) : nullptr;
    DS_AutoMutex lock;
    CDS_Map* map = MapAt(index);
    if (bone == nullptr || map == nullptr) return false;
    const spBoneData* data = bone->data;
    map->Clear();
    for (const auto& f : kDataFields)
        Write(map, f.key, data->*f.value);
    map->Add("parent", 0.0, data->parent != nullptr ? data->parent->name : "");
    return true;
}

bool CSkeletonInstance::SetBoneData(const char* name, int index) {
    spBone* bone = m_skeleton != nullptr ? spSkeleton_findBone(m_skeleton, name) : nullptr;
    DS_AutoMutex lock;
    CDS_Map* map = MapAt(index);
    if (bone == nullptr || map == nullptr) return false;
    // The data is the sprite's: every instance of the sprite sees the change.
    for (const auto& f : kDataFields)
        Read(map, f.key, &(bone->data->*f.value));
    return true;
}

bool CSkeletonInstance::GetBoneState(const char* name, int index) {
    spBone* bone = m_skeleton != nullptr ? spSkeleton_findBone(m_skeleton, name) : nullptr;
    DS_AutoMutex lock;
    CDS_Map* map = MapAt(index);
    if (bone == nullptr || map == nullptr) return false;
    map->Clear();
    for (const auto& f : kLocalFields)
        Write(map, f.key, bone->*f.value);
    Write(map, "worldX", bone->worldX);
    Write(map, "worldY", bone->worldY);
    Write(map, "worldAngleX", spBone_getWorldRotationX(bone));
    Write(map, "worldAngleY", spBone_getWorldRotationY(bone));
    Write(map, "worldScaleX", spBone_getWorldScaleX(bone));
    Write(map, "worldScaleY", spBone_getWorldScaleY(bone));
    Write(map, "appliedAngle", bone->arotation);
    if (bone->parent != nullptr) map->Add("parent", 0.0, bone->parent->data->name);
    return true;
}

bool CSkeletonInstance::SetBoneState(const char* name, int index) {
    spBone* bone = m_skeleton != nullptr ? spSkeleton_findBone(m_skeleton, name) : nullptr;
    DS_AutoMutex lock;
    CDS_Map* map = MapAt(index);
    if (bone == nullptr || map == nullptr) return false;
    for (const auto& f : kLocalFields)
        if (f.value != &spBone::x && f.value != &spBone::y) Read(map, f.key, &(bone->*f.value));
    float worldX = bone->worldX;
    float worldY = bone->worldY;
    Read(map, "worldX", &worldX);
    Read(map, "worldY", &worldY);
    if (std::fabs(worldX - bone->worldX) >= kWorldMoveEpsilon ||
        std::fabs(worldY - bone->worldY) >= kWorldMoveEpsilon) {
        // A world position wins over "x" and "y".
        spBone* space = bone->parent != nullptr ? bone->parent : bone;
        spBone_worldToLocal(space, worldX, worldY, &bone->x, &bone->y);
    } else {
        Read(map, "x", &bone->x);
        Read(map, "y", &bone->y);
    }
    return true;
}
