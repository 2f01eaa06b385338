// The collector's world as a loaded game has it, for programs outside the test
// suite (benchmarks, fuzz targets) that make structs and run full
// collections: the global object (an old root) holding the container of
// global roots, so that shared prototypes live through a collection.
#pragma once

#include "engine/script/code/variable_names.h"
#include "engine/script/gc/gc_roots.h"
#include "engine/script/object/global_roots.h"
#include "engine/script/object/object_base.h"
#include "engine/script/value/script_array.h"

// Call after Engine_ResetForTests; the next reset takes it all down.
inline void MakeScriptWorld() {
    Code_Variable_Init(8, 8, 0);
    // Names made at run time are known by name (as in current data files).
    g_subFunctionsOption = true;
    g_NewObjGCgen = 4;
    g_pGlobal = OvObjectBase::Alloc(0, VALUE_UNDEFINED, OBJECT_KIND_STRUCT, false);
    g_pGCObjectContainer = new GCObjectContainer();
    g_pGlobal->Add("ObjectContainer", g_pGCObjectContainer, 7);
    g_GCGens[4].AddRoot(g_pGlobal);
    g_NewObjGCgen = 0;
}
