// Plane geometry tests.
#include "engine/support/geometry.h"

bool Point_In_Triangle(float px, float py, float x1, float y1, float x2, float y2, float x3, float y3) {
    const float v0x = x3 - x1, v0y = y3 - y1; // to the third corner
    const float v1x = x2 - x1, v1y = y2 - y1; // to the second corner
    const float v2x = px - x1, v2y = py - y1;
    const float d00 = v0x * v0x + v0y * v0y, d01 = v0x * v1x + v0y * v1y, d02 = v0x * v2x + v0y * v2y;
    const float d11 = v1x * v1x + v1y * v1y, d12 = v1x * v2x + v1y * v2y;
    const float denom = d00 * d11 - d01 * d01;
    if (denom == 0.0f) return false;
    const float inv = 1.0f / denom;
    const float u = (d11 * d02 - d01 * d12) * inv; // weight of the third corner
    const float v = (d00 * d12 - d01 * d02) * inv; // weight of the second corner
    return u >= 0.0f && v >= 0.0f && u + v < 1.0f;
}
