/*
 * Checks a cache of collision triangles gathered around an oriented box, and the ray test against
 * one such triangle. The fixture installs a renderer whose fake collision object hands out strips
 * and nodes and counts the gathers; the cache turns these into table records, which the tests read
 * back through TriangleOf and GeomRefOf. The gather count shows whether an update kept the table
 * or rebuilt it. Strips have to be in place before a cache is built with a box, since that
 * constructor gathers at once.
 */
#include "engine/zstdlib/zcollisioncache.h"

#include <cstring>

#include "engine/drawing/_wintel/renderd3d/zrenderd3ddll.h"
#include "engine/drawing/zcollisionbase.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "tests/enginedata/enginetestsupport.h"
#include "tests/enginedata/fakecollision.h"
#include "tests/zstdlib/mathexpect.h"

namespace {

// A gate-like geom: a collision quad and its switch.
class QuadGeom : public ZGEOM {
 public:
  QuadGeom(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZGEOM(info, name, node) {}
  // Hands out the corners in the geom's own frame; bringing them into the world by the node's
  // matrix and position is the cache's work.
  bool GetCollisionQuad(ZVec3 corners[4]) override {
    memcpy(corners, quad, sizeof quad);
    return true;
  }
  bool GetCollisionSwitch() override { return collides; }

  // The corners run round the quad, so that (p0, p1, p2) and (p2, p3, p0) both face up: (0, 0, 8)
  // x (8, 0, 8) points along +y.
  ZVec3 quad[4] = {{0, 0, 0}, {0, 0, 8}, {8, 0, 8}, {8, 0, 0}};
  bool collides = true;
};

ZMat3 TurnAboutY(float angle) {
  ZMat3 m;
  Mat3FromAxisAngle(m, {0, 1, 0}, angle);
  return m;
}

// Collects the records in table order, which the tests rely on when they index them. The pointers
// lead into the cache's own table, so they are for use before the next gather only.
std::vector<const uword*> Records(ZCollisionCache& cache) {
  std::vector<const uword*> records;
  REFTABITER it;
  cache.GetTable()->StartLoop(&it);
  for (uword* record = cache.GetTable()->GetNextRecord(&it); record;
       record = cache.GetTable()->GetNextRecord(&it))
    records.push_back(record);
  return records;
}

class CollisionCacheTest : public SceneTest {
 protected:
  CollisionCacheTest() {
    renderer->SetCollisionObject(collision);
    system->InstallRenderer(renderer);
    ground = Make("ground");
    groundRef = database->RefFromNode(ground);
  }
  // The renderer is taken out of the system before it is deleted, so the system does not keep a
  // pointer to a dead object.
  ~CollisionCacheTest() override {
    system->InstallRenderer(nullptr);
    delete renderer;
  }

  // A floor quad of two triangles as one strip, facing up, and a wall facing -z.
  void AddFloorAndWall() {
    // The cache reads a strip's first triangle as v0, v2, v1. Here that gives (0, 0, 10) x (10, 0,
    // 0), which points along +y, and for the wall below (0, 10, 0) x (10, 0, 0), along -z.
    collision->strips.push_back({groundRef, {{0, 0, 0}, {10, 0, 0}, {0, 0, 10}, {10, 0, 10}}});
    collision->strips.push_back({groundRef, {{0, 0, 20}, {10, 0, 20}, {0, 10, 20}}});
  }

