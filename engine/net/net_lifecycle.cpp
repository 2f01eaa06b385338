// The network subsystem's installer and reset.
#include "engine/net/net_lifecycle.h"

void Net_InstallServices() {}

void Net_Reset() {}
