// The time-source trees: roots, configurable and self-deleting sources, the
// per-frame feed and the time-source phase of the step.
#include "engine/runner/time/time_source.h"

#include <cmath>
#include <utility>
#include <vector>

#include "engine/support/console.h"
#include "engine/script/code/function_table.h"
#include "engine/script/gc/gc_collector.h"
#include "engine/script/gc/gc_roots.h"
#include "engine/script/object/global_roots.h"
#include "engine/script/code/globals.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ov_rvalue.h"
#include "engine/script/value/script_array.h"
#include "engine/script/object/script_ref.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/ov_assert.h"

int CTimeSource::idCtr = 0;

// Built in this order during static initialisation, taking ids 0, 1 and 2.
CTimeSource g_GlobalTimeSource(eTimeSource_Global);
CStatefulTimeSource g_GameTimeSource(eTimeSource_Game);
CTimeSource g_SDTimeSourceParent(eTimeSource_SelfDestructing);

namespace {

// Set while the roots are destroyed at process exit: the collector's objects
// may already be gone, so sources then release only their own memory.
bool s_exiting = false;

// Collected objects (proxies, argument copies) may be touched only while the
// running game's root container exists: after shutdown the collector has
// freed them.
bool CollectorWorldAlive() {
    return !s_exiting && g_pGCObjectContainer != nullptr;
}

constexpr double kPeriodCap = 9.223372036854775e18; // the largest double below 2^63

void ReleaseArgsCopy(RefDynamicArrayOfRValue* copy) {
    RemoveGlobalObject(copy);
    Array_DecRef(copy);
}

} // namespace

// Clears the locked flag and releases what the callback replaced, also when
// the callback throws.
struct TimeSourceLock {
    explicit TimeSourceLock(CConfigurableTimeSource* s) : source(s) { source->m_locked = true; }
    ~TimeSourceLock() {
        source->m_locked = false;
        source->ReleaseRetired();
    }
    TimeSourceLock(const TimeSourceLock&) = delete;
    TimeSourceLock& operator=(const TimeSourceLock&) = delete;
    CConfigurableTimeSource* source;
};

// ---------------------------------------------------------------------------
// TSCallback_GCProxy

TSCallback_GCProxy::TSCallback_GCProxy(CScriptRef* method) : OvObjectBase(0, VALUE_UNSET), m_pMethod(method) {
    TakeCollectorSlot();
    if (g_fGarbageCollection) m_allocStamp = ms_currentCounter;
    m_kind = OBJECT_KIND_CONTAINER;
    AddGlobalObject(this);
    if (method != nullptr) DeterminePotentialRoot(this, method);
}

void TSCallback_GCProxy::Detach() {
    RemoveGlobalObject(this);
}

bool TSCallback_GCProxy::Mark4GC(uint32_t* bitmap, int bitCount) {
    if (!OvObjectBase::Mark4GC(bitmap, bitCount)) return false;
    if (m_pMethod != nullptr) AddGCRefObj(m_pMethod, false, this, false);
    return true;
}

void TSCallback_GCProxy::Free(bool reuse) {
    FreeVars(this, reuse, nullptr);
    delete this;
}

void TSCallback_GCProxy::ThreadFree(bool reuse, GCContext* ctx) {
    FreeVars(this, reuse, ctx);
    delete this;
}

// ---------------------------------------------------------------------------
// CTimeSource

CTimeSource::CTimeSource(eTimeSource id) : m_type(eTimeSourceType_Plain), m_id(id) {
    OV_ASSERT_NAMED(m_id >= idCtr, "_id >= idCtr", __FILE__, __LINE__);
    idCtr = m_id + 1;
}

CTimeSource::CTimeSource(eTimeSourceType type) : m_type(type), m_id(idCtr++) {}

CTimeSource::~CTimeSource() {
    // Only the roots are static; their destruction is the process exit.
    if (m_id <= eTimeSource_SelfDestructing && m_type <= eTimeSourceType_Stateful) s_exiting = true;
}

