// Random valid bytecode from a seed, for fuzzing and testing the interpreter.
//
// Any one thread. The same seed gives the same block on every host.
#pragma once

#include "tools/datafile/bytecode_assembler.h"

#include <cstdint>

namespace datafile {
namespace bytecode {

struct RandomProgramOptions {
    int locals = 4;      // local slots #0..locals-1 (the code entry's locals count), at least 2
    int statements = 24; // statements at the outer level
    int max_depth = 3;   // nesting of ifs and loops
};

// A block that reads only what it wrote: every local is set (int32 0) first;
// it uses int32 and double constants, locals, the arithmetic, bitwise,
// conversion and comparison operators, dup and popz, if/else with forward
// branches and counted loops (at most 8 turns each), and it ends by returning
// an int32 as a value (ret.v). No references, strings or calls, so it runs
// without a data file. Division only by non-zero constants.
Program RandomProgram(uint32_t seed, const RandomProgramOptions& options = {});

} // namespace bytecode
} // namespace datafile
