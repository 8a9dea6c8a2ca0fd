#include "tests/pathfinder/pathfindertestsupport.h"

#include <cstring>

HandPacker& HandPacker::Float(float value) {
  u32 bits;
  memcpy(&bits, &value, 4);
  return U32(bits);
}

std::unique_ptr<ZPfOctreePacked> OctreeTest::Load(const PathfinderWriter& writer) {
  bool flags = false, points = false;
  ZPfOctreePacked::PathwayFormatOfMagic(writer.magic, &flags, &points);
  auto tree = std::make_unique<ZPfOctreePacked>(flags, points);
  std::vector<u8> octree = writer.Octree();
  EXPECT_EQ(tree->Load(octree.data(), u32(octree.size())), octree.size()) << log.text();
  return tree;
}

PathfinderWriter TwoLeavesGrid() {
  PathfinderWriter writer(16, 8, 1, {0.0f, 0.0f, 0.0f}, {1600.0f, 100.0f, 800.0f});
  writer.Fill(0, 0, 0, 16, 8, 1);
  writer.Fill(3, 0, 0, 4, 8, 1, 0);
  PathfinderPathwaySpec over;
  over.ends[0] = {1, 0, 0};
  over.ends[1] = {5, 0, 0};
  over.flags[0] = 0x10;
  over.flags[1] = 0x20;
  over.points[0] = {150.0f, 100.0f, 50.0f};
  over.points[1] = {550.0f, 100.0f, 50.0f};
  writer.AddPathway(over);
  writer.unused[0] = {1.0f, 2.0f, 3.0f};
  writer.unused[1] = {4.0f, 5.0f, 6.0f};
  return writer;
}

namespace {

void Words(HandPacker& p, int count, u32 value) {
  for (int i = 0; i < count; ++i) p.U32(value);
}

void Halves(HandPacker& p, int count) {
  for (int i = 0; i < count; ++i) p.U16(0);
}

// Record fields in the layout's order: count, +cx count, +cy count, unused, translation, connectivity,
// first link.
void Record(HandPacker& p, u32 count, u32 plusX, u32 translation, u32 connectivity, u32 firstLink) {
  p.U8(count).U8(plusX).U8(0).U8(0).U16(translation).U16(connectivity).U16(firstLink);
}

// Own component, target component, dx, dy, dz, pathway.
void Link(HandPacker& p, u32 own, u32 target, s16 pathway) {
  p.U8(own).U8(target).U16(0).U16(0).U16(0).U16(u16(pathway));
}

}  // namespace

HandPacker TwoLeavesPackedByHand() {
  HandPacker p;
  p.Mark("magic").U32(0x01923484).Mark("pack").U8(1);
  p.Mark("planes").U32(1).Mark("block words").U16(2);

  // Nodes: none, the root over the two leaves.
  p.Mark("node count").U16(2);
  Halves(p, 11);
  p.Mark("root record").U16(1).U16(0).Mark("root parent").U16(0);
  p.Mark("root child 0").U16(1).Mark("root child 1").U16(2);
  Halves(p, 6);

  // Leaves: none, cx 0-7, cx 8-15.
  p.Mark("leaf count").U16(3);
  Halves(p, 6);
  p.Mark("leaf 1 record").U16(2).U16(0).Mark("leaf 1 parent").U16(1);
  p.Mark("leaf 1 block").U16(1).Mark("leaf 1 map").U16(0).U16(0);
  p.Mark("leaf 2 record").U16(3).U16(0).Mark("leaf 2 parent").U16(1);
  p.Mark("leaf 2 block").U16(2).Mark("leaf 2 map").U16(4).U16(0);

  // One bit plane: rows of 8 cells a byte, the column cx = 3 not walkable in the first leaf.
  p.Mark("block count").U16(3);
  Words(p, 2, 0);
  Words(p, 2, 0xF7F7F7F7);
  Words(p, 2, 0xFFFFFFFF);

  // The first leaf's second component meets the second leaf's only component across +cx:
  // bit (1 - 1) x 2 + (2 - 1).
  p.Mark("connectivity count").U16(1).U32(0x2);

  // The pathway joins the root's components 1 and 2, and the first leaf's.
  p.Mark("link count").U16(4);
  p.Mark("link 0");
  Link(p, 1, 2, 1);
  Link(p, 2, 1, -1);
  Link(p, 1, 2, 1);
  Link(p, 2, 1, -1);

  p.Mark("pathway count").U16(2);
  Halves(p, 6);
  p.U16(1).U16(0).U16(0).Mark("pathway 1 end 1").U16(5).U16(0).U16(0);
  p.Mark("flags").U16(0).U16(0).Mark("pathway 1 flags").U16(0x10).U16(0x20);
  p.Mark("points").Vec(0, 0, 0).Vec(0, 0, 0).Vec(150, 100, 50).Vec(550, 100, 50);

  // Components: the first leaf's 1 (cx 0-2) and 2 (cx 4-7) in two planes, the second leaf's in one.
  p.Mark("map count").U16(6);
  p.Mark("leaf 1 map words");
  Words(p, 2, 0x07070707);
  Words(p, 2, 0xF0F0F0F0);
  Words(p, 2, 0xFFFFFFFF);

  p.Mark("record count").U16(4);
  Record(p, 0, 0, 0, 0, 0);
  Record(p, 2, 0, 0, 0, 0);
  Record(p, 2, 1, 0, 0, 2);
  p.Mark("leaf 2 info");
  Record(p, 1, 0, 2, 1, 4);
  p.Mark("link counts").U8(0).U8(2).U8(2).U8(0);

  // The first leaf's components are the root's 1 and 2; the second leaf's is the root's 2.
  p.Mark("translation count").U16(3).U8(1).U8(2).Mark("leaf 2 translation").U8(2);

  p.Mark("unused 1").Vec(1, 2, 3);
  p.Mark("resX").U32(16).Mark("resY").U32(8).Mark("resZ").U32(1);
  p.Mark("min").Vec(0, 0, 0).Mark("max").Vec(1600, 100, 800);
  p.Mark("unused 2").Vec(4, 5, 6);
  p.Mark("levels").U32(2).Mark("coarse levels").U32(2);
  return p;
}
