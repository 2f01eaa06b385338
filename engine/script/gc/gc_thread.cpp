// The "GC Thread": frees the contents of swept objects one whole batch at a
// time, and the main thread's side of the hand-off.
#include <atomic>
#include <thread>

#include "engine/support/console.h"
#include "engine/script/gc/gc_collector.h"
#include "engine/script/gc/gc_local.h"
#include "engine/script/object/object_base.h"
#include "engine/script/value/script_array.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/ov_assert.h"
#include "engine/support/threads/thread.h"
#include "engine/support/threads/timing.h"

CThread* g_pGCThread = nullptr;

namespace {
Mutex* s_pGCThreadMutex = nullptr;
// The game clock belongs to the main thread; the thread reads its rate here.
std::atomic<double> s_frameRate{30.0};

bool ThreadRunning() {
    return g_pGCThread != nullptr && g_pGCThread->IsRunning();
}

bool BatchWaiting() {
    return g_ObjectGCcleanframe.load(std::memory_order_acquire) <
           g_ObjectGCbuildframe.load(std::memory_order_acquire);
}
} // namespace

void GCPublishFrameRate() {
    s_frameRate.store(g_GameTimer.GetFPS(), std::memory_order_relaxed);
}

void GCFreeContextArrays() {
    GCContext& ctx = g_GCContext;
    for (int i = ctx.m_arrayCount - 1; i >= 0; --i) {
        RefDynamicArrayOfRValue* array = ctx.m_ppArrays[i];
        if (array == nullptr) {
            dbg_csol.Output("NULL array found in free list\n");
            OV_ASSERT_NAMED(false, "false", "Files/Code/VM_Exec", 1020);
            continue;
        }
        delete array;
    }
    ctx.m_arrayCount = 0;
    for (int i = ctx.m_blockCount - 1; i >= 0; --i)
        MemoryManager::Free(ctx.m_ppBlocks[i]);
    ctx.m_blockCount = 0;
}

void GCRunBatch() {
    // The main thread released what the previous batch's release list named
    // before it handed this batch over: its arrays and blocks may go now.
    GCFreeContextArrays();
    int n = g_ObjectsToGCSizeSnapshot;
    for (int i = 0; i < n; ++i)
        OvObjectBase::ThreadFree(g_pObjectsToGC[i], false, &g_GCContext);
    g_ObjectGCcleanframe.fetch_add(1, std::memory_order_release);
}

void GCRunBatchWithoutThread() {
    if (!ThreadRunning() && BatchWaiting()) GCRunBatch();
}

void GCThreadFunc(CThread* thread) {
    if (thread->QuitRequested()) return;
    int64_t previousStart = 0, deadline = 0;
    bool havePrevious = false, haveDeadline = false, haveSleep = false;
    double sleep = 0.0;
    for (;;) {
        bool waiting = BatchWaiting();
        int64_t now = Timing_Time(); // read after the test, so the batch's time is all after it
        if (havePrevious) {
            double fps = s_frameRate.load(std::memory_order_relaxed);
            if (fps < 2.0) fps = 1.0;
            int64_t frameLength = (int64_t)(1000000.0 / fps);
            int64_t window = waiting ? now - previousStart : frameLength;
            if (window > frameLength) window = frameLength;
            if (window > 40000) window = 40000;
            deadline = now + window;
            haveDeadline = true;
        }
        if (waiting) GCRunBatch();
        if (haveDeadline) {
            int64_t after = Timing_Time();
            // Idle passes leave the figure of the last batch in place.
            if (waiting) g_GCThreadExecutionTime.store((int32_t)(after - now), std::memory_order_relaxed);
            if (!haveSleep) {
                sleep = 0.0;
                haveSleep = true;
            } else {
                double remaining = (double)(deadline - after);
                if (sleep > remaining * g_GCThreadFuncWaitMargin)
                    sleep = remaining * g_GCThreadFuncWaitMargin;
                else
                    sleep += (remaining - sleep) * g_GCThreadFuncWaitBlend;
                if (sleep < 0.0) sleep = 0.0;
            }
            if (sleep > 0.0) Timing_Wait((int64_t)sleep, false);
        }
        if (thread->QuitRequested()) break;
        previousStart = now;
        havePrevious = true;
    }
}

