// The renderer's collision object in a running scene: collision blocks and meshes written in code,
// static geoms found through the volume octree, moving ones through the root group's tree, rooms
// through the room octree, and the strip operations of the strip collision object.
#include <cstring>
#include <string>
#include <vector>

#include "engine/drawing/_wintel/renderd3d/zrenderd3ddll.h"
#include "engine/drawing/_wintel/zprimcontrolwintel.h"
#include "engine/drawing/_wintel/zstripcolitreecompiled.h"
#include "engine/drawing/zbonemodifybase.h"
#include "engine/enginedata/movednodelist.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zcollisionshape.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsbase/zstdobj.h"
#include "engine/geomsextend/zlnkobj.h"
#include "engine/zstdlib/zcoliline.h"
#include "engine/zstdlib/zpackedoctree.h"
#include "tests/common/lwtest.h"
#include "tests/geomsbase/geomtestsupport.h"
#include "tools/scenewriter/collisionwriter.h"
#include "tools/scenewriter/primbufferwriter.h"

namespace {

// A slab at local y = 0 that segments of collision kind 2 meet.
class SlabShape : public ZCollisionShape {
 public:
  // Finds where the segment crosses the plane. The slab has no limits in x and z, so how far it
  // reaches is left to the box of the node that carries it.
  bool TestSegment(float* fraction, const ZVec3& start, const ZVec3& end) override {
    // Both ends on the same side means no crossing. It also keeps the division below from a zero
    // divisor, since ends at equal height stop here.
    if ((start.y > 0) == (end.y > 0)) return false;
    // From y = 10 to y = -30 this gives 10 / 40 = 0.25.
    float t = start.y / (start.y - end.y);
    // The fraction is both input and output: it holds the nearest hit so far, and a crossing at or
    // beyond it leaves it untouched.
    if (!(t < *fraction)) return false;
    *fraction = t;
    return true;
  }
};

class ShapedGeom : public ZSTDOBJ {
 public:
  using ZSTDOBJ::ZSTDOBJ;
  // Kinds other than 2 get null, which leaves the decision to the geom's mesh.
  ZCollisionShape* GetCollisionShape(int kind) override { return kind == 2 ? &slab : nullptr; }
  SlabShape slab;
};

// A character whose body is a slab at local y = 0, every hit on it naming bone 23.
class SlabBody : public ZLNKOBJ {
 public:
  using ZLNKOBJ::ZLNKOBJ;
  // The direction is the full segment, not a unit vector, so start plus direction is its end and
  // the distance is a fraction of it. A result of 0 means no bone was hit.
  int HitTestBones(float* distance, const ZVec3& start, const ZVec3& direction, const ZVec3&) override {
    return slab.TestSegment(distance, start, start + direction) ? 23 : 0;
  }
  SlabShape slab;
};

// A bone modifier whose every bone stands at one place in the character's frame.
class FixedBones : public ZBoneModifyBase {
 public:
  FixedBones(ZLNKOBJ* owner, const ZVec3& bone) : ZBoneModifyBase(owner), bone(bone) {}
  // Remembers which bone was asked for, so a test can check that the hit part reached the
  // modifier. The identity matrix leaves the bone unturned in the character's frame.
  void GetBoneMatPos(ZMat3* mat, ZVec3* pos, int boneId, ZLNKOBJ* character) override {
    (void)character;
    asked = boneId;
    mat->SetIdentity();
    *pos = bone;
  }
  ZVec3 bone;
  // Stays -1 until the first request.
  int asked = -1;
};

}  // namespace

// The class info is defined outside the unnamed namespace, which is closed for these two lines and
// reopened after them. The class names given here are the ones the tests pass to Add.
ZGEOM_CLASSINFO(ShapedGeom, "ZSTDOBJ", 0x207F61, 0);
// SlabBody is registered with ZLNKOBJ's own type id, unlike ShapedGeom, which has an id of its
// own.
ZGEOM_STANDIN_CLASSINFO(SlabBody, "ZLNKOBJ", ZLNKOBJ::TypeId, 0);

namespace {

using R = ZPrimRecord;

// 0x21 is 0x20 and 0x01 together, so the mesh answers to MovementMask and to mask 0x1, but not to
// the 0x100 used for misses.
constexpr u32 MeshFlags = 0x21;
constexpr u32 MovementMask = 0x20;
// The floor strip's four indices start after the block's strip count and length words.
constexpr u32 FloorPiece = 2 << ZStripRef::PositionShift | 4;

ZMat3 Identity() {
  ZMat3 m;
  m.SetIdentity();
  return m;
}

// As strip 0, 1, 2, 3 this makes two triangles split along x + z = 0: the point (50, -80) lies in
// the first, (80, 50) in the second.
const std::vector<ZVec3> FloorVertices = {{-100, 0, -100}, {100, 0, -100}, {-100, 0, 100}, {100, 0, 100}};

// Builds a renderer with its collision object and writers for meshes, object octrees and volumes.
// A test first writes its data, then calls Attach, then queries; what it writes after Attach needs
// another Attach.
class CollisionSceneTest : public GeomTest {
 protected:
  CollisionSceneTest() {
    renderer.SetPrimControl(new ZPrimControlWintel());
    system->InstallRenderer(&renderer);
    // The cast relies on the renderer creating exactly this class.
    collision = static_cast<ZStripColiTreeCompiled*>(renderer.CreateCollisionObject());
    root->SetFlagB(true);
  }
  // The renderer is a member and is destroyed before the base class takes down the system, so the
  // system has to let go of it here, after the scene data is released.
  ~CollisionSceneTest() override {
    collision->ReleaseSceneData();
    system->InstallRenderer(nullptr);
  }

