// Time sources: the runner's script timers. A source counts microseconds or
// steps and, each time its period has elapsed, calls a callback (a method, or
// the id of a builtin or script) with a fixed argument list: once, a number of
// times, or without end.
//
// Sources form three trees under built-in roots that live for the whole run:
//   g_GlobalTimeSource   id 0, real time, fed once per frame (TimeSource_FeedFrame)
//   g_GameTimeSource     id 1, the step's delta time; its Start/Pause/Resume act on
//                        the whole game tree (state 1 from construction)
//   g_SDTimeSourceParent id 2, real time, only the self-deleting sources of "call_later"
// Every other source takes the next id from CTimeSource::idCtr (3 on); ids are
// shared by the three trees and never reused. Each node owns its children, so
// deleting a source deletes its subtree. Nothing but process exit (and the
// test reset) empties the trees: they outlive rooms and game restarts.
//
// Destruction while a callback runs: a source is "locked" while its own
// callback runs. A subtree holding a locked source is only marked; the check
// pass deletes marked sources when it reaches them. Marked sources count as
// gone for every script operation but stay in the tree (and in Count) until then.
//
// Main thread only. Validation errors raise OvError (which throws once the
// game is loaded); an exception thrown by a callback leaves the phase.
#pragma once

#include <cstdint>

#include "engine/script/object/object_base.h"
#include "engine/script/value/rvalue.h"
#include "engine/support/containers/engine_arrays.h"

class CConfigurableTimeSource;
class CSelfDestructingTimeSource;
class CScriptRef;
class RefDynamicArrayOfRValue;
struct GCContext;

// Ids of the three roots (the constructor argument of a root).
enum eTimeSource : int32_t {
    eTimeSource_Global = 0,
    eTimeSource_Game = 1,
    eTimeSource_SelfDestructing = 2,
};
// Node types (GetType).
enum eTimeSourceType : int32_t {
    eTimeSourceType_Plain = 0,
    eTimeSourceType_Stateful = 1,
    eTimeSourceType_Configurable = 2,
    eTimeSourceType_SelfDestructing = 3,
};
// 0 seconds (periods in microseconds inside), 1 frames (steps). Other values
// are rejected by validation, so the type holds any 32-bit value.
enum eTimeSourceUnits : int32_t {
    eTimeSourceUnits_Seconds = 0,
    eTimeSourceUnits_Frames = 1,
};
enum eTimeSourceState : int32_t {
    eTimeSourceState_Initial = 0, // created, reset or reconfigured: does not count
    eTimeSourceState_Active = 1,
    eTimeSourceState_Paused = 2,
    eTimeSourceState_Stopped = 3, // stopped by a script, or every repetition done
};
// 0: expire at the step nearest the exact expiry time (seconds only);
// 1: expire at the first step at or after it (the default).
enum eTimeSourceExpiryType : int32_t {
    eTimeSourceExpiry_Nearest = 0,
    eTimeSourceExpiry_After = 1,
};

// A root, and the base of every source.
class CTimeSource {
public:
    // A root: id = the argument; asserts that the id is not below the counter
    // and sets the counter to id + 1. Type 0.
    explicit CTimeSource(eTimeSource id);
    // Deletes the children (and so their subtrees).
    virtual ~CTimeSource();
    CTimeSource(const CTimeSource&) = delete;
    CTimeSource& operator=(const CTimeSource&) = delete;

    // On a root: source == this deletes every child, otherwise RemoveChild.
    // On a configurable source: RemoveChild.
    virtual void Destroy(CTimeSource* source);
    // The node whose Destroy(X) deletes X: a root answers itself, a source its parent.
    virtual CTimeSource* GetDestroyingSource();
    // A root adds delta (microseconds) to its pending time; a configurable
    // source records it, counts when active and ticks its children with it.
    virtual void Tick(long long delta);
    // The first locked source of the subtree in pre-order (a source first
    // answers itself), or null.
    virtual CConfigurableTimeSource* FindLockedSource();
    // Marks a configurable source (and, when recursive, its whole subtree);
    // a root has no mark of its own and marks the subtree below it when recursive.
    virtual void MarkForDestruction(bool recursive);

