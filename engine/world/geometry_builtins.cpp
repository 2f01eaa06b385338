// Geometry test builtins.
#include "engine/world/geometry_builtins.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/script/code/builtin_args.h"
#include "engine/script/code/function_table.h"
#include "engine/support/geometry.h"
#include "engine/world/world_builtins.h"

namespace {

struct Pt {
    float x, y;
};

// The unnormalised normal of the edge from a to b.
Pt get_axis(Pt a, Pt b) {
    return {-(b.y - a.y), b.x - a.x};
}

// The smallest and largest projection of the points onto the axis.
void project_pts(const Pt* pts, int count, Pt axis, float* outMin, float* outMax) {
    float lo = FLT_MAX, hi = -FLT_MAX;
    for (int i = 0; i < count; ++i) {
        const float d = pts[i].x * axis.x + pts[i].y * axis.y;
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
    *outMin = lo;
    *outMax = hi;
}

// Reads `count` float arguments; a short call reads undefined (the readers'
// error) for the missing ones.
template <int N> void Floats(int argc, RValue* args, float (&out)[N]) {
    BuiltinArgs<N> a(argc, args, N);
    for (int i = 0; i < N; ++i)
        out[i] = OvGetFloat(a.get(), i);
}

} // namespace

GEOMETRY_BUILTIN(F_PointInRectangle) {
    float v[6];
    Floats(argc, args, v);
    const bool inside = v[2] <= v[0] && v[0] <= v[4] && v[3] <= v[1] && v[1] <= v[5];
    SetReal(result, inside ? 1.0 : 0.0);
}

GEOMETRY_BUILTIN(F_PointInTriangle) {
    float v[8];
    Floats(argc, args, v);
    SetReal(result, Point_In_Triangle(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]) ? 1.0 : 0.0);
}

GEOMETRY_BUILTIN(F_PointInCircle) {
    float v[5];
    Floats(argc, args, v);
    const float dx = v[0] - v[2], dy = v[1] - v[3];
    SetReal(result, v[4] >= std::sqrt(dx * dx + dy * dy) ? 1.0 : 0.0);
}

GEOMETRY_BUILTIN(F_RectangleInRectangle) {
    float v[8];
    Floats(argc, args, v);
    const float sl = std::min(v[0], v[2]), sr = std::max(v[0], v[2]);
    const float st = std::min(v[1], v[3]), sb = std::max(v[1], v[3]);
    const float dl = std::min(v[4], v[6]), dr = std::max(v[4], v[6]);
    const float dt = std::min(v[5], v[7]), db = std::max(v[5], v[7]);
    double answer = 2.0;
    if (sl >= dl && sr <= dr && st >= dt && sb <= db)
        answer = 1.0;
    else if (sr < dl || dr < sl || sb < dt || db < st)
        answer = 0.0;
    SetReal(result, answer);
}

GEOMETRY_BUILTIN(F_RectangleInTriangle) {
    float v[10];
    Floats(argc, args, v);
    const Pt rect[4] = {{v[0], v[1]}, {v[2], v[1]}, {v[2], v[3]}, {v[0], v[3]}};
    const Pt tri[3] = {{v[4], v[5]}, {v[6], v[7]}, {v[8], v[9]}};
    int inside = 0;
    for (const Pt& p : rect)
        inside += Point_In_Triangle(p.x, p.y, tri[0].x, tri[0].y, tri[1].x, tri[1].y, tri[2].x, tri[2].y);
    if (inside > 0) {
        SetReal(result, inside == 4 ? 1.0 : 2.0);
        return;
    }
    const Pt axes[5] = {
        {0, 1}, {1, 0}, get_axis(tri[0], tri[1]), get_axis(tri[1], tri[2]), get_axis(tri[2], tri[0])};
    for (const Pt& axis : axes) {
        float rmin, rmax, tmin, tmax;
        project_pts(rect, 4, axis, &rmin, &rmax);
        project_pts(tri, 3, axis, &tmin, &tmax);
        if (rmax <= tmin || tmax <= rmin) {
            SetReal(result, 0.0);
            return;
        }
    }
    SetReal(result, 2.0);
}

GEOMETRY_BUILTIN(F_RectangleInCircle) {
    float v[7];
    Floats(argc, args, v);
    const float sx1 = v[0], sy1 = v[1], sx2 = v[2], sy2 = v[3], cx = v[4], cy = v[5], r = v[6];
    const float rr = r * r;
    auto dist2 = [&](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy); };
    const float nx = std::min(sx2, std::max(sx1, cx)), ny = std::min(sy2, std::max(sy1, cy));
    if (dist2(nx, ny) > rr) {
        SetReal(result, 0.0);
        return;
    }
    const bool all =
        dist2(sx1, sy1) <= rr && dist2(sx2, sy1) <= rr && dist2(sx2, sy2) <= rr && dist2(sx1, sy2) <= rr;
    SetReal(result, all ? 1.0 : 2.0);
}

void RegisterGeometryBuiltins() {
    Function_Add("point_in_rectangle", F_PointInRectangle, 6, true);
    Function_Add("point_in_triangle", F_PointInTriangle, 8, true);
    Function_Add("point_in_circle", F_PointInCircle, 5, true);
    Function_Add("rectangle_in_rectangle", F_RectangleInRectangle, 8, true);
    Function_Add("rectangle_in_triangle", F_RectangleInTriangle, 10, true);
    Function_Add("rectangle_in_circle", F_RectangleInCircle, 7, true);
}