  // A type-0 mesh of one strip with the flags.
  u32 Mesh(const std::vector<ZVec3>& vertices, const std::vector<u16>& strip, u32 flags = MeshFlags) {
    u32 mesh = prims.Mesh(vertices, {strip});
    // The flags are written into the finished mesh record, so they can differ from mesh to mesh
    // without the writer knowing of them.
    prims.Set<u32>(mesh, R::MeshFlagsAt, flags);
    return mesh;
  }
  // A geom carrying the mesh, in the movement class, with the octree of one strip item when given.
  ZGEOM* Carrier(const char* name, u32 mesh, u32 octreeWord, const ZVec3& pos = {0, 0, 0}) {
    ZGEOM* geom = Add(name);
    geom->SetPos(pos);
    geom->GetNode()->SetPrimitive(mesh);
    // The box is given as centre and half size.
    geom->GetNode()->SetBox({0, 0, 0}, {100, 1, 100});
    geom->GetNode()->ModifyFlags(MovementMask, 0);
    prims.Set<u32>(mesh, R::OctreeAt, octreeWord);
    return geom;
  }
  // The floor: a static mesh found through a volume of the root group.
  ZGEOM* StaticFloor(const ZVec3& pos = {0, 0, 0}) {
    floorMesh = Mesh(FloorVertices, {0, 1, 2, 3});
    // An octree item takes its two opposite corners, while a volume takes centre and half size.
    u32 octree = objects.Block({{FloorPiece, floorMesh, {-100, 0, -100}, {100, 0, 100}}});
    ZGEOM* floor = Carrier("Floor", floorMesh, octree, pos);
    volumes = VolumeOctreeBlock({{Ref(root), {0, 0, 0}, {1000, 1000, 1000}}});
    return floor;
  }
  // Call this when the meshes and blocks are complete, since it passes on the buffers as they
  // stand. Without volumes no volume octree is attached, which is enough for moving geoms.
  void Attach() {
    prims.Install(&renderer, prims.Size() + 0x100);
    objects.AttachTo(collision);
    if (!volumes.empty()) collision->AttachVolumeOctree(volumes.data(), s32(volumes.size()));
  }
  // Gathers into the buffer for a box at the origin.
  ZCollisionBox* Gather(std::vector<u8>& buffer, const ZVec3& half, bool* enough = nullptr) {
    ZCollisionBox* box = collision->BeginGather(buffer.data(), s32(buffer.size()));
    box->SetBox(Identity(), {0, 0, 0}, half);
    bool gathered = box->GatherStrips(MovementMask);
    if (enough) *enough = gathered;
    return box;
  }

