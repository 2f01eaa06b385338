// The code checker decoding runs once per code block, so that the run loops
// and handlers need no checks of their own for what it proves: every operand
// inside the code, every branch onto an instruction word, the types each
// opcode accepts, the builtin ids and string indices it names, and, by
// walking every path, the class of every stack entry at every instruction.
//
// Stack entries are tracked by class, which is what memory safety needs:
// 4 plain bytes, 8 plain bytes, a value (16 bytes, may hold references), a
// string record pointer (8 bytes, owns a count), and a with-frame (opaque, at
// most 40 bytes). A declared type matches an entry of its class. Paths that
// meet must agree on every class. A 4-byte entry pushed as a constant keeps
// its value, so that the targets -9 and -10 and the operands of try hooks can
// be proved.
//
// Entry points: offset 0; then every instruction no path reaches that checks
// out with an empty stack (the starts of functions sharing the block); and
// the catch and finally blocks named by constant try-hook operands, entered
// with the stack as before the hook's arguments plus the thrown value.
#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "engine/script/code/function_table.h"
#include "engine/script/vm/vm_buffer.h"
#include "engine/script/vm/vm_exec.h"
#include "engine/script/vm/vm_handlers.h"
#include "engine/script/vm/vm_local.h"
#include "engine/support/memory/memory_manager.h"

namespace {

enum Cls : uint8_t {
    C_NONE = VM_CLS_NONE,
    C_4 = VM_CLS_4,
    C_8 = VM_CLS_8,
    C_VALUE = VM_CLS_VALUE,
    C_STRING = VM_CLS_STRING,
    C_ENV = VM_CLS_ENV
};

struct Entry {
    uint8_t cls;
    bool known;
    int32_t value;
    bool operator==(const Entry& o) const {
        return cls == o.cls && known == o.known && (!known || value == o.value);
    }
};
using State = std::vector<Entry>; // back() is the top

constexpr int kMaxEntries = 0x2000;
constexpr int kEnvBytes = 40;

int Bytes(uint8_t cls) {
    switch (cls) {
    case C_4:
        return 4;
    case C_8:
    case C_STRING:
        return 8;
    case C_VALUE:
        return 16;
    case C_ENV:
        return kEnvBytes;
    default:
        return 0;
    }
}

uint8_t ClassOf(uint32_t type) {
    switch (type) {
    case eVMT_Double:
    case eVMT_Int64:
        return C_8;
    case eVMT_Float:
    case eVMT_Int32:
    case eVMT_Bool:
        return C_4;
    case eVMT_Variable:
        return C_VALUE;
    case eVMT_String:
    case eVMT_PatchString:
        return C_STRING;
    default:
        return C_NONE;
    }
}

bool InSet(uint32_t v, std::initializer_list<uint32_t> set) {
    for (uint32_t x : set)
        if (x == v) return true;
    return false;
}

// Result class of a typed two-operand operator by declared pair; C_NONE when
// the pair has no result slot for it.
uint8_t BinaryResult(uint32_t op, uint32_t pair) {
    if (InSet(pair, {0x00, 0x02, 0x03, 0x20, 0x23, 0x30, 0x32, 0x33})) return C_8;
    if (InSet(pair, {0x05, 0x25, 0x50, 0x52, 0x55})) return C_VALUE;
    if (pair == 0x22) return C_4;
    switch (op) {
    case eVMO_Add:
        if (pair == 0x06 || pair == 0x36) return C_8;
        if (pair == 0x66) return C_STRING;
        if (pair == 0x26) return C_4;
        [[fallthrough]];
    case eVMO_Sub:
    case eVMO_Mul:
        return InSet(pair, {0x35, 0x53, 0x56, 0x65}) ? C_VALUE : C_NONE;
    case eVMO_Div:
    case eVMO_Rem:
    case eVMO_Mod:
        return InSet(pair, {0x35, 0x53}) ? C_VALUE : C_NONE;
    case eVMO_Xor:
        if (pair == 0x44) return C_4;
        return InSet(pair, {0x35, 0x53}) ? C_VALUE : C_NONE;
    case eVMO_And:
    case eVMO_Or:
        if (pair == 0x44) return C_4;
        return InSet(pair, {0x35, 0x45, 0x53, 0x54}) ? C_VALUE : C_NONE;
    case eVMO_Shl:
    case eVMO_Shr:
        return pair == 0x44 ? C_4 : C_NONE;
    default:
        return C_NONE;
    }
}

// Whether a two-operand operator runs in the ECMAScript mode for this nibble.
bool ScriptMode(uint32_t op, uint32_t mode) {
    switch (op) {
    case eVMO_Add:
        return mode == 1 || mode == 2;
    case eVMO_Sub:
    case eVMO_Mul:
    case eVMO_Div:
    case eVMO_Mod:
        return mode == 1;
    case eVMO_Rem:
        return false;
    default:
        return mode != 0;
    }
}

class Checker {
public:
    Checker(const unsigned char* code, int32_t size, int32_t* map) : m_code(code), m_size(size), m_map(map) {}

