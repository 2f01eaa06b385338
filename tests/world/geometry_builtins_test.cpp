// Geometry tests: edges, corner order, degenerate triangles and the
// separating-axis answer of the rectangle-in-triangle test.
#include <gtest/gtest.h>

#include <vector>

#include "engine/host/engine_services.h"
#include "engine/world/builtin_families.h"
#include "tests/builtins/call_by_name.h"

namespace {

class GeometryBuiltinsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        InitGameFunctions();
    }
    void TearDown() override { Engine_ResetForTests(); }
};

struct Case {
    const char* name;
    std::vector<double> args;
    double want;
};

TEST_F(GeometryBuiltinsTest, EdgeCases) {
    const Case cases[] = {
        {"point_in_rectangle", {10, 10, 0, 0, 10, 10}, 1}, // edges included
        {"point_in_rectangle", {5, 5, 10, 10, 0, 0}, 0},   // corners not reordered
        {"point_in_rectangle", {10.5, 5, 0, 0, 10, 10}, 0},
        {"point_in_triangle", {0, 0, 0, 0, 10, 0, 0, 10}, 1}, // the first corner
        {"point_in_triangle", {5, 0, 0, 0, 10, 0, 0, 10}, 1}, // on A-B
        {"point_in_triangle", {5, 5, 0, 0, 10, 0, 0, 10}, 0}, // middle of B-C
        {"point_in_triangle", {2, 2, 0, 0, 10, 0, 0, 10}, 1},
        {"point_in_triangle", {1, 1, 0, 0, 1, 1, 2, 2}, 0}, // no area: nothing inside
        {"point_in_triangle", {0, 0, 0, 0, 1, 1, 2, 2}, 0},
        {"point_in_circle", {3, 4, 0, 0, 5}, 1}, // on the circle
        {"point_in_circle", {3, 4.01, 0, 0, 5}, 0},
        {"rectangle_in_rectangle", {0, 0, 10, 10, 10, 0, 20, 10}, 2}, // touching edges meet
        {"rectangle_in_rectangle", {12, 12, 2, 2, 0, 0, 20, 20}, 1},  // corners reordered
        {"rectangle_in_rectangle", {0, 0, 10, 10, 20, 20, 10.5, 10.5}, 0},
        {"rectangle_in_rectangle", {0, 0, 20, 20, 5, 5, 10, 10}, 2},      // destination inside source
        {"rectangle_in_triangle", {0, 0, 20, 20, 5, 5, 8, 5, 5, 8}, 2},   // triangle inside
        {"rectangle_in_triangle", {5, 5, 10, 10, 0, 0, 10, 0, 0, 10}, 0}, // touches the long edge
        {"rectangle_in_triangle", {1, 1, 2, 2, 0, 0, 10, 0, 0, 10}, 1},
        {"rectangle_in_triangle", {-5, 2, 2, 4, 0, 0, 10, 0, 0, 10}, 2}, // some corners inside
        {"rectangle_in_triangle", {-5, -5, -1, 20, 0, 0, 10, 0, 0, 10}, 0},
        {"rectangle_in_triangle", {-5, 4, 20, 6, 0, 0, 10, 0, 0, 10}, 2}, // crossing, no corner inside
        {"rectangle_in_circle", {0, 0, 10, 10, 5, 5, 100}, 1},
        {"rectangle_in_circle", {0, 0, 10, 10, 5, 5, 1}, 2},   // centre inside, corners out
        {"rectangle_in_circle", {0, 0, 10, 10, 13, 14, 5}, 2}, // nearest corner on the circle: they meet
        {"rectangle_in_circle", {0, 0, 10, 10, 13, 14, 4.9}, 0},
        {"rectangle_in_circle", {0, 0, 3, 4, 0, 0, 5}, 1}, // far corner on the circle
    };
    for (const Case& c : cases) {
        std::vector<OvRValue> args;
        for (double a : c.args)
            args.push_back(NumArg(a));
        EXPECT_EQ(CallBuiltinNumber(c.name, args), c.want) << c.name << " case " << (&c - cases);
    }
}

} // namespace