  ZRenderD3DDll renderer;
  ZStripColiTreeCompiled* collision;
  PrimBufferWriter prims;
  ObjectCollisionWriter objects;
  std::vector<u8> volumes;
  u32 floorMesh = 0;
};

// Gathering -------------------------------------------------------------------------------------------

TEST_F(CollisionSceneTest, GatherCountsAsEnoughOnlyWith228BytesLeftBehindTheStrips) {
  StaticFloor();
  Attach();
  for (u32 spare : {228u, 227u}) {
    // The floor lies wholly inside: one strip of four vertices, 72 bytes.
    std::vector<u8> buffer(72 + spare);
    bool enough = false;
    ZCollisionBox* box = Gather(buffer, {150, 50, 150}, &enough);
    EXPECT_EQ(enough, spare == 228) << spare;
    EXPECT_EQ(box->GetStripCount(), 1u);
    collision->EndGather();
  }
  EXPECT_TRUE(log.Contains("ERROR: Stack buffer size 299 too small for amount of strips within box!"));
  EXPECT_FALSE(log.Contains("size 300"));
}

TEST_F(CollisionSceneTest, GatheredStripIsInTheBoxFrameAndNamesItsSource) {
  ZGEOM* floor = StaticFloor({0, 5, 0});
  Attach();
  std::vector<u8> buffer(4096);
  ZCollisionBox* box = Gather(buffer, {150, 50, 150});
  ASSERT_EQ(box->GetStripCount(), 1u);
  ZGatheredStrip head;
  // The buffer is plain bytes, so the head is copied out rather than read through a cast pointer.
  memcpy(&head, buffer.data(), sizeof head);
  EXPECT_EQ(head.vertexCount, 4u);
  EXPECT_EQ(head.firstPosition, 0);
  // The two ids together form the reference to the source piece: the packed position and length,
  // and the mesh.
  EXPECT_EQ(head.id0, FloorPiece);
  EXPECT_EQ(head.id1, floorMesh);
  EXPECT_EQ(head.node, Ref(floor));
  ZVec3 first;
  memcpy(&first, buffer.data() + sizeof head, sizeof first);
  // The mesh has this vertex at y = 0; the geom's position of 5 has been applied, and the box
  // itself is neither moved nor turned.
  EXPECT_EQ(first, (ZVec3{-100, 5, -100}));
  // The bounds come from the strip's octree item.
  box->GatherStripsWithBounds();
  ASSERT_EQ(box->GetBoundsCount(), 1u);
  EXPECT_NEAR(box->GetBounds()[0].min.y, 5.0f, 1e-3f);
  EXPECT_NEAR(box->GetBounds()[0].min.x, -100.0f, 1e-3f);
  // The upper bound lies one unit beyond the item's corner at 100, while the lower one keeps its
  // -100.
  EXPECT_NEAR(box->GetBounds()[0].max.x, 101.0f, 1e-3f);
  collision->EndGather();
}

TEST_F(CollisionSceneTest, SweepOnGatheredFloorStandsOnTheFloorNode) {
  ZGEOM* floor = StaticFloor();
  Attach();
  std::vector<u8> buffer(4096);
  ZCollisionBox* box = Gather(buffer, {150, 150, 150});
  box->SetTimes(1.0f, 1.0f / 60.0f);
  ZCollisionBoxGround ground;
  ZVec3 end = {10, 40, 10}, velocity;
  // The end position is input and output. The ellipsoid is 50 high from its centre, so on the way
  // from 60 down to 40 it is stopped with the centre 50 above the floor at y = 0.
  box->SweepEllipsoid(&ground, {10, 60, 10}, &end, {30, 50, 30}, &velocity, 0);
  EXPECT_NEAR(end.y, 50.0f, 0.05f);
  EXPECT_EQ(ground.hit, 1);
  EXPECT_EQ(ground.id1, floorMesh);
  // The ground is known both as the node reference stored with the strip and as the node it
  // resolves to.
  EXPECT_EQ(box->GetGroundRef(), Ref(floor));
  EXPECT_EQ(box->GetGroundNode(nullptr), floor->GetNode());
  collision->EndGather();
}

TEST_F(CollisionSceneTest, MovingGeomsAreGatheredThroughTheRootTree) {
  u32 mesh = Mesh(FloorVertices, {0, 1, 2, 3});
  ZGEOM* mover = Carrier("Mover", mesh, objects.Block({{FloorPiece, mesh, {-100, 0, -100}, {100, 0, 100}}}));
  // The geom has to be dynamic before BuildTree runs for the tree to take it in. No volumes are
  // set here, so the tree is the one way to find it.
  mover->GetNode()->SetDynamic(true);
  root->BuildTree();
  Attach();
  std::vector<u8> buffer(4096);
  ZCollisionBox* box = Gather(buffer, {150, 50, 150});
  EXPECT_EQ(box->GetStripCount(), 1u);
  collision->EndGather();
  // A box beside it finds nothing.
  box = collision->BeginGather(buffer.data(), s32(buffer.size()));
  box->SetBox(Identity(), {500, 0, 0}, {50, 50, 50});
  // The box spans x from 450 to 550 and the floor ends at 100. Finding nothing still counts as
  // enough room, so the result is true.
  EXPECT_TRUE(box->GatherStrips(MovementMask));
  EXPECT_EQ(box->GetStripCount(), 0u);
  collision->EndGather();
  ZGEOM* found[4];
  // The result range is given by its start and end pointers, and the return value is the number of
  // entries written.
  EXPECT_EQ(
      collision->FindDynamicGeomsInBox(found, found + 4, 0, Identity(), {0, 0, 0}, {10, 10, 10}, 0, true), 1);
  EXPECT_EQ(found[0], mover);
}

// Clipping ----------------------------------------------------------------------------------------------

struct ClipCase {
  const char* name;
  std::vector<float> xs;  // x of vertices 0 to 5 (y = their number); beyond 10 lies outside
  u32 mask;
  std::vector<int> kept;  // the source vertices of the record, in order
  s32 dropped;
};

class ClipTest : public CollisionSceneTest, public ::testing::WithParamInterface<ClipCase> {};

// Clips a strip of four triangles to a box of half size 10 and compares the record written with
// the source vertices expected to remain.
TEST_P(ClipTest, KeepsTheTrianglesInsideWithTheirWinding) {
  const ClipCase& c = GetParam();
  std::vector<ZVec3> vertices;
  // The vertex number as y makes the vertices distinct, so the order of the kept ones can be
  // checked.
  for (size_t i = 0; i < c.xs.size(); ++i) vertices.push_back({c.xs[i], float(i), 0});
  u32 mesh = Mesh(vertices, {0, 1, 2, 3, 4, 5});
  prims.Install(&renderer, prims.Size() + 0x100);
  // Room for a head and 17 vertices, the longest piece allowed. The 0xAB filling shows which words
  // the call leaves alone.
  std::vector<u8> out(24 + 17 * 12, 0xAB);
  u8* end = collision->ClipStripToBox(out.data(), {2 << ZStripRef::PositionShift | 6, mesh}, c.mask,
                                      Identity(), {0, 0, 0}, {10, 10, 10});
  ZGatheredStrip head;
  memcpy(&head, out.data(), sizeof head);
  if (c.kept.empty()) {
    EXPECT_EQ(end, out.data());
    // Both cases return the start of the buffer, but a strip culled by the box still has a count
    // of 0 written, while one whose flags miss the mask leaves the head untouched.
    if (c.mask & MeshFlags)
      EXPECT_EQ(head.vertexCount, 0u);
    else
      EXPECT_EQ(head.vertexCount, 0xABABABABu);
    return;
  }
  ASSERT_EQ(end, out.data() + 24 + 12 * c.kept.size());
  ASSERT_EQ(head.vertexCount, c.kept.size());
  // The first position counts the source vertices skipped before the record begins, not the
  // triangles removed in total.
  EXPECT_EQ(head.firstPosition, c.dropped);
  EXPECT_EQ(head.node, 0xABABABABu);  // the caller's words stay
  for (size_t j = 0; j < c.kept.size(); ++j) {
    ZVec3 v;
    memcpy(&v, out.data() + 24 + 12 * j, sizeof v);
    EXPECT_EQ(v, vertices[size_t(c.kept[j])]) << j;
  }
}

// The winding of a strip triangle alternates, so a record has to begin at an even position. When
// just triangle 3, 4, 5 remains, vertex 3 is doubled: 3, 3, 4 is degenerate and 3, 4, 5 keeps its
// odd place. The first position is then 2. When triangle 1 is the first to stay, the doubling
// would save nothing, and the record starts at 0.
INSTANTIATE_TEST_SUITE_P(
    Pieces, ClipTest,
    ::testing::Values(
        ClipCase{"AllInside", {0, 1, 2, 3, 4, 5}, MovementMask, {0, 1, 2, 3, 4, 5}, 0},
        ClipCase{"TwoLeadingDropped", {50, 50, 50, 50, 0, 0}, MovementMask, {2, 3, 4, 5}, 2},
        ClipCase{"OddStartRepeatsItsVertex", {50, 50, 50, 50, 50, 0}, MovementMask, {3, 3, 4, 5}, 2},
        ClipCase{"FirstCulledBeforeKeptStays", {50, 50, 50, 0, 0, 0}, MovementMask, {0, 1, 2, 3, 4, 5}, 0},
        ClipCase{"TrailingDropped", {0, 0, 0, 50, 50, 50}, MovementMask, {0, 1, 2, 3, 4}, 0},
        ClipCase{"AllBeyondOneFace", {50, 50, 50, 50, 50, 50}, MovementMask, {}, 0},
        ClipCase{"MaskMissed", {0, 1, 2, 3, 4, 5}, 0x100, {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CollisionSceneTest, PieceLongerThanSeventeenIndicesIsRefused) {
  // One index more than the limit of 17. The 512 bytes below would hold the result, so it is the
  // length check that refuses the piece and not a lack of room.
  std::vector<ZVec3> vertices(18, ZVec3{0, 0, 0});
  std::vector<u16> strip;
  for (u16 i = 0; i < 18; ++i) strip.push_back(i);
  u32 mesh = Mesh(vertices, strip);
  prims.Install(&renderer, prims.Size() + 0x100);
  std::vector<u8> out(512);
  // The hook has to be in place before the failing call.
  ScopedFatalHook hook;
  EXPECT_CHECK_FAILS(collision->ClipStripToBox(out.data(), {2 << ZStripRef::PositionShift | 18, mesh},
                                               MeshFlags, Identity(), {0, 0, 0}, {10, 10, 10}),
                     "pieceFits");
}

// Strip segment tests -------------------------------------------------------------------------------------

TEST_F(CollisionSceneTest, StripRefLineAcceptsHitsFromZeroToBelowOne) {
  u32 mesh = Mesh(FloorVertices, {0, 1, 2, 3});
  prims.Install(&renderer, prims.Size() + 0x100);
  ZStripRef piece = {FloorPiece, mesh};
  ZCollisionBoxHit hit;
  // From y = 10 down by 10 the segment ends exactly on the floor, at fraction 1, so this function
  // reports no hit.
  EXPECT_FALSE(collision->CollideStripRefLine(&hit, piece, {50, 10, -80}, {0, -10, 0}, true, MeshFlags));
  EXPECT_TRUE(collision->StripRefHitsLine(piece, {50, 10, -80}, {0, -10, 0}, true, MeshFlags));
  // The floor is met at ten times the length of the segment, which this function still counts.
  EXPECT_TRUE(collision->StripRefHitsLine(piece, {50, 100, -80}, {0, -10, 0}, true, MeshFlags));
  // The line would cross the floor, but the mask 0x100 shares no bit with the mesh flags 0x21.
  EXPECT_FALSE(collision->StripRefHitsLine(piece, {50, 10, -80}, {0, -20, 0}, true, 0x100));
  ASSERT_TRUE(collision->CollideStripRefLine(&hit, piece, {50, 10, -80}, {0, -20, 0}, true, MeshFlags));
  EXPECT_FLOAT_EQ(hit.t, 0.5f);
  EXPECT_EQ(hit.point, (ZVec3{50, 0, -80}));
  // Here the triangle is named by its index position in the block, which starts at 2, and not by
  // its number in the strip.
  EXPECT_EQ(hit.triangle, 2);
  // The reference now covers the one triangle hit: the same position with a length of 3 instead of
  // 4.
  EXPECT_EQ(hit.id0, u32(2 << ZStripRef::PositionShift | 3));
  EXPECT_EQ(hit.id1, mesh);
  hit = {};
  ASSERT_TRUE(collision->CollideStripRefLine(&hit, piece, {50, 0, -80}, {0, -10, 0}, true, MeshFlags));
  EXPECT_FLOAT_EQ(hit.t, 0.0f);
}

TEST_F(CollisionSceneTest, PrimChainLineNumbersTrianglesInTheirStripAndClearsTheReference) {
  u32 first = Mesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 2}, 0x2);
  u32 second = Mesh(FloorVertices, {0, 1, 2, 3});
  prims.Chain({first, second});
  prims.Install(&renderer, prims.Size() + 0x100);
  ZCollisionBoxHit hit;
  // The ids start out nonzero so that the check for 0 below proves they were cleared.
  hit.id0 = hit.id1 = 5;
  // The first mesh has flag 0x2 and is passed over for this mask; the walk goes on to the second
  // mesh of the chain.
  ASSERT_TRUE(collision->CollidePrimChainLine(&hit, first, {80, 10, 50}, {0, -20, 0}, true, MovementMask));
  // The point (80, 50) lies in the second triangle. It is numbered from 0 within its strip, unlike
  // the index position a strip reference test reports.
  EXPECT_EQ(hit.triangle, 1);
  EXPECT_EQ(hit.id0, 0u);
  EXPECT_EQ(hit.id1, 0u);
  EXPECT_EQ(hit.point, (ZVec3{80, 0, 50}));
  // Mask 0x1 misses the first mesh with flag 0x2 but matches the second with 0x21, so one matching
  // mesh in the chain is enough.
  EXPECT_TRUE(collision->OverlapPrimChainBox(first, 0x1, Identity(), {0, 0, 0}, {5, 5, 5}));
  EXPECT_FALSE(collision->OverlapPrimChainBox(first, 0x100, Identity(), {0, 0, 0}, {5, 5, 5}));
  // The box spans y from 45 to 55, well above the floor.
  EXPECT_FALSE(collision->OverlapPrimChainBox(first, 0x1, Identity(), {0, 50, 0}, {5, 5, 5}));
}

TEST_F(CollisionSceneTest, StripRefSetsComeLastMeshFirst) {
  u32 first = Mesh(FloorVertices, {0, 1, 2, 3});
  u32 second = Mesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 2}, 0x4);
  prims.Chain({first, second});
  prims.Install(&renderer, prims.Size() + 0x100);
  // The list starts with the last mesh of the chain and leads back through previous, so the set of
  // the first mesh is the one without a predecessor.
  ZStripRefSet* sets = collision->BuildStripRefs(first);
  ASSERT_NE(sets, nullptr);
  EXPECT_EQ(sets->indexCount, 3u);
  EXPECT_EQ(sets->flags, 0x4u);
  ASSERT_NE(sets->previous, nullptr);
  const ZStripRefSet& firstSet = *sets->previous;
  EXPECT_EQ(firstSet.previous, nullptr);
  EXPECT_EQ(firstSet.indexCount, 4u);
  EXPECT_EQ(firstSet.stripCount, 1u);
  EXPECT_EQ(firstSet.lengths[0], 4u);
  EXPECT_EQ(firstSet.positions[1], FloorVertices[1]);
  // The strip's indices start at position 2, so entry 1 stands at position 3. Odd entries carry
  // the parity bit, and entry 2 at position 4 does not.
  EXPECT_EQ(firstSet.refs[1].packed, 3u << ZStripRef::PositionShift | ZStripRef::OddParity);
  EXPECT_EQ(firstSet.refs[2].packed, 4u << ZStripRef::PositionShift);
  EXPECT_EQ(firstSet.refs[2].mesh, first);
  ZStripRef longer;
  // The stored references have no length; this copies one and fills in 3 to make it a usable
  // triangle reference.
  ZStripColiTreeCompiled::SetStripRefLength(&longer, firstSet.refs[2], 3);
  EXPECT_EQ(longer.packed, 4u << ZStripRef::PositionShift | 3);
  EXPECT_EQ(collision->GetStripRefFlags(longer), MeshFlags);
  // Freeing starts from the head of the list. The reference firstSet must not be used after this
  // line.
  ZStripColiTreeCompiled::FreeStripRefSets(sets);
  EXPECT_EQ(collision->BuildStripRefs(0), nullptr);
}

