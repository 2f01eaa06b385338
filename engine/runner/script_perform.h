// Running a script of the data file by number for an instance (timeline
// moments, and callers that hold a script number). Main thread only.
#pragma once

#include "engine/script/rvalue.h"

class CInstance;

// Runs script number `script` for self and other with argc arguments (args
// may be null when argc is 0); its value goes to result. A compiled script
// calls its function from the compiled-code table, otherwise its code object
// runs. False, and nothing runs, when the number names no script.
// Script exceptions propagate.
bool Script_Perform(int script, CInstance* self, CInstance* other, int argc, RValue* result, RValue* args);
