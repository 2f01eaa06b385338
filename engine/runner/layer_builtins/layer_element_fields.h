// The shapes the background, sprite and legacy tile builtins share: a setter
// or getter of one field of the element an id argument names, the removal of
// an element by id, and the wrap of an image index into a frame count.
// Main thread only.
//
// A field builtin finds its target with a finder (CRoom*, id argument) -> T*
// that answers null for a missing element, an element of another kind or an
// element without its record. Fields are read and written by their type:
//   float    OvGetFloat               number
//   bool     OvGetBool                1 or 0
//   int32_t  OvGetInt32               number
//   uint32_t OvGetInt32, its 32 bits  unsigned number
#pragma once

#include <cstdint>

#include "engine/runner/layer_builtins/layer_builtin_common.h"
#include "engine/script/value/conversions.h"
#include "engine/script/value/rvalue.h"

namespace layer_fields {

template <typename M> struct MemberOf;
template <typename C, typename T> struct MemberOf<T C::*> {
    using Class = C;
    using Type = T;
};

template <typename T> T Read(const RValue* args, int n);
template <> inline float Read<float>(const RValue* args, int n) {
    return OvGetFloat(args, n);
}
template <> inline bool Read<bool>(const RValue* args, int n) {
    return OvGetBool(args, n);
}
template <> inline int32_t Read<int32_t>(const RValue* args, int n) {
    return OvGetInt32(args, n);
}
template <> inline uint32_t Read<uint32_t>(const RValue* args, int n) {
    return static_cast<uint32_t>(OvGetInt32(args, n));
}

inline double AsNumber(float v) {
    return v;
}
inline double AsNumber(bool v) {
    return v ? 1.0 : 0.0;
}
inline double AsNumber(int32_t v) {
    return v;
}
inline double AsNumber(uint32_t v) {
    return v;
}

} // namespace layer_fields

// (element, value): result -1; with exactly two arguments and the target
// found, the value argument is read by the field's type and stored unchecked.
// Every failure but the count is silent.
template <auto Field, auto Find>
void LayerSetElementField(RValue& result, int argc, RValue* args, const char* name,
                          const char* countMessage = nullptr) {
    using Type = typename layer_fields::MemberOf<decltype(Field)>::Type;
    InitReal(result, -1.0);
    if (!LayerArgsExactly(argc, 2, name, countMessage)) return;
    if (auto* target = Find(LayerTargetRoom(), args[0])) target->*Field = layer_fields::Read<Type>(args, 1);
}

// (element): result -1 until the count is right, then fallback, or the field
// as a number when the target is found. Unsigned reads a 32-bit colour kept
// in a signed field as its unsigned value.
template <auto Field, auto Find, bool Unsigned = false>
void LayerGetElementField(RValue& result, int argc, RValue* args, const char* name, double fallback,
                          const char* countMessage = nullptr) {
    InitReal(result, -1.0);
    if (!LayerArgsExactly(argc, 1, name, countMessage)) return;
    InitReal(result, fallback);
    auto* target = Find(LayerTargetRoom(), args[0]);
    if (target == nullptr) return;
    if constexpr (Unsigned)
        InitReal(result, static_cast<double>(static_cast<uint32_t>(target->*Field)));
    else
        InitReal(result, layer_fields::AsNumber(target->*Field));
}

// (element id): result -1; removes the element of that id in the target
// room, whatever its kind, and its layer when that is dynamic and left empty;
// an instance element's instance is taken off the layer, not destroyed. An
// unknown id or no room does nothing.
void LayerDestroyElementByID(RValue& result, int argc, RValue* args, const char* name,
                             const char* countMessage = nullptr);

// The walk of a layer's elements in list order to the first whose id is the
// argument's (read as an int): true when that element is of the kind. No
// layer (or no room) answers false.
bool LayerHasElementOfKind(CLayer* layer, const RValue& idArg, int kind);

// An image index brought into 0..count: the floating-point remainder by the
// count made non-negative; unchanged when count is 0 or less. A NaN or
// infinite index becomes 0, so it can never pick a frame out of range.
float LayerWrapImageIndex(float index, int count);

// Where "could not find specified layer" goes when a create builtin's layer
// is missing.
enum class LayerMissingReport { ScriptError, Console };
void LayerReportMissing(const char* message, LayerMissingReport report);

// The build flag of AddNewElement for an element made on room: true only for
// the current room.
bool LayerBuildsNow(const CRoom* room);

// (layer, ...): result -1; with exactly count arguments and the layer found
// in the target room, make(args) gives the new element (from its pool, with
// its fields set), which joins the layer with the next element id; the
// result is that id. Its runtime data is built now only on the current room;
// another room builds it when it starts. A missing layer or room reports
// missingMessage through the given channel and takes no element.
template <typename Make>
void LayerCreateElement(RValue& result, int argc, RValue* args, int count, const char* name,
                        const char* missingMessage, LayerMissingReport report, Make make) {
    InitReal(result, -1.0);
    if (!LayerArgsExactly(argc, count, name)) return;
    CRoom* room = LayerTargetRoom();
    CLayer* layer = LayerFromArg(room, args[0]);
    if (layer == nullptr) {
        LayerReportMissing(missingMessage, report);
        return;
    }
    CLayerElementBase* element = make(args);
    InitReal(result, CLayerManager::AddNewElement(room, layer, element, LayerBuildsNow(room)));
}
