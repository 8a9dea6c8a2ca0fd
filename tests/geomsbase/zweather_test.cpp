// Weather: the cell table of a cube grid read from its data entry and its shelter queries, and the
// wrapping particle set with its path history.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include "engine/geomsbase/zparticleset.h"
#include "engine/geomsbase/zsubboxtable.h"
#include "tests/geomsbase/subboxwriter.h"

namespace {

TEST(SubBoxTable, MissingShortOrOldEntryGivesTheDefaultCube) {
  SubBoxWriter writer;
  writer.AddBox({0, 0, 0}, 50.0f, 0);
  // The argument is the version written to the entry. Both entries hold the same box, so the
  // version alone makes this one fail.
  std::vector<u8> version0 = writer.Bytes(0);
  std::vector<u8> good = writer.Bytes(1);
  std::vector<u8> shortHeader(good.begin(), good.begin() + 20);
  struct Case {
    const char* name;
    const u8* data;
    u32 size;
  } cases[] = {{"missing", nullptr, 0},
               {"version 0", version0.data(), u32(version0.size())},
               {"short header", shortHeader.data(), u32(shortHeader.size())},
               {"header only", good.data(), SubBoxTable::HeaderBytes}};
  for (const Case& c : cases) {
    SubBoxTable table;
    // A failed read still leaves a usable table: one cube of half-size 100 around the origin, so
    // callers find at least one cell.
    EXPECT_FALSE(table.Read(c.data, c.size)) << c.name;
    ASSERT_EQ(table.Count(), 1) << c.name;
    // Indices start at 1, one more than the cell's place in the table, because 0 in a neighbour
    // slot means that there is no link.
    EXPECT_EQ(table.Cell(0).index, 1);
    EXPECT_EQ(table.Cell(0).Corner(0), (ZVec3{100, 100, 100})) << c.name;
    EXPECT_EQ(table.Cell(0).Corner(6), (ZVec3{-100, -100, -100})) << c.name;
    EXPECT_EQ(table.HalfSize(), (ZVec3{100, 100, 100})) << c.name;
  }
}

TEST(SubBoxTable, ReadsRecordsFieldByFieldAndFitsTheGridToOpenCells) {
  SubBoxWriter writer;
  u16 a = writer.AddBox({0, 0, 0}, 50.0f, 0);
  u16 b = writer.AddBox({100, 0, 0}, 50.0f, SubBox::Sheltered);
  u16 c = writer.AddBox({0, 0, 100}, 50.0f, 0);
  writer.Link(a, SubBox::POS_X, b);
  writer.Link(a, SubBox::POS_Z, c);
  writer.SetLink(c, SubBox::NEG_X, 999);  // past the table
  std::vector<u8> bytes = writer.Bytes(1);
  bytes.resize(bytes.size() + 50);  // a partial record at the end is ignored
  SubBoxTable table;
  ASSERT_TRUE(table.Read(bytes.data(), u32(bytes.size())));
  // The 50 added bytes do not make up a whole record, so they add no fourth cell.
  ASSERT_EQ(table.Count(), 3);
  EXPECT_TRUE(table.Cell(1).IsSheltered());
  EXPECT_EQ(table.Cell(0).neighbours[SubBox::POS_X], b);
  EXPECT_EQ(table.Cell(2).neighbours[SubBox::NEG_X], 0) << "a link past the table leads nowhere";
  EXPECT_EQ(table.Cell(2).centre, (ZVec3{0, 0, 100}));
  // Open cells span x -50..50, z -50..150: the sheltered one does not count.
  EXPECT_EQ(table.Centre(), (ZVec3{0, 0, 50}));
  // Along z the open cells give (-50 + 150) / 2 = 50 for the centre and 100 for the half-size. Had
  // the sheltered cell counted, its reach to x = 150 would have made the x values 50 and 100.
  EXPECT_EQ(table.HalfSize(), (ZVec3{50, 50, 100}));
}

TEST(SubBoxTable, ShelterQueries) {
  SubBoxWriter writer;
  u16 roof = writer.AddBox({0, 0, 0}, 50.0f, SubBox::Sheltered);
  u16 wall = writer.AddBox({100, 0, 0}, 50.0f, SubBox::Sheltered);
  writer.Link(roof, SubBox::POS_X, wall);
  std::vector<u8> bytes = writer.Bytes(1);
  SubBoxTable table;
  ASSERT_TRUE(table.Read(bytes.data(), u32(bytes.size())));
  // Room for the most a cell can give: six faces of two triangles. The linked +x face drops out,
  // which leaves 10.
  ZVec3 tris[12][3];
  EXPECT_EQ(table.GetFaceTriangles(table.Cell(0), tris), 10) << "the face against the wall is hidden";

  ZVec3 found[8][3];
  float inside = 0.0f;
  // The point lies within the roof cell, so no faces are gathered and the out value is set to 0.
  // Outside the cells it is set to 1e38, as the next query shows.
  EXPECT_EQ(table.GatherExposedFaces(found, 8, &inside, {10, 20, -30}, 150.0f), 0);
  EXPECT_EQ(inside, 0.0f);
  // The point is 120 - 50 = 70 above the plane of the tops, and both tops come within 150 of it.
  // It lies behind the planes of the side faces, so only two faces of two triangles remain.
  EXPECT_EQ(table.GatherExposedFaces(found, 8, &inside, {0, 120, 0}, 150.0f), 4)
      << "the two top faces face the point above";
  EXPECT_EQ(inside, 1e38f);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(found[i][0].y, 50.0f);
  // The limit counts triangles, not faces: one is returned although the first face has two.
  EXPECT_EQ(table.GatherExposedFaces(found, 1, &inside, {0, 120, 0}, 150.0f), 1) << "stops at n";
  EXPECT_EQ(table.GatherExposedFaces(found, 8, &inside, {0, 1000, 0}, 150.0f), 0) << "too far";
}

TEST(SubBoxTable, PointInTetrahedronEitherHandedness) {
  const ZVec3 right[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  // Swapping the second and third corners turns the winding round. The result must not depend on
  // the sign of the volume.
  const ZVec3 mirrored[4] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}};
  for (const ZVec3* t : {right, mirrored}) {
    EXPECT_TRUE(SubBoxTable::PointInTetrahedron({0.2f, 0.2f, 0.2f}, t));
    EXPECT_TRUE(SubBoxTable::PointInTetrahedron({0, 0, 0}, t)) << "a corner counts as inside";
    // The slanted face is x + y + z = 1. The first point sums to 0.6 and lies inside, this one
    // sums to 1.8 and lies beyond it.
    EXPECT_FALSE(SubBoxTable::PointInTetrahedron({0.6f, 0.6f, 0.6f}, t));
    EXPECT_FALSE(SubBoxTable::PointInTetrahedron({-0.1f, 0.2f, 0.2f}, t));
  }
}