    // Creates a source below this node (next id; state 0; does not count until
    // started), configures it with Reconfigure and appends it as the last
    // child. Null (the id used up, nothing added) when validation failed and
    // OvError returned instead of throwing; a thrown error propagates with the
    // new source deleted.
    CConfigurableTimeSource* AddChild(double period, eTimeSourceUnits units, RValue* callback, RValue* args,
                                      long long reps, eTimeSourceExpiryType expiry);
    // The "call_later" form: no arguments, repetitions -1 (loop) or 1, expiry
    // type 1; the new source is self-deleting (type 3) and active at once.
    CSelfDestructingTimeSource* AddChild(double period, eTimeSourceUnits units, RValue* callback, bool loop);
    // Deletes source when it is a child (later children move down); else nothing.
    void RemoveChild(CConfigurableTimeSource* source);
    // Ticks every child with this node's pending time, then clears it.
    void TickChildren();
    // The check pass over the children (see the source for the rules): expires
    // active sources whose time has come, recurses, deletes marked sources.
    // Children added after the pass started are not visited by it.
    void CheckChildren();
    // Pre-order search of the subtree, this node first; marked sources are found.
    CTimeSource* FindSourceWithId(int id);
    // Adds the number of nodes of the subtree, this one included, to n.
    void Count(int& n);

    int GetId() const { return m_id; }
    eTimeSourceType GetType() const { return m_type; }
    cOwningArrayDelete<CConfigurableTimeSource*>& GetChildren() { return m_children; }
    int GetNumChildren() const { return static_cast<int>(m_children.m_length); }
    CConfigurableTimeSource* GetChild(int i) const { return m_children.m_pArray[i]; }
    // Position of child, or -1.
    int GetIndexOfChild(const CConfigurableTimeSource* child) const;
    // Microseconds received and not yet handed on (a root), or the time of the
    // last tick (a configurable source).
    long long GetPendingTime() const { return m_pending; }

    // The id counter: the next source's id.
    static int idCtr;

protected:
    // A source below a root: takes the next id.
    explicit CTimeSource(eTimeSourceType type);

    long long m_pending = 0;
    cOwningArrayDelete<CConfigurableTimeSource*> m_children;
    eTimeSourceType m_type;
    int32_t m_id;
};

// A node with a state: the game root (type 1) and the base of configurable sources.
class CStatefulTimeSource : public CTimeSource {
public:
    // The game root: id as for a root, type 1, state 1.
    explicit CStatefulTimeSource(eTimeSource id);

    // State 1 on this node and every descendant (the game root's form;
    // configurable sources first soft-reset a finished source).
    virtual void Start();
    // 1 -> 2 on this node and every descendant; other states stay.
    void Pause();
    // 2 -> 1 on this node and every descendant; other states stay.
    void Resume();
    // Sets the state of this node and of every descendant.
    void PropagateState(eTimeSourceState state);
    eTimeSourceState GetState() const { return m_state; }

protected:
    explicit CStatefulTimeSource(eTimeSourceType type);
    // Applies f to the state of this node and every stateful descendant.
    template <typename F> void ForEachState(F f);

    eTimeSourceState m_state = eTimeSourceState_Initial;
};

// Keeps a time source's callback method alive: a collected object (kind 7)
// that is a global root from construction until Detach.
class TSCallback_GCProxy : public OvObjectBase {
public:
    explicit TSCallback_GCProxy(CScriptRef* method);
    ~TSCallback_GCProxy() override = default;

    // Out of the global roots; the collector frees it later.
    void Detach();

    // The base marking; when that marked the proxy now, queues the method.
    bool Mark4GC(uint32_t* bitmap, int bitCount) override;
    void Free(bool reuse) override;
    void ThreadFree(bool reuse, GCContext* ctx) override;

    CScriptRef* m_pMethod;
};

// A script-made source.
class CConfigurableTimeSource : public CStatefulTimeSource {
public:
    // Unconfigured: next id, timer 0, period 1, state 0, expiry type 1, no
    // callback or arguments, not marked, not locked.
    explicit CConfigurableTimeSource(CTimeSource* parent);
    // Clears the parent link, detaches the callback proxy and the argument
    // copy (the collector frees both later) and deletes the children.
    ~CConfigurableTimeSource() override;

    void Destroy(CTimeSource* source) override;
    CTimeSource* GetDestroyingSource() override;
    void Tick(long long delta) override;
    CConfigurableTimeSource* FindLockedSource() override;
    void MarkForDestruction(bool recursive) override;
    // A finished source is soft-reset first (completed count kept); then state
    // 1 on this source and every descendant (descendants are not reset).
    void Start() override;

    // Validates (nothing changes when an error is raised; false when OvError
    // returned), then stores the settings, replaces the callback and the
    // argument copy, and resets this source and its descendants to state 0.
    bool Reconfigure(double period, eTimeSourceUnits units, RValue* callback, RValue* args, long long reps,
                     eTimeSourceExpiryType expiry);
    // While started and repetitions remain: state 3 and timer 0; then every
    // child, recursively.
    void Stop();
    // State 0 here and below; timer, remaining and completed counts reset here only.
    void Reset();
    // State 0, timer 0, remaining = repetitions.
    void SoftReset();
    bool HasFinished() const { return m_repsRemaining == 0; }