    bool Run(VMCheckResult* out) {
        if (!Structure()) return Report(out);
        m_states.assign(m_offsets.size(), State());
        m_after.assign(m_offsets.size(), State());
        m_seen.assign(m_offsets.size(), false);
        m_info.assign(m_offsets.size(), 0);
        if (!m_offsets.empty()) {
            if (!Walk(0, State())) return Report(out);
            m_info[0] |= VM_INFO_ENTRY_ROOT;
            // Function starts inside the block: what checks out with an empty
            // stack becomes an entry point; the rest is dead code.
            size_t budget = 64 * m_offsets.size() + 1024;
            m_stamp.assign(m_offsets.size(), 0);
            for (size_t i = 0; i < m_offsets.size() && m_steps < budget; ++i) {
                if (m_seen[i]) continue;
                ++m_attempt;
                m_journal.clear();
                m_journaling = true;
                bool ok = Walk((int32_t)i, State());
                m_journaling = false;
                if (ok) {
                    m_info[i] |= VM_INFO_ENTRY_ROOT;
                    continue;
                }
                for (auto it = m_journal.rbegin(); it != m_journal.rend(); ++it) {
                    m_seen[it->index] = it->seen;
                    m_states[it->index] = std::move(it->state);
                    m_info[it->index] = it->info;
                }
            }
        }
        out->count = (int32_t)m_offsets.size();
        out->maxDepth = m_maxDepth;
        out->offsets = static_cast<int32_t*>(
            MemoryManager::Alloc(sizeof(int32_t) * (m_offsets.size() + 1), __FILE__, __LINE__, false));
        if (!m_offsets.empty()) memcpy(out->offsets, m_offsets.data(), sizeof(int32_t) * m_offsets.size());
        out->offsets[m_offsets.size()] = m_size;
        out->info = static_cast<int32_t*>(
            MemoryManager::Alloc(sizeof(int32_t) * (m_info.size() + 1), __FILE__, __LINE__, true));
        if (!m_info.empty()) memcpy(out->info, m_info.data(), sizeof(int32_t) * m_info.size());
        out->layouts = Layouts();
        return true;
    }

private:
    // The layouts of every reached instruction, before and after it, with
    // equal layouts shared.
    VMStackLayouts Layouts() const {
        std::map<std::vector<uint8_t>, int32_t> known;
        std::vector<uint8_t> pool;
        std::vector<int32_t> offsets(2 * m_offsets.size(), -1);
        auto add = [&](const State& state) {
            std::vector<uint8_t> entry = {(uint8_t)(state.size() & 0xFF), (uint8_t)(state.size() >> 8)};
            for (const Entry& e : state)
                entry.push_back(e.cls);
            auto found = known.find(entry);
            if (found != known.end()) return found->second;
            int32_t at = (int32_t)pool.size();
            pool.insert(pool.end(), entry.begin(), entry.end());
            known.emplace(std::move(entry), at);
            return at;
        };
        for (size_t i = 0; i < m_offsets.size(); ++i) {
            if (!m_seen[i]) continue;
            offsets[2 * i] = add(m_states[i]);
            offsets[2 * i + 1] = add(m_after[i]);
        }
        VMStackLayouts out;
        out.offsets = static_cast<int32_t*>(
            MemoryManager::Alloc(sizeof(int32_t) * (offsets.size() + 1), __FILE__, __LINE__, false));
        if (!offsets.empty()) memcpy(out.offsets, offsets.data(), sizeof(int32_t) * offsets.size());
        out.pool = static_cast<uint8_t*>(MemoryManager::Alloc(pool.size() + 1, __FILE__, __LINE__, false));
        if (!pool.empty()) memcpy(out.pool, pool.data(), pool.size());
        return out;
    }

