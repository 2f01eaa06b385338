// Fuzz target of the bytecode interpreter: any bytes become a code block
// (little-endian words). The decoding checks it; code that passes runs under
// an instruction limit with errors suppressed, as the debugger's expressions
// do, so every path the checker lets through is executed. "--write-seeds DIR"
// writes small well-formed programs and stops.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/host/engine_services.h"
#include "engine/script/code/code.h"
#include "engine/script/code/function_table.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/gc/gc_collector.h"
#include "engine/script/value/rvalue.h"
#include "engine/script/vm/vm_buffer.h"
#include "engine/script/vm/vm_exec.h"
#include "engine/support/memory/memory_manager.h"
#include "fuzz/seed_option.h"

namespace {

using Words = std::vector<uint32_t>;

uint32_t W(uint32_t op, uint32_t t1 = 0, uint32_t t2 = 0, uint32_t low = 0) {
    return (op << 24) | (t2 << 20) | (t1 << 16) | (low & 0xFFFF);
}

void WriteSeeds(const std::string& dir) {
    std::filesystem::create_directories(dir);
    const uint32_t op = VM_OPERAND_BIT;
    std::vector<Words> seeds = {
        // pushi 3; conv.i.v; ret.v
        {W(eVMO_PushImmediate, eVMT_Int16, 0, 3), W(eVMO_Conv, eVMT_Int32, eVMT_Variable),
         W(eVMO_Ret, eVMT_Variable)},
        // a loop: pushi 1; bt -1 ... with the branch back
        {W(eVMO_PushImmediate, eVMT_Int16, 0, 1), (eVMO_BranchTrue << 24) | 0x7FFFFF, W(eVMO_Exit)},
        // push.d 1.5; push.d 2; add.d.d; popz.d; exit
        {W(eVMO_Push, eVMT_Double) | op, 0, 0x3FF80000, W(eVMO_Push, eVMT_Double) | op, 0, 0x40000000,
         W(eVMO_Add, eVMT_Double, eVMT_Double), W(eVMO_PopNull, eVMT_Double), W(eVMO_Exit)},
        // call builtin 0 with no arguments; popz.v; with (self) {}; exit
        {W(eVMO_Call, eVMT_Int32) | op, 0, W(eVMO_PopNull, eVMT_Variable),
         W(eVMO_PushImmediate, eVMT_Int16, 0, 0xFFFF), (eVMO_PushEnv << 24) | 1, (eVMO_PopEnv << 24) | 0,
         W(eVMO_Exit)},
    };
    for (size_t i = 0; i < seeds.size(); ++i) {
        std::ofstream out(dir + "/seed" + std::to_string(i), std::ios::binary);
        out.write(reinterpret_cast<const char*>(seeds[i].data()), (std::streamsize)(seeds[i].size() * 4));
    }
}

void F_Nothing(RValue&, CInstance*, CInstance*, int, RValue*) {}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    HandleWriteSeeds(*argc, *argv, WriteSeeds);
    Engine_ResetForTests();
    Function_Add("nothing", F_Nothing, -1, false);
    // The engine's tables give back what the runs added (names among them)
    // before the leak check at exit.
    atexit(Engine_ResetForTests);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The code is copied so a read past its end is seen by the sanitizer.
    size_t bytes = size & ~(size_t)3;
    unsigned char* code =
        static_cast<unsigned char*>(MemoryManager::Alloc(bytes + 1, __FILE__, __LINE__, false));
    memcpy(code, data, bytes);
    CCode* entry = new CCode(0, false);
    entry->m_pVM = new VMBuffer((int)bytes, 8, 0, code);
    if (entry->m_pVM->convertBuffer()) {
        g_fSuppressErrors = true;
        g_VMInstructionLimit = g_InstructionCount + 20000;
        RValue result;
        InitUndefined(result);
        try {
            VM::Exec(entry, nullptr, nullptr, &result, nullptr, 0, nullptr, 0, nullptr);
        } catch (const OvFRLException&) {
            // a script exception nothing caught leaves the run: allowed
        }
        FREE_RValue(&result);
    }
    // A static struct the run asked for is a collector object: a collection
    // frees it, as the game's frame loop does.
    bool madeStatic = entry->m_pStatic != nullptr;
    delete entry; // and its buffer, which owns the copy
    if (madeStatic) GC_CollectEverything();
    return 0;
}