// A source that hands out the given values in turn.
std::function<s32()> Sequence(std::vector<s32> values) {
  // The position is shared by pointer, so copies of the returned function go on through one
  // sequence instead of each starting again at the first value.
  auto index = std::make_shared<size_t>(0);
  return [values, index] { return values[(*index)++ % values.size()]; };
}

TEST(ParticleSet, WrapsOnTheBitPattern) {
  ParticleSet set;
  set.Init({{}, {}, 0.0f, 10.0f, 2}, Sequence({16383}));
  ZWeatherParticle& low = set.Particle(0);
  ZWeatherParticle& high = set.Particle(1);
  // -0.0 compares equal to 0, so a test for less than zero would miss it; only the sign bit tells
  // them apart. Adding +0.0 would turn it into +0.0, hence the negative zero in the velocity
  // below.
  low.pos = {-0.0f, 0.5f, 0.5f};
  set.Velocity(0) = {-0.0f, 0.0f, 0.0f};  // keeps the sign of -0.0 through the move
  high.pos = {1.0f, 0.5f, 0.5f};
  set.Step(1.0f);
  EXPECT_EQ(low.pos.x, 1.0f) << "-0.0 wraps";
  EXPECT_EQ(set.History(0), 0u);  // code 0 appended to an empty history
  // Bit x + 3y + 9z stands for one cube of a 3 x 3 x 3 block with the centre at (1, 1, 1). Here it
  // is (2, 1, 1), the next cube up the x axis.
  EXPECT_EQ(low.pathMask, (1u << (2 + 3 + 9)));
  EXPECT_EQ(high.pos.x, 1.0f) << "1.0 stays";
  EXPECT_EQ(high.pathMask, 0u);
  high.pos.y = 1.5f;
  set.Velocity(1) = {0, 0, -1.0f};
  high.pos.z = 0.25f;
  set.Step(1.0f);
  EXPECT_EQ(high.pos.y, 0.5f);
  EXPECT_EQ(high.pos.z, 0.25f);
  // Each wrap shifts the history by three bits and puts its code in the lowest ones: 3 for y, then
  // 4 for z, gives 3 * 8 + 4 = 28. An axis that does not wrap adds nothing, so x leaves no code.
  EXPECT_EQ(set.History(1), (3u * 8u) + 4u) << "y down then z up, in axis order";
  EXPECT_EQ(high.pathMaskHigh, high.pathMask >> 16);
}

