// Managed (rollback) objects: the switch that makes instances of objects
// flagged as managed follow the rollback rules, and the guard that forbids
// changing them while the rollback step says so. The rollback layer raises and
// lowers the guard; the variable, instance and collision code read it.
// Main thread only.
#pragma once

#include <cstdint>

// Instances of objects carrying the managed flag are managed while set.
extern bool g_enableManagedObjects;
// While above 0, managed instances may be neither changed nor destroyed.
extern int32_t g_nManagedObjectGuard;
// Why the guard is up ("No error" at start-up); zero-terminated.
extern char g_managedObjectGuardError[256];
