// Angle helpers of the two-finger gestures.
#pragma once

// The angle of the vector (vx, vy) (not zero length), 0 to 2 pi: 0 pointing
// down the window (y grows downwards), pi / 2 pointing right.
float TouchVectorAngle(float vx, float vy);
// An angle difference folded into -pi .. pi.
float FoldAngle(float difference);
