// Managed-object switch and guard state.
#include "engine/runner/rooms/managed_objects.h"

bool g_enableManagedObjects = false;
int32_t g_nManagedObjectGuard = 0;
char g_managedObjectGuardError[256] = "No error";