// Segments through the scene ------------------------------------------------------------------------------

TEST_F(CollisionSceneTest, SegmentHitsAStaticGeomInItsOwnFrame) {
  ZGEOM* floor = StaticFloor({0, 5, 0});
  // Replaces the volume of the root group with one for the floor itself, before Attach passes it
  // on.
  volumes = VolumeOctreeBlock({{Ref(floor), {0, 5, 0}, {100, 1, 100}}});
  Attach();
  ZCollisionBoxHit hit;
  ASSERT_TRUE(collision->CollideSegment(&hit, 0, {50, 10, -80}, {0, -20, 0}, MovementMask, -1, true, false));
  // From y = 10 down by 20 the floor at y = 5 is met after 5 of 20 units. The point is in world
  // space although the test runs in the geom's own frame.
  EXPECT_FLOAT_EQ(hit.t, 0.25f);
  EXPECT_EQ(hit.point, (ZVec3{50, 5, -80}));
  EXPECT_EQ(hit.node, floor->GetNode());
  EXPECT_EQ(hit.primitive, floorMesh);
  // Class mask 0 hits nothing, nor does a segment that stops short.
  ZCollisionBoxHit none;
  EXPECT_FALSE(collision->CollideSegment(&none, 0, {50, 10, -80}, {0, -20, 0}, 0, -1, true, false));
  // From y = 10 down by 4 the segment ends at 6, one unit above the floor.
  EXPECT_FALSE(collision->CollideSegment(&none, 0, {50, 10, -80}, {0, -4, 0}, MovementMask, -1, true, false));
}