    bool Fail(const char* what, int32_t at) {
        m_what = what;
        m_at = at;
        return false;
    }
    bool Report(VMCheckResult* out) {
        out->what = m_what;
        out->offset = m_at;
        return false;
    }

    uint32_t Word(int32_t o) const { return VM_Peek<uint32_t>(m_code + o); }

    // Lengths: every instruction whole inside the code; the offset map.
    bool Structure() {
        if (m_size < 0) return Fail("negative code size", 0);
        if ((m_size & 3) != 0) return Fail("code size is not a multiple of 4", m_size);
        if (m_size > 0 && m_code == nullptr) return Fail("no code", 0);
        for (int32_t o = 0; o < m_size;) {
            uint32_t word = Word(o);
            int32_t len = VM_InstructionLength(word);
            if (len > m_size - o) return Fail("operand runs past the end of the code", o);
            m_map[o / 4] = (int32_t)m_offsets.size();
            m_offsets.push_back(o);
            o += len;
        }
        return true;
    }

    // The instruction index at a branch target, or the end (-2), or -1 when
    // the target is no instruction word.
    int32_t Target(int32_t from, int32_t displacement) const {
        int64_t t = (int64_t)from + 4 * (int64_t)displacement;
        if (t < 0 || t > m_size) return -1;
        if (t == m_size) return -2;
        return m_map[t / 4];
    }

    // Walks every path from instruction index start with state s.
    bool Walk(int32_t start, State s) {
        std::vector<std::pair<int32_t, State>> work;
        work.emplace_back(start, std::move(s));
        while (!work.empty()) {
            auto [i, state] = std::move(work.back());
            work.pop_back();
            if (i == -2) {
                if (!RunEnd(state, m_size)) return false;
                continue;
            }
            Touch(i);
            if (m_seen[i]) {
                if (!Merge(i, state)) return false;
                continue;
            }
            m_seen[i] = true;
            m_info[i] &= ~VM_INFO_TARGET_KNOWN;
            m_states[i] = state;
            ++m_steps;
            std::vector<std::pair<int32_t, State>> next;
            if (!Step(i, state, next)) return false;
            m_after[i] = state; // the stack once the instruction has had its effect
            for (auto& n : next)
                work.push_back(std::move(n));
        }
        return true;
    }

    // A second path into instruction i: the classes must agree; constants
    // that differ become unknown, and the instruction is walked again.
    bool Merge(int32_t i, const State& s) {
        State& have = m_states[i];
        if (have.size() != s.size()) return Fail("paths meet with different stack depths", m_offsets[i]);
        bool changed = false;
        for (size_t k = 0; k < s.size(); ++k) {
            if (have[k].cls != s[k].cls) return Fail("paths meet with different stack entries", m_offsets[i]);
            if (have[k].known && !(s[k].known && s[k].value == have[k].value)) {
                have[k].known = false;
                changed = true;
            }
        }
        if (!changed) return true;
        m_seen[i] = false;
        State again = have;
        return Walk(i, std::move(again));
    }

    // Where a run may end, its result is read from a value on top.
    bool RunEnd(const State& s, int32_t at) {
        if (!s.empty() && s.back().cls != C_VALUE) return Fail("code ends with a non-value on the stack", at);
        return true;
    }

    bool Pop(State& s, uint8_t cls, int32_t at, Entry* popped = nullptr) {
        if (cls == C_NONE) return true;
        if (s.empty()) return Fail("stack underflow", at);
        if (s.back().cls != cls) return Fail("stack entry has the wrong type", at);
        if (popped != nullptr) *popped = s.back();
        s.pop_back();
        return true;
    }
    bool Push(State& s, uint8_t cls, int32_t at, bool known = false, int32_t value = 0) {
        if (cls == C_NONE) return true;
        if ((int)s.size() >= kMaxEntries) return Fail("stack too deep", at);
        s.push_back(Entry{cls, known, value});
        int depth = 0;
        for (const Entry& e : s)
            depth += Bytes(e.cls);
        if (depth > m_maxDepth) m_maxDepth = depth;
        return true;
    }
    // An operand of the ECMAScript mode: types 0 to 6 by class, 9 none.
    bool PopScript(State& s, uint32_t type, int32_t at) {
        if (type == eVMT_Undefined) return true;
        if (type > eVMT_String) return Fail("operand type not allowed here", at);
        return Pop(s, ClassOf(type), at);
    }
    // A typed operand (0 to 6).
    bool PopTyped(State& s, uint32_t type, int32_t at) {
        if (type > eVMT_String) return Fail("operand type not allowed here", at);
        return Pop(s, ClassOf(type), at);
    }

