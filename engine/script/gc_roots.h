// Collector generations, roots, the context stack, the grey list and the write
// barrier. Main thread only.
#pragma once

class OvObjectBase;

// The write barrier: must run whenever a reference to an array or struct is
// stored into an object (container C, child X).
void DeterminePotentialRoot(OvObjectBase* container, OvObjectBase* child);

// Context stack: code about to copy a value into an object pushes the object,
// so the copy's barrier names it as the container.
void PushContextStack(OvObjectBase* obj);
int PopContextStack(int n);
OvObjectBase* GetContextStackTop();
