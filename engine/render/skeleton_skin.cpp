// Script-made skeleton skins.
#include "engine/render/skeleton_skin.h"

#include "engine/render/skeleton_kit/skeleton_kit.h"
#include "engine/script/gc/gc_collector.h"
#include "engine/script/object/global_roots.h"
#include "engine/support/ov_assert.h"

CSkeletonSkin::CSkeletonSkin(spSkin* skin, bool owns)
    : OvObjectBase(0, VALUE_UNSET), m_pSkin(skin), m_owns(owns) {
    TakeCollectorSlot();
    if (g_fGarbageCollection) m_allocStamp = ms_currentCounter;
    m_kind = SKELETONSKIN_OBJECT_KIND;
}

int CSkeletonSkin::AddGlobalRef() {
    if (m_globalRefcount == 0) AddGlobalObject(this);
    return ++m_globalRefcount;
}

void CSkeletonSkin::RemoveGlobalRef() {
    OV_ASSERT_NAMED(m_globalRefcount > 0, "m_globalRefcount > 0", __FILE__, __LINE__);
    if (m_globalRefcount <= 0) return;
    if (--m_globalRefcount == 0) RemoveGlobalObject(this);
}

void CSkeletonSkin::PreFree() {
    OvObjectBase::PreFree();
    if (m_owns && m_pSkin != nullptr) spSkin_dispose(m_pSkin);
    m_pSkin = nullptr;
}

void CSkeletonSkin::Free(bool reuse) {
    OvObjectBase::Free(reuse);
    delete this;
}

void CSkeletonSkin::ThreadFree(bool reuse, GCContext* ctx) {
    OvObjectBase::ThreadFree(reuse, ctx);
    delete this;
}
