// The decal pool: its limits, laying a decal onto the gathered strips of the scene's nodes, fading,
// removal and the rebuild after a flush.
#include "engine/drawing/zdecalpool.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/drawing/zcollisionbase.h"
#include "engine/drawing/zprimcontrolbase.h"
#include "engine/enginedata/zbasegeom.h"
#include "tests/drawing/drawbasetestsupport.h"

namespace {

using R = ZPrimRecord;

// A collision object whose gather hands out the strips a test gives it, and remembers the box.
class DecalStripCollision : public ZCollisionBase {
 public:
  struct Strip {
    // Written into the strip's header, which is how the pool learns which node the triangles
    // belong to.
    u32 node;
    std::vector<ZVec3> vertices;  // around the box's centre, world axes
  };

  // Packs the strips one after another, each as a header followed directly by its vertices. The
  // box and the class mask are recorded but filter nothing, so whatever lies outside the decal has
  // to be cut off by the pool itself. When a strip does not fit, the result is false and count
  // holds the strips written before it.
  bool GatherStripsInBox(s32* count, void* buffer, u32 bufferBytes, const ZMat3&, const ZVec3& centre,
                         const ZVec3& halfSizes, u32 classMask, int) override {
    asked.push_back({centre, halfSizes, classMask});
    *count = 0;
    u8* at = static_cast<u8*>(buffer);
    u8* end = at + bufferBytes;
    for (const Strip& strip : strips) {
      size_t bytes = sizeof(ZGatheredStrip) + strip.vertices.size() * sizeof(ZVec3);
      // Tested before anything is written, so a strip is stored whole or not at all. A strip of
      // four vertices needs a 24-byte header and 48 bytes of positions, 72 in all.
      if (size_t(end - at) < bytes) return false;
      ZGatheredStrip head{u32(strip.vertices.size()), 0, 0, 0, strip.node, 0};
      memcpy(at, &head, sizeof head);
      memcpy(at + sizeof head, strip.vertices.data(), strip.vertices.size() * sizeof(ZVec3));
      at += bytes;
      ++*count;
    }
    return true;
  }

  struct Question {
    ZVec3 centre, halfSizes;
    u32 classMask;
  };
  std::vector<Strip> strips;
  std::vector<Question> asked;
};

// A strip of 17 vertices zig-zagging along x between y = +0.5 and -0.5 in the plane z = 0: 15 small
// triangles facing +z, all inside a decal of half size 1 at the origin.
std::vector<ZVec3> SmallTriangles() {
  std::vector<ZVec3> vertices;
  for (int k = 0; k < 9; ++k) {
    float x = -0.4f + 0.1f * float(k);
    vertices.push_back({x, 0.5f, 0.0f});
    // Nine columns of two would give 18 vertices. The last column gets only its upper one, which
    // makes 17 and so 17 - 2 = 15 triangles.
    if (vertices.size() < 17) vertices.push_back({x, -0.5f, 0.0f});
  }
  return vertices;
}

// Two triangles of a 20 x 20 square in the plane z = 0, facing +z.
std::vector<ZVec3> WallQuad() { return {{-10, 10, 0}, {-10, -10, 0}, {10, 10, 0}, {10, -10, 0}}; }

// Sets up a pool whose primitives are records written by hand into the primitive buffer, and a
// collision object that returns prepared strips. A test adds primitives, walls and decals in that
// order and then calls Update, because AddDecal needs a primitive pool and the cutting happens
// only in the update. Results are read back through the primitive control and the draw entries.
class DecalPoolTest : public DrawBaseTest {
 protected:
  // Room for 32 triangles of three separate vertices, the most a decal keeps on one node.
  static constexpr u32 DecalVertices = 96;
  // The record's 128-byte head, the vertices, and 8 bytes for the index block at the end.
  static constexpr u32 DecalRecordBytes = 128 + DecalVertices * R::VertexBytes + 8;
  static constexpr u32 Texture = 0x123;
  static constexpr float Rect[4] = {0, 0, 0, 0};

