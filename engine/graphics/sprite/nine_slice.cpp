// Nine-slice records.
#include "engine/graphics/sprite/nine_slice.h"

#include "engine/script/gc/gc_collector.h"

namespace {
constexpr int kNineSliceObjectKind = 20;
}

CNineSliceData::CNineSliceData() : OvObjectBase(0, VALUE_UNSET) {
    TakeCollectorSlot();
    if (g_fGarbageCollection) m_allocStamp = ms_currentCounter;
    m_kind = kNineSliceObjectKind;
}