TEST_F(CollisionSceneTest, SegmentOfAKindWithAShapeTestsTheShapeInsteadOfTheMesh) {
  ZGEOM* shaped = Add("Shaped", "ShapedGeom");
  shaped->SetPos({0, 30, 0});
  shaped->GetNode()->SetPrimitive(Mesh(FloorVertices, {0, 1, 2, 3}));
  volumes = VolumeOctreeBlock({{Ref(shaped), {0, 30, 0}, {100, 5, 100}}});
  Attach();
  ZCollisionBoxHit hit;
  ASSERT_TRUE(collision->CollideSegment(&hit, 2, {0, 40, 0}, {0, -40, 0}, MovementMask, -1, true, false));
  // In the geom's frame the segment runs from y = 10 to y = -30, so the slab at 0 is crossed at 10
  // / 40.
  EXPECT_FLOAT_EQ(hit.t, 0.25f);
  EXPECT_EQ(hit.node, shaped->GetNode());
  EXPECT_EQ(hit.point, (ZVec3{0, 30, 0}));
  // Kind 0 has no shape: the mesh decides, and it has no octree.
  ZCollisionBoxHit mesh;
  EXPECT_FALSE(collision->CollideSegment(&mesh, 0, {0, 40, 0}, {0, -40, 0}, MovementMask, -1, true, false));
}

TEST_F(CollisionSceneTest, SegmentHitsAMovingGeomThroughTheTree) {
  u32 mesh = Mesh(FloorVertices, {0, 1, 2, 3});
  ZGEOM* mover =
      Carrier("Mover", mesh, objects.Block({{FloorPiece, mesh, {-100, 0, -100}, {100, 0, 100}}}), {0, 20, 0});
  mover->GetNode()->SetDynamic(true);
  root->BuildTree();
  Attach();
  ZCollisionBoxHit hit;
  // The last two arguments choose between static and moving geoms; here just the moving ones are
  // searched. From 30 down by 20 the floor at 20 lies halfway.
  ASSERT_TRUE(collision->CollideSegment(&hit, 0, {50, 30, -80}, {0, -20, 0}, MovementMask, -1, false, true));
  EXPECT_FLOAT_EQ(hit.t, 0.5f);
  EXPECT_EQ(hit.node, mover->GetNode());
  // Another collision kind passes it by.
  ZCollisionBoxHit other;
  EXPECT_FALSE(
      collision->CollideSegment(&other, 2, {50, 30, -80}, {0, -20, 0}, MovementMask, -1, false, true));
}

