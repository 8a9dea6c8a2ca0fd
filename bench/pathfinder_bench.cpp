// The pathfinder's search (coarse levels, the corridor's cells, smoothing and the path) on a generated
// 128 x 128-cell maze written by the pathfinder data writer, against a plain A* over the same cells
// (4 neighbours, Manhattan estimate, a binary heap) in the same run, for goals at growing maze
// distances from the start. After the ratios it prints how the time grows with the path's length and
// how many frames one request through the pathfinder object takes at its 3 ms slice on this machine.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <queue>
#include <string>
#include <vector>

#include "bench/benchratio.h"
#include "bench/benchsystem.h"
#include "engine/pathfinder/cpathrequestqueue.h"
#include "engine/pathfinder/timeslicing.h"
#include "engine/pathfinder/zpathfinder3.h"
#include "engine/pathfinder/zpfoctreepacked.h"
#include "engine/pathfinder/zpfpath.h"
#include "engine/system/_wintel/zsyscomwintel.h"
#include "engine/system/_wintel/zsysmemwintel.h"
#include "tools/scenewriter/pathfinderwriter.h"

namespace {

constexpr int Side = 128;
constexpr float Cell = 100.0f;
constexpr s32 Pool = 65000;

// The maze: rooms at odd cells joined by a depth-first walk in the order our own generator draws.
class Maze {
 public:
  Maze() : m_open(Side * Side, 0) {
    Carve();
    PathfinderWriter writer(Side, Side, 1, {0, 0, 0}, {Side * Cell, Cell, Side * Cell});
    for (int y = 0; y < Side; ++y)
      for (int x = 0; x < Side; ++x)
        if (m_open[size_t(y * Side + x)]) writer.Set(x, y, 0);
    data = writer.Data();
    tree = std::make_unique<ZPfOctreePacked>(true, true);
    tree->Load(data.data() + 5, u32(data.size() - 5));
    tree->AllocateSearchPool(Pool);
    PickGoals();
  }

  bool Open(int x, int y) const {
    return x >= 0 && y >= 0 && x < Side && y < Side && m_open[size_t(y * Side + x)];
  }
  static ZVec3 At(int x, int y) { return {(x + 0.5f) * Cell, 80.0f, (y + 0.5f) * Cell}; }

  struct Goal {
    int x, y, distance;
  };
  std::vector<u8> data;
  std::unique_ptr<ZPfOctreePacked> tree;
  std::vector<Goal> goals;  // by growing maze distance from (1, 1)

 private:
  u32 Next() { return m_seed = m_seed * 1103515245u + 12345u, (m_seed >> 16) & 0x7FFF; }

  void Carve() {
    const int rooms = (Side - 1) / 2;
    std::vector<u8> seen(size_t(rooms * rooms), 0);
    std::vector<int> stack = {0};
    seen[0] = 1;
    m_open[size_t(1 * Side + 1)] = 1;
    static const int Steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    while (!stack.empty()) {
      const int room = stack.back(), rx = room % rooms, ry = room / rooms;
      int choices[4], count = 0;
      for (int d = 0; d < 4; ++d) {
        const int nx = rx + Steps[d][0], ny = ry + Steps[d][1];
        if (nx >= 0 && ny >= 0 && nx < rooms && ny < rooms && !seen[size_t(ny * rooms + nx)])
          choices[count++] = d;
      }
      if (!count) {
        stack.pop_back();
        continue;
      }
      const int d = choices[Next() % u32(count)];
      const int nx = rx + Steps[d][0], ny = ry + Steps[d][1];
      seen[size_t(ny * rooms + nx)] = 1;
      m_open[size_t((2 * ry + 1 + Steps[d][1]) * Side + 2 * rx + 1 + Steps[d][0])] = 1;
      m_open[size_t((2 * ny + 1) * Side + 2 * nx + 1)] = 1;
      stack.push_back(ny * rooms + nx);
    }
  }

  // Goals near 64, 256 and 1024 cells of walking, and the farthest cell.
  void PickGoals() {
    std::vector<int> distance(size_t(Side * Side), -1);
    std::vector<int> queue = {Side + 1};
    distance[size_t(Side + 1)] = 0;
    for (size_t at = 0; at < queue.size(); ++at) {
      const int c = queue[at], x = c % Side, y = c / Side;
      for (const auto& step : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
        const int nx = x + step.first, ny = y + step.second;
        if (!Open(nx, ny) || distance[size_t(ny * Side + nx)] >= 0) continue;
        distance[size_t(ny * Side + nx)] = distance[size_t(c)] + 1;
        queue.push_back(ny * Side + nx);
      }
    }
    for (int wanted : {64, 256, 1024, 1 << 30}) {
      int best = Side + 1;
      for (int c : queue) {
        if (std::abs(distance[size_t(c)] - wanted) < std::abs(distance[size_t(best)] - wanted)) best = c;
      }
      goals.push_back({best % Side, best / Side, distance[size_t(best)]});
    }
  }

