// The bytecode interpreter's start-up (second start-up pass) and shutdown
// (Quit). Its runs reach the rest of the script runtime through
// g_ScriptServices. Main thread.
#pragma once

namespace VM {
void Init();
void Quit();
} // namespace VM