    // The period in seconds (units 0) or steps (units 1).
    double GetPeriod() const;
    eTimeSourceUnits GetUnits() const { return m_units; }
    long long GetRepsCompleted() const { return m_repsCompleted; }
    long long GetRepsRemaining() const { return m_repsRemaining; }
    long long GetReps() const { return m_reps; }
    eTimeSourceExpiryType GetExpiryType() const { return m_expiryType; }
    // Period minus timer, at least 0, in seconds or steps.
    double GetTimeRemaining() const;
    CTimeSource* GetParent() const { return m_pParent; }
    bool IsLocked() const { return m_locked; }
    bool IsMarkedForDestruction() const { return m_markedForDestruction; }
    // The timer (microseconds or steps) and the period in the same unit.
    long long GetTimer() const { return m_timer; }
    long long GetPeriodRaw() const { return m_period; }
    int GetArgCount() const { return m_argCount; }
    const RValue& GetCallback() const { return m_callback; }

    // Counts one repetition, rolls the timer over or finishes, then calls the
    // callback with the global object as self and other.
    virtual void HandleExpiry();
    // The test and expiry of this source, then CheckChildren, without removals.
    void Check();
    // Active and due: timer at least period, or (expiry type 0, seconds) less
    // than half the last tick's time remaining.
    bool Expired() const;
    bool ShouldExpireEarly() const;

    // The period in the unit's internal measure: microseconds (at least 1,
    // from 1e-6 s) or steps (at least 1), truncated, capped below 2^63; NaN
    // gives the minimum.
    static long long ConvertPeriod(double period, eTimeSourceUnits units);
    // Raises the validation errors (and writes the warnings) in order; false
    // when an error was raised and OvError returned.
    static bool ValidateInputs(double period, eTimeSourceUnits units, RValue* callback, RValue* args,
                               long long reps, eTimeSourceExpiryType expiry);

protected:
    void IncrementTimer(long long delta);
    void HandleReps();
    void RolloverTimer();
    void InvokeCallback();
    void DetachCallback();
    void AttachCallback(RValue* callback);
    void AttachArgs(RValue* args);
    void DetachArgs();
    // Objects whose release waits until the running callback returns.
    void Retire(OvObjectBase* obj);
    void ReleaseRetired();

    friend class CTimeSource;
    friend struct TimeSourceLock;

    long long m_timer = 0;
    long long m_period = 1;
    bool m_markedForDestruction = false;
    CTimeSource* m_pParent;
    TSCallback_GCProxy* m_pCallbackProxy = nullptr;
    RValue m_callback;
    RefDynamicArrayOfRValue* m_pArgs = nullptr;
    RValue** m_ppArgs = nullptr;
    int32_t m_argCount = 0;
    eTimeSourceUnits m_units = eTimeSourceUnits_Seconds;
    long long m_reps = 1;
    long long m_repsRemaining = 1;
    long long m_repsCompleted = 0;
    eTimeSourceExpiryType m_expiryType = eTimeSourceExpiry_After;
    bool m_locked = false;
    // Proxies and argument copies replaced while the callback ran.
    OvObjectBase** m_ppRetired = nullptr;
    int32_t m_retiredCount = 0;
};

// A "call_later" source: on its last expiry it is marked (state stays 1) and
// the check pass deletes it.
class CSelfDestructingTimeSource : public CConfigurableTimeSource {
public:
    explicit CSelfDestructingTimeSource(CTimeSource* parent);
    ~CSelfDestructingTimeSource() override = default;
    void HandleExpiry() override;
};

extern CTimeSource g_GlobalTimeSource;
extern CStatefulTimeSource g_GameTimeSource;
extern CTimeSource g_SDTimeSourceParent;

// The frame loop's feed: adds the frame's real elapsed microseconds to the
// global and self-deleting roots.
void TimeSource_FeedFrame(long long elapsed);
// The time-source phase of the step: hands the fed real time to the global and
// self-deleting trees and stepDelta (the step's delta time, microseconds) to
// the game tree, then checks the global, self-deleting and game trees in that
// order, running the callbacks of expired sources.
void TimeSource_RunPhase(long long stepDelta);
// Tests only: deletes every source, clears the roots' pending time, sets the
// game root active and the id counter back to 3.
void TimeSource_ResetAll();