// A history of the moves, latest first; the older places hold code 6 (stay).
u32 Pack(std::initializer_list<u32> latestFirst) {
  u32 history = 0;
  std::vector<u32> codes(latestFirst);
  while (codes.size() < 10) codes.push_back(6);
  // Runs from the oldest code to the latest, so the latest ends in the lowest three bits: {1, 2}
  // gives 2 * 8 + 1 = 17 there. The padding has to be 6, since 0 is itself a move, x up.
  for (size_t i = codes.size(); i-- > 0;) history = history * 8u + codes[i];
  return history;
}

TEST(ParticleSet, DecodePath) {
  auto bit = [](int x, int y, int z) { return 1u << (x + 3 * y + 9 * z); };
  struct Case {
    const char* name;
    u32 history;
    u32 mask;
  } cases[] = {
      {"stays mark the centre", Pack({}), bit(1, 1, 1)},
      {"x up", Pack({0}), bit(2, 1, 1)},
      {"x down then y up", Pack({1, 2}), bit(0, 1, 1) | bit(0, 2, 1)},
      {"z down, stay, z up", Pack({5, 7, 4}), bit(1, 1, 0) | bit(1, 1, 1)},
      {"leaving stops", Pack({0, 0, 2}), bit(2, 1, 1)},
      {"leaving on the y axis", Pack({3, 3, 0}), bit(1, 0, 1)},
  };
  // The walk starts at the centre and marks the cube it stands in after each code. {1, 2} goes to
  // (0, 1, 1), then (0, 2, 1), and the centre stays unmarked. In {0, 0, 2} the second step leaves
  // the block, so the y move is never read.
  for (const Case& c : cases) EXPECT_EQ(ParticleSet::DecodePath(c.history), c.mask) << c.name;
  // Ten moves, then what an eleventh, older one leaves in the top bits: only the ten latest count.
  u32 ten = Pack({2, 1, 6, 6, 6, 6, 6, 6, 6, 1});
  EXPECT_EQ(ParticleSet::DecodePath(ten), bit(1, 2, 1) | bit(0, 2, 1));
  // Ten codes of three bits fill bits 0 to 29. The two bits left at the top hold only part of an
  // older code and must not change the path.
  EXPECT_EQ(ParticleSet::DecodePath(ten | (3u << 30)), bit(1, 2, 1) | bit(0, 2, 1));
}

TEST(ParticleSet, InitDrawsInOrderAndSpreadsTheStrips) {
  // y, x, z velocity, then the three position draws.
  ParticleSet set;
  // A draw d gives r = d / 16383 - 1, so 32766, 0 and 16383 give 1, -1 and 0. The velocity is r
  // times the first vector plus the second: for y, 1 * 2 - 1 = 1.
  set.Init({{1, 2, 3}, {0, -1, 0}, 0.0f, 7.0f, 5}, Sequence({32766, 0, 16383, 0, 16383, 32766}));
  EXPECT_NEAR(set.Velocity(0).y, 1.0f * 2.0f - 1.0f, 1e-3f);  // first draw: r = 1
  EXPECT_NEAR(set.Velocity(0).x, -1.0f * 1.0f, 1e-3f);        // second: r = -1
  EXPECT_NEAR(set.Velocity(0).z, 0.0f, 1e-3f);
  EXPECT_EQ(set.Particle(0).size, 7.0f);
  float strips[5];
  for (int i = 0; i < 5; ++i) strips[i] = set.Particle(i).vStart;
  EXPECT_EQ(strips[0], 0.0f);
  // Without a streak length the strips go round in quarters: particle 3 gets 0.75 and particle 4
  // starts again at 0.
  EXPECT_EQ(strips[3], 0.75f);
  EXPECT_EQ(strips[4], 0.0f);
  for (int i = 0; i < 5; ++i)
    for (int k = 0; k < 3; ++k) {
      EXPECT_GE(set.Particle(i).pos[k], 0.0f);
      EXPECT_LE(set.Particle(i).pos[k], 1.0f);
    }

  ParticleSet streaks;
  streaks.Init({{}, {0, -0.01f, 0}, 2.0f, 1.0f, 10}, Sequence({16383}));
  // With a streak length the strips are shared out unevenly: of ten particles, four get the first
  // strip, three the second, two the third and one the last.
  const float expected[10] = {0, 0, 0, 0, 0.25f, 0.25f, 0.25f, 0.5f, 0.5f, 0.75f};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(streaks.Particle(i).vStart, expected[i]) << i;
  // The streak is the velocity times the streak length: -0.01 * 2 = -0.02.
  EXPECT_EQ(streaks.Particle(0).streak, (ZVec3{0, -0.02f, 0}));
}

}  // namespace