  std::vector<u8> m_open;
  u32 m_seed = 12345;
};

Maze& TheMaze() {
  static Maze maze;
  return maze;
}

// The reference: A* over the open cells; answers the path's cells (0 for none).
int PlainAStar(const Maze& maze, int sx, int sy, int gx, int gy) {
  std::vector<int> cost(size_t(Side * Side), 1 << 30), from(size_t(Side * Side), -1);
  using Entry = std::pair<int, int>;  // estimate, cell
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
  auto estimate = [&](int x, int y) { return std::abs(x - gx) + std::abs(y - gy); };
  const int first = sy * Side + sx, last = gy * Side + gx;
  cost[size_t(first)] = 0;
  open.push({estimate(sx, sy), first});
  while (!open.empty()) {
    const auto [f, c] = open.top();
    open.pop();
    const int x = c % Side, y = c / Side;
    if (f - estimate(x, y) > cost[size_t(c)]) continue;
    if (c == last) break;
    for (const auto& step : {std::pair{0, 1}, std::pair{0, -1}, std::pair{1, 0}, std::pair{-1, 0}}) {
      const int nx = x + step.first, ny = y + step.second;
      if (!maze.Open(nx, ny)) continue;
      const int n = ny * Side + nx, g = cost[size_t(c)] + 1;
      if (g >= cost[size_t(n)]) continue;
      cost[size_t(n)] = g;
      from[size_t(n)] = c;
      open.push({g + estimate(nx, ny), n});
    }
  }
  int cells = 0;
  for (int c = last; c >= 0 && from[size_t(c)] != -1; c = from[size_t(c)]) ++cells;
  return cells;
}

void Search_engine(benchmark::State& state, int which) {
  Maze& maze = TheMaze();
  const Maze::Goal goal = maze.goals[size_t(which)];
  for (auto _ : state) {
    CFindPath3Context_packed ctx(nullptr);
    maze.tree->FindPath(ctx, Maze::At(1, 1), Maze::At(goal.x, goal.y), 0.0f, false, false);
    if (!ctx.path) state.SkipWithError("no path");
    benchmark::DoNotOptimize(ctx.path);
    ZPfPath::Release(ctx.path);
  }
}

void Search_reference(benchmark::State& state, int which) {
  Maze& maze = TheMaze();
  const Maze::Goal goal = maze.goals[size_t(which)];
  for (auto _ : state) {
    int cells = PlainAStar(maze, 1, 1, goal.x, goal.y);
    if (!cells) state.SkipWithError("no path");
    benchmark::DoNotOptimize(cells);
  }
}

std::string CaseName(int which) { return "Maze" + std::to_string(TheMaze().goals[size_t(which)].distance); }

// A system whose cycle counter is the monotonic clock in nanoseconds, as the program's.
class ClockSystem : public BenchSystem {
 public:
  s64 ReadCycleCounter(const char*, int) override {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return s64(now.tv_sec) * 1000000000 + now.tv_nsec;
  }
};

// Frames of the pathfinder object's processing until one request to the farthest goal is answered.
int FramesAtThreeMilliseconds() {
  Maze& maze = TheMaze();
  ClockSystem system;
  ZPathfinder3 pathfinder(nullptr, "BenchPathfinder", nullptr);
  pathfinder.SaveLoad(maze.data.data(), u32(maze.data.size()));
  pathfinder.GetOctree()->AllocateSearchPool(Pool);
  const Maze::Goal goal = maze.goals.back();
  const ZVec3 start = Maze::At(1, 1), end = Maze::At(goal.x, goal.y);
  pathfinder.RequestPath(-1, &start, &end, 0, 0.0f, false, false);
  int frames = 0;
  while (!pathfinder.GetRequestQueue()->IsEmpty() && frames < 100000) {
    pathfinder.UpdateRequests(false);
    ++frames;
  }
  return frames;
}

void DiscardLog(const char*) {}

}  // namespace

int main(int argc, char** argv) {
  ZSysComWintel::SetSink(DiscardLog);
  ZSysComWintel log;
  ZSysMemWintel memory(nullptr, -1, 0);
  const int cases = int(TheMaze().goals.size());
  for (int which = 0; which < cases; ++which) {
    benchmark::RegisterBenchmark((CaseName(which) + "/engine").c_str(), Search_engine, which);
    benchmark::RegisterBenchmark((CaseName(which) + "/reference").c_str(), Search_reference, which);
  }
  return RunWithRatios(argc, argv, [cases](const RatioReporter& reporter) {
    printf("\nGrowth with the path's length (median CPU time per cell of the walk):\n");
    for (int which = 0; which < cases; ++which) {
      const std::string name = CaseName(which);
      const double cells = TheMaze().goals[size_t(which)].distance;
      printf("%-12s %6.0f cells  engine %8.3f us/cell  reference %8.3f us/cell\n", name.c_str(), cells,
             reporter.Median(name + "/engine") / cells / 1e3,
             reporter.Median(name + "/reference") / cells / 1e3);
    }
    printf("One request to the farthest goal at the 3 ms slice: %d frames\n", FramesAtThreeMilliseconds());
  });
}
