// A registration row of the graphics builtins and the loop that adds a
// group's rows in order. Main thread, at start-up.
#pragma once

#include <cstddef>

#include "engine/script/code/function_table.h"

struct GraphicBuiltinRow {
    const char* name;
    OvBuiltinFn function;
    int argumentCount;
};

// Adds every row; a name holding "colour" is added under its "color" spelling
// too.
template <size_t N> void AddGraphicBuiltinRows(const GraphicBuiltinRow (&rows)[N]) {
    for (const GraphicBuiltinRow& row : rows)
        Function_AddColour(row.name, row.function, row.argumentCount, true);
}
