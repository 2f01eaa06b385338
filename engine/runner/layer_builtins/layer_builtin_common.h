// The conventions every layer builtin follows: the count check with its
// message, the target room, and finding a layer or an element from an
// argument. Main thread only.
#pragma once

#include "engine/runner/layers/layer_elements.h"
#include "engine/runner/layers/layer_manager.h"

class CRoom;
struct RValue;

// True when argc is exactly count. Otherwise raises the count message through
// OvError ("<name>() - wrong number of arguments", or message when given) and
// answers false.
bool LayerArgsExactly(int argc, int count, const char* name, const char* message = nullptr);

// The room the layer builtins work on: the target room when it exists, else
// the current room; null before the first room.
inline CRoom* LayerTargetRoom() {
    return CLayerManager::GetTargetRoomObj();
}

// A text argument names a layer (first of that name in depth order, ignoring
// case); any other kind is read as an id. Null when not found or no room.
CLayer* LayerFromArg(CRoom* room, const RValue& arg);

// The element whose id the argument holds, when it is of the given kind
// (eLayerElementType_...); null otherwise. outLayer receives its layer.
CLayerElementBase* LayerElementFromArg(CRoom* room, const RValue& arg, int kind, CLayer** outLayer = nullptr);

template <typename Element>
Element* LayerElementAs(CRoom* room, const RValue& arg, int kind, CLayer** outLayer = nullptr) {
    return static_cast<Element*>(LayerElementFromArg(room, arg, kind, outLayer));
}