int CTimeSource::GetIndexOfChild(const CConfigurableTimeSource* child) const {
    for (uint64_t i = 0; i < m_children.m_length; ++i)
        if (m_children.m_pArray[i] == child) return static_cast<int>(i);
    return -1;
}

void CTimeSource::RemoveChild(CConfigurableTimeSource* source) {
    int index = GetIndexOfChild(source);
    if (index < 0) return;
    // Take it out first so nothing reached from the deletion sees a dead child.
    uint64_t n = m_children.m_length;
    memmove(static_cast<void*>(&m_children.m_pArray[index]), &m_children.m_pArray[index + 1],
            sizeof(CConfigurableTimeSource*) * (size_t)(n - (uint64_t)index - 1));
    m_children.m_length = n - 1;
    if (m_children.m_length == 0) {
        MemoryManager::Free(m_children.m_pArray);
        m_children.m_pArray = nullptr;
    } else {
        void* shrunk = MemoryManager::ReAlloc(m_children.m_pArray,
                                              sizeof(CConfigurableTimeSource*) * (size_t)m_children.m_length,
                                              __FILE__, __LINE__, false);
        if (shrunk != nullptr) m_children.m_pArray = static_cast<CConfigurableTimeSource**>(shrunk);
    }
    delete source;
}

void CTimeSource::Destroy(CTimeSource* source) {
    if (source != this) {
        RemoveChild(static_cast<CConfigurableTimeSource*>(source));
        return;
    }
    // Empty the array before deleting, so the deletions see a consistent tree.
    CConfigurableTimeSource** items = m_children.m_pArray;
    uint64_t n = m_children.m_length;
    m_children.m_pArray = nullptr;
    m_children.m_length = 0;
    for (uint64_t i = 0; i < n; ++i)
        delete items[i];
    MemoryManager::Free(items);
}

CTimeSource* CTimeSource::GetDestroyingSource() {
    return this;
}

void CTimeSource::Tick(long long delta) {
    m_pending += delta;
}

CConfigurableTimeSource* CTimeSource::FindLockedSource() {
    for (uint64_t i = 0; i < m_children.m_length; ++i)
        if (CConfigurableTimeSource* locked = m_children.m_pArray[i]->FindLockedSource()) return locked;
    return nullptr;
}

void CTimeSource::MarkForDestruction(bool recursive) {
    if (!recursive) return;
    for (uint64_t i = 0; i < m_children.m_length; ++i)
        m_children.m_pArray[i]->MarkForDestruction(true);
}

CConfigurableTimeSource* CTimeSource::AddChild(double period, eTimeSourceUnits units, RValue* callback,
                                               RValue* args, long long reps, eTimeSourceExpiryType expiry) {
    auto* source = new CConfigurableTimeSource(this);
    bool ok = false;
    try {
        ok = source->Reconfigure(period, units, callback, args, reps, expiry);
    } catch (...) {
        delete source;
        throw;
    }
    if (!ok) {
        delete source;
        return nullptr;
    }
    if (!m_children.Insert(m_children.m_length, source)) {
        delete source;
        return nullptr;
    }
    return source;
}

CSelfDestructingTimeSource* CTimeSource::AddChild(double period, eTimeSourceUnits units, RValue* callback,
                                                  bool loop) {
    auto* source = new CSelfDestructingTimeSource(this);
    bool ok = false;
    try {
        ok = source->Reconfigure(period, units, callback, nullptr, loop ? -1 : 1, eTimeSourceExpiry_After);
    } catch (...) {
        delete source;
        throw;
    }
    if (!ok || !m_children.Insert(m_children.m_length, source)) {
        delete source;
        return nullptr;
    }
    source->m_state = eTimeSourceState_Active;
    return source;
}

void CTimeSource::TickChildren() {
    for (uint64_t i = 0; i < m_children.m_length; ++i)
        m_children.m_pArray[i]->Tick(m_pending);
    m_pending = 0;
}

