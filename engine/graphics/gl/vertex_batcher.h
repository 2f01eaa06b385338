// The vertex batcher: every dynamic draw reserves vertices here; a batch is
// drawn with one glDrawArrays when its primitive, texture, format, a
// requested state or the shader changes. Main thread only.
#pragma once

// 1 point list, 2 line list, 3 line strip, 4 triangle list, 5 triangle strip,
// 6 triangle fan.
using ePrimType = int;

namespace Graphics {
// Room for count vertices of the format at the end of the pending batch.
void* AllocVerts(ePrimType prim, void* texture, int format, int count);
// Draws the pending batch, then applies pending states and commits a pending
// shader change.
void Flush();
// Closes the batch without drawing and clears the triangle count.
void ResetVBuffers();
} // namespace Graphics
