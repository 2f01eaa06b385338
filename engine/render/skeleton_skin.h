// A skin made by a script from several skins of a skeleton (object kind 23).
// It is an ordinary collected object; each skeleton instance that shows it
// holds one reference, which keeps it a global root until the last one is
// released. Main thread, except that the collector's thread may free it.
#pragma once

#include <cstdint>

#include "engine/script/object/object_base.h"

struct GCContext;
struct spSkin;

constexpr int32_t SKELETONSKIN_OBJECT_KIND = 23;

class CSkeletonSkin : public OvObjectBase {
public:
    // Takes a collector slot; owns decides whether freeing disposes of the kit skin.
    CSkeletonSkin(spSkin* skin, bool owns);
    ~CSkeletonSkin() override = default;

    // The count 0 -> 1 makes the object a global root; returns the new count.
    int AddGlobalRef();
    // The count 1 -> 0 takes the root away again.
    void RemoveGlobalRef();

    void PreFree() override;
    void Free(bool reuse) override;
    void ThreadFree(bool reuse, GCContext* ctx) override;

    spSkin* m_pSkin;
    bool m_owns;
    int32_t m_globalRefcount = 0;
};