void CTimeSource::CheckChildren() {
    if (m_children.m_length == 0) return;
    // Callbacks may add and delete sources: walk a snapshot, and skip entries
    // that are no longer children. The id guards against a new source reusing
    // a deleted one's address (ids are never reused).
    std::vector<std::pair<CConfigurableTimeSource*, int>> snapshot;
    snapshot.reserve(m_children.m_length);
    for (uint64_t i = 0; i < m_children.m_length; ++i)
        snapshot.emplace_back(m_children.m_pArray[i], m_children.m_pArray[i]->m_id);
    for (const auto& [child, id] : snapshot) {
        if (GetIndexOfChild(child) < 0 || child->m_id != id) continue;
        if (child->m_markedForDestruction) {
            RemoveChild(child);
            continue;
        }
        // A running callback keeps the child locked and its ancestors (this
        // node included) undeletable, so child is alive after it.
        if (child->m_state == eTimeSourceState_Active && child->Expired()) child->HandleExpiry();
        child->CheckChildren();
        if (child->m_markedForDestruction) RemoveChild(child);
    }
}

CTimeSource* CTimeSource::FindSourceWithId(int id) {
    if (m_id == id) return this;
    for (uint64_t i = 0; i < m_children.m_length; ++i)
        if (CTimeSource* found = m_children.m_pArray[i]->FindSourceWithId(id)) return found;
    return nullptr;
}

void CTimeSource::Count(int& n) {
    ++n;
    for (uint64_t i = 0; i < m_children.m_length; ++i)
        m_children.m_pArray[i]->Count(n);
}

// ---------------------------------------------------------------------------
// CStatefulTimeSource

CStatefulTimeSource::CStatefulTimeSource(eTimeSource id) : CTimeSource(id), m_state(eTimeSourceState_Active) {
    m_type = eTimeSourceType_Stateful;
}

CStatefulTimeSource::CStatefulTimeSource(eTimeSourceType type) : CTimeSource(type) {}

template <typename F> void CStatefulTimeSource::ForEachState(F f) {
    m_state = f(m_state);
    for (uint64_t i = 0; i < m_children.m_length; ++i)
        m_children.m_pArray[i]->ForEachState(f);
}

void CStatefulTimeSource::Start() {
    PropagateState(eTimeSourceState_Active);
}

void CStatefulTimeSource::Pause() {
    ForEachState(
        [](eTimeSourceState s) { return s == eTimeSourceState_Active ? eTimeSourceState_Paused : s; });
}

void CStatefulTimeSource::Resume() {
    ForEachState(
        [](eTimeSourceState s) { return s == eTimeSourceState_Paused ? eTimeSourceState_Active : s; });
}

void CStatefulTimeSource::PropagateState(eTimeSourceState state) {
    ForEachState([state](eTimeSourceState) { return state; });
}

// ---------------------------------------------------------------------------
// CConfigurableTimeSource

CConfigurableTimeSource::CConfigurableTimeSource(CTimeSource* parent)
    : CStatefulTimeSource(eTimeSourceType_Configurable), m_pParent(parent) {
    m_callback.v64 = 0;
    m_callback.flags = 0;
    m_callback.kind = VALUE_UNSET;
}

CConfigurableTimeSource::~CConfigurableTimeSource() {
    m_pParent = nullptr;
    DetachCallback();
    DetachArgs();
    ReleaseRetired();
    MemoryManager::Free(m_ppRetired);
    m_ppRetired = nullptr;
    // The children array's destructor deletes the children.
}

void CConfigurableTimeSource::Destroy(CTimeSource* source) {
    RemoveChild(static_cast<CConfigurableTimeSource*>(source));
}

CTimeSource* CConfigurableTimeSource::GetDestroyingSource() {
    return m_pParent;
}

void CConfigurableTimeSource::Tick(long long delta) {
    m_pending = delta;
    if (m_state == eTimeSourceState_Active) IncrementTimer(delta);
    for (uint64_t i = 0; i < m_children.m_length; ++i)
        m_children.m_pArray[i]->Tick(delta);
}

void CConfigurableTimeSource::IncrementTimer(long long delta) {
    if (m_units == eTimeSourceUnits_Frames) delta = 1;
    // Saturate rather than wrap: a huge period with a long run must not flip sign.
    if (__builtin_add_overflow(m_timer, delta, &m_timer)) m_timer = delta > 0 ? INT64_MAX : INT64_MIN;
}

