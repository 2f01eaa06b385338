// A shortest path through a 256 x 256 maze on a motion planning grid
// (search, path written into a path resource), beside a plain breadth-first
// search over the same maze held as a byte grid.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "engine/world/motion_grid.h"
#include "engine/world/path.h"

namespace {

constexpr int kSide = 256;

// A perfect maze carved on odd cells (1 free, 0 wall), row-major, fixed seed.
const std::vector<uint8_t>& Maze() {
    static std::vector<uint8_t> maze;
    if (!maze.empty()) return maze;
    maze.assign(kSide * kSide, 0);
    std::mt19937 rng(12345);
    std::vector<std::pair<int, int>> stack = {{1, 1}};
    maze[1 * kSide + 1] = 1;
    while (!stack.empty()) {
        auto [x, y] = stack.back();
        const int dirs[4][2] = {{2, 0}, {-2, 0}, {0, 2}, {0, -2}};
        int options[4], n = 0;
        for (int d = 0; d < 4; ++d) {
            const int nx = x + dirs[d][0], ny = y + dirs[d][1];
            if (nx > 0 && ny > 0 && nx < kSide - 1 && ny < kSide - 1 && !maze[ny * kSide + nx])
                options[n++] = d;
        }
        if (n == 0) {
            stack.pop_back();
            continue;
        }
        const int d = options[rng() % (unsigned)n];
        maze[(y + dirs[d][1] / 2) * kSide + x + dirs[d][0] / 2] = 1;
        maze[(y + dirs[d][1]) * kSide + x + dirs[d][0]] = 1;
        stack.push_back({x + dirs[d][0], y + dirs[d][1]});
    }
    return maze;
}

void BM_MpGridPathMaze256(benchmark::State& state) {
    const std::vector<uint8_t>& maze = Maze();
    const int grid = Motion_Grid_Create(0, 0, kSide, kSide, 1, 1);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            if (!maze[y * kSide + x]) Motion_Grid_AddCell(grid, x, y);
    const int path = Path_Add();
    for (auto _ : state) {
        bool found = Motion_Grid_Path(grid, path, 1, 1, kSide - 3, kSide - 3, false);
        benchmark::DoNotOptimize(found);
    }
    state.counters["points"] = Path_Data(path)->GetCount();
    Motion_Grid_Destroy(grid);
    Path_Delete(path);
}
BENCHMARK(BM_MpGridPathMaze256);

// The same search over the byte grid: a distance array, a plain queue, and
// the walk back collected into a vector of points.
void BM_PlainBfsMaze256(benchmark::State& state) {
    const std::vector<uint8_t>& maze = Maze();
    std::vector<int32_t> dist(kSide * kSide);
    std::vector<int32_t> queue(kSide * kSide);
    std::vector<std::pair<float, float>> points;
    const int start = 1 * kSide + 1, goal = (kSide - 3) * kSide + kSide - 3;
    for (auto _ : state) {
        std::fill(dist.begin(), dist.end(), 0);
        int head = 0, tail = 0;
        dist[start] = 1;
        queue[head++] = start;
        while (tail < head) {
            const int c = queue[tail++];
            if (c == goal) break;
            for (int n : {c - 1, c + 1, c - kSide, c + kSide})
                if (maze[n] && dist[n] == 0) {
                    dist[n] = dist[c] + 1;
                    queue[head++] = n;
                }
        }
        points.clear();
        for (int c = goal; c != start;) {
            points.emplace_back((float)(c % kSide), (float)(c / kSide));
            for (int n : {c - 1, c + 1, c - kSide, c + kSide})
                if (dist[n] == dist[c] - 1) {
                    c = n;
                    break;
                }
        }
        benchmark::DoNotOptimize(points.data());
    }
    state.counters["points"] = (double)points.size();
}
BENCHMARK(BM_PlainBfsMaze256);

} // namespace