  ZRenderD3DDll* renderer = new ZRenderD3DDll();
  FakeCollision* collision = new FakeCollision();
  ZBaseGeom* ground;
  u32 groundRef;
};

}  // namespace

// Registers the class under its name, by which Make creates the gate below.
ZGEOM_CLASSINFO(QuadGeom, "ZGEOM", 0x7F50, 0);

TEST_F(CollisionCacheTest, KeepsItsTableInsideTheMarginAndGathersOutside) {
  AddFloorAndWall();
  // The stored half sizes are 5 + 10 = 15. A move of 10 ends at 10 + 5 = 15 and still fits, 10.5
  // does not. Turned by 45 degrees, the box reaches 5 * 1.414 = 7.07 along x: it fits in place,
  // but moved by 8 it reaches 15.07 and pokes out.
  struct Case {
    const char* name;
    ZVec3 position;
    float turn;
    ZVec3 halfSizes;
    bool gathers;
  } cases[] = {
      {"same box", {0, 0, 0}, 0, {5, 5, 5}, false},
      {"moved within the margin", {4, -4, 9.5f}, 0, {5, 5, 5}, false},
      {"exactly at the stored face", {10, 0, 0}, 0, {5, 5, 5}, false},
      {"out along x", {10.5f, 0, 0}, 0, {5, 5, 5}, true},
      {"out along -y", {0, -10.5f, 0}, 0, {5, 5, 5}, true},
      {"out along z", {0, 0, 10.5f}, 0, {5, 5, 5}, true},
      {"grown", {0, 0, 0}, 0, {16, 1, 1}, true},
      {"turned in place", {0, 0, 0}, MathPi / 4, {5, 5, 5}, false},
      {"turned corners poke out", {8, 0, 0}, MathPi / 4, {5, 5, 5}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new cache for each case, so every case starts from the same stored box and one gather.
    ZCollisionCache cache(0, {0, 0, 0}, Identity3(), {5, 5, 5}, 10.0f, 32, nullptr, 0);
    ASSERT_EQ(collision->gathers, 1);
    EXPECT_EQ(collision->lastQueryValue, 32u);
    EXPECT_TRUE(VecNear(cache.GetHalfSizes(), {15, 15, 15}));
    cache.Update(c.position, TurnAboutY(c.turn), c.halfSizes, false);
    EXPECT_EQ(collision->gathers, c.gathers ? 2 : 1);
    // The wall at z = 20 lies outside a box of 15 about the origin and is counted too: the table
    // holds whatever the collision object hands out, without clipping it to the box.
    EXPECT_EQ(cache.GetTable()->GetCount(), 3);
    if (c.gathers) {
      EXPECT_TRUE(VecNear(cache.GetPosition(), c.position));
      EXPECT_TRUE(VecNear(cache.GetHalfSizes(), c.halfSizes + ZVec3{10, 10, 10}));
    }
    // The box asked for fits the stored one by now, so only the force flag can cause this gather.
    cache.Update(c.position, TurnAboutY(c.turn), c.halfSizes, true);
    EXPECT_EQ(collision->gathers, c.gathers ? 3 : 2) << "force always gathers";
    // The collision object outlives the case, and the next one expects its count to start from
    // nothing.
    collision->gathers = 0;
  }
}

TEST_F(CollisionCacheTest, StoredBoxIsComparedInItsOwnFrame) {
  // A box turned a quarter about y: its x axis runs along world -z or +z, so a long box along the
  // stored x axis fits only when it lies along that same world direction.
  ZMat3 turned = TurnAboutY(MathHalfPi);
  // With the margin of 1 the stored half sizes are 21, 3 and 3 along the turned axes.
  ZCollisionCache cache(0, {0, 0, 0}, turned, {20, 2, 2}, 1.0f, 0, nullptr, 0);
  cache.Update({0, 0, 0}, turned, {20, 2, 2}, false);
  EXPECT_EQ(collision->gathers, 1);
  // The long side of 20 now lies across the stored long axis, where there is room for 3 only, so
  // the cache gathers again.
  cache.Update({0, 0, 0}, Identity3(), {20, 2, 2}, false);
  EXPECT_EQ(collision->gathers, 2);
}

TEST_F(CollisionCacheTest, WithoutABoxNothingIsCachedOrHit) {
  AddFloorAndWall();
  ZCollisionCache cache(0, 10.0f, 32, 0);
  // Refresh gathers for the stored box, and with none stored it does nothing.
  cache.Refresh();
  EXPECT_EQ(collision->gathers, 0);
  EXPECT_FALSE(cache.IsValid());
  // This ray meets the floor at (2, 0, 2), halfway along, once the floor is cached; here there is
  // no table to search.
  EXPECT_FALSE(cache.RayHitsAny({2, 5, 2}, {0, -10, 0}, true));
  cache.Update({0, 0, 0}, Identity3(), {30, 30, 30}, false);
  EXPECT_EQ(collision->gathers, 1) << "no stored box: the first update gathers";
  EXPECT_TRUE(cache.RayHitsAny({2, 5, 2}, {0, -10, 0}, false));
  cache.Refresh();
  EXPECT_EQ(collision->gathers, 2);
  EXPECT_EQ(cache.GetTable()->GetCount(), 3);
  // After the table is deleted a ray query answers false again instead of needing a table.
  cache.DeleteTable();
  EXPECT_FALSE(cache.RayHitsAny({2, 5, 2}, {0, -10, 0}, true));
}

TEST_F(CollisionCacheTest, StripTrianglesKeepOneWindingAndDropDegenerateOnes) {
  AddFloorAndWall();
  // A repeated vertex makes both triangles of this strip degenerate.
  collision->strips.push_back({groundRef, {{0, 0, 0}, {5, 0, 5}, {5, 0, 5}, {9, 0, 0}}});
  // Under about half a unit of area: taken as floor.
  collision->strips.push_back({groundRef, {{0, 0, 0}, {0, 0, 0.5f}, {0.5f, 0.5f, 0}}});
  // The box is turned so that a triangle left in the box's frame would show wrong normals and
  // corners. Four triangles remain: two of the floor, the wall, none of the degenerate strip and
  // the small one.
  ZCollisionCache cache(0, {5, 0, 5}, TurnAboutY(0.3f), {20, 20, 20}, 0.0f, 0, nullptr, 0);
  std::vector<const uword*> records = Records(cache);
  ASSERT_EQ(records.size(), 4u);
  // The last entry is the small triangle. Its cross product (0.25, -0.25, 0) is only about 0.35
  // long and leans downward, yet the normal stored for it is straight up.
  const ZVec3 expectedNormals[] = {{0, 1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 1, 0}};
  for (size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(i);
    ZCachedTriangle triangle = ZCollisionCache::TriangleOf(records[i]);
    EXPECT_EQ(ZCollisionCache::GeomRefOf(records[i]), groundRef);
    EXPECT_TRUE(VecNear(triangle.normal, expectedNormals[i], 1e-4f));
  }
  // The odd triangle of the floor strip starts at its last vertex, carried back to world space.
  EXPECT_TRUE(VecNear(ZCollisionCache::TriangleOf(records[1]).a, {10, 0, 10}, 1e-4f));
  // Without SetKeepAllVertices only corner a is filled in; b reads as zero, though this triangle's
  // second corner is (0, 0, 10).
  EXPECT_TRUE(VecNear(ZCollisionCache::TriangleOf(records[0]).b, {0, 0, 0}))
      << "corners kept only when asked";
}

TEST_F(CollisionCacheTest, FacingFilterDropsTrianglesFacingItsWay) {
  collision->strips.push_back({groundRef, {{0, 0, 0}, {10, 0, 0}, {0, 0, 10}}});  // faces up
  collision->strips.push_back({groundRef, {{0, 5, 0}, {0, 5, 10}, {10, 5, 0}}});  // faces down
  const ZVec3 up = {0, 1, 0};
  // The direction names the side to leave out: a triangle whose normal points along it is dropped,
  // so only the one facing down stays.
  ZCollisionCache cache(0, {0, 0, 0}, Identity3(), {20, 20, 20}, 1.0f, 0, &up, 0);
  std::vector<const uword*> records = Records(cache);
  ASSERT_EQ(records.size(), 1u) << "the first table is filtered too";
  EXPECT_TRUE(VecNear(ZCollisionCache::TriangleOf(records[0]).normal, {0, -1, 0}));
  // The filter given to the constructor also holds for later gathers.
  cache.Update({0, 0, 0}, Identity3(), {20, 20, 20}, true);
  EXPECT_EQ(cache.GetTable()->GetCount(), 1);
}

TEST_F(CollisionCacheTest, FlaggedGeomsAreSkippedOnlyWhenAsked) {
  AddFloorAndWall();
  ground->GetOwner()->SetExtraFlags(ZCollisionCache::SkippedGeomFlag, ZCollisionCache::SkippedGeomFlag);
  // The flag alone changes nothing: all three triangles of the flagged ground are cached.
  ZCollisionCache cache(0, {0, 0, 0}, Identity3(), {30, 30, 30}, 0.0f, 0, nullptr, 0);
  EXPECT_EQ(cache.GetTable()->GetCount(), 3);
  cache.SetSkipFlaggedGeoms(true);
  // Both strips belong to the ground, so gathering again with the switch set takes the count from
  // 3 to 0.
  cache.Refresh();
  EXPECT_EQ(cache.GetTable()->GetCount(), 0);
}

TEST_F(CollisionCacheTest, DynamicQuadsComeFromTheirGeomsInWorldSpace) {
  ZBaseGeom* gateNode = Make("gate", "QuadGeom");
  ASSERT_NE(gateNode, nullptr);
  auto* gate = static_cast<QuadGeom*>(gateNode->GetOwner());
  // This flag marks the node as one to ask for a quad; the ground is in the node list too, but
  // without the flag.
  gateNode->ModifyFlags(ZCollisionCache::QuadNodeFlag, 0);
  gateNode->SetMatPos(TurnAboutY(MathPi), {100, 0, 0});
  collision->nodes = {ground, gateNode};
  // A strip of the gate's own node shares its switch.
  collision->strips.push_back({database->RefFromNode(gateNode), {{0, 0, 0}, {0, 0, 10}, {10, 0, 0}}});

  ZCollisionCache cache(0, 10.0f, 0, 0);
  cache.Update({0, 0, 0}, Identity3(), {200, 200, 200}, true);
  // The one triangle is the strip added for the gate's node.
  EXPECT_EQ(cache.GetTable()->GetCount(), 1) << "quads only when asked for";
  cache.SetAddDynamicQuads(true);
  cache.Refresh();
  std::vector<const uword*> records = Records(cache);
  // Two triangles of the quad come first, then the one of the strip.
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(ZCollisionCache::GeomRefOf(records[0]), database->RefFromNode(gateNode));
  // The half turn about y carries (0, 0, 8) to (100, 0, -8): the quad's triangles (p0, p1, p2) and
  // (p2, p3, p0).
  EXPECT_TRUE(VecNear(ZCollisionCache::TriangleOf(records[0]).a, {100, 0, 0}, 1e-4f));
  // Corner p2 is (8, 0, 8) in the gate's frame, which the half turn and the offset carry to (92,
  // 0, -8).
  EXPECT_TRUE(VecNear(ZCollisionCache::TriangleOf(records[1]).a, {92, 0, -8}, 1e-4f));
  // The ray comes down at (4, 0, 4) in the gate's frame, on the diagonal the two triangles share,
  // so the seam must not let it through.
  EXPECT_TRUE(cache.RayHitsAny({96, 5, -4}, {0, -10, 0}, true));

  gate->collides = false;
  cache.Refresh();
  EXPECT_EQ(cache.GetTable()->GetCount(), 0) << "a switched-off geom adds neither its quad nor its strips";
  gate->collides = true;
  // With p3 equal to p2 the triangle (p2, p3, p0) has no area; (p0, p1, p2) and the strip remain.
  gate->quad[3] = gate->quad[2];
  cache.Refresh();
  EXPECT_EQ(cache.GetTable()->GetCount(), 2) << "the triangle with two equal corners is left out";
}

TEST_F(CollisionCacheTest, KeptVerticesCarrySideNormalsAndDropThinTriangles) {
  collision->strips.push_back({groundRef, {{0, 0, 0}, {8, 0, 0}, {0, 0, 8}}});
  // Non-singular, but one edge too short for a side normal.
  collision->strips.push_back({groundRef, {{0, 0, 0}, {0, 0, 1e-5f}, {50, 100, 0}}});
  // Without kept vertices no side normals are needed, and the thin triangle stays in the table.
  ZCollisionCache plain(0, {0, 0, 0}, Identity3(), {200, 200, 200}, 0.0f, 0, nullptr, 0);
  EXPECT_EQ(plain.GetTable()->GetCount(), 2);

  ZCollisionCache cache(0, 0.0f, 0, 0);
  // Set before the first gather, because the side normals are worked out while the table is
  // filled.
  cache.SetKeepAllVertices(true);
  cache.Update({0, 0, 0}, Identity3(), {200, 200, 200}, true);
  std::vector<const uword*> records = Records(cache);
  ASSERT_EQ(records.size(), 1u);
  ZCachedTriangle triangle = ZCollisionCache::TriangleOf(records[0]);
  EXPECT_TRUE(VecNear(triangle.b, {0, 0, 8}));
  EXPECT_TRUE(VecNear(triangle.c, {8, 0, 0}));
  const float r = std::sqrt(0.5f);
  // The side normals lie in the triangle's plane and point outward, in the order a to b, b to c, c
  // to a.
  EXPECT_TRUE(VecNear(triangle.sideNormals[0], {-1, 0, 0}));
  EXPECT_TRUE(VecNear(triangle.sideNormals[1], {r, 0, r}));
  EXPECT_TRUE(VecNear(triangle.sideNormals[2], {0, 0, -1}));
}

TEST(RayCachedTriangleHit, AcceptsInsideAndOnEdgesRejectsBeyond) {
  // Floor triangle a (0,0,0), b (0,0,8), c (8,0,0), facing up.
  const ZVec3 a = {0, 0, 0};
  ZMat3 inverse;
  // The matrix holds b - a, c - a and the normal. Its inverse turns an offset from a into shares
  // of the two edges: (4, 0, 4) becomes one half of each, whose sum of 1 is just on the long edge.
  ASSERT_TRUE(Mat3Inverse(inverse, {{{0, 0, 8}, {8, 0, 0}, {0, 1, 0}}}));
  struct Case {
    const char* name;
    ZVec3 origin, dir;
    bool twoSided;
    bool hit;
    float t;
  } cases[] = {
      {"down through the inside", {2, 4, 2}, {0, -8, 0}, false, true, 0.5f},
      {"on the long edge", {4, 1, 4}, {0, -2, 0}, false, true, 0.5f},
      {"on a corner", {8, 1, 0}, {0, -2, 0}, false, true, 0.5f},
      {"past a corner along an edge", {8.5f, 1, 0}, {0, -2, 0}, false, false, 0.5f},
      {"outside the other edge", {-0.5f, 1, 2}, {0, -2, 0}, false, false, 0.5f},
      {"from behind, one-sided", {2, -1, 2}, {0, 2, 0}, false, false, 0},
      {"from behind, two-sided", {2, -1, 2}, {0, 2, 0}, true, true, 0.5f},
      {"too short", {2, 4, 2}, {0, -2, 0}, false, false, 2.0f},
      {"parallel", {2, 0, 2}, {4, 0, 0}, true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Values no case expects, so a result that was not written shows up.
    ZVec3 point = {-1, -1, -1};
    float t = -1;
    EXPECT_EQ(RayCachedTriangleHit(&point, &t, c.origin, c.dir, a, inverse, c.twoSided), c.hit);
    // A zero in the table means that t is not checked. The other rejected cases do check it: a ray
    // too short still reports 4 / 2 = 2, beyond its end at 1.
    if (c.t) {
      EXPECT_FLOAT_EQ(t, c.t);
    }
    if (c.hit) {
      EXPECT_TRUE(VecNear(point, c.origin + c.dir * c.t));
    }
  }
}