// The contact frame is returned as three points: a is the hit point, b lies one unit from it along
// the frame's x axis and c one unit further along its y axis.
TEST_F(CollisionSceneTest, SegmentHittingACharacterNamesThePartAndAContactFrameTowardTheBone) {
  auto* body = static_cast<ZLNKOBJ*>(Add("Body", "SlabBody"));
  ZGEOM* plain = Add("Plain", "ZLNKOBJ");
  // Both characters get the same box, mask and dynamic flag, so that they differ in their bodies
  // and positions alone.
  for (ZGEOM* character : {static_cast<ZGEOM*>(body), plain}) {
    character->GetNode()->SetBox({0, 0, 0}, {50, 5, 50});
    character->GetNode()->ModifyFlags(MovementMask, 0);
    character->GetNode()->SetDynamic(true);
  }
  body->SetPos({0, 20, 0});
  plain->SetPos({0, 30, 0});  // nearer the start, but a plain linked object has no body to hit
  root->BuildTree();
  Attach();

  ZCollisionBoxHit hit;
  ASSERT_TRUE(collision->CollideSegment(&hit, 0, {30, 40, 0}, {0, -40, 0}, MovementMask, -1, false, true));
  // The body at y = 20 is met after 20 of 40 units. The plain character at 30 would give 0.25 if
  // it could be hit.
  EXPECT_FLOAT_EQ(hit.t, 0.5f);
  EXPECT_EQ(hit.point, (ZVec3{30, 20, 0}));
  EXPECT_EQ(hit.part, 23);
  EXPECT_EQ(hit.node, body->GetNode());
  EXPECT_EQ(hit.a, (ZVec3{0, 0, 0})) << "no bone modifier: the fixed unit triangle";
  EXPECT_EQ(hit.b, (ZVec3{1, 0, 0}));
  EXPECT_EQ(hit.c, (ZVec3{1, 1, 0}));

  // The bone 10 units above the hit point: the frame's z axis points up, so its x axis is world z
  // and its y axis world x.
  auto* bones = new FixedBones(body, {30, 10, 0});
  body->SetBoneModifier(bones);
  ZCollisionBoxHit framed;
  ASSERT_TRUE(collision->CollideSegment(&framed, 0, {30, 40, 0}, {0, -40, 0}, MovementMask, -1, false, true));
  // The hit part is the bone whose position the frame is built toward.
  EXPECT_EQ(bones->asked, 23);
  EXPECT_EQ(framed.a, (ZVec3{30, 20, 0}));
  EXPECT_EQ(framed.b, (ZVec3{30, 20, 1}));
  EXPECT_EQ(framed.c, (ZVec3{31, 20, 1}));

  // A segment that stops short of the body hits nothing.
  ZCollisionBoxHit shortOne;
  EXPECT_FALSE(
      collision->CollideSegment(&shortOne, 0, {30, 40, 0}, {0, -10, 0}, MovementMask, -1, false, true));
  // A miss leaves the part at -1.
  EXPECT_EQ(shortOne.part, -1);
}

TEST_F(CollisionSceneTest, MeshWithoutOctreeIsReportedAndNotHit) {
  ZGEOM* bare = Carrier("Bare", Mesh(FloorVertices, {0, 1, 2, 3}), 0);
  Attach();
  ZCollisionBoxHit hit;
  // The surface kind comes before the class mask here, the reverse of CollideSegment. The node is
  // passed directly, so neither a volume nor the tree is needed to reach it.
  EXPECT_FALSE(
      collision->CollideGeomOctree(&hit, bare->GetNode(), {0, 10, 0}, {0, -20, 0}, -1, MovementMask));
  EXPECT_TRUE(log.Contains("NOTIFY: Geom"));
  EXPECT_TRUE(log.Contains("has no prim octree! collision check aborted!"));
}

// The scene's line query of a tree group ------------------------------------------------------------------

// A static floor at y = 5 and a moving one at y = 20 under a line straight down through both.
class SceneLineTest : public CollisionSceneTest {
 protected:
  // The order matters: StaticFloor sets a volume for the root group, which is then replaced by the
  // floor's own, and Attach follows once both meshes are written.
  void BuildScene() {
    floor = StaticFloor({0, 5, 0});
    volumes = VolumeOctreeBlock({{Ref(floor), {0, 5, 0}, {100, 1, 100}}});
    u32 mesh = Mesh(FloorVertices, {0, 1, 2, 3});
    mover = Carrier("Mover", mesh, objects.Block({{FloorPiece, mesh, {-100, 0, -100}, {100, 0, 100}}}),
                    {0, 20, 0});
    mover->GetNode()->SetDynamic(true);
    root->BuildTree();
    Attach();
  }
  // The remaining fields keep their defaults; a line that hits nothing ends with a null object and
  // fraction 1.
  static ZColiLine Line(const ZVec3& start, const ZVec3& delta) {
    ZColiLine line;
    line.start = start;
    line.delta = delta;
    return line;
  }

  ZGEOM* floor = nullptr;
  ZGEOM* mover = nullptr;
};

// One query with the values it passes and what it should hit. The fraction counts just for rows
// that name a hit.
struct LineQueryCase {
  const char* name;
  uword kind, classMask, surfaceKind, testStatic, testMoving;
  bool fromBelow;
  const char* hit;  // null: nothing is hit
  float fraction;
};

class LineQueryValuesTest : public SceneLineTest, public ::testing::WithParamInterface<LineQueryCase> {};

TEST_P(LineQueryValuesTest, TheValuesReachTheSegmentTestInItsOrder) {
  const LineQueryCase& row = GetParam();
  BuildScene();
  // Downward the line runs from 30 to -10: the mover at 20 is met at 10 / 40 = 0.25 and the floor
  // at 5 at 25 / 40 = 0.625. Upward from -20 the floor also comes after 25 of 40 units.
  ZColiLine line = row.fromBelow ? Line({50, -20, -80}, {0, 40, 0}) : Line({50, 30, -80}, {0, -40, 0});
  bool hit = root->CollideQueryWithRenderer(&line, row.kind, row.classMask, row.surfaceKind, row.testStatic,
                                            row.testMoving);
  // This is an assertion because the checks that follow depend on whether there was a hit.
  ASSERT_EQ(hit, row.hit != nullptr);
  if (!row.hit) {
    EXPECT_EQ(line.hitObject, nullptr);
    EXPECT_EQ(line.hitFraction, 1.0f);
    return;
  }
  ASSERT_NE(line.hitObject, nullptr);
  EXPECT_STREQ(line.hitObject->GetShownName(), row.hit);
  EXPECT_FLOAT_EQ(line.hitFraction, row.fraction);
}

