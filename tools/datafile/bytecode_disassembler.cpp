// The bytecode disassembler.
#include "tools/datafile/bytecode_disassembler.h"

#include "tools/datafile/bytecode_text.h"

#include <charconv>
#include <cstring>
#include <map>
#include <optional>
#include <set>

namespace datafile {
namespace bytecode {

namespace {

uint32_t ReadWord(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// A real that prints and parses back to the same bits, or nothing.
template <typename F, typename Bits> std::optional<std::string> Real(const uint8_t* p) {
    F v;
    std::memcpy(&v, p, sizeof v);
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    if (ec != std::errc()) return std::nullopt;
    F back{};
    std::from_chars(buf, end, back);
    Bits a, b;
    std::memcpy(&a, &v, sizeof a);
    std::memcpy(&b, &back, sizeof b);
    if (a != b) return std::nullopt;
    return std::string(buf, end);
}

std::string Types(unsigned t1, unsigned t2, int at_least) {
    int n = t2 != 0 ? 2 : t1 != 0 ? 1 : 0;
    if (n < at_least) n = at_least;
    std::string out;
    if (n >= 1) out += "." + TypeName(t1);
    if (n >= 2) out += "." + TypeName(t2);
    return out;
}

class Writer {
public:
    Writer(const uint8_t* code, size_t size, const DisassemblyNames& names)
        : code_(code), size_(size), names_(names) {}

    std::string Run() {
        std::vector<uint32_t> starts;
        for (size_t off = 0; off < size_;) {
            starts.push_back(static_cast<uint32_t>(off));
            starts_.insert(static_cast<uint32_t>(off));
            off += InstructionLength(ReadWord(code_ + off));
        }
        if (names_.labels)
            for (const auto& [name, at] : *names_.labels) {
                labels_[at].push_back(name);
                taken_.insert(name);
            }
        if (names_.debug_lines)
            for (size_t i = 0; i + 1 < names_.debug_lines->size(); i += 2)
                lines_[(*names_.debug_lines)[i]].push_back((*names_.debug_lines)[i + 1]);
        // Name every branch target first, so a backward jump finds its label.
        for (uint32_t off : starts)
            if (auto t = Target(off)) Name(*t);
        for (uint32_t off : starts) {
            uint32_t word = ReadWord(code_ + off);
            size_t len = InstructionLength(word);
            std::optional<std::string> text = off + len <= size_ ? Format(off) : std::nullopt;
            if (text) {
                Marks(off);
                out_ += "    " + *text + "\n";
                continue;
            }
            for (size_t w = off; w < off + len && w < size_; w += 4) {
                Marks(static_cast<uint32_t>(w));
                char buf[16];
                std::snprintf(buf, sizeof buf, "0x%08x", ReadWord(code_ + w));
                out_ += std::string("    .word ") + buf + "\n";
            }
        }
        Marks(static_cast<uint32_t>(size_));
        return out_;
    }

private:
    void Marks(uint32_t at) {
        auto l = labels_.find(at);
        if (l != labels_.end())
            for (const auto& name : l->second)
                out_ += name + ":\n";
        auto d = lines_.find(at);
        if (d != lines_.end())
            for (uint32_t pos : d->second)
                out_ += "    .line " + std::to_string(static_cast<int32_t>(pos)) + "\n";
    }

    const std::string& Name(uint32_t at) {
        auto& list = labels_[at];
        if (list.empty()) {
            std::string name = "L" + std::to_string(at);
            while (taken_.count(name))
                name += "_";
            taken_.insert(name);
            list.push_back(name);
        }
        return list.front();
    }

    // The target of a branch or environment word that the notation can
    // write, or nothing.
    std::optional<uint32_t> Target(uint32_t off) const {
        uint32_t word = ReadWord(code_ + off);
        unsigned op = (word >> 24) & 0xFF; // bits 29-31 must be clear
        if (op < kBranch || op > kPopEnv || op == kCall) return std::nullopt;
        if (op == kPopEnv && (word & 0xFFFFFF) == 0xF00000) return std::nullopt;
        if ((word & 0x800000) && op != kPushEnv) return std::nullopt;
        int32_t disp = static_cast<int32_t>((word & 0x7FFFFF) ^ 0x400000) - 0x400000;
        int64_t target = static_cast<int64_t>(off) + 4 * static_cast<int64_t>(disp);
        if (target < 0 || target > static_cast<int64_t>(size_)) return std::nullopt;
        if (target != static_cast<int64_t>(size_) && !starts_.count(static_cast<uint32_t>(target)))
            return std::nullopt;
        return static_cast<uint32_t>(target);
    }

    std::optional<std::string> VarName(uint32_t at) const {
        if (names_.vars)
            for (const auto& v : *names_.vars)
                if (v.at == at) return v.name;
        return std::nullopt;
    }

    std::optional<std::string> Ref(uint32_t off, uint32_t word) const {
        uint32_t ref = ReadWord(code_ + off + 4);
        uint32_t imm = word & 0xFFFF;
        if (ref & 0x08000000u) return std::nullopt; // bit 27 has no notation
        std::string out;
        if (ref & kRefImmediateTarget) {
            int32_t target = static_cast<int16_t>(imm);
            if (ref & kRefInstance) {
                if (target < 0) return std::nullopt;
                target += 100000;
            }
            const char* name = (ref & kRefInstance) ? nullptr : TargetName(target);
            out = name ? name : std::to_string(target);
        } else {
            if (imm != 0 || (ref & kRefInstance)) return std::nullopt;
            out = "stack";
        }
        out += ".";
        if (auto name = VarName(off)) {
            if (ref & kSlotMask) return std::nullopt;
            out += *name;
        } else {
            out += "#" + std::to_string(ref & kSlotMask);
        }
        if (!(ref & kRefNoIndex)) out += "[]";
        if (ref & kRefPrepare) out += "!";
        return out;
    }

    std::optional<std::string> Format(uint32_t off) {
        uint32_t word = ReadWord(code_ + off);
        const uint8_t* operand = code_ + off + 4;
        unsigned t1 = (word >> 16) & 15, t2 = (word >> 20) & 15;
        int16_t imm = static_cast<int16_t>(word & 0xFFFF);
        bool has_op = (word & kOperandBit) != 0;
        if ((word >> 24) == 0xFF) {
            if (OperandSize(t1) != 0) return std::nullopt;
            return "break" + Types(t1, t2, 2) + " " + std::to_string(imm);
        }
        if (word & 0xA0000000u) return std::nullopt;
        unsigned op = (word >> 24) & 31;
        std::string name = MnemonicName(op);
        switch (op) {
        case kPush:
            if (t2 != 0) return std::nullopt;
            if (t1 == kInt16)
                return has_op ? std::nullopt : std::optional<std::string>("push.e " + std::to_string(imm));
            if (OperandSize(t1) == 0) {
                if (has_op || imm != 0) return std::nullopt;
                return "push" + Types(t1, 0, 1);
            }
            if (!has_op) return std::nullopt;
            if (t1 == kVariable) {
                auto r = Ref(off, word);
                return r ? std::optional<std::string>("push.v " + *r) : std::nullopt;
            }
            if (imm != 0) return std::nullopt;
            switch (t1) {
            case kDouble: {
                auto v = Real<double, uint64_t>(operand);
                return v ? std::optional<std::string>("push.d " + *v) : std::nullopt;
            }
            case kFloat: {
                auto v = Real<float, uint32_t>(operand);
                return v ? std::optional<std::string>("push.f " + *v) : std::nullopt;
            }
            case kInt32:
                return "push.i " + std::to_string(static_cast<int32_t>(ReadWord(operand)));
            case kInt64: {
                int64_t v;
                std::memcpy(&v, operand, 8);
                return "push.l " + std::to_string(v);
            }
            case kBool: {
                uint32_t v = ReadWord(operand);
                return std::string("push.b ") + (v == 0 ? "false" : v == 1 ? "true" : std::to_string(v));
            }
            case kString: {
                uint32_t index = ReadWord(operand);
                if (names_.strings && index < names_.strings->size()) {
                    const std::string& text = (*names_.strings)[index];
                    bool first = true;
                    for (uint32_t k = 0; k < index; ++k)
                        if ((*names_.strings)[k] == text) first = false;
                    if (first) return "push.s " + QuoteString(text);
                }
                return "push.s #" + std::to_string(index);
            }
            default:
                return "push.p " + std::to_string(ReadWord(operand));
            }
        case kPushLocal:
        case kPushGlobal:
        case kPushBuiltin: {
            if (t1 != kVariable || t2 != 0 || !has_op) return std::nullopt;
            auto r = Ref(off, word);
            return r ? std::optional<std::string>(name + ".v " + *r) : std::nullopt;
        }
        case kPushImmediate:
            if (has_op || t1 != 0 || t2 != 0) return std::nullopt;
            return "pushim " + std::to_string(imm);
        case kPop:
            if (t1 == kInt16) {
                if (has_op) return std::nullopt;
                return "pop.e." + TypeName(t2) + " " + std::to_string(word & 0xFF) + " " +
                       std::to_string((word >> 8) & 0xFF);
            }
            if (has_op && OperandSize(t1) == 4) {
                auto r = Ref(off, word);
                return r ? std::optional<std::string>("pop" + Types(t1, t2, 2) + " " + *r) : std::nullopt;
            }
            return std::nullopt;
        case kDup:
            if (has_op || t2 != 0) return std::nullopt;
            if (word & 0x8000)
                return "dup" + Types(t1, 0, 1) + " swap " + std::to_string(word & 0x7FF) + " " +
                       std::to_string((word >> 11) & 15);
            return "dup" + Types(t1, 0, 1) + " " + std::to_string(word & 0x7FFF);
        case kCall:
            if (t2 != 0) return std::nullopt;
            if (t1 == kInt32 && has_op) {
                std::string target;
                if (names_.funcs)
                    for (const auto& f : *names_.funcs)
                        if (f.at == off + 4) target = f.name;
                if (!target.empty() && ReadWord(operand) != 0) return std::nullopt;
                if (target.empty()) target = std::to_string(static_cast<int32_t>(ReadWord(operand)));
                return "call.i " + target + ", " + std::to_string(word & 0xFFFF);
            }
            if (has_op || (OperandSize(t1) != 0 && t1 != kVariable)) return std::nullopt;
            return "call" + Types(t1, 0, 1) + " " + std::to_string(word & 0xFFFF);
        case kBranch:
        case kBranchTrue:
        case kBranchFalse:
        case kPushEnv:
        case kPopEnv: {
            if (has_op) return std::nullopt;
            if (op == kPopEnv && (word & 0xFFFFFF) == 0xF00000) return std::string("popenv exit");
            auto target = Target(off);
            if (!target) return std::nullopt;
            std::string flag = (op == kPushEnv && (word & 0x800000)) ? " struct" : "";
            return name + flag + " " + Name(*target);
        }
        case kRet:
        case kPopNull:
            if (has_op || t2 != 0 || imm != 0) return std::nullopt;
            return name + Types(t1, 0, 1);
        case kExit:
            if (has_op || t1 != 0 || t2 != 0 || imm != 0) return std::nullopt;
            return name;
        case kBreak:
            return std::nullopt; // opcode 31 without the 0xFF top byte
        default: {
            // conv, the operators and cmp: the mode nibble and shr's unsigned bit.
            uint32_t allowed = 0x0F00u | (op == kShr ? 0x8000u : 0);
            if (has_op || (word & 0xFFFF & ~allowed)) return std::nullopt;
            bool unary = op == kNeg || op == kNot;
            if (unary && t2 != 0) return std::nullopt;
            std::string out = name + (unary ? Types(t1, 0, 1) : Types(t1, t2, 2));
            unsigned mode = (word >> 8) & 15;
            if (op == kCmp && CmpKindName(mode))
                out += std::string(" ") + CmpKindName(mode);
            else if (mode != 0)
                out += " " + std::to_string(mode);
            if (word & 0x8000) out += " unsigned";
            return out;
        }
        }
    }

    const uint8_t* code_;
    size_t size_;
    const DisassemblyNames& names_;
    std::set<uint32_t> starts_;
    std::map<uint32_t, std::vector<std::string>> labels_;
    std::set<std::string> taken_;
    std::map<uint32_t, std::vector<uint32_t>> lines_;
    std::string out_;
};

} // namespace

std::string Disassemble(const uint8_t* code, size_t size, const DisassemblyNames& names) {
    if (size % 4 != 0) throw WriteError("bytecode size " + std::to_string(size) + " is not a multiple of 4");
    return Writer(code, size, names).Run();
}

std::string Disassemble(const Program& program) {
    DisassemblyNames names;
    names.strings = &program.strings;
    names.labels = &program.labels;
    names.vars = &program.vars;
    names.funcs = &program.funcs;
    names.debug_lines = &program.debug_lines;
    return Disassemble(program.bytes.data(), program.bytes.size(), names);
}

} // namespace bytecode
} // namespace datafile