CConfigurableTimeSource* CConfigurableTimeSource::FindLockedSource() {
    if (m_locked) return this;
    return CTimeSource::FindLockedSource();
}

void CConfigurableTimeSource::MarkForDestruction(bool recursive) {
    m_markedForDestruction = true;
    CTimeSource::MarkForDestruction(recursive);
}

void CConfigurableTimeSource::Start() {
    if (m_repsRemaining == 0) SoftReset();
    PropagateState(eTimeSourceState_Active);
}

void CConfigurableTimeSource::Stop() {
    if (m_state != eTimeSourceState_Initial && m_repsRemaining != 0) {
        m_state = eTimeSourceState_Stopped;
        m_timer = 0;
    }
    for (uint64_t i = 0; i < m_children.m_length; ++i)
        m_children.m_pArray[i]->Stop();
}

void CConfigurableTimeSource::Reset() {
    PropagateState(eTimeSourceState_Initial);
    m_timer = 0;
    m_repsRemaining = m_reps;
    m_repsCompleted = 0;
}

void CConfigurableTimeSource::SoftReset() {
    m_state = eTimeSourceState_Initial;
    m_timer = 0;
    m_repsRemaining = m_reps;
}

double CConfigurableTimeSource::GetPeriod() const {
    return m_units == eTimeSourceUnits_Seconds ? (double)m_period / 1000000.0 : (double)m_period;
}

double CConfigurableTimeSource::GetTimeRemaining() const {
    double remaining = (double)((__int128)m_period - (__int128)m_timer);
    if (remaining < 0) remaining = 0;
    return m_units == eTimeSourceUnits_Seconds ? remaining / 1000000.0 : remaining;
}

bool CConfigurableTimeSource::ShouldExpireEarly() const {
    if (m_expiryType != eTimeSourceExpiry_Nearest || m_units != eTimeSourceUnits_Seconds) return false;
    __int128 remaining = (__int128)m_period - (__int128)m_timer;
    return 2 * remaining < (__int128)m_pending;
}

bool CConfigurableTimeSource::Expired() const {
    return m_timer >= m_period || ShouldExpireEarly();
}

void CConfigurableTimeSource::HandleReps() {
    ++m_repsCompleted;
    if (m_repsRemaining > 0) --m_repsRemaining;
}

void CConfigurableTimeSource::RolloverTimer() {
    if (m_timer < m_period)
        m_timer -= m_period; // early expiry: the next period owes the part not yet elapsed
    else
        m_timer %= m_period; // overshoot carries over; whole extra periods are dropped
}

void CConfigurableTimeSource::HandleExpiry() {
    HandleReps();
    if (m_repsRemaining != 0) {
        RolloverTimer();
    } else {
        m_timer = m_period;
        m_state = eTimeSourceState_Stopped;
    }
    InvokeCallback();
}

void CConfigurableTimeSource::InvokeCallback() {
    TimeSourceLock lock(this);
    // The callback may reconfigure this source: the values it is called with
    // are kept (see Retire) and the pointer list is the call's own.
    RValue callee = m_callback;
    std::vector<OvRValue*> argv(static_cast<size_t>(m_argCount));
    for (int i = 0; i < m_argCount; ++i)
        argv[(size_t)i] = static_cast<OvRValue*>(m_ppArgs[i]);
    OvRValue result;
    CInstance* global = reinterpret_cast<CInstance*>(g_pGlobal);
    OvFRL_CallMethod(global, global, result, m_argCount, static_cast<const OvRValue&>(callee),
                     argv.empty() ? nullptr : argv.data());
}

void CConfigurableTimeSource::Check() {
    if (m_state == eTimeSourceState_Active && Expired()) HandleExpiry();
    CheckChildren();
}

