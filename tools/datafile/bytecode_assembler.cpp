// The bytecode assembler and the linking of its references into the code chunk.
#include "tools/datafile/bytecode_assembler.h"

#include <algorithm>
#include <cstring>
#include <tuple>

namespace datafile {
namespace bytecode {

namespace {

[[noreturn]] void Fail(const std::string& what) {
    throw WriteError(what);
}

void CheckOperandless(Type t, const char* what) {
    if (OperandSize(t) != 0) Fail(std::string(what) + ": type " + std::to_string(t) + " has operand bytes");
}

} // namespace

uint32_t OperandSize(unsigned type) {
    static constexpr uint8_t kSizes[16] = {8, 4, 4, 8, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0};
    return kSizes[type & 0xF];
}

uint32_t Program::Label(const std::string& name) const {
    for (const auto& [n, at] : labels)
        if (n == name) return at;
    Fail("unknown label '" + name + "'");
}

Assembler::Assembler(StringPool* strings) : strings_(strings ? strings : &own_strings_) {}

void Assembler::Bind(const std::string& label) {
    for (const auto& l : labels_)
        if (l.first == label) Fail("label '" + label + "' is bound twice");
    labels_.emplace_back(label, Pos());
}

void Assembler::Line(int32_t source_position) {
    lines_.push_back(Pos());
    lines_.push_back(static_cast<uint32_t>(source_position));
}

void Assembler::Raw(uint32_t word) {
    Put(word);
}

void Assembler::PushDouble(double v) {
    Put(Word(kPush, kDouble, 0, 0, true));
    bytes_.F64(v);
}
void Assembler::PushFloat(float v) {
    Put(Word(kPush, kFloat, 0, 0, true));
    bytes_.F32(v);
}
void Assembler::PushInt32(int32_t v) {
    Put(Word(kPush, kInt32, 0, 0, true));
    bytes_.S32(v);
}
void Assembler::PushInt64(int64_t v) {
    Put(Word(kPush, kInt64, 0, 0, true));
    bytes_.S64(v);
}
void Assembler::PushBool(uint32_t v) {
    Put(Word(kPush, kBool, 0, 0, true));
    bytes_.U32(v);
}
void Assembler::PushString(const std::string& text) {
    PushStringIndex(strings_->Add(text));
}
void Assembler::PushStringIndex(uint32_t index) {
    Put(Word(kPush, kString, 0, 0, true));
    bytes_.U32(index);
}
void Assembler::PushPatchString(uint32_t index) {
    Put(Word(kPush, kPatchString, 0, 0, true));
    bytes_.U32(index);
}
void Assembler::PushInt16(int16_t v) {
    Put(Word(kPush, kInt16, 0, static_cast<uint16_t>(v), false));
}
void Assembler::PushVariable(const VarRef& ref, Type type) {
    PutRef(kPush, type, kDouble, ref);
}
void Assembler::PushNoOperand(Type type) {
    CheckOperandless(type, "push without operand");
    Put(Word(kPush, type, 0, 0, false));
}
void Assembler::PushLocal(const VarRef& ref) {
    PutRef(kPushLocal, kVariable, kDouble, ref);
}
void Assembler::PushGlobal(const VarRef& ref) {
    PutRef(kPushGlobal, kVariable, kDouble, ref);
}
void Assembler::PushBuiltin(const VarRef& ref) {
    PutRef(kPushBuiltin, kVariable, kDouble, ref);
}
void Assembler::PushImmediate(int16_t v) {
    Put(Word(kPushImmediate, 0, 0, static_cast<uint16_t>(v), false));
}

void Assembler::Pop(Type t1, Type t2, const VarRef& ref) {
    PutRef(kPop, t1, t2, ref);
}
void Assembler::PopMove(Type t2, uint8_t down, uint8_t drop) {
    Put(Word(kPop, kInt16, t2, static_cast<uint32_t>(drop) << 8 | down, false));
}

void Assembler::Dup(Type t, uint16_t n) {
    if (n > 0x7FFF) Fail("dup count " + std::to_string(n) + " is above 32767");
    Put(Word(kDup, t, 0, n, false));
}
void Assembler::DupSwap(Type t, uint16_t n, uint8_t m) {
    if (n > 0x7FF || m > 15) Fail("dup swap counts out of range (0-2047, 0-15)");
    Put(Word(kDup, t, 0, 0x8000u | static_cast<uint32_t>(m) << 11 | n, false));
}
void Assembler::Conv(Type from, Type to, uint8_t mode) {
    Binary(kConv, from, to, mode);
}
void Assembler::Binary(Opcode op, Type t1, Type t2, uint8_t mode, bool unsigned_shift) {
    if (op < kConv || op > kCmp) Fail("opcode " + std::to_string(op) + " is not a typed operator");
    if (mode > 15) Fail("mode " + std::to_string(mode) + " is above 15");
    if (unsigned_shift && op != kShr) Fail("only shr has an unsigned form");
    Put(Word(op, t1, t2, static_cast<uint32_t>(mode) << 8 | (unsigned_shift ? 0x8000u : 0), false));
}
void Assembler::Unary(Opcode op, Type t, uint8_t mode) {
    if (op != kNeg && op != kNot) Fail("opcode " + std::to_string(op) + " is not a unary operator");
    Binary(op, t, kDouble, mode);
}

void Assembler::Branch(Opcode op, const std::string& label) {
    if (op != kBranch && op != kBranchTrue && op != kBranchFalse)
        Fail("opcode " + std::to_string(op) + " is not a branch");
    PutBranch(static_cast<uint32_t>(op) << 24, label);
}
void Assembler::PushEnv(const std::string& pop_env_label, bool struct_on_stack) {
    PutBranch(static_cast<uint32_t>(kPushEnv) << 24 | (struct_on_stack ? 0x800000u : 0), pop_env_label);
}
void Assembler::PopEnv(const std::string& push_env_body_label) {
    PutBranch(static_cast<uint32_t>(kPopEnv) << 24, push_env_body_label);
}
void Assembler::PopEnvExit() {
    Put(static_cast<uint32_t>(kPopEnv) << 24 | 0xF00000u);
}

void Assembler::Call(const std::string& function, uint16_t argc) {
    Put(Word(kCall, kInt32, 0, argc, true));
    funcs_.push_back({Pos(), function});
    bytes_.U32(0);
}
void Assembler::CallId(int32_t id, uint16_t argc) {
    Put(Word(kCall, kInt32, 0, argc, true));
    bytes_.S32(id);
}
void Assembler::CallValue(uint16_t argc, Type t) {
    Put(Word(kCall, t, 0, argc, false));
}
void Assembler::Ret(Type t) {
    Put(Word(kRet, t, 0, 0, false));
}
void Assembler::Exit() {
    Put(Word(kExit, 0, 0, 0, false));
}
void Assembler::PopNull(Type t) {
    Put(Word(kPopNull, t, 0, 0, false));
}
void Assembler::Break(int16_t sub, Type t1, Type t2) {
    CheckOperandless(t1, "break");
    Put(0xFF000000u | Word(0, t1, t2, static_cast<uint16_t>(sub), false));
}

void Assembler::PutRef(unsigned opcode, Type t1, Type t2, const VarRef& ref) {
    if (OperandSize(t1) != 4)
        Fail("a variable reference needs a first type of 4 operand bytes, not " + std::to_string(t1));
    uint32_t imm = 0;
    uint32_t operand = (ref.indexed ? 0 : kRefNoIndex) | (ref.prepare ? kRefPrepare : 0);
    if (!ref.target_on_stack) {
        int64_t target = ref.target;
        if (target >= 100000) {
            target -= 100000;
            operand |= kRefInstance;
        }
        if (target < -32768 || target > 32767)
            Fail("variable target " + std::to_string(ref.target) + " does not fit the immediate");
        imm = static_cast<uint16_t>(target);
        operand |= kRefImmediateTarget;
    }
    if (ref.name.empty()) {
        if (ref.slot > kSlotMask) Fail("variable slot " + std::to_string(ref.slot) + " is above 2^27 - 1");
        operand |= ref.slot;
    }
    uint32_t at = Pos();
    Put(Word(opcode, t1, t2, imm, true));
    if (!ref.name.empty()) vars_.push_back({at, ref.name, ref.target_on_stack ? kSelf : ref.target});
    bytes_.U32(operand);
}

void Assembler::PutBranch(uint32_t word, const std::string& label) {
    branches_.emplace_back(Pos(), label);
    Put(word);
}

Program Assembler::Finish() {
    Program p;
    for (const auto& [at, label] : branches_) {
        uint32_t target = 0;
        bool found = false;
        for (const auto& l : labels_)
            if (l.first == label) {
                target = l.second;
                found = true;
                break;
            }
        if (!found) Fail("unknown label '" + label + "'");
        int64_t disp = (static_cast<int64_t>(target) - at) / 4;
        if (disp < -(1 << 22) || disp >= (1 << 22)) Fail("branch to '" + label + "' is too far");
        bytes_.PatchU32(at, bytes_.ReadU32(at) | (static_cast<uint32_t>(disp) & 0x7FFFFFu));
    }
    p.bytes = bytes_.Bytes();
    p.labels = std::move(labels_);
    p.vars = std::move(vars_);
    p.funcs = std::move(funcs_);
    p.debug_lines = std::move(lines_);
    p.strings = strings_->Texts();
    return p;
}

} // namespace bytecode

Chunk LinkCode(std::vector<CodeEntry> entries, const std::vector<const bytecode::Program*>& programs,
               int version, Variables& vars, Functions& funcs) {
    if (programs.size() != entries.size()) throw WriteError("one program (or null) per code entry");
    bool any = false;
    for (size_t i = 0; i < entries.size(); ++i)
        if (programs[i]) {
            if (!entries[i].parent.empty())
                throw WriteError("code entry '" + entries[i].name + "' has a parent and bytecode of its own");
            entries[i].bytecode = programs[i]->bytes;
            any = true;
        }
    if (any && version < 15) throw WriteError("assembled code needs format version 15 or later");
    Chunk chunk = CodeChunk(entries, version);
    ByteBuilder& body = chunk.body;

    // Every use, placed in the chunk body, grouped by what it names.
    struct Use {
        size_t pos; // body position of the instruction (variables) or operand (functions)
        std::string entry;
        uint32_t at; // offset within the entry's bytecode
    };
    std::map<std::tuple<std::string, int32_t>, std::vector<Use>> var_uses;
    std::map<std::string, std::vector<Use>> func_uses;
    std::vector<std::tuple<std::string, int32_t>> var_order;
    std::vector<std::string> func_order;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!programs[i]) continue;
        size_t base = body.Labels().at("code:" + entries[i].name);
        for (const auto& v : programs[i]->vars) {
            auto key = std::make_tuple(v.name, v.scope);
            auto& list = var_uses[key];
            if (list.empty()) var_order.push_back(key);
            list.push_back({base + v.at, entries[i].name, v.at});
        }
        for (const auto& f : programs[i]->funcs) {
            auto& list = func_uses[f.name];
            if (list.empty()) func_order.push_back(f.name);
            list.push_back({base + f.at, entries[i].name, f.at});
        }
    }
    auto by_pos = [](const Use& a, const Use& b) { return a.pos < b.pos; };
    for (const auto& key : var_order) {
        auto& list = var_uses[key];
        std::sort(list.begin(), list.end(), by_pos);
        for (size_t k = 0; k < list.size(); ++k) {
            uint32_t delta = k + 1 < list.size() ? static_cast<uint32_t>(list[k + 1].pos - list[k].pos) : 0;
            if (delta > 0x7FFFFFF) throw WriteError("variable references lie too far apart");
            size_t operand = list[k].pos + 4;
            body.PatchU32(operand, (body.ReadU32(operand) & 0xF0000000u) | delta);
        }
        Variable v;
        v.name = std::get<0>(key);
        v.scope = std::get<1>(key);
        v.id = v.scope == bytecode::kBuiltin ? bytecode::kBuiltin : static_cast<int32_t>(vars.vars.size());
        v.ref_count = static_cast<int32_t>(Count(list.size(), "variable references"));
        v.first_ref = Ref{"code:" + list[0].entry, static_cast<int32_t>(list[0].at)};
        vars.vars.push_back(std::move(v));
    }
    for (const auto& name : func_order) {
        auto& list = func_uses[name];
        std::sort(list.begin(), list.end(), by_pos);
        for (size_t k = 0; k < list.size(); ++k) {
            uint32_t delta = k + 1 < list.size() ? static_cast<uint32_t>(list[k + 1].pos - list[k].pos) : 0;
            body.PatchU32(list[k].pos, delta);
        }
        Function f;
        f.name = name;
        f.ref_count = static_cast<int32_t>(Count(list.size(), "function references"));
        f.first_ref = Ref{"code:" + list[0].entry, static_cast<int32_t>(list[0].at)};
        funcs.funcs.push_back(std::move(f));
    }
    return chunk;
}

} // namespace datafile
