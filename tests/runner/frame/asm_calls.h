// Bytecode text for writer-made games (escaped for a JSON string): an integer
// argument, and a call whose result is dropped, its arguments given first to
// last (they go on the stack last first).
#pragma once

#include <string>
#include <vector>

namespace asmtext {

inline std::string Int(int n) {
    return "push.i " + std::to_string(n) + "\\nconv.i.v\\n";
}
inline std::string Call(const char* name, std::vector<std::string> args) {
    std::string out;
    for (auto it = args.rbegin(); it != args.rend(); ++it)
        out += *it;
    return out + "call.i " + name + ", " + std::to_string(args.size()) + "\\npopz.v\\n";
}

} // namespace asmtext