long long CConfigurableTimeSource::ConvertPeriod(double period, eTimeSourceUnits units) {
    double p;
    if (units == eTimeSourceUnits_Frames) {
        p = std::isnan(period) || period < 1.0 ? 1.0 : period;
    } else {
        p = (std::isnan(period) || period < 1e-6 ? 1e-6 : period) * 1000000.0;
    }
    if (p > kPeriodCap) p = kPeriodCap;
    long long converted = static_cast<long long>(std::trunc(p));
    return converted < 1 ? 1 : converted;
}

bool CConfigurableTimeSource::ValidateInputs(double period, eTimeSourceUnits units, RValue* callback,
                                             RValue* args, long long reps, eTimeSourceExpiryType expiry) {
    // OvError throws once the game is loaded; when it returns (errors
    // suppressed, or before loading) the checks go on and the answer is false.
    bool ok = true;
    if (units != eTimeSourceUnits_Seconds && units != eTimeSourceUnits_Frames) {
        OvError("Illegal time source unit type: %d", (int)units);
        ok = false;
    }
    if (units == eTimeSourceUnits_Frames) {
        if (period < 1.0)
            dbg_csol.Output(
                "Warning: Frame-based time source period was too low and will be clipped (min: 1).\n");
        else if (std::isnan(period) || period != std::trunc(period))
            dbg_csol.Output(
                "Warning: Non-integral period for a frame-based time source will be converted to an "
                "integer.\n");
    } else if (units == eTimeSourceUnits_Seconds) {
        if (period < 1e-6)
            dbg_csol.Output(
                "Warning: Second-based time source period was too low and will be clipped (min: 1e-6).\n");
    } else {
        dbg_csol.Output("Error: Time source units were invalid and so the period could not be validated.\n");
        OvError("Illegal time source unit type: %d", (int)units);
    }
    if (!RValue_IsCallable(callback)) {
        OvErrorC("Time source callback must be a method or function");
        ok = false;
    }
    if (args != nullptr) {
        bool isArray = (args->kind & MASK_KIND_RVALUE) == VALUE_ARRAY && args->pRefArray != nullptr;
        if (!isArray || (args->pRefArray->m_Array == nullptr && args->pRefArray->length > 0)) {
            OvErrorC("Time source callback arguments must be an array");
            ok = false;
        }
    }
    if (reps == 0 || reps < -1) {
        OvError("Illegal time source repetition value: %lld", reps);
        ok = false;
    }
    if (expiry != eTimeSourceExpiry_Nearest && expiry != eTimeSourceExpiry_After) {
        OvError("Illegal time source expiry type: %d", (int)expiry);
        ok = false;
    }
    return ok;
}

bool CConfigurableTimeSource::Reconfigure(double period, eTimeSourceUnits units, RValue* callback,
                                          RValue* args, long long reps, eTimeSourceExpiryType expiry) {
    if (!ValidateInputs(period, units, callback, args, reps, expiry)) return false;
    m_period = ConvertPeriod(period, units);
    m_units = units;
    m_reps = reps;
    m_expiryType = expiry;
    DetachCallback();
    AttachCallback(callback);
    AttachArgs(args);
    PropagateState(eTimeSourceState_Initial);
    m_timer = 0;
    m_repsRemaining = m_reps;
    m_repsCompleted = 0;
    return true;
}

void CConfigurableTimeSource::Retire(OvObjectBase* obj) {
    void* grown = MemoryManager::ReAlloc(m_ppRetired, sizeof(OvObjectBase*) * (size_t)(m_retiredCount + 1),
                                         __FILE__, __LINE__, false);
    if (grown == nullptr) return; // keeping the object alive is the safe failure
    m_ppRetired = static_cast<OvObjectBase**>(grown);
    m_ppRetired[m_retiredCount++] = obj;
}

void CConfigurableTimeSource::ReleaseRetired() {
    if (CollectorWorldAlive()) {
        for (int i = 0; i < m_retiredCount; ++i) {
            OvObjectBase* obj = m_ppRetired[i];
            if (obj->m_kind == OBJECT_KIND_ARRAY)
                ReleaseArgsCopy(static_cast<RefDynamicArrayOfRValue*>(obj));
            else
                static_cast<TSCallback_GCProxy*>(obj)->Detach();
        }
    }
    m_retiredCount = 0;
}

