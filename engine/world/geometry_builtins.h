// Geometry test builtins: points and rectangles against rectangles, triangles
// and circles, in single precision, touching no instance. Registered by
// RegisterGeometryBuiltins; main thread (they keep no state).
//
// Answers (kind real): the point tests 1 inside, 0 outside; the rectangle
// tests 0 apart, 1 wholly inside the other shape, 2 overlapping partly.
#pragma once

#include "engine/script/value/rvalue.h"

class CInstance;

#define GEOMETRY_BUILTIN(name)                                                                               \
    void name(RValue& result, [[maybe_unused]] CInstance* self, [[maybe_unused]] CInstance* other, int argc, \
              RValue* args)

// point_in_rectangle(px, py, x1, y1, x2, y2): edges included, corners as given.
GEOMETRY_BUILTIN(F_PointInRectangle);
// point_in_triangle(px, py, x1, y1, x2, y2, x3, y3): Point_In_Triangle.
GEOMETRY_BUILTIN(F_PointInTriangle);
// point_in_circle(px, py, cx, cy, r): the circle's edge is inside.
GEOMETRY_BUILTIN(F_PointInCircle);
// rectangle_in_rectangle(sx1, sy1, sx2, sy2, dx1, dy1, dx2, dy2): corners in
// any order; rectangles touching along an edge or a corner meet (2).
GEOMETRY_BUILTIN(F_RectangleInRectangle);
// rectangle_in_triangle(sx1, sy1, sx2, sy2, x1, y1, x2, y2, x3, y3): corners
// counted with Point_In_Triangle, else a separating-axis test where shapes
// that only touch are apart (0).
GEOMETRY_BUILTIN(F_RectangleInTriangle);
// rectangle_in_circle(sx1, sy1, sx2, sy2, cx, cy, r): the rectangle given as
// top-left then bottom-right corner; the circle's edge is inside.
GEOMETRY_BUILTIN(F_RectangleInCircle);