void StartGCThread() {
    if (g_pGCThread != nullptr) return;
    GCPublishFrameRate();
    s_pGCThreadMutex = new Mutex("TermMutex");
    g_pGCThread = new CThread(s_pGCThreadMutex);
    g_pGCThread->Start(GCThreadFunc, nullptr, "GC Thread", 0);
}

void EndGCThread() {
    if (g_pGCThread == nullptr) return;
    g_pGCThread->RequestQuit();
    g_pGCThread->WaitForExit();
    delete g_pGCThread;
    g_pGCThread = nullptr;
    delete s_pGCThreadMutex;
    s_pGCThreadMutex = nullptr;
}

bool IsGCThreadDone() {
    return !BatchWaiting();
}

void WaitForGCThread() {
    while (BatchWaiting()) {
        // A thread that was never started (or has stopped) would leave the
        // batch waiting for ever: free it here instead.
        if (!ThreadRunning()) {
            GCRunBatch();
            break;
        }
        std::this_thread::yield();
    }
}

void KickOffGCThread() {
    if (g_ObjectsToGCSize > 0) {
        g_ObjectsToGCSizeSnapshot = g_ObjectsToGCSize;
        g_ObjectGCbuildframe.fetch_add(1, std::memory_order_release);
    } else {
        g_GCThreadExecutionTime.store(0, std::memory_order_relaxed);
    }
}

void GCDrainThread() {
    WaitForGCThread();
    ProcessObjectDisposeList();
    ResetObjectGCList();
}

void ResetObjectGCList() {
    for (int k = 0; k < OBJECT_KIND_MAX; ++k) {
        OvObjectBase* head = g_pObjectGCFreeList[k];
        if (head == nullptr) continue;
        OvObjectBase* tail = g_pObjectGCFreeListTail[k];
        tail->m_pNext = OvObjectBase::ms_pFreeList[k];
        if (tail->m_pNext != nullptr) tail->m_pNext->m_pPrev = tail;
        OvObjectBase::ms_pFreeList[k] = head;
        g_pObjectGCFreeList[k] = nullptr;
        g_pObjectGCFreeListTail[k] = nullptr;
    }
    GCContext& ctx = g_GCContext;
    for (int i = ctx.m_releaseCount - 1; i >= 0; --i) {
        RValue* v = ctx.m_ppRelease[i];
        uint32_t kind = v->kind & MASK_KIND_RVALUE;
        if (kind == VALUE_STRING) {
            FREE_RValue(v);
        } else if (kind == VALUE_ARRAY) {
            if (v->pRefArray != nullptr) Array_DecRef(v->pRefArray);
        } else {
            dbg_csol.Output("Invalid rval found in decref list\n");
            OV_ASSERT_NAMED(false, "false", "Files/Code/VM_Exec", 872);
        }
        v->v64 = 0;
        v->flags = 0;
        v->kind = VALUE_UNSET;
        if (ctx.m_pReturnFlags[i] != 0) ctx.AddCell(v);
    }
    ctx.m_releaseCount = 0;
    if (ctx.m_pCellHead != nullptr) {
        *reinterpret_cast<RValue**>(ctx.m_pCellTail) = g_pRValueFreeList;
        g_pRValueFreeList = ctx.m_pCellHead;
        numRValueFreeList += ctx.m_cellCount;
    }
    ctx.m_pCellHead = ctx.m_pCellTail = nullptr;
    ctx.m_cellCount = 0;
    g_ObjectsToGCSize = 0;
}

void AddObjectToGCFreeList(OvObjectBase* obj) {
    if (obj == nullptr) return;
    GCGrowDoubling(g_pObjectsToGC, g_ObjectsToGCCapacity, g_ObjectsToGCSize + 1);
    g_pObjectsToGC[g_ObjectsToGCSize++] = obj;
}

void AddObjectToDisposeList(OvObjectBase* obj) {
    if (obj == nullptr) return;
    GCGrowDoubling(g_pObjectsToDispose, g_ObjectsToDisposeCapacity, g_ObjectsToDisposeSize + 1);
    g_pObjectsToDispose[g_ObjectsToDisposeSize++] = obj;
}

void ProcessObjectDisposeList() {
    for (int i = 0; i < g_ObjectsToDisposeSize; ++i) {
        OvObjectBase* obj = g_pObjectsToDispose[i];
        CallDisposeProperty(obj);
        obj->m_flags |= OBJ_FLAG_DISPOSED;
    }
    g_ObjectsToDisposeSize = 0;
}