constexpr uword AnySurface = uword(-1);
constexpr uword FrontOnly = 0x200000;  // a low byte of 0: back faces do not count

// Each row changes one thing against its neighbours, so a swapped argument shows up. The two
// back-face rows differ in the surface value alone.
INSTANTIATE_TEST_SUITE_P(
    Rows, LineQueryValuesTest,
    ::testing::Values(
        LineQueryCase{"StaticOnly", 0, MovementMask, AnySurface, 1, 0, false, "Floor", 0.625f},
        LineQueryCase{"MovingOnly", 0, MovementMask, AnySurface, 0, 1, false, "Mover", 0.25f},
        LineQueryCase{"BothTheNearest", 0, MovementMask, AnySurface, 1, 1, false, "Mover", 0.25f},
        LineQueryCase{"NeitherKind", 0, MovementMask, AnySurface, 0, 0, false, nullptr, 0},
        LineQueryCase{"ClassMaskZero", 0, 0, AnySurface, 1, 1, false, nullptr, 0},
        LineQueryCase{"MoverOfAnotherKind", 2, MovementMask, AnySurface, 0, 1, false, nullptr, 0},
        LineQueryCase{"BackFaceCounts", 0, MovementMask, AnySurface, 1, 0, true, "Floor", 0.625f},
        LineQueryCase{"BackFaceSkipped", 0, MovementMask, FrontOnly, 1, 0, true, nullptr, 0}),
    [](const ::testing::TestParamInfo<LineQueryCase>& info) { return std::string(info.param.name); });

TEST_F(SceneLineTest, AHitFillsTheLineWithTheTriangleInTheObjectsFrame) {
  BuildScene();
  ZColiLine line = Line({50, 30, -80}, {0, -40, 0});
  ASSERT_TRUE(root->CollideQueryWithRenderer(&line, 0, MovementMask, AnySurface, 1, 0));
  EXPECT_EQ(line.hitObject, floor);
  // The point is in world space, at the floor's height of 5, while the triangle is in the floor's
  // own frame at y = 0.
  EXPECT_EQ(line.hitPoint, (ZVec3{50, 5, -80}));
  EXPECT_FLOAT_EQ(line.hitFraction, 0.625f);
  // The floor's first triangle, as its mesh holds it (y = 0 in its own frame).
  EXPECT_EQ(line.hitTriangle[0], FloorVertices[0]);
  EXPECT_EQ(line.hitTriangle[1], FloorVertices[1]);
  EXPECT_EQ(line.hitTriangle[2], FloorVertices[2]);
  // A line that already holds a nearer hit keeps it.
  ZColiLine nearer = Line({50, 30, -80}, {0, -40, 0});
  // The fraction is a limit as well as a result: the floor at 0.625 lies beyond 0.5, so the query
  // reports no hit and leaves the line as it was.
  nearer.hitFraction = 0.5f;
  EXPECT_FALSE(root->CollideQueryWithRenderer(&nearer, 0, MovementMask, AnySurface, 1, 0));
  EXPECT_EQ(nearer.hitObject, nullptr);
  EXPECT_EQ(nearer.hitFraction, 0.5f);
}

TEST_F(SceneLineTest, AnyTreeGroupAnswersForTheWholeSceneUnlessItIsInactive) {
  // The room is added before the tree is built and holds nothing itself.
  ZGEOM* hall = Add("Hall", "ZROOM");
  BuildScene();
  auto* room = static_cast<ZROOM*>(hall);
  ZColiLine line = Line({50, 30, -80}, {0, -40, 0});
  // The query goes through the renderer's collision object for the whole scene, so a hit in the
  // root group is found from an empty room.
  ASSERT_TRUE(room->CollideQueryWithRenderer(&line, 0, MovementMask, AnySurface, 1, 1));
  EXPECT_EQ(line.hitObject, mover);
  // The active state of the group asked is what decides, although the scene itself has not
  // changed.
  hall->GetNode()->Deactivate();
  ZColiLine none = Line({50, 30, -80}, {0, -40, 0});
  EXPECT_FALSE(room->CollideQueryWithRenderer(&none, 0, MovementMask, AnySurface, 1, 1));
  EXPECT_EQ(none.hitObject, nullptr);
}

TEST_F(SceneLineTest, ACharactersContactFrameComesInItsOwnFrame) {
  auto* body = static_cast<ZLNKOBJ*>(Add("Body", "SlabBody"));
  body->GetNode()->SetBox({0, 0, 0}, {50, 5, 50});
  body->GetNode()->ModifyFlags(MovementMask, 0);
  body->GetNode()->SetDynamic(true);
  body->SetPos({0, 20, 0});
  body->SetBoneModifier(new FixedBones(body, {30, 10, 0}));
  // The body was added after BuildScene, so the tree has to be built once more to contain it.
  root->BuildTree();
  Attach();
  ZColiLine line = Line({30, 40, 0}, {0, -40, 0});
  ASSERT_TRUE(root->CollideQueryWithRenderer(&line, 0, MovementMask, AnySurface, 0, 1));
  EXPECT_EQ(line.hitObject, body);
  EXPECT_EQ(line.hitPoint, (ZVec3{30, 20, 0}));
  // The world frame (30, 20, 0), (30, 20, 1), (31, 20, 1) seen from the body at (0, 20, 0).
  EXPECT_EQ(line.hitTriangle[0], (ZVec3{30, 0, 0}));
  EXPECT_EQ(line.hitTriangle[1], (ZVec3{30, 0, 1}));
  EXPECT_EQ(line.hitTriangle[2], (ZVec3{31, 0, 1}));
}

