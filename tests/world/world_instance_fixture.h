// A running room with four logged objects (tests/runner/collision's command
// fixture) and the instance and activation builtins registered, with calls by
// name that pass self and other.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/script/code/function_table.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ov_rvalue.h"
#include "engine/world/world_builtins.h"
#include "tests/builtins/call_by_name.h"
#include "tests/runner/collision/command_fixture.h"

namespace worldfixture {

class WorldInstanceTest : public cmdfixture::CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        RegisterInstanceBuiltins();
        RegisterActivationBuiltins();
    }

    static OvRValue Call(const char* name, CInstance* self, std::vector<OvRValue> args = {}) {
        return CallBuiltinAs(self, nullptr, name, std::move(args));
    }
    static double Number(const char* name, CInstance* self, std::vector<OvRValue> args = {}) {
        OvRValue r = Call(name, self, std::move(args));
        EXPECT_EQ(r.kind, VALUE_REAL) << name;
        return r.val;
    }
    // The low word of a ref result (a failure for any other kind).
    static int32_t RefId(const OvRValue& r) {
        EXPECT_EQ(r.kind, VALUE_REF);
        EXPECT_EQ(static_cast<uint64_t>(r.v64) >> 32, 0x7FF80000u);
        return static_cast<int32_t>(r.v64 & 0xFFFFFFFF);
    }
    static OvRValue Undefined() {
        OvRValue v;
        InitUndefined(v);
        return v;
    }
};

} // namespace worldfixture