  DecalPoolTest() {
    collision = new DecalStripCollision();
    renderer.SetCollisionObject(collision);
    control = renderer.GetPrimControl();
  }
  ~DecalPoolTest() override {
    pool.Clear();
    DiscardAll();
  }

  // A primitive of a decal pool: a hidden mesh with room for 96 vertices and a one-word index block.
  u32 AddDecalPrimitive() {
    // Rounds up to the next multiple of 16, so an end at 100 puts the record at 112.
    u32 offset = (primEnd + 15) & ~15u;
    u8* record = primBuffer + offset;
    R::Put<u16>(record, R::TypeAt, PRIMTYPE_MESH);
    // The hidden bit. Building a decal into the primitive has to clear it.
    R::Put<u32>(record, R::MaterialWordAt, 0x800);
    R::Put<u16>(record, R::VertexCountAt, u16(DecalVertices));
    R::Put<u32>(record, R::VertexSetsAt, 1);
    // Vertices and indices are given as offsets from the start of the primitive buffer, not from
    // the record.
    R::Put<u32>(record, R::VerticesAt, offset + 128);
    R::Put<u32>(record, R::IndicesAt, offset + 128 + DecalVertices * R::VertexBytes);
    R::Put<u32>(record, R::IndexWordsAt, 1);
    primEnd = offset + DecalRecordBytes;
    return offset;
  }
  int AddPool(int primitives) {
    std::vector<u32> offsets;
    for (int i = 0; i < primitives; ++i) offsets.push_back(AddDecalPrimitive());
    return pool.AddPrimPool(offsets.data(), int(offsets.size()));
  }
  // A drawable node with a draw entry, the decal's strips on it.
  ZBaseGeom* AddWall(const char* name, std::vector<ZVec3> vertices) {
    ZBaseGeom* node = AddDrawable(name)->GetNode();
    // One entry for each wall, in the order of the AddWall calls, so entries[1] belongs to the
    // second wall however many strips the first one has.
    entries.push_back(drawBase->AcquireGeom(nullptr, node));
    collision->strips.push_back({database->RefFromNode(node), std::move(vertices)});
    return node;
  }
  // Lays the decal at the origin looking along -z, so it lands on triangles that face +z. The
  // primitives come from pool 0, and the result is null if that pool has not been added.
  ZDecal* AddDecal(float halfSize = 2.0f) {
    return pool.AddDecal({0, 0, 0}, {0, 0, -1}, 0, Texture, halfSize, halfSize, Rect);
  }
  std::vector<u32> Colours(u32 primitive) {
    // The vertices are not shared: three colours for each triangle.
    std::vector<u32> colours(control->GetTriangleCount(primitive) * 3);
    control->GetVertexData(primitive, PRIMCOMP_COLOUR, colours.data(), u32(colours.size()));
    return colours;
  }

