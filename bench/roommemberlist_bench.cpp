// Room member lists against the simplest correct member table, a flat array of node pointers scanned
// in full: membership tests over a room whose 2,000 objects the scene laid out in runs of 50, and
// one member of every run leaving and coming back. The list keeps the room in 40 to 80 pairs, a few
// kilobytes less than the table; the counters show both sizes.
#include <algorithm>
#include <random>
#include <vector>

#include "bench/benchratio.h"
#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zmemberchunk.h"

namespace {

constexpr u32 Runs = 40;
constexpr u32 RunLength = 50;
// Between runs lies one node that is no member.
constexpr u32 Nodes = Runs * (RunLength + 1);

struct Room {
  Room() : store(Nodes * GeomBuffer::NodeStride, 16, GeomBuffer::MemberListBytes, 16) {
    nodes = store.AllocNodes(Nodes);
    for (u32 run = 0; run < Runs; ++run) {
      for (u32 i = 0; i < RunLength; ++i) {
        ZBaseGeom* node = &nodes[run * (RunLength + 1) + i];
        list = store.ListAdd(list, node);
        table.push_back(node);
      }
      movers.push_back(&nodes[run * (RunLength + 1) + RunLength / 2]);
    }
    for (u32 i = 0; i < Nodes; ++i) probes.push_back(&nodes[i]);
    std::shuffle(probes.begin(), probes.end(), std::mt19937(5));
  }

  GeomBuffer store;
  ZBaseGeom* nodes;
  ZMemberChunk* list = nullptr;
  std::vector<ZBaseGeom*> table;
  std::vector<ZBaseGeom*> probes;
  std::vector<ZBaseGeom*> movers;
};

Room& TheRoom() {
  static Room room;
  return room;
}

u32 ListBytes(const ZMemberChunk* list) {
  u32 bytes = 0;
  for (; list; list = list->Next()) bytes += sizeof(ZMemberChunk);
  return bytes;
}

void Contains_engine(benchmark::State& state) {
  Room& room = TheRoom();
  for (auto _ : state) {
    int found = 0;
    for (ZBaseGeom* probe : room.probes) found += room.store.ListContains(room.list, probe);
    benchmark::DoNotOptimize(found);
  }
  state.counters["bytes"] = ListBytes(room.list);
}

void Contains_reference(benchmark::State& state) {
  Room& room = TheRoom();
  for (auto _ : state) {
    int found = 0;
    for (ZBaseGeom* probe : room.probes)
      found += std::find(room.table.begin(), room.table.end(), probe) != room.table.end();
    benchmark::DoNotOptimize(found);
  }
  state.counters["bytes"] = double(room.table.size() * sizeof(ZBaseGeom*));
}

void LeaveAndReturn_engine(benchmark::State& state) {
  Room& room = TheRoom();
  for (auto _ : state) {
    for (ZBaseGeom* node : room.movers) {
      room.list = room.store.ListRemove(room.list, node);
      room.list = room.store.ListAdd(room.list, node);
    }
  }
  state.counters["bytes"] = ListBytes(room.list);
}

void LeaveAndReturn_reference(benchmark::State& state) {
  Room& room = TheRoom();
  for (auto _ : state) {
    for (ZBaseGeom* node : room.movers) {
      room.table.erase(std::find(room.table.begin(), room.table.end(), node));
      room.table.push_back(node);
    }
  }
  state.counters["bytes"] = double(room.table.size() * sizeof(ZBaseGeom*));
}

}  // namespace

BENCHMARK(Contains_engine)->Name("Contains/engine");
BENCHMARK(Contains_reference)->Name("Contains/reference");
BENCHMARK(LeaveAndReturn_engine)->Name("LeaveAndReturn/engine");
BENCHMARK(LeaveAndReturn_reference)->Name("LeaveAndReturn/reference");

int main(int argc, char** argv) { return RunWithRatios(argc, argv); }
