// Parser of the bytecode text notation.
#include "tools/datafile/bytecode_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <vector>

namespace datafile {
namespace bytecode {

namespace {

constexpr const char* kMnemonics[32] = {
    "push", "pushloc", "pushglb", "pushbltn", "pushim",  "pop",    "dup", "conv", "mul",  "div",  "rem",
    "mod",  "add",     "sub",     "and",      "or",      "xor",    "neg", "not",  "shl",  "shr",  "cmp",
    "b",    "bt",      "bf",      "call",     "pushenv", "popenv", "ret", "exit", "popz", "break"};
constexpr char kTypeLetters[16] = {'d', 'f', 'i', 'l', 'b', 'v', 's', 'p', 'x', 'u', 0, 0, 0, 0, 0, 'e'};
constexpr const char* kTargets[16] = {"self",     "other",     "all",      "noone",  "global", "builtin",
                                      "local",    "selflocal", "stacktop", "member", "scope",  "enclosing",
                                      "captured", "nowhere",   "arg",      "static"};
constexpr const char* kCmpKinds[16] = {nullptr, "lt",  "le",  "eq", "ne",  "ge",  "gt",  "rlt",
                                       "rgt",   "rle", "rge", "in", "aeq", "ane", "seq", "sne"};

bool IsIdentStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool IsIdent(std::string_view s) {
    if (s.empty() || !IsIdentStart(s[0])) return false;
    for (char c : s)
        if (!IsIdentStart(c) && !std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// One line being parsed: its tokens and the error route.
struct Line {
    int number;
    std::vector<std::string> tokens; // strings keep their quotes, escapes decoded
    std::vector<bool> quoted;
    std::vector<std::pair<std::string, int>>* label_uses;
    size_t next = 0;

    [[noreturn]] void Fail(const std::string& what) const {
        throw TextError("line " + std::to_string(number) + ": " + what);
    }
    bool More() const { return next < tokens.size(); }
    const std::string& Take(const char* what) {
        if (!More()) Fail(std::string("missing ") + what);
        if (quoted[next] && std::strcmp(what, "string") != 0) Fail(std::string("expected ") + what);
        return tokens[next++];
    }
    bool TakeIf(const char* word) {
        if (More() && !quoted[next] && tokens[next] == word) {
            ++next;
            return true;
        }
        return false;
    }
    void End() const {
        if (More()) Fail("unexpected '" + tokens[next] + "'");
    }

    int64_t Integer(const std::string& t, int64_t lo, int64_t hi, const char* what) const {
        std::string_view s = t;
        bool negative = !s.empty() && s[0] == '-';
        if (negative) s.remove_prefix(1);
        int base = 10;
        if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
            base = 16;
            s.remove_prefix(2);
        }
        uint64_t v = 0;
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
        if (s.empty() || ec != std::errc() || end != s.data() + s.size())
            Fail(std::string("expected ") + what + ", not '" + t + "'");
        if (negative ? v > static_cast<uint64_t>(-(lo + 1)) + 1 : v > static_cast<uint64_t>(hi))
            Fail(std::string(what) + " '" + t + "' out of range");
        return negative ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
    }
    int64_t TakeInteger(int64_t lo, int64_t hi, const char* what) {
        return Integer(Take(what), lo, hi, what);
    }

    template <typename F> F TakeReal(const char* what) {
        const std::string& t = Take(what);
        F v{};
        auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        if (t.empty() || ec != std::errc() || end != t.data() + t.size())
            Fail(std::string("expected ") + what + ", not '" + t + "'");
        return v;
    }

    const std::string& TakeLabel() {
        const std::string& label = Take("label");
        label_uses->emplace_back(label, number);
        return label;
    }

    std::string TakeString() {
        if (!More() || !quoted[next]) Fail("expected a quoted string");
        return tokens[next++];
    }
};

void Tokenize(std::string_view text, Line& line) {
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == ';') break;
        if (std::isspace(static_cast<unsigned char>(c)) || c == ',') {
            ++i;
            continue;
        }
        if (c == '"') {
            std::string s;
            ++i;
            for (;;) {
                if (i >= text.size()) line.Fail("string is not closed");
                char d = text[i++];
                if (d == '"') break;
                if (d != '\\') {
                    s += d;
                    continue;
                }
                if (i >= text.size()) line.Fail("string is not closed");
                char e = text[i++];
                switch (e) {
                case 'n':
                    s += '\n';
                    break;
                case 'r':
                    s += '\r';
                    break;
                case 't':
                    s += '\t';
                    break;
                case '"':
                case '\\':
                    s += e;
                    break;
                case 'x': {
                    unsigned v = 0;
                    if (i + 2 > text.size() ||
                        std::from_chars(text.data() + i, text.data() + i + 2, v, 16).ptr !=
                            text.data() + i + 2)
                        line.Fail("\\x takes two hexadecimal digits");
                    s += static_cast<char>(v);
                    i += 2;
                    break;
                }
                default:
                    line.Fail(std::string("unknown escape \\") + e);
                }
            }
            line.tokens.push_back(std::move(s));
            line.quoted.push_back(true);
            continue;
        }
        size_t start = i;
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])) && text[i] != ',' &&
               text[i] != ';' && text[i] != '"')
            ++i;
        line.tokens.emplace_back(text.substr(start, i - start));
        line.quoted.push_back(false);
    }
}

