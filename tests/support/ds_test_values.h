// Owned script values and a clean table state for the data-structure tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/script/code/ov_error.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/rvalue.h"
#include "engine/support/ds/ds_handles.h"
#include "engine/support/memory/memory_manager.h"

namespace dstest {

// A value released when it goes out of scope.
struct Val {
    RValue v;
    Val() {
        v.v64 = 0;
        v.flags = 0;
        v.kind = VALUE_UNDEFINED;
    }
    explicit Val(double x) : Val() {
        v.val = x;
        v.kind = VALUE_REAL;
    }
    explicit Val(const char* text) : Val() { OvCreateString(&v, text); }
    static Val Kind(uint32_t kind, int64_t payload) {
        Val r;
        r.v.kind = kind;
        r.v.v64 = payload;
        return r;
    }
    ~Val() { FREE_RValue(&v); }
    Val(const Val& o) : Val() { COPY_RValue(&v, &o.v); }
    Val& operator=(const Val&) = delete;
};

inline std::string Text(const RValue* v) {
    if (v == nullptr || (v->kind & MASK_KIND_RVALUE) != VALUE_STRING || v->pRefString == nullptr ||
        v->pRefString->get() == nullptr)
        return "<not a string>";
    return v->pRefString->get();
}

// Takes a text the structures hand out (memory-manager owned).
inline std::string Take(char* text) {
    std::string s = text != nullptr ? text : "";
    MemoryManager::Free(text);
    return s;
}

// Releases a table's slot array and forgets its used slots.
template <typename T> void ForgetTable(cARRAY_STRUCTURE<T>& table, int& used) {
    MemoryManager::Free(table.pArray);
    table.pArray = nullptr;
    table.Length = 0;
    used = 0;
}

// Destroys every structure and puts the tables back as a fresh process has
// them (no slots), so slot numbers and table sizes do not depend on earlier
// tests.
inline void ResetDsTables() {
    FreeAllDataStructures();
    using namespace Function_Data_Structures;
    ForgetTable(themaps, mapnumb);
    ForgetTable(thelists, listnumb);
    ForgetTable(thestacks, stacknumb);
    ForgetTable(thequeues, queuenumb);
    ForgetTable(theprio, prionumb);
    ForgetTable(thegrids, gridnumb);
}

// Every test starts and ends with empty tables and errors shown, not thrown.
struct DsTest : ::testing::Test {
    void SetUp() override {
        ResetDsTables();
        g_fErrorsThrow = false;
    }
    void TearDown() override {
        ResetDsTables();
        g_fErrorsThrow = false;
    }
};

} // namespace dstest