void CConfigurableTimeSource::DetachCallback() {
    if (m_pCallbackProxy != nullptr && CollectorWorldAlive()) {
        // While the callback runs, the method it runs must stay alive.
        if (m_locked)
            Retire(m_pCallbackProxy);
        else
            m_pCallbackProxy->Detach();
    }
    m_pCallbackProxy = nullptr;
    m_callback.v64 = 0;
    m_callback.flags = 0;
    m_callback.kind = VALUE_UNSET;
}

void CConfigurableTimeSource::AttachCallback(RValue* callback) {
    // Callable values are methods or numbers: no reference counts to take.
    m_callback = *callback;
    if ((callback->kind & MASK_KIND_RVALUE) == VALUE_OBJECT && callback->pObj != nullptr &&
        callback->pObj->m_kind == OBJECT_KIND_SCRIPTREF)
        m_pCallbackProxy = new TSCallback_GCProxy(static_cast<CScriptRef*>(callback->pObj));
}

void CConfigurableTimeSource::DetachArgs() {
    MemoryManager::Free(m_ppArgs);
    m_ppArgs = nullptr;
    m_argCount = 0;
    if (m_pArgs != nullptr && CollectorWorldAlive()) {
        if (m_locked)
            Retire(m_pArgs);
        else
            ReleaseArgsCopy(m_pArgs);
    }
    m_pArgs = nullptr;
}

void CConfigurableTimeSource::AttachArgs(RValue* args) {
    DetachArgs();
    if (args == nullptr) return;
    // The copy drops the reference it is handed: lend it one, since the
    // script's value keeps its own.
    RefDynamicArrayOfRValue* source = args->pRefArray;
    Array_IncRef(source);
    m_pArgs = CopyRefArrayAndUnref(source, g_CurrentArrayOwner);
    AddGlobalObject(m_pArgs);
    m_argCount = m_pArgs->length;
    if (m_argCount <= 0) return;
    m_ppArgs = static_cast<RValue**>(
        MemoryManager::Alloc(sizeof(RValue*) * (size_t)m_argCount, __FILE__, __LINE__, false));
    for (int i = 0; i < m_argCount; ++i)
        m_ppArgs[i] = &m_pArgs->m_Array[i];
}

// ---------------------------------------------------------------------------
// CSelfDestructingTimeSource

CSelfDestructingTimeSource::CSelfDestructingTimeSource(CTimeSource* parent)
    : CConfigurableTimeSource(parent) {
    m_type = eTimeSourceType_SelfDestructing;
}

void CSelfDestructingTimeSource::HandleExpiry() {
    HandleReps();
    if (m_repsRemaining != 0)
        RolloverTimer();
    else
        m_markedForDestruction = true; // the check pass deletes it after its subtree
    InvokeCallback();
}

// ---------------------------------------------------------------------------
// Feed and phase

void TimeSource_FeedFrame(long long elapsed) {
    g_GlobalTimeSource.Tick(elapsed);
    g_SDTimeSourceParent.Tick(elapsed);
}

void TimeSource_RunPhase(long long stepDelta) {
    // Every source is ticked before any callback runs.
    g_GlobalTimeSource.TickChildren();
    g_SDTimeSourceParent.TickChildren();
    g_GameTimeSource.Tick(stepDelta);
    g_GameTimeSource.TickChildren();
    g_GlobalTimeSource.CheckChildren();
    g_SDTimeSourceParent.CheckChildren();
    g_GameTimeSource.CheckChildren();
}

void TimeSource_ResetAll() {
    for (CTimeSource* root :
         {&g_GlobalTimeSource, static_cast<CTimeSource*>(&g_GameTimeSource), &g_SDTimeSourceParent}) {
        root->Destroy(root);
        root->TickChildren(); // clears the pending time
    }
    g_GameTimeSource.PropagateState(eTimeSourceState_Active);
    CTimeSource::idCtr = eTimeSource_SelfDestructing + 1;
}
