// Cloth as the scene writer writes it (tools/scenewriter/clothwriter.h), read by the engine's cloth
// object: the block opens with the grid's counts, the object reads its properties, pins the top row
// that its pin box holds, hangs below it with the wind pushing it, and uploads its positions into
// the mesh the writer made for its slot.
#include "tools/scenewriter/clothwriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/geomsbase/zcloth.h"
#include "tests/geomsbase/primtestsupport.h"

namespace {

constexpr ClothWriter::Grid WrittenGrid = {3, 4, 10};
constexpr u32 WrittenVertices = 12;

class ClothWriterTest : public PrimTest {
 protected:
  ClothWriterTest() {
    PrimBufferWriter writer;
    mesh = ClothWriter::Mesh(writer, WrittenGrid, 0);
    block = ClothWriter::Block(writer, WrittenGrid, 1, mesh);
    writer.Install(renderer, 0x10000);
    system->SetEngineTime(now);
    system->SetPreviousEngineTime(now - 34);
  }
  // A cloth at the origin reading the writer's properties, its pin box around the top row.
  ZCloth* Cloth(const ZVec3& wind) {
    ZGEOM* pins = Add("arm", "RecordingGeom");
    pins->GetNode()->SetBox({10, 0, 0}, {12, 2, 2});
    auto* cloth = static_cast<ZCloth*>(Add("banner", "ZCloth"));
    ClothWriter::Cloth properties;
    properties.wind = wind;
    properties.pinBoxes = {Ref(pins)};
    const std::vector<u8> bytes = ClothWriter::Properties(properties, block);
    DBLK read(const_cast<u8*>(bytes.data()));
    cloth->ReadProperties(&read);
    cloth->PreInit();
    return cloth;
  }
  void Frame(ZCloth* cloth) {
    system->SetPreviousEngineTime(now);
    now += ZTime(102);
    system->SetEngineTime(now);
    system->SetFrameDuration(0.1f);
    cloth->UpdateCustom();
  }
  std::vector<ZVec3> Uploaded() {
    std::vector<ZVec3> positions(WrittenVertices);
    prims->GetVertexData(mesh, PRIMCOMP_POSITION, positions.data(), WrittenVertices);
    return positions;
  }

  LogCapture log;
  u32 mesh = 0, block = 0;
  ZTime now = 10240;
};

TEST_F(ClothWriterTest, TheBlockOpensWithTheGridAndTheMeshHasItsVertices) {
  ZClothMesh opened;
  ASSERT_TRUE(opened.Open(RendererPrimBuffer(), block, 1)) << log.text();
  EXPECT_EQ(opened.VertexCount(), WrittenVertices);
  // Across 3 x 3, down 2 x 4, two diagonals in each of the 2 x 3 cells.
  EXPECT_EQ(opened.ConstraintCount(), 9u + 8u + 12u);
  EXPECT_EQ(opened.TriangleCount(), 12u);
  EXPECT_EQ(opened.GetSlot(0).primitive, mesh);
  EXPECT_EQ(prims->GetComponentCount(mesh, PRIMCOMP_POSITION), WrittenVertices);
  EXPECT_EQ(opened.Rest(5), (ZVec3{20, -10, 0}));
  const ZClothMesh::Constraint diagonal = opened.GetConstraint(2);  // vertex 0 to 4
  EXPECT_EQ(diagonal.b, 4u);
  EXPECT_FLOAT_EQ(diagonal.c1, 200.0f) << "the squared rest length";
  EXPECT_FLOAT_EQ(diagonal.c2, 400.0f);
}

// Still air, then a wind along +z: the cloth hangs straight down its 30 units, or is pushed back
// against the wind.
struct HangCase {
  float wind;
  float lowestY, highestY;  // the bottom row's height
  float nearestZ, farthestZ;
};

TEST_F(ClothWriterTest, TheClothHangsFromItsPinnedTopRowAndTheWindPushesItAgainstItself) {
  const HangCase cases[] = {{0.0f, -31.0f, -28.0f, -1.0f, 1.0f}, {0.05f, -28.0f, -12.0f, -28.0f, -10.0f}};
  for (const HangCase& c : cases) {
    SCOPED_TRACE(c.wind);
    ZCloth* cloth = Cloth({0, 0, c.wind});
    EXPECT_EQ(cloth->GetNode()->GetPrimitive(), mesh);
    for (u32 v = 0; v < WrittenVertices; ++v)
      EXPECT_EQ(cloth->GetSim().inverseMass[v], v < 3 ? 0.0f : 1.0f) << v;
    for (int frame = 0; frame < 11; ++frame) Frame(cloth);
    ASSERT_EQ(cloth->HeldSlot(), 0);
    const std::vector<ZVec3> hung = Uploaded();
    for (u32 v = 0; v < 3; ++v) EXPECT_EQ(hung[v], cloth->GetSim().rest[v]) << "pins stay";
    for (u32 v = WrittenVertices - 3; v < WrittenVertices; ++v) {
      EXPECT_GT(hung[v].y, c.lowestY) << v;
      EXPECT_LT(hung[v].y, c.highestY) << v;
      EXPECT_GT(hung[v].z, c.nearestZ) << v;
      EXPECT_LT(hung[v].z, c.farthestZ) << v;
    }
    delete cloth;  // its slot comes free for the next
  }
  EXPECT_FALSE(log.Contains("ERROR")) << log.text();
}

}  // namespace
