// Random valid bytecode from a seed.
#include "tools/datafile/bytecode_random.h"

#include <random>
#include <string>

namespace datafile {
namespace bytecode {

namespace {

class Generator {
public:
    Generator(uint32_t seed, const RandomProgramOptions& o) : rng_(seed), o_(o) {
        if (o_.locals < 2) o_.locals = 2;
    }

    Program Run() {
        for (int k = 0; k < o_.locals; ++k) {
            a_.PushInt32(0);
            a_.Pop(kVariable, kInt32, Local(k));
        }
        for (int i = 0; i < o_.statements; ++i)
            Statement(0);
        IntExpr(2);
        a_.Conv(kInt32, kVariable);
        a_.Ret(kVariable);
        return a_.Finish();
    }

private:
    int Pick(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }
    VarRef Local(int k) {
        VarRef r;
        r.target = kLocal;
        r.slot = static_cast<uint32_t>(k);
        return r;
    }
    std::string NewLabel() { return "L" + std::to_string(labels_++); }

    // Leaves one int32 on the stack.
    void IntExpr(int depth) {
        int choice = depth <= 0 ? Pick(3) : Pick(9);
        switch (choice) {
        case 0:
            a_.PushInt32(static_cast<int32_t>(rng_()));
            break;
        case 1:
            a_.PushImmediate(static_cast<int16_t>(Pick(65536) - 32768));
            break;
        case 2:
            a_.PushVariable(Local(Pick(o_.locals)));
            a_.Conv(kVariable, kInt32);
            break;
        case 3:
        case 4: {
            static const Opcode ops[] = {kAdd, kSub, kMul, kAnd, kOr, kXor, kShl, kShr};
            IntExpr(depth - 1);
            IntExpr(depth - 1);
            a_.Binary(ops[Pick(8)], kInt32, kInt32);
            break;
        }
        case 5: {
            static const Opcode ops[] = {kDiv, kRem, kMod};
            IntExpr(depth - 1);
            a_.PushInt32(static_cast<int32_t>(rng_() | 1));
            a_.Binary(ops[Pick(3)], kInt32, kInt32);
            break;
        }
        case 6:
            IntExpr(depth - 1);
            a_.Unary(Pick(2) ? kNeg : kNot, kInt32);
            break;
        case 7:
            DoubleExpr(depth - 1);
            a_.Conv(kDouble, kInt32);
            break;
        default:
            IntExpr(depth - 1);
            a_.Dup(kInt32, 0);
            a_.Binary(kAdd, kInt32, kInt32);
            break;
        }
    }

    // Leaves one double on the stack, finite and of a modest size.
    void DoubleExpr(int depth) {
        switch (depth <= 0 ? 0 : Pick(3)) {
        case 0:
            a_.PushDouble(static_cast<double>(Pick(2001) - 1000) / 8.0);
            break;
        case 1:
            IntExpr(depth - 1);
            a_.Conv(kInt32, kDouble);
            a_.PushDouble(1.0 / 1024.0);
            a_.Binary(kMul, kDouble, kDouble);
            break;
        default: {
            static const Opcode ops[] = {kAdd, kSub, kMul};
            DoubleExpr(depth - 1);
            DoubleExpr(depth - 1);
            a_.Binary(ops[Pick(3)], kDouble, kDouble);
            break;
        }
        }
    }

    // Leaves one bool on the stack.
    void Condition(int depth) {
        if (Pick(2)) {
            IntExpr(depth);
            IntExpr(depth);
            a_.Cmp(static_cast<CmpKind>(1 + Pick(6)), kInt32, kInt32);
        } else {
            DoubleExpr(depth);
            DoubleExpr(depth);
            a_.Cmp(static_cast<CmpKind>(1 + Pick(6)), kDouble, kDouble);
        }
    }

    void Statement(int depth) {
        int choice = depth >= o_.max_depth ? Pick(3) : Pick(5);
        switch (choice) {
        case 0:
        case 1:
            IntExpr(2);
            a_.Pop(kVariable, kInt32, Local(1 + Pick(o_.locals - 1)));
            break;
        case 2:
            IntExpr(1);
            a_.PopNull(kInt32);
            break;
        case 3: {
            std::string other = NewLabel(), end = NewLabel();
            Condition(1);
            a_.Branch(kBranchFalse, other);
            Block(depth + 1);
            a_.Branch(kBranch, end);
            a_.Bind(other);
            Block(depth + 1);
            a_.Bind(end);
            break;
        }
        default: {
            // A counted loop on local #0, which nothing else writes.
            if (in_loop_) return Statement(o_.max_depth);
            in_loop_ = true;
            std::string top = NewLabel(), end = NewLabel();
            a_.PushInt32(1 + Pick(8));
            a_.Pop(kVariable, kInt32, Local(0));
            a_.Bind(top);
            a_.PushVariable(Local(0));
            a_.Conv(kVariable, kInt32);
            a_.PushImmediate(0);
            a_.Cmp(kGt, kInt32, kInt32);
            a_.Branch(kBranchFalse, end);
            Block(depth + 1);
            a_.PushVariable(Local(0));
            a_.Conv(kVariable, kInt32);
            a_.PushImmediate(1);
            a_.Binary(kSub, kInt32, kInt32);
            a_.Pop(kVariable, kInt32, Local(0));
            a_.Branch(kBranch, top);
            a_.Bind(end);
            in_loop_ = false;
            break;
        }
        }
    }

    void Block(int depth) {
        for (int n = 1 + Pick(4); n > 0; --n)
            Statement(depth);
    }

    std::mt19937 rng_;
    RandomProgramOptions o_;
    Assembler a_;
    int labels_ = 0;
    bool in_loop_ = false;
};

} // namespace

Program RandomProgram(uint32_t seed, const RandomProgramOptions& options) {
    return Generator(seed, options).Run();
}

} // namespace bytecode
} // namespace datafile