  ZDecalPool pool;
  DecalStripCollision* collision;
  ZPrimControlBase* control;
  std::vector<ZGeomEntry*> entries;
};

TEST_F(DecalPoolTest, SixteenPrimitivePoolsAnd128DecalsAtMost) {
  EXPECT_EQ(AddDecal(), nullptr) << "no primitive pool yet";
  u32 offset = AddDecalPrimitive();
  // The same primitive can serve for all the pools because only their number matters here. Each
  // call returns the index of the new pool, and the one after the last returns -1.
  for (int k = 0; k < ZDecalPool::MaxPrimPools; ++k) ASSERT_EQ(pool.AddPrimPool(&offset, 1), k);
  EXPECT_EQ(pool.AddPrimPool(&offset, 1), -1);
  EXPECT_EQ(pool.AddDecal({0, 0, 0}, {0, 0, -1}, 16, Texture, 1, 1, Rect), nullptr) << "no pool 16";

  std::vector<ZDecal*> decals;
  for (int i = 0; i < ZDecalPool::MaxDecals; ++i) decals.push_back(AddDecal());
  EXPECT_EQ(std::count(decals.begin(), decals.end(), nullptr), 0);
  EXPECT_EQ(AddDecal(), nullptr) << "the 129th";
  // Removal only marks the decal. The update frees the record, and the next decal gets that same
  // record.
  pool.RemoveDecal(decals[5]);
  pool.Update(drawBase);
  EXPECT_EQ(pool.GetActiveCount(), 127);
  EXPECT_EQ(AddDecal(), decals[5]) << "the record comes back";
}

TEST_F(DecalPoolTest, ADecalIsCutFromTheFacingTrianglesIntoAPrimitiveOfItsNode) {
  AddPool(2);
  ZBaseGeom* wall = AddWall("wall", WallQuad());
  // Cleared first, so that finding the flag set after the update shows that attaching the decal
  // set it.
  wall->ModifyFlags(0, ZBaseGeom::LightChanged);
  ZDecal* decal = pool.AddDecal({0, 0, 0}, {0, 0, -1}, 0, Texture, 0.5f, 2.0f, Rect);
  pool.Update(drawBase);

  ASSERT_EQ(collision->asked.size(), 1u);
  // The gather box is a cube with the larger half size on each axis: of 1 (raised from 0.5) and 2
  // it takes 2.
  EXPECT_EQ(collision->asked[0].halfSizes, (ZVec3{2, 2, 2}));
  EXPECT_EQ(decal->halfWidth, 1.0f) << "raised to 1";
  ASSERT_EQ(decal->pairCount, 1u);
  u32 primitive = decal->primitives[0];
  EXPECT_EQ(decal->nodes[0], database->RefFromNode(wall));
  // The wall's own primitive stays at index 0 and the decal's is added behind it.
  ASSERT_EQ(entries[0]->primCount, 2);
  EXPECT_EQ(entries[0]->pairs[1].primitive, primitive);
  EXPECT_TRUE(wall->Has(ZBaseGeom::LightChanged));

  const u8* record = control->GetPrimPointer(primitive);
  EXPECT_EQ(R::Get<u16>(record, R::MaterialIdAt), Texture);
  EXPECT_EQ(R::Get<u32>(record, R::MaterialWordAt) & 0x800, 0u) << "no longer hidden";
  u32 triangles = control->GetTriangleCount(primitive);
  ASSERT_GE(triangles, 2u);
  std::vector<ZVec3> positions(triangles * 3), normals(triangles * 3);
  std::vector<float> uv(triangles * 6);
  control->GetVertexData(primitive, PRIMCOMP_POSITION, positions.data(), triangles * 3);
  control->GetVertexData(primitive, PRIMCOMP_NORMAL, normals.data(), triangles * 3);
  control->GetVertexData(primitive, PRIMCOMP_TEXCOORD, uv.data(), triangles * 3);
  float area = 0.0f;
  for (u32 t = 0; t < triangles; ++t) {
    const ZVec3* p = &positions[t * 3];
    // Half the length of the cross product is the triangle's area. The sum shows that the pieces
    // from both wall triangles fill the rectangle, which checking the corners alone would not.
    area += Vec3Cross(p[1] - p[0], p[2] - p[0]).Length() * 0.5f;
  }
  EXPECT_NEAR(area, 2.0f * 4.0f, 1e-4) << "the 2 x 4 square, cut from both triangles";
  for (const ZVec3& p : positions) {
    EXPECT_LE(std::fabs(p.x), 1.0f + 1e-5f);
    EXPECT_LE(std::fabs(p.y), 2.0f + 1e-5f);
    EXPECT_EQ(p.z, 0.0f);
  }
  for (const ZVec3& n : normals) EXPECT_EQ(n, (ZVec3{0, 0, 1}));
  for (float value : uv) {
    EXPECT_GE(value, -1e-5f);
    EXPECT_LE(value, 1.0f + 1e-5f);
  }
  for (u32 colour : Colours(primitive)) EXPECT_EQ(colour, 0xFFFFFFFFu);
}

TEST_F(DecalPoolTest, TrianglesFacingAwayOrDegenerateGiveNothing) {
  AddPool(1);
  std::vector<ZVec3> away = WallQuad();
  for (ZVec3& v : away) v.x = -v.x;  // mirrored: every triangle faces -z
  AddWall("back", away);
  // Two equal corners span no area, so this triangle has no direction to face.
  AddWall("flat", {{0, 0, 0}, {0, 0, 0}, {1, 1, 0}});
  ZDecal* decal = AddDecal();
  pool.Update(drawBase);
  EXPECT_EQ(decal->pairCount, 0u);
  EXPECT_EQ(entries[0]->primCount, 1);
}

TEST_F(DecalPoolTest, FourNodesCarryADecalAndAFifthIsIgnored) {
  // Eight primitives for five walls, so the limit reached is the number of nodes and not a lack of
  // primitives.
  AddPool(8);
  for (const char* name : {"a", "b", "c", "d", "e"}) AddWall(name, WallQuad());
  ZDecal* decal = AddDecal();
  pool.Update(drawBase);
  EXPECT_EQ(decal->pairCount, 4u);
  EXPECT_EQ(entries[3]->primCount, 2);
  EXPECT_EQ(entries[4]->primCount, 1) << "the fifth node";
}

TEST_F(DecalPoolTest, ANodeKeeps32TrianglesAndTheNextNodeStillGetsItsOwn) {
  AddPool(2);
  ZBaseGeom* busy = AddWall("busy", SmallTriangles());
  // Two more strips on the same node: the limit counts the triangles of a node over all its
  // strips, not those of one strip.
  collision->strips.push_back({database->RefFromNode(busy), SmallTriangles()});
  collision->strips.push_back({database->RefFromNode(busy), SmallTriangles()});  // 45 triangles in all
  AddWall("next", WallQuad());
  // The small triangles reach only 0.4 along x and 0.5 along y, so a half size of 1 takes them
  // uncut and cutting does not change their number.
  ZDecal* decal = AddDecal(1.0f);
  pool.Update(drawBase);
  ASSERT_EQ(decal->pairCount, 2u);
  // 45 triangles are offered and 32 kept, which fills the 96 vertices exactly. The rest are
  // dropped without ending the build for the next node.
  EXPECT_EQ(control->GetTriangleCount(decal->primitives[0]), 32u);
  EXPECT_EQ(entries[1]->primCount, 2);
}

TEST_F(DecalPoolTest, WithoutAFreePrimitiveTheBuildEnds) {
  int index = AddPool(1);
  ASSERT_EQ(index, 0);
  AddWall("wall", WallQuad());
  ZDecal* first = AddDecal();
  pool.Update(drawBase);
  ASSERT_EQ(first->pairCount, 1u);
  // The draw base gave the primitive an id: it is in use.
  R::Put<u16>(control->GetPrimPointer(first->primitives[0]), R::DrawIdAt, 7);
  ZDecal* second = AddDecal();
  pool.Update(drawBase);
  // The decal itself stays valid. It just has no node and no primitive.
  EXPECT_EQ(second->pairCount, 0u);
}

TEST_F(DecalPoolTest, TheFadeSetsTheVertexAlpha) {
  AddPool(1);
  AddWall("wall", WallQuad());
  ZDecal* decal = AddDecal();
  pool.Update(drawBase);
  ASSERT_EQ(decal->pairCount, 1u);
  // Alpha is 255 times (1 - fade), rounded down: 0.5 gives 127.5 and so 127, and 1 gives 0. A fade
  // outside 0 to 1 leaves the decal opaque, as 0 does. The cases run on one decal, so the last one
  // also shows that an invisible decal comes back.
  const struct {
    float fade;
    u32 alpha;
  } cases[] = {{0.5f, 127}, {1.5f, 255}, {0.0f, 255}, {1.0f, 0}, {-1.0f, 255}};
  for (const auto& c : cases) {
    pool.SetDecalFade(decal, c.fade);
    pool.Update(drawBase);
    for (u32 colour : Colours(decal->primitives[0]))
      ASSERT_EQ(colour, c.alpha << 24 | 0xFFFFFF) << "fade " << c.fade;
  }
}

TEST_F(DecalPoolTest, ARemovedDecalLeavesItsNodesAtTheNextUpdate) {
  AddPool(2);
  AddWall("wall", WallQuad());
  ZDecal* decal = AddDecal();
  pool.Update(drawBase);
  ASSERT_EQ(entries[0]->primCount, 2);
  pool.RemoveDecal(decal);
  // The node keeps the decal's primitive until then as well, because detaching it needs the draw
  // base that Update is given.
  EXPECT_EQ(pool.GetActiveCount(), 1) << "until the update";
  pool.Update(drawBase);
  EXPECT_EQ(pool.GetActiveCount(), 0);
  EXPECT_EQ(entries[0]->primCount, 1);
}

TEST_F(DecalPoolTest, AfterAFlushEveryDecalIsBuiltInOneUpdateThenOneAnUpdate) {
  AddPool(8);
  AddWall("wall", WallQuad());
  ZDecal* decals[3] = {AddDecal(), AddDecal(), AddDecal()};
  // The first update of a pool builds all waiting decals together, just as the one after a flush
  // does.
  pool.Update(drawBase);
  for (ZDecal* decal : decals) ASSERT_EQ(decal->pairCount, 1u);
  pool.SetDecalFade(decals[0], 0.5f);
  pool.Update(drawBase);

  // The flush took the primitives with the draw entries.
  pool.ResetForRebuild();
  // The links to nodes and primitives are gone at once, without waiting for an update, while the
  // decals themselves remain.
  for (ZDecal* decal : decals) EXPECT_EQ(decal->pairCount, 0u);
  pool.Update(drawBase);
  for (ZDecal* decal : decals) EXPECT_EQ(decal->pairCount, 1u) << "all within one update";
  for (u32 colour : Colours(decals[0]->primitives[0]))
    ASSERT_EQ(colour, 127u << 24 | 0xFFFFFF) << "faded again";

  // The catching up is over after one update, so of these two only the older is built in the next
  // one and the other waits its turn.
  ZDecal* later[2] = {AddDecal(), AddDecal()};
  pool.Update(drawBase);
  EXPECT_EQ(later[0]->pairCount, 1u);
  EXPECT_EQ(later[1]->pairCount, 0u) << "one an update";
  pool.Update(drawBase);
  EXPECT_EQ(later[1]->pairCount, 1u);
}

TEST_F(DecalPoolTest, TheDecalIsLaidInTheSpaceOfAMovedNode) {
  AddPool(1);
  ZBaseGeom* wall = AddWall("wall", WallQuad());
  wall->SetWorldPos({0, 0, 0});
  ZMat3 turned;
  turned.XAxis() = {0, 1, 0};  // a quarter turn about z
  // The turn leaves the z axis alone, so the wall still faces +z and the decal still lands on it.
  turned.YAxis() = {-1, 0, 0};
  turned.ZAxis() = {0, 0, 1};
  wall->SetWorldMatPos(turned, {5, 0, 0});
  // Placed at the node's world position. The positions read back must lie within 1 of zero; left
  // in world space, x would run from 4 to 6.
  ZDecal* decal = pool.AddDecal({5, 0, 0}, {0, 0, -1}, 0, Texture, 1.0f, 1.0f, Rect);
  pool.Update(drawBase);
  ASSERT_EQ(decal->pairCount, 1u);
  u32 triangles = control->GetTriangleCount(decal->primitives[0]);
  std::vector<ZVec3> positions(triangles * 3);
  control->GetVertexData(decal->primitives[0], PRIMCOMP_POSITION, positions.data(), triangles * 3);
  for (const ZVec3& p : positions) {
    EXPECT_LE(std::fabs(p.x), 1.0f + 1e-4f) << "around the node's own origin";
    EXPECT_LE(std::fabs(p.y), 1.0f + 1e-4f);
  }
}

}  // namespace