Type ParseType(const Line& line, std::string_view t) {
    if (t.size() == 1)
        for (unsigned k = 0; k < 16; ++k)
            if (kTypeLetters[k] == t[0]) return static_cast<Type>(k);
    if (t.size() >= 2 && t[0] == 't') {
        unsigned v = 16;
        auto [end, ec] = std::from_chars(t.data() + 1, t.data() + t.size(), v);
        if (ec == std::errc() && end == t.data() + t.size() && v < 16) return static_cast<Type>(v);
    }
    line.Fail("unknown type '" + std::string(t) + "'");
}

VarRef ParseVar(Line& line) {
    std::string t = line.Take("variable");
    VarRef r;
    size_t dot = t.find('.');
    if (dot == std::string::npos) line.Fail("variable '" + t + "' has no target (TARGET.NAME)");
    std::string target = t.substr(0, dot);
    std::string var = t.substr(dot + 1);
    if (target == "stack") {
        r.target_on_stack = true;
    } else {
        bool named = false;
        for (int k = 0; k < 16; ++k)
            if (target == kTargets[k]) {
                r.target = -1 - k;
                named = true;
            }
        if (!named) r.target = static_cast<int32_t>(line.Integer(target, -32768, 100000 + 32767, "target"));
        if (r.target > 32767 && r.target < 100000) line.Fail("target " + target + " does not fit");
    }
    if (!var.empty() && var.back() == '!') {
        r.prepare = true;
        var.pop_back();
    }
    if (var.size() >= 2 && var.compare(var.size() - 2, 2, "[]") == 0) {
        r.indexed = true;
        var.resize(var.size() - 2);
    }
    if (!var.empty() && var[0] == '#')
        r.slot = static_cast<uint32_t>(line.Integer(var.substr(1), 0, kSlotMask, "slot"));
    else if (IsIdent(var))
        r.name = var;
    else
        line.Fail("bad variable name '" + var + "'");
    return r;
}

// Mode tokens of the typed operators: a number, a comparison kind, `unsigned`.
void ParseOperator(Line& line, Assembler& a, Opcode op, Type t1, Type t2) {
    uint8_t mode = 0;
    bool unsigned_shift = false;
    while (line.More()) {
        if (op == kShr && line.TakeIf("unsigned")) {
            unsigned_shift = true;
            continue;
        }
        const std::string& t = line.Take("mode");
        bool named = false;
        if (op == kCmp)
            for (unsigned k = 1; k < 16; ++k)
                if (t == kCmpKinds[k]) {
                    mode = static_cast<uint8_t>(k);
                    named = true;
                }
        if (!named) mode = static_cast<uint8_t>(line.Integer(t, 0, 15, "mode"));
    }
    a.Binary(op, t1, t2, mode, unsigned_shift);
}

