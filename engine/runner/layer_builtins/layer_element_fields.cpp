// The shapes the background, sprite and legacy tile builtins share.
#include "engine/runner/layer_builtins/layer_element_fields.h"

#include <cmath>

#include "engine/runner/rooms/room.h"
#include "engine/script/code/ov_error.h"
#include "engine/support/console.h"

void LayerDestroyElementByID(RValue& result, int argc, RValue* args, const char* name,
                             const char* countMessage) {
    InitReal(result, -1.0);
    if (!LayerArgsExactly(argc, 1, name, countMessage)) return;
    CRoom* room = LayerTargetRoom();
    if (room == nullptr) return;
    CLayerManager::RemoveElement(room, OvGetInt32(args, 0), true, false);
}

bool LayerHasElementOfKind(CLayer* layer, const RValue& idArg, int kind) {
    if (layer == nullptr) return false;
    CLayerElementBase* element = CLayerManager::GetElementFromID(layer, OvGetInt32(&idArg, 0));
    return element != nullptr && element->m_type == kind;
}

float LayerWrapImageIndex(float index, int count) {
    // fmodf of a NaN or an infinity is NaN, which no frame look-up survives.
    if (!std::isfinite(index)) return 0.0f;
    if (count <= 0) return index;
    const float n = static_cast<float>(count);
    // The second remainder folds a tiny negative index that rounds up to n.
    return fmodf(fmodf(index, n) + n, n);
}

void LayerReportMissing(const char* message, LayerMissingReport report) {
    if (report == LayerMissingReport::Console)
        dbg_csol.Output("%s", message);
    else
        OvErrorC(message);
}

bool LayerBuildsNow(const CRoom* room) {
    return room != nullptr && room == Run_Room;
}