    // The variable-reference part of a push or store: index, target and the
    // values targets -9 and -10 take. Sets the known-target fact.
    bool PopReference(State& s, int32_t i, uint32_t word, uint32_t ref, bool hasRef, bool read,
                      int32_t* target, bool* targetKnown) {
        int32_t at = m_offsets[i];
        bool noIndex = hasRef ? (ref & 0x80000000u) != 0 : true;
        bool immediate = hasRef ? (ref & 0x20000000u) != 0 : true;
        bool popIndex = hasRef && (!noIndex || (read && (ref & 0x10000000u) != 0));
        int32_t t = VM_Immediate(word);
        *targetKnown = true;
        if (popIndex && !Pop(s, C_4, at)) return false;
        if (!immediate) {
            Entry e{};
            if (!Pop(s, C_4, at, &e)) return false;
            *targetKnown = e.known;
            t = e.value;
            if (e.known) m_info[i] |= VM_INFO_TARGET_KNOWN;
        }
        if (hasRef && (ref & 0x40000000u) != 0) t += 100000;
        *target = t;
        if (!*targetKnown) return true;
        if (t == -10) return Pop(s, C_VALUE, at) && Pop(s, C_VALUE, at);
        if (t == -9) return Pop(s, C_VALUE, at);
        return true;
    }

    // Entries of total size bytes from the top (exactly, on entry boundaries).
    bool EntriesOf(const State& s, size_t from, int bytes, size_t* count) const {
        size_t n = 0;
        while (bytes > 0 && from + n < s.size()) {
            bytes -= Bytes(s[s.size() - 1 - from - n].cls);
            ++n;
        }
        *count = n;
        return bytes == 0;
    }

    bool Step(int32_t i, State& s, std::vector<std::pair<int32_t, State>>& next);

    // Saves what a tentative walk changes at instruction i, once per attempt.
    void Touch(int32_t i) {
        if (!m_journaling || m_stamp[i] == m_attempt) return;
        m_stamp[i] = m_attempt;
        m_journal.push_back(Saved{i, m_seen[i], m_states[i], m_info[i]});
    }
    struct Saved {
        int32_t index;
        char seen;
        State state;
        int32_t info;
    };
    std::vector<Saved> m_journal;
    std::vector<uint32_t> m_stamp;
    uint32_t m_attempt = 0;
    bool m_journaling = false;

