// The script matrix stack: 51 levels, level 0 the base, kept across rooms.
#include "engine/render/three_d_builtins.h"
#include "engine/script/code/builtin_args.h"
#include "engine/script/code/ov_error.h"
#include "engine/support/containers/matrix.h"

namespace {

constexpr int kStackLevels = 51;
ovMatrix s_stack[kStackLevels];
int s_top = 0;

const ovMatrix kIdentity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

} // namespace

void MatrixStack_Clear() {
    s_top = 0;
    s_stack[0] = kIdentity;
}

// Without an argument the new top copies the level below; with a matrix it
// is that matrix x the level below. The argument is checked before the top
// rises, so a refused push leaves the stack as it was.
void F_D3DMatrixStackPush(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (s_top >= kStackLevels - 1) return OvError("matrix_stack_push() - stack is full");
    ovMatrix m = kIdentity;
    if (argc >= 1) {
        RefDynamicArrayOfRValue* array = ArrayOf(args[0]);
        if (array == nullptr) return OvError("matrix_stack_push() - argument must be matrix");
        if (!ScriptMatrixRead(array, m.m)) return OvError("matrix_stack_push() - matrix not valid");
    }
    ++s_top;
    if (argc >= 1)
        ovMatrix::Multiply(s_stack[s_top], m, s_stack[s_top - 1]);
    else
        s_stack[s_top] = s_stack[s_top - 1];
}

void F_D3DMatrixStackPop(RValue&, CInstance*, CInstance*, int, RValue*) {
    if (s_top > 0)
        --s_top;
    else
        MatrixStack_Clear();
}

void F_D3DMatrixStackSet(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    RefDynamicArrayOfRValue* array = argc == 1 ? ArrayOf(args[0]) : nullptr;
    if (array == nullptr) return OvError("matrix_stack_set() - expects matrix");
    if (!ScriptMatrixRead(array, s_stack[s_top].m)) OvError("matrix_stack_set() - Illegal matrix");
}

void F_D3DMatrixStackClear(RValue&, CInstance*, CInstance*, int, RValue*) {
    MatrixStack_Clear();
}

void F_D3DMatrixStackTop(RValue& result, CInstance*, CInstance*, int, RValue*) {
    NumberArrayResult(result, s_stack[s_top].m, 16);
}

void F_D3DMatrixStackIsEmpty(RValue& result, CInstance*, CInstance*, int, RValue*) {
    InitBool(result, s_top == 0);
}