void ParseInstruction(Line& line, Assembler& a) {
    const std::string head = line.Take("instruction");
    if (head == ".word") {
        a.Raw(static_cast<uint32_t>(line.TakeInteger(INT32_MIN, UINT32_MAX, "word")));
        return line.End();
    }
    if (head == ".line") {
        a.Line(static_cast<int32_t>(line.TakeInteger(INT32_MIN, INT32_MAX, "source position")));
        return line.End();
    }
    std::vector<std::string_view> parts;
    std::string_view rest = head;
    for (size_t dot; (dot = rest.find('.')) != std::string_view::npos; rest.remove_prefix(dot + 1))
        parts.push_back(rest.substr(0, dot));
    parts.push_back(rest);
    int op = -1;
    for (int k = 0; k < 32; ++k)
        if (parts[0] == kMnemonics[k]) op = k;
    if (op < 0) line.Fail("unknown instruction '" + std::string(parts[0]) + "'");
    if (parts.size() > 3) line.Fail("at most two types");
    bool has_t1 = parts.size() > 1, has_t2 = parts.size() > 2;
    Type fallback = op == kBreak ? kInt16 : kDouble;
    Type t1 = has_t1 ? ParseType(line, parts[1]) : fallback;
    Type t2 = has_t2 ? ParseType(line, parts[2]) : fallback;
    auto one_type = [&] {
        if (has_t2) line.Fail(std::string(kMnemonics[op]) + " takes one type");
    };
    auto no_type = [&] {
        if (has_t1) line.Fail(std::string(kMnemonics[op]) + " takes no type");
    };

    switch (op) {
    case kPush:
        one_type();
        switch (t1) {
        case kDouble:
            a.PushDouble(line.TakeReal<double>("double"));
            break;
        case kFloat:
            a.PushFloat(line.TakeReal<float>("float"));
            break;
        case kInt32:
            a.PushInt32(static_cast<int32_t>(line.TakeInteger(INT32_MIN, INT32_MAX, "int32")));
            break;
        case kInt64:
            a.PushInt64(line.TakeInteger(INT64_MIN, INT64_MAX, "int64"));
            break;
        case kBool:
            if (line.TakeIf("true"))
                a.PushBool(1);
            else if (line.TakeIf("false"))
                a.PushBool(0);
            else
                a.PushBool(static_cast<uint32_t>(line.TakeInteger(0, UINT32_MAX, "bool")));
            break;
        case kVariable:
            a.PushVariable(ParseVar(line));
            break;
        case kString:
            if (line.More() && !line.quoted[line.next] && line.tokens[line.next][0] == '#')
                a.PushStringIndex(static_cast<uint32_t>(
                    line.Integer(line.Take("string").substr(1), 0, UINT32_MAX, "index")));
            else
                a.PushString(line.TakeString());
            break;
        case kPatchString:
            a.PushPatchString(static_cast<uint32_t>(line.TakeInteger(0, UINT32_MAX, "patch-string index")));
            break;
        case kInt16:
            a.PushInt16(static_cast<int16_t>(line.TakeInteger(-32768, 32767, "int16")));
            break;
        default:
            a.PushNoOperand(t1);
            break;
        }
        break;
    case kPushLocal:
    case kPushGlobal:
    case kPushBuiltin: {
        one_type();
        if (has_t1 && t1 != kVariable) line.Fail(std::string(kMnemonics[op]) + " takes type v");
        VarRef r = ParseVar(line);
        if (op == kPushLocal) a.PushLocal(r);
        if (op == kPushGlobal) a.PushGlobal(r);
        if (op == kPushBuiltin) a.PushBuiltin(r);
        break;
    }
    case kPushImmediate:
        no_type();
        a.PushImmediate(static_cast<int16_t>(line.TakeInteger(-32768, 32767, "int16")));
        break;
    case kPop:
        if (t1 == kInt16) {
            auto down = static_cast<uint8_t>(line.TakeInteger(0, 255, "word count"));
            a.PopMove(t2, down, static_cast<uint8_t>(line.TakeInteger(0, 255, "word count")));
        } else {
            a.Pop(t1, t2, ParseVar(line));
        }
        break;
    case kDup:
        one_type();
        if (line.TakeIf("swap")) {
            auto n = static_cast<uint16_t>(line.TakeInteger(0, 0x7FF, "count"));
            a.DupSwap(t1, n, static_cast<uint8_t>(line.TakeInteger(0, 15, "count")));
        } else {
            a.Dup(t1, static_cast<uint16_t>(line.TakeInteger(0, 0x7FFF, "count")));
        }
        break;
    case kNeg:
    case kNot:
        one_type();
        [[fallthrough]];
    case kConv:
    case kMul:
    case kDiv:
    case kRem:
    case kMod:
    case kAdd:
    case kSub:
    case kAnd:
    case kOr:
    case kXor:
    case kShl:
    case kShr:
    case kCmp:
        ParseOperator(line, a, static_cast<Opcode>(op), t1, t2);
        break;
    case kBranch:
    case kBranchTrue:
    case kBranchFalse:
        no_type();
        a.Branch(static_cast<Opcode>(op), line.TakeLabel());
        break;
    case kPushEnv: {
        no_type();
        bool on_struct = line.TakeIf("struct");
        a.PushEnv(line.TakeLabel(), on_struct);
        break;
    }
    case kPopEnv:
        no_type();
        if (line.TakeIf("exit"))
            a.PopEnvExit();
        else
            a.PopEnv(line.TakeLabel());
        break;
    case kCall: {
        one_type();
        if (t1 == kInt32) {
            const std::string target = line.Take("function");
            auto argc = static_cast<uint16_t>(line.TakeInteger(0, 0xFFFF, "argument count"));
            if (IsIdent(target))
                a.Call(target, argc);
            else
                a.CallId(static_cast<int32_t>(line.Integer(target, INT32_MIN, INT32_MAX, "function id")),
                         argc);
        } else {
            if (OperandSize(t1) != 0 && t1 != kVariable)
                line.Fail("call takes type i, v or one without operand");
            a.CallValue(static_cast<uint16_t>(line.TakeInteger(0, 0xFFFF, "argument count")), t1);
        }
        break;
    }
    case kRet:
        one_type();
        a.Ret(t1);
        break;
    case kExit:
        no_type();
        a.Exit();
        break;
    case kPopNull:
        one_type();
        a.PopNull(t1);
        break;
    case kBreak:
        if (OperandSize(t1) != 0) line.Fail("break takes a first type without operand bytes");
        a.Break(static_cast<int16_t>(line.TakeInteger(-32768, 32767, "sub-operation")), t1, t2);
        break;
    }
    line.End();
}

} // namespace