    const unsigned char* m_code;
    int32_t m_size;
    int32_t* m_map;
    std::vector<int32_t> m_offsets;
    std::vector<State> m_states;
    std::vector<State> m_after;
    std::vector<char> m_seen;
    std::vector<int32_t> m_info;
    size_t m_steps = 0;
    int m_maxDepth = 0;
    const char* m_what = "";
    int32_t m_at = 0;
};

bool Checker::Step(int32_t i, State& s, std::vector<std::pair<int32_t, State>>& next) {
    const int32_t at = m_offsets[i];
    const uint32_t word = Word(at);
    const uint32_t op = VM_Opcode(word);
    const uint32_t t1 = VM_Type1(word), t2 = VM_Type2(word);
    const bool hasOperand = (word & VM_OPERAND_BIT) != 0;
    const int32_t len = VM_InstructionLength(word);
    const int32_t after = at + len < m_size ? m_map[(at + len) / 4] : -2;
    bool fallsThrough = true;

    auto operand32 = [&]() { return VM_Peek<uint32_t>(m_code + at + 4); };
    auto branch = [&](int32_t displacement, const State& st) {
        int32_t t = Target(at, displacement);
        if (t == -1) return Fail("branch target is not an instruction", at);
        next.emplace_back(t, st);
        return true;
    };

    if (VM_IsBreakWord(word)) {
        switch (VM_Immediate(word)) {
        case -1:
            if (s.empty() || s.back().cls != C_4) return Fail("array index check needs an int32", at);
            break;
        case -2:
        case -4:
            if (!Pop(s, C_4, at)) return false;
            if (s.empty() || s.back().cls != C_VALUE) return Fail("array access needs a value", at);
            break;
        case -3:
            if (!Pop(s, C_4, at) || !Pop(s, C_VALUE, at) || !Pop(s, C_VALUE, at)) return false;
            break;
        case -5:
            if (!Pop(s, C_4, at)) return false;
            break;
        case -6:
            if (!Push(s, C_4, at)) return false;
            break;
        case -7:
        case -8:
        case -9:
            break;
        case -10:
            if (s.empty() || s.back().cls != C_VALUE) return Fail("nullish test needs a value", at);
            if (!Push(s, C_4, at)) return false;
            break;
        case 0:
            return Fail("breakpoint word in code", at);
        default:
            return Fail("unknown break instruction", at);
        }
        next.emplace_back(after, s);
        return true;
    }

    switch (op) {
    case eVMO_Push:
        if (t1 == eVMT_Int16) {
            if (!Push(s, C_4, at, true, VM_Immediate(word))) return false;
            break;
        }
        if (t1 == eVMT_Variable) {
            int32_t target;
            bool known;
            uint32_t ref = hasOperand ? operand32() : 0;
            if (!PopReference(s, i, word, ref, hasOperand, true, &target, &known)) return false;
            if (!Push(s, C_VALUE, at)) return false;
            break;
        }
        if (!hasOperand || ClassOf(t1) == C_NONE) return Fail("push of a type without an operand", at);
        if (t1 == eVMT_String && (int32_t)operand32() >= VM_StringCount())
            return Fail("string index outside the string table", at);
        if (!Push(s, ClassOf(t1), at, t1 == eVMT_Int32, (int32_t)(t1 == eVMT_Int32 ? operand32() : 0)))
            return false;
        break;
    case eVMO_PushLocal:
    case eVMO_PushGlobal:
    case eVMO_PushBuiltin:
        if (!hasOperand || ParamSize((int)t1) != 4) return Fail("variable push without a reference", at);
        if (!Push(s, C_VALUE, at)) return false;
        break;
    case eVMO_PushImmediate:
        if (!Push(s, C_4, at, true, VM_Immediate(word))) return false;
        break;
    case eVMO_Pop: {
        if (t1 == eVMT_Int16) {
            // Move: the top entry goes down by 4 x low byte; then 4 x high byte are popped.
            if (t2 > eVMT_String) return Fail("move of an unknown type", at);
            uint8_t cls = ClassOf(t2);
            if (s.empty() || s.back().cls != cls) return Fail("stack entry has the wrong type", at);
            int down = 4 * (word & 0xFF), drop = 4 * ((word >> 8) & 0xFF);
            size_t between = 0;
            if (!EntriesOf(s, 1, down, &between)) return Fail("move does not fall on entry boundaries", at);
            Entry top = s.back();
            s.pop_back();
            s.insert(s.end() - (ptrdiff_t)between, top);
            size_t dropped = 0;
            if (!EntriesOf(s, 0, drop, &dropped)) return Fail("pop does not fall on entry boundaries", at);
            s.resize(s.size() - dropped);
            break;
        }
        if (t1 != eVMT_Int32 && t1 != eVMT_Variable) return Fail("store of an unknown form", at);
        if (!hasOperand) return Fail("store without a variable reference", at);
        uint32_t ref = operand32();
        int32_t target;
        bool known;
        if (t1 == eVMT_Int32) { // the value first
            if (!InSet(t2, {0, 2, 3, 4, 5, 6})) return Fail("store of an unknown type", at);
            if (!Pop(s, ClassOf(t2), at)) return false;
            if (!PopReference(s, i, word, ref, true, false, &target, &known)) return false;
        } else {
            if (!PopReference(s, i, word, ref, true, false, &target, &known)) return false;
            if (t2 == 8) {
                if (known &&
                    InSet((uint32_t)target, {(uint32_t)-7, (uint32_t)-11, (uint32_t)-12, (uint32_t)-13}))
                    if (!Push(s, C_VALUE, at)) return false;
            } else if (t2 != eVMT_Undefined) {
                if (!InSet(t2, {0, 2, 3, 4, 5, 6})) return Fail("store of an unknown type", at);
                if (!Pop(s, ClassOf(t2), at)) return false;
            }
        }
        break;
    }
    case eVMO_Dup: {
        uint32_t typeByte = VM_TypePair(word);
        if (typeByte > eVMT_String) break;
        if (word & 0x8000u) {
            if (typeByte != eVMT_Int32 && typeByte != eVMT_Variable)
                return Fail("swap of an unhandled type", at);
            size_t n = word & 0x7FF, m = (word >> 11) & 0xF;
            if (n + m > s.size()) return Fail("stack underflow", at);
            for (size_t k = 0; k < n + m; ++k)
                if (s[s.size() - 1 - k].cls != ClassOf(typeByte))
                    return Fail("stack entry has the wrong type", at);
            std::rotate(s.end() - (ptrdiff_t)(n + m), s.end() - (ptrdiff_t)n, s.end());
            break;
        }
        size_t count = (word & 0x7FFF) + 1;
        uint8_t cls = ClassOf(typeByte);
        if ((int)count * Bytes(cls) > VM_STACK_MARGIN) return Fail("duplicates too many entries", at);
        if (count > s.size()) return Fail("stack underflow", at);
        for (size_t k = 0; k < count; ++k)
            if (s[s.size() - 1 - k].cls != cls) return Fail("stack entry has the wrong type", at);
        State copies(s.end() - (ptrdiff_t)count, s.end());
        for (const Entry& e : copies)
            if (!Push(s, e.cls, at, e.known, e.value)) return false;
        break;
    }
    case eVMO_Conv: {
        if (word & 0x300u) {
            if (!PopScript(s, t1, at)) return false;
            if (!Push(s, (word & 0x100u) ? C_4 : C_VALUE, at)) return false;
            break;
        }
        if (t2 > eVMT_String) return Fail("conversion to an unknown type", at);
        Entry e{};
        if (t1 > eVMT_String) return Fail("operand type not allowed here", at);
        if (!Pop(s, ClassOf(t1), at, &e)) return false;
        bool keep = t1 == eVMT_Int32 && t2 == eVMT_Variable && e.known;
        if (!Push(s, ClassOf(t2), at, keep, e.value)) return false;
        break;
    }
    case eVMO_Mul:
    case eVMO_Div:
    case eVMO_Rem:
    case eVMO_Mod:
    case eVMO_Add:
    case eVMO_Sub:
    case eVMO_And:
    case eVMO_Or:
    case eVMO_Xor:
    case eVMO_Shl:
    case eVMO_Shr:
        if (ScriptMode(op, VM_Mode(word))) {
            if (!PopScript(s, t1, at) || !PopScript(s, t2, at) || !Push(s, C_VALUE, at)) return false;
        } else {
            uint8_t result = t1 <= eVMT_String && t2 <= eVMT_String ? BinaryResult(op, VM_TypePair(word))
                                                                    : (uint8_t)C_NONE;
            if (result == C_NONE) return Fail("operand types not valid for the operator", at);
            if (!PopTyped(s, t1, at) || !PopTyped(s, t2, at) || !Push(s, result, at)) return false;
        }
        break;
    case eVMO_Neg:
    case eVMO_Not: {
        uint32_t mode = VM_Mode(word);
        if (mode == 1 || mode == 2) {
            if (!PopScript(s, t1, at)) return false;
            if (!Push(s, op == eVMO_Not && mode == 1 ? C_4 : C_VALUE, at)) return false;
            break;
        }
        if (t1 > eVMT_String) break; // left alone
        if (t1 == eVMT_String) {
            if (op == eVMO_Not) return Fail("operand types not valid for the operator", at);
            if (!Pop(s, C_STRING, at) || !Push(s, C_8, at)) return false;
            break;
        }
        if (!Pop(s, ClassOf(t1), at) || !Push(s, ClassOf(t1), at)) return false;
        break;
    }
    case eVMO_Set: {
        uint32_t kind = VM_Mode(word);
        if (kind == 0) return Fail("comparison of no kind", at);
        if (kind <= 6) {
            if (t1 <= eVMT_String && !Pop(s, ClassOf(t1), at)) return false;
            if (t2 <= eVMT_String && !Pop(s, ClassOf(t2), at)) return false;
        } else if (!PopScript(s, t1, at) || !PopScript(s, t2, at)) {
            return false;
        }
        if (!Push(s, C_4, at)) return false;
        break;
    }
    case eVMO_Branch:
        fallsThrough = false;
        if (!branch(VM_Displacement(word), s)) return false;
        break;
    case eVMO_BranchTrue:
    case eVMO_BranchFalse:
        if (!Pop(s, C_4, at) || !branch(VM_Displacement(word), s)) return false;
        break;
    case eVMO_Call: {
        uint32_t argc = word & 0xFFFF;
        if (t1 == eVMT_Int32) {
            if (!hasOperand) return Fail("call without a function id", at);
            int32_t id = (int32_t)operand32();
            if (id < 0 || (id < 100000 && id >= the_numb)) return Fail("call of an unknown builtin", at);
            if (id == 499999 && argc == 0) return Fail("call by script value without the value", at);
            Entry catchOffset{}, finallyOffset{};
            for (uint32_t k = 0; k < argc; ++k) {
                Entry e{};
                if (!Pop(s, C_VALUE, at, &e)) return false;
                if (k == 0) catchOffset = e;
                if (k == 1) finallyOffset = e;
            }
            int tryHook = -1;
            if (argc == 2 && Code_Function_Find("@@try_hook@@", &tryHook) && id == tryHook) {
                if (!catchOffset.known || !finallyOffset.known)
                    return Fail("try block offsets are not constants", at);
                // A handler resumes with the stack as before the arguments
                // plus the thrown value.
                State entry = s;
                if (!Push(entry, C_VALUE, at)) return false;
                m_info[i] |= VM_INFO_TRY_SITE;
                for (int32_t offset : {catchOffset.value, finallyOffset.value}) {
                    if (offset == -1) continue;
                    if (offset < 0 || offset >= m_size || (offset & 3) != 0 || m_map[offset / 4] < 0)
                        return Fail("try handler offset is not an instruction", at);
                    int32_t h = m_map[offset / 4];
                    Touch(h);
                    m_info[h] |= VM_INFO_HANDLER_ENTRY;
                    next.emplace_back(h, entry);
                }
            }
        } else if (t1 == eVMT_Variable) {
            for (uint32_t k = 0; k < argc + 2; ++k)
                if (!Pop(s, C_VALUE, at)) return false;
        } else {
            return Fail("call of an unknown form", at);
        }
        if (!Push(s, C_VALUE, at)) return false;
        break;
    }
    case eVMO_PushEnv:
        if (word & VM_ENV_STRUCT_BIT) {
            if (!Pop(s, C_VALUE, at)) return false;
        } else {
            Entry target{};
            if (!Pop(s, C_4, at, &target)) return false;
            if (target.known) m_info[i] |= VM_INFO_TARGET_KNOWN;
            if (target.known && target.value == -9 && !Pop(s, C_VALUE, at)) return false;
        }
        if (!Push(s, C_ENV, at)) return false;
        {
            int32_t t = Target(at, VM_Displacement(word & ~VM_ENV_STRUCT_BIT));
            if (t < 0 || VM_Opcode(Word(m_offsets[t])) != eVMO_PopEnv)
                return Fail("with statement does not end in its environment pop", at);
            next.emplace_back(t, s);
        }
        break;
    case eVMO_PopEnv:
        if (s.empty() || s.back().cls != C_ENV) return Fail("environment pop without an environment", at);
        if (VM_TypePair(word) != 0xF0 && !branch(VM_Displacement(word), s)) return false;
        s.pop_back();
        break;
    case eVMO_Ret:
        fallsThrough = false;
        if (VM_TypePair(word) == 0x0F) {
            if (!Push(s, C_VALUE, at)) return false;
        } else if (VM_TypePair(word) != 0x05) {
            return Fail("return of a non-value", at);
        }
        if (s.empty() || s.back().cls != C_VALUE) return Fail("return without a value", at);
        break;
    case eVMO_Exit:
        fallsThrough = false;
        if (!RunEnd(s, at)) return false;
        break;
    case eVMO_PopNull:
    case eVMO_Break:
        if (t1 <= eVMT_String && !Pop(s, ClassOf(t1), at)) return false;
        break;
    default:
        break;
    }
    if (fallsThrough) next.emplace_back(after, s);
    return true;
}

} // namespace

bool VM_CheckCode(const unsigned char* code, int32_t size, int32_t* map, VMCheckResult* out) {
    Checker checker(code, size, map);
    return checker.Run(out);
}
