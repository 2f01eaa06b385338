// Builtins that read their arguments in order and hand them to one routine:
// ForwardBuiltin<Routine, Readers...> reads argument i with the i-th reader
// (a call with fewer arguments reads undefined for the rest, which the reader
// reports) and calls Routine with the values; the result stays undefined.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <utility>

#include "engine/script/code/builtin_args.h"

class CInstance;

namespace builtin_forward {

// The readers: a number as float, an integer, a colour word, a flag.
struct Num {
    static float Read(const RValue* args, int n) { return OvGetFloat(args, n); }
};
struct Int {
    static int32_t Read(const RValue* args, int n) { return OvGetInt32(args, n); }
};
struct Colour {
    static uint32_t Read(const RValue* args, int n) { return (uint32_t)OvGetInt32(args, n); }
};
struct Flag {
    static bool Read(const RValue* args, int n) { return OvGetBool(args, n); }
};

template <auto Routine, typename... R, size_t... I>
void ReadAndCall(const RValue* args, std::index_sequence<I...>) {
    // A braced list is evaluated left to right: the arguments are read in order.
    std::tuple<decltype(R::Read(args, 0))...> values{R::Read(args, (int)I)...};
    std::apply(Routine, values);
}

} // namespace builtin_forward

template <auto Routine, typename... R>
void ForwardBuiltin(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    static_assert(sizeof...(R) > 0, "a routine without arguments needs no forwarding");
    BuiltinArgs<sizeof...(R)> a(argc, args, sizeof...(R));
    builtin_forward::ReadAndCall<Routine, R...>(a.get(), std::index_sequence_for<R...>{});
}

// A builtin that calls Routine without arguments.
template <auto Routine> void CallBuiltin(RValue&, CInstance*, CInstance*, int, RValue*) {
    Routine();
}

// A builtin that answers Routine's value as a number.
template <auto Routine> void NumberBuiltin(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, (double)Routine());
}