// A character stands in a moving group of its own: the group is in the root's tree, and the tree
// keeps the group's box where the group has gone once the frame's moved nodes are handled.
TEST_F(SceneLineTest, ACharacterInAMovingGroupIsHitWhereItsGroupStands) {
  ZGROUP* place = AddGroup("Place");
  auto* body = static_cast<ZLNKOBJ*>(Add("Body", "SlabBody", place));
  // The slab itself reaches without end, so the misses below come from the boxes and not from the
  // body's shape.
  body->GetNode()->SetBox({0, 0, 0}, {50, 5, 50});
  body->GetNode()->ModifyFlags(MovementMask, 0);
  ASSERT_TRUE(place->GetNode()->GetFlags() & MovementMask) << "tree classes are set on every ancestor";
  place->GetNode()->SetBox({0, 0, 0}, {50, 5, 50});
  // The group is the dynamic node, so the group enters the tree and the body inside it gets no
  // handle of its own.
  place->GetNode()->SetDynamic(true);
  root->BuildTree();
  Attach();
  ASSERT_NE(place->GetNode()->GetTreeHandle(), 0u);
  EXPECT_EQ(body->GetNode()->GetTreeHandle(), 0u) << "the moving group stands for what it holds";
  MovedNodeList& moved = MovedNodeList::Get();
  moved.Clear();
  // The list is shared by the whole program. It has to accept entries for the SetPos calls below
  // to be recorded, and it is emptied and closed again at the end so that other tests are not
  // affected.
  moved.SetAccepting(true);
  struct Case {
    ZVec3 placeAt;
    ZVec3 lineAt;
    bool hit;
  };
  // The third case aims at the place the group has left and the last at its mirror image. The
  // fourth misses the centre by 10 units, within the half size of 50.
  const Case cases[] = {{{0, 0, 0}, {0, 40, 0}, true},
                        {{400, 0, 300}, {400, 40, 300}, true},
                        {{400, 0, 300}, {0, 40, 0}, false},
                        {{-400, 0, -300}, {-410, 40, -290}, true},
                        {{-400, 0, -300}, {400, 40, 300}, false}};
  for (const Case& c : cases) {
    place->SetPos(c.placeAt);
    // Handles the recorded move and takes the group's box in the tree to its new place; without it
    // the query would search with the old box.
    moved.ProcessMovedNodes();
    ZColiLine line = Line(c.lineAt, {0, -80, 0});
    EXPECT_EQ(root->CollideQueryWithRenderer(&line, 0, MovementMask, AnySurface, 0, 1), c.hit)
        << c.placeAt.x << " " << c.lineAt.x;
    EXPECT_EQ(line.hitObject, c.hit ? body : nullptr);
  }
  moved.Clear();
  moved.SetAccepting(false);
}

// Rooms and volumes ---------------------------------------------------------------------------------------

TEST_F(CollisionSceneTest, PointInANestedRoomFindsOnlyTheInnerRoom) {
  ZGEOM* outer = Add("Outer", "ZROOM");
  ZGEOM* inner = Add("Inner", "ZROOM", outer);
  std::vector<u8> rooms =
      VolumeOctreeBlock({{Ref(outer), {0, 0, 0}, {100, 100, 100}}, {Ref(inner), {0, 0, 0}, {20, 20, 20}}});
  collision->AttachRoomOctree(rooms.data(), s32(rooms.size()));
  ZROOM* found[4];
  // The point lies in both volumes, and the inner room alone is returned although the outer one
  // contains it too.
  ASSERT_EQ(collision->FindRoomsAtPoint(found, found + 4, Identity(), {5, 5, 5}, {1, 1, 1}), 1);
  EXPECT_EQ(found[0], inner);
  ASSERT_EQ(collision->FindRoomsAtPoint(found, found + 4, Identity(), {50, 0, 0}, {1, 1, 1}), 1);
  EXPECT_EQ(found[0], outer);
  // Outside every volume the box decides.
  ASSERT_EQ(collision->FindRoomsAtPoint(found, found + 4, Identity(), {110, 0, 0}, {20, 1, 1}), 1);
  // The point at x = 110 is outside, but the box of half size 20 starts at 90 and overlaps the
  // outer room, which ends at 100.
  EXPECT_EQ(found[0], outer);
  // Start and end are equal, so there is no room for a result and the count is 0 although two
  // rooms contain the point.
  EXPECT_EQ(collision->FindRoomsAtPoint(found, found, Identity(), {5, 5, 5}, {1, 1, 1}), 0);
}

TEST_F(CollisionSceneTest, DamagedVolumeBlocksAreRefusedAndMinusOneLeavesTheOctree) {
  std::vector<u8> good = VolumeOctreeBlock({{Ref(root), {0, 0, 0}, {10, 10, 10}}});
  collision->AttachVolumeOctree(good.data(), s32(good.size()));
  ASSERT_NE(collision->GetVolumeOctree(), nullptr);
  // A size of -1 means there is no block to attach, and the octree in place stays.
  collision->AttachVolumeOctree(nullptr, -1);
  EXPECT_NE(collision->GetVolumeOctree(), nullptr);
  // A volume record that runs past the block.
  std::vector<u8> cut(good.begin(), good.end() - 4);
  collision->AttachVolumeOctree(cut.data(), s32(cut.size()));
  // A refused block does not bring the earlier octree back: afterwards there is none.
  EXPECT_EQ(collision->GetVolumeOctree(), nullptr);
  EXPECT_TRUE(log.Contains("names volumes outside it"));
  ZGEOM* found[2];
  // Without an octree the search returns 0 instead of failing.
  EXPECT_EQ(collision->FindGeomVolumesInBox(found, found + 2, Identity(), {0, 0, 0}, {5, 5, 5}), 0);
}

}  // namespace
