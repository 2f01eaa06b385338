// With profiling on, a script call enters a script node (kind 1) named by its
// code and leaves it on return.
#include <string>
#include <utility>
#include <vector>

#include "engine/script/script_services.h"
#include "tests/script/vm/vm_program_fixture.h"

namespace {

using vmfixture::VMProgramTest;

std::vector<std::pair<int, int>> g_nodes; // (kind, id); (-1, -1) for a leave

class VMProfileTest : public VMProgramTest {
protected:
    void SetUp() override {
        VMProgramTest::SetUp();
        g_nodes.clear();
        g_ScriptServices.profilerPush = [](int kind, int id) { g_nodes.emplace_back(kind, id); };
        g_ScriptServices.profilerPop = [] { g_nodes.emplace_back(-1, -1); };
        g_bProfile = true;
    }
    void TearDown() override {
        g_bProfile = false;
        VMProgramTest::TearDown();
    }
};

TEST_F(VMProfileTest, ScriptCallsEnterScriptNodes) {
    const int script = Script("push.d 2\nconv.d.v\nret.v");
    Run("call.i " + std::to_string(script) + ", 0\npopz.v");
    ASSERT_FALSE(g_nodes.empty());
    bool entered = false;
    for (const auto& [kind, id] : g_nodes)
        if (kind == 1) entered = true;
    EXPECT_TRUE(entered) << "a script call is a script node";
    for (const auto& [kind, id] : g_nodes)
        EXPECT_NE(kind, 0) << "no builtin node for a script call";
}

} // namespace
