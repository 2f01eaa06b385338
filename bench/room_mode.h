// The set-up the room benchmarks share: the collector off, so that deleted
// instances are freed at once, and the runner mode the case asks for (the
// newer mode puts instances on layers), both restored when the case ends.
#pragma once

#include "engine/runner/load/header_chunk.h"
#include "engine/script/gc/gc_collector.h"

namespace benchscene {

class RoomMode {
public:
    explicit RoomMode(bool layers) : savedCollection_(g_fGarbageCollection) {
        g_fGarbageCollection = false;
        g_isTarsel = layers;
    }
    ~RoomMode() {
        g_isTarsel = false;
        g_fGarbageCollection = savedCollection_;
    }
    RoomMode(const RoomMode&) = delete;
    RoomMode& operator=(const RoomMode&) = delete;

private:
    bool savedCollection_;
};

} // namespace benchscene
