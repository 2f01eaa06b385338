// Plane geometry tests shared by the collision builtins and the graphics
// core's vector shapes. Pure functions; any thread.
#pragma once

// True when (px, py) lies inside the triangle: with u and v the barycentric
// weights of the second and third corners, u >= 0, v >= 0 and u + v < 1. The
// first corner itself is inside, the edge between the other two is not, and
// a degenerate triangle holds no point.
bool Point_In_Triangle(float px, float py, float x1, float y1, float x2, float y2, float x3, float y3);