const char* MnemonicName(unsigned opcode) {
    return kMnemonics[opcode & 31];
}
std::string TypeName(unsigned type) {
    type &= 15;
    if (kTypeLetters[type]) return std::string(1, kTypeLetters[type]);
    return "t" + std::to_string(type);
}
const char* TargetName(int32_t target) {
    return target <= -1 && target >= -16 ? kTargets[-1 - target] : nullptr;
}
const char* CmpKindName(unsigned kind) {
    return kind < 16 ? kCmpKinds[kind] : nullptr;
}

std::string QuoteString(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (u < 0x20 || u == 0x7F) {
            static const char* hex = "0123456789abcdef";
            out += "\\x";
            out += hex[u >> 4];
            out += hex[u & 15];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

Program AssembleText(std::string_view text, StringPool* strings) {
    Assembler a(strings);
    std::vector<std::pair<std::string, int>> uses;
    std::vector<std::string> bound;
    int number = 0;
    while (!text.empty() || number == 0) {
        ++number;
        size_t eol = text.find('\n');
        std::string_view raw = text.substr(0, eol);
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        Line line{number, {}, {}, &uses};
        Tokenize(raw, line);
        try {
            // Labels, then at most one instruction.
            while (line.More() && !line.quoted[line.next] && line.tokens[line.next].size() > 1 &&
                   line.tokens[line.next].back() == ':') {
                std::string label = line.tokens[line.next++];
                label.pop_back();
                if (!IsIdent(label)) line.Fail("bad label name '" + label + "'");
                a.Bind(label);
                bound.push_back(label);
            }
            if (line.More()) ParseInstruction(line, a);
        } catch (const TextError&) {
            throw;
        } catch (const WriteError& e) {
            line.Fail(e.what());
        }
        if (text.empty()) break;
    }
    for (const auto& [label, at] : uses)
        if (std::find(bound.begin(), bound.end(), label) == bound.end())
            throw TextError("line " + std::to_string(at) + ": unknown label '" + label + "'");
    try {
        return a.Finish();
    } catch (const WriteError& e) {
        throw TextError(e.what());
    }
}

} // namespace bytecode
} // namespace datafile
