// Struct property get and put through the object model, against a plain
// std::unordered_map<std::string, double>, for 10 and 200 properties.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/script/code/function_table.h"
#include "engine/script/object/object_model.h"
#include "engine/script/code/variable_names.h"

namespace {

std::vector<std::string> Names(int n) {
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i)
        names.push_back("field" + std::to_string(i));
    return names;
}

OvObjectBase* MakeStruct(const std::vector<std::string>& names) {
    RValue v;
    JS_StandardBuiltInObjectConstructor(v, nullptr, nullptr, 0, nullptr);
    for (size_t i = 0; i < names.size(); ++i) {
        RValue x{};
        x.val = (double)i;
        x.kind = VALUE_REAL;
        JS_Object_Put(v.pObj, &x, names[i].c_str(), false);
    }
    return v.pObj;
}

void BM_ObjectModelGetPut(benchmark::State& state) {
    Variable_Names_Reset();
    Code_Variable_Init(8, 8, 0);
    auto names = Names((int)state.range(0));
    OvObjectBase* obj = MakeStruct(names);
    size_t i = 0;
    for (auto _ : state) {
        const char* name = names[i++ % names.size()].c_str();
        RValue out;
        F_JS_Object_Get(obj, &out, name);
        out.val += 1;
        JS_Object_Put(obj, &out, name, false);
        benchmark::DoNotOptimize(out);
    }
    Variable_Names_Reset();
}
BENCHMARK(BM_ObjectModelGetPut)->Arg(10)->Arg(200);

void BM_UnorderedMapGetPut(benchmark::State& state) {
    auto names = Names((int)state.range(0));
    std::unordered_map<std::string, double> map;
    for (size_t i = 0; i < names.size(); ++i)
        map[names[i]] = (double)i;
    size_t i = 0;
    for (auto _ : state) {
        const char* name = names[i++ % names.size()].c_str();
        double x = map.find(name)->second + 1;
        map[name] = x;
        benchmark::DoNotOptimize(x);
    }
}
BENCHMARK(BM_UnorderedMapGetPut)->Arg(10)->Arg(200);

} // namespace
