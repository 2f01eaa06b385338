// A running room with the world builtins registered as the program registers
// them, calls by name with a calling instance, and script lists in the
// list table.
#pragma once

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/script/code/function_table.h"
#include "engine/support/ds/ds_handles.h"
#include "engine/support/ds/ds_list.h"
#include "engine/world/builtin_families.h"
#include "tests/builtins/call_by_name.h"
#include "tests/runner/collision/command_fixture.h"

namespace worldquery {

class WorldQueryTest : public cmdfixture::CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        InitGameFunctions();
    }
    void TearDown() override {
        for (int index : lists_) {
            delete thelists.pArray[index];
            thelists.pArray[index] = nullptr;
        }
        CommandTest::TearDown();
    }

    // Calls the builtin with self and other as the calling code's.
    static OvRValue Call(CInstance* self, const char* name, std::vector<OvRValue> args,
                         CInstance* other = nullptr) {
        return CallBuiltinAs(self, other, name, std::move(args));
    }
    static double Number(CInstance* self, const char* name, std::vector<OvRValue> args) {
        OvRValue r = Call(self, name, std::move(args));
        EXPECT_EQ(KindOf(r), VALUE_REAL) << name;
        return r.val;
    }

    // A script list in the list table; its index.
    int NewList() {
        const int index = DsTableFreeSlot(thelists, listnumb);
        thelists.pArray[index] = new CDS_List();
        lists_.push_back(index);
        return index;
    }
    static CDS_List* List(int index) { return thelists.pArray[index]; }

    // The instance id a reference value holds; -1 for any other value.
    static int RefId(const RValue& v) {
        return KindOf(v) == VALUE_REF ? static_cast<int>(static_cast<uint32_t>(v.v64)) : -1;
    }

    std::vector<int> lists_;
};

} // namespace worldquery
