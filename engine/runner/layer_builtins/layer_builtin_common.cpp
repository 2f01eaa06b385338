// The conventions every layer builtin follows.
#include "engine/runner/layer_builtins/layer_builtin_common.h"

#include "engine/script/code/ov_error.h"
#include "engine/script/value/conversions.h"
#include "engine/script/value/rvalue.h"

bool LayerArgsExactly(int argc, int count, const char* name, const char* message) {
    if (argc == count) return true;
    if (message != nullptr)
        OvError("%s", message);
    else
        OvError("%s() - wrong number of arguments", name);
    return false;
}

CLayer* LayerFromArg(CRoom* room, const RValue& arg) {
    if (room == nullptr) return nullptr;
    if (KindOf(arg) == VALUE_STRING) {
        const char* name = OvGetString(&arg, 0);
        return name != nullptr ? CLayerManager::GetLayerFromName(room, name) : nullptr;
    }
    return CLayerManager::GetLayerFromID(room, OvGetInt32(&arg, 0));
}

CLayerElementBase* LayerElementFromArg(CRoom* room, const RValue& arg, int kind, CLayer** outLayer) {
    if (room == nullptr) return nullptr;
    CLayer* layer = nullptr;
    CLayerElementBase* element = CLayerManager::GetElementFromID(room, OvGetInt32(&arg, 0), &layer);
    if (element == nullptr || element->m_type != kind) return nullptr;
    if (outLayer != nullptr) *outLayer = layer;
    return element;
}
