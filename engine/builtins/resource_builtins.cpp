// Resource builtins registered in other families' tables.
#include "engine/builtins/resource_builtins.h"

#include "engine/render/background.h"
#include "engine/script/value/conversions.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/rvalue.h"

// The tile set's asset name; "<undefined>" for an index without one.
void F_TilesetGetName(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetUndefined(result);
    OvCreateString(&result, Background_Name(argc >= 1 ? OvGetInt32(args, 0) : -1));
}
