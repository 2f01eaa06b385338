// The bytecode machine on two small programs, assembled from the writer's text
// notation and run through VM::Exec as a loaded game runs them: a loop adding
// one local to another 10^7 times (s = s + x, with its counter in a local),
// and fib(30) as a script calling itself. Beside each, the same program as
// plain C++ (bench/lua_reference_bench.cpp holds the scripting-language
// references).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/host/engine_services.h"
#include "engine/runner/load/script_main.h"
#include "engine/script/code/code.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/code/variable_names.h"
#include "engine/script/object/method_call.h"
#include "engine/script/script_services.h"
#include "engine/script/value/rvalue.h"
#include "engine/script/vm/vm_exec.h"
#include "tests/script/vm/assembled_code.h"
#include "tools/datafile/bytecode_text.h"

namespace {

// Assembled programs as code objects, the scripts among them in the script
// table (ids from 100000); the engine is reset around it.
class VmPrograms {
public:
    VmPrograms() {
        Engine_ResetForTests();
        VM_Reset();
        g_fErrorsThrow = true;
        g_nLocalVariables = 8;
    }
    ~VmPrograms() {
        Script_Main_items = nullptr;
        Script_Main_number = 0;
        for (CScript* s : scripts_)
            delete s; // each owns its code object
        VM_Reset();
        Engine_ResetForTests();
    }
    VmPrograms(const VmPrograms&) = delete;
    VmPrograms& operator=(const VmPrograms&) = delete;

    CCode* Code(const std::string& text, int args = 0) {
        owned_.emplace_back(vmfixture::CodeOver(Assemble(text), (int)bytes_.size(), args, "bench"));
        return owned_.back().get();
    }
    // The id the next Script call returns.
    int NextScriptId() const { return 100000 + (int)scripts_.size(); }
    int Script(const std::string& text, int args) {
        auto* script = new CScript();
        script->m_pName = "frl_Script_bench";
        script->m_pCode =
            vmfixture::CodeOver(Assemble(text), (int)bytes_.size(), args, "bench"); // owned by it
        scripts_.push_back(script);
        Script_Main_items = scripts_.data();
        Script_Main_number = (int)scripts_.size();
        return NextScriptId() - 1;
    }
    // The value the run leaves on top (unset when none).
    static double Run(CCode* code) {
        RValue result;
        InitUnset(result);
        VM::Exec(code, nullptr, nullptr, &result, nullptr, 0, nullptr, 0, nullptr);
        double value = KindOf(result) == VALUE_UNSET ? -1 : result.asReal();
        FREE_RValue(&result);
        return value;
    }

private:
    std::vector<unsigned char>& Assemble(const std::string& text) {
        datafile::bytecode::Program program = datafile::bytecode::AssembleText(text);
        bytes_.push_back(
            std::make_unique<std::vector<unsigned char>>(program.bytes.begin(), program.bytes.end()));
        return *bytes_.back();
    }

    std::vector<std::unique_ptr<std::vector<unsigned char>>> bytes_;
    std::vector<std::unique_ptr<CCode>> owned_;
    std::vector<CScript*> scripts_;
};

constexpr int kSumCount = 10000000;
constexpr double kSumStep = 1.5;
constexpr int kFibArgument = 30;
constexpr double kFibResult = 832040;

// s = 0; x = 1.5; i = 0; while (i < n) { s = s + x; i = i + 1 } -> s
std::string SumLoopText(int count) {
    return "push.d 0\npop.v.d local.#100001\n"
           "push.d " +
           std::to_string(kSumStep) +
           "\npop.v.d local.#100002\n"
           "push.e 0\npop.v.i local.#100003\n"
           "b test\n"
           "loop:\n"
           "pushloc.v local.#100001\npushloc.v local.#100002\nadd.v.v\npop.v.v local.#100001\n"
           "pushloc.v local.#100003\npush.e 1\nadd.i.v\npop.v.v local.#100003\n"
           "test:\n"
           "pushloc.v local.#100003\npush.i " +
           std::to_string(count) +
           "\ncmp.i.v lt\nbt loop\n"
           "pushloc.v local.#100001\n";
}

// fib(n): n < 2 ? n : fib(n - 1) + fib(n - 2), calling itself as script `self`.
std::string FibText(int self) {
    const std::string n = "push.v arg.#" + std::to_string(g_nStartGlobalVariables + 2) + "\n";
    const std::string call = "call.i " + std::to_string(self) + ", 1\n";
    return n + "push.e 2\ncmp.i.v lt\nbf recurse\n" + n + "ret.v\nrecurse:\n" + n + "push.e 1\nsub.i.v\n" +
           call + n + "push.e 2\nsub.i.v\n" + call + "add.v.v\nret.v\n";
}

void BM_VmSumLoop(benchmark::State& state) {
    VmPrograms programs;
    CCode* code = programs.Code(SumLoopText(kSumCount));
    for (auto _ : state) {
        double s = VmPrograms::Run(code);
        if (s != kSumCount * kSumStep) state.SkipWithError("wrong sum");
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_VmSumLoop)->Unit(benchmark::kMillisecond);

void BM_VmFib30(benchmark::State& state) {
    VmPrograms programs;
    int fib = programs.Script(FibText(programs.NextScriptId()), 1);
    CCode* code = programs.Code("push.e " + std::to_string(kFibArgument) + "\nconv.i.v\ncall.i " +
                                std::to_string(fib) + ", 1\n");
    for (auto _ : state) {
        double r = VmPrograms::Run(code);
        if (r != kFibResult) state.SkipWithError("wrong fib(30)");
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_VmFib30)->Unit(benchmark::kMillisecond);

// The same two programs in C++: a serial chain of double additions, and the
// recursion kept out of line.
void BM_CppSumLoop(benchmark::State& state) {
    for (auto _ : state) {
        volatile double step = kSumStep; // not a constant to the compiler
        double s = 0, x = step;
        for (int i = 0; i < kSumCount; ++i)
            s = s + x;
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_CppSumLoop)->Unit(benchmark::kMillisecond);

[[gnu::noipa]] double Fib(double n) {
    return n < 2 ? n : Fib(n - 1) + Fib(n - 2);
}

void BM_CppFib30(benchmark::State& state) {
    for (auto _ : state) {
        volatile double n = kFibArgument;
        double r = Fib(n);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_CppFib30)->Unit(benchmark::kMillisecond);

} // namespace
