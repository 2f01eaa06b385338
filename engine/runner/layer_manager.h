// The layer manager: the rooms' layers and layer elements. For now only the
// registration of the layer builtins, which InitFRLFunctions calls.
#pragma once

class CLayerManager {
public:
    // Registers the layer, tile map and layer element builtins.
    static void InitLayerFunctions();
};
