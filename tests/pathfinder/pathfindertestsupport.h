// Fixtures of the pathfinder suite: octrees loaded from the pathfinder data writer over a world of
// 100 units a cell, and a packer that lays out pathfinder data by hand, field by field, remembering
// where each named field lies.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/pathfinder/zpfoctreepacked.h"
#include "tests/common/lwtest.h"
#include "tools/scenewriter/pathfinderwriter.h"

// Bytes appended little-endian; Mark names the offset of the next field.
class HandPacker {
 public:
  HandPacker& Mark(const std::string& name) {
    marks[name] = bytes.size();
    return *this;
  }
  HandPacker& U8(u32 value) {
    bytes.push_back(u8(value));
    return *this;
  }
  HandPacker& U16(u32 value) { return U8(value).U8(value >> 8); }
  HandPacker& U32(u32 value) { return U16(value).U16(value >> 16); }
  HandPacker& Float(float value);
  HandPacker& Vec(float x, float y, float z) { return Float(x).Float(y).Float(z); }
  size_t At(const std::string& name) const { return marks.at(name); }

  std::vector<u8> bytes;
  std::map<std::string, size_t> marks;
};

class OctreeTest : public ::testing::Test {
 protected:
  static constexpr float CellSize = 100.0f;

  // A grid of nothing walkable over (0, 0, 0) .. (resX, resZ, resY) x 100.
  static PathfinderWriter Grid(int resX, int resY, int resZ) {
    return PathfinderWriter(resX, resY, resZ, {0.0f, 0.0f, 0.0f},
                            {resX * CellSize, resZ * CellSize, resY * CellSize});
  }
  // The writer's octree, loaded (the test fails when it is refused).
  std::unique_ptr<ZPfOctreePacked> Load(const PathfinderWriter& writer);
  // The world position at the cell coordinates (+ 0.5 is a cell's centre).
  static ZVec3 World(float cx, float cy, float cz) { return {cx * CellSize, cz * CellSize, cy * CellSize}; }

  LogCapture log;
  CoreEnvironment core;
};

// The 16 x 8 x 1 grid of two leaves, walkable but for the column cx = 3, with one pathway over it
// from (1, 0, 0) to (5, 0, 0), as the writer makes it ...
PathfinderWriter TwoLeavesGrid();
// ... and packed by hand from the format's layout (fields marked by name).
HandPacker TwoLeavesPackedByHand();
