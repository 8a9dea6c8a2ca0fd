// The geom itself: names, transforms and their marks, the debug switches, angles and distances,
// interpolation and the save record.
#include "engine/geomsbase/zgeom.h"

#include <cstring>

#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/zstdlib/zmalloc.h"
#include "tests/geomsbase/geomtestsupport.h"

namespace {

// The first two rows are plain unit rows and the third is flipped, which makes this a mirror
// rather than a rotation. The tests use it as a value they can recognise when it is stored or left
// alone.
ZMat3 Turned() {
  ZMat3 m;
  m.r[0] = {1, 0, 0};
  m.r[1] = {0, 1, 0};
  m.r[2] = {0, 0, -1};
  return m;
}

TEST_F(GeomTest, NamesInTheScenePoolAreKeptOthersAreCopied) {
  static const char pooled[] = "Pooled";
  auto* pool = static_cast<u8*>(EngineAlloc(64));
  memcpy(pool, pooled, sizeof pooled);
  database->SetBufData(pool);
  ZGEOM* geom = Add("first");
  geom->SetName(reinterpret_cast<const char*>(pool));
  EXPECT_EQ(geom->GetName(), reinterpret_cast<const char*>(pool));
  char scratch[] = "Scratch";
  geom->SetName(scratch);
  scratch[0] = 'X';
  EXPECT_STREQ(geom->GetName(), "Scratch");
  EXPECT_NE(geom->GetName(), scratch);
  geom->SetName(nullptr);
  EXPECT_EQ(geom->GetName(), nullptr);
  EXPECT_STREQ(geom->GetShownName(), "<NONAME>");
}

TEST_F(GeomTest, TransformsChangeOnlyWhenTheFirstTwoRowsOrThePositionDiffer) {
  ZGEOM* geom = Add("mover");
  ZBaseGeom* node = geom->GetNode();
  // ModifyFlags sets the bits of its first argument and clears those of its second, so the mark
  // starts off and the three setters below are what could turn it on.
  node->ModifyFlags(0, ZBaseGeom::Moved);
  ZMat3 third = node->GetMat();
  third.r[2] = {5, 5, 5};
  geom->SetMat(third);
  geom->SetMatPos(third, node->GetPos());
  geom->SetPos(node->GetPos());
  EXPECT_FALSE(node->Has(ZBaseGeom::Moved));
  EXPECT_NE(node->GetMat().r[2], third.r[2]);
  geom->SetMatPos(Turned(), {1, 2, 3});
  EXPECT_TRUE(node->Has(ZBaseGeom::Moved));
  EXPECT_EQ(node->GetMat(), Turned());
  EXPECT_EQ(node->GetPos(), (ZVec3{1, 2, 3}));
}

TEST_F(GeomTest, TheDebugDisplayStaysOnWhileABoxBitIsOn) {
  ZGEOM* geom = Add("plain", "ZGEOM");
  geom->SetDebugBit8(true);
  EXPECT_EQ(geom->GetFlags(), u32(GEOMDEBUG_BIT8 | GEOMDEBUG_DRAW));
  // Switching the display off has no effect here because bit 8 still needs it. The bit has to be
  // cleared first.
  geom->SetDebugDisplay(false);
  EXPECT_TRUE(geom->GetFlags() & GEOMDEBUG_DRAW);
  geom->SetDebugBit8(false);
  geom->SetDebugDisplay(false);
  EXPECT_EQ(geom->GetFlags(), 0u);
  geom->SetDebugBit4(true);
  // Bit 10 does not bring the display with it: the save test below sets it alone and gets back no
  // GEOMDEBUG_DRAW.
  geom->SetDebugBit10(true);
  EXPECT_EQ(geom->GetFlags(), u32(GEOMDEBUG_BIT4 | GEOMDEBUG_DRAW | GEOMDEBUG_BIT10));
  // A standard object drops the display with its last box bit.
  ZGEOM* object = Add("object", "ZSTDOBJ");
  object->SetDebugBit4(true);
  object->SetDebugBit4(false);
  EXPECT_EQ(object->GetFlags(), 0u);
  // Only standard objects of derived classes carry the marker.
  EXPECT_FALSE(object->GetDebugBit20());
  EXPECT_TRUE(Add("derived")->GetDebugBit20());
}

TEST_F(GeomTest, AnglesAreMeasuredInTheLevelAgainstTheForwardAxis) {
  ZGEOM* geom = Add("looker", "ZGEOM");
  // Forward (first row) +z, third row +x.
  struct Case {
    ZVec3 point;
    float angle;
  };
  const Case cases[] = {
      {{0, 5, 10}, 0.0f}, {{0, -3, -10}, 180.0f}, {{10, 0, 0}, -90.0f}, {{-10, 0, 0}, 90.0f}};
  for (const Case& c : cases) {
    // AngleToPoint overwrites its argument with the level unit direction, so that {0, 5, 10}
    // becomes {0, 0, 1}. It therefore gets a copy of the table's point.
    ZVec3 point = c.point;
    EXPECT_NEAR(geom->AngleToPoint(&point), c.angle, 1e-3f) << c.point.x << "," << c.point.z;
    EXPECT_FLOAT_EQ(point.y, 0.0f);
    EXPECT_NEAR(point.Length(), 1.0f, 1e-6f);
  }
  ZGEOM* target = Add("target", "ZGEOM");
  target->SetPos({0, 0, -50});
  EXPECT_NEAR(geom->AngleToGeom(Ref(target)), 180.0f, 1e-3f);
  EXPECT_EQ(geom->AngleToGeom(0), 0.0f);
}

TEST_F(GeomTest, DistancesComeFromTheBoxes) {
  ZGEOM* a = Add("a", "ZGEOM");
  ZGEOM* b = Add("b", "ZGEOM");
  // The box is given as centre and half sizes, so this one runs from -1 to 1 on all three axes.
  a->GetNode()->SetBox({0, 0, 0}, {1, 1, 1});
  b->GetNode()->SetBox({0, 0, 0}, {2, 2, 2});
  b->SetPos({20, 0, 0});
  EXPECT_FLOAT_EQ(a->DistanceToGeom(b), 20.0f - a->GetNode()->GetExtent() - b->GetNode()->GetExtent());
  // The point lies 3 beyond the face at x = 1, and y = 0.5 is within the box and adds nothing. At
  // the centre the result turns negative: -1, the depth below the nearest face.
  EXPECT_FLOAT_EQ(a->BoxDistance({4, 0.5f, 0}), 3.0f);
  EXPECT_FLOAT_EQ(a->BoxDistance({0, 0, 0}), -1.0f);
  EXPECT_TRUE(a->IsInsideBounds({1, -1, 0.5f}));
  EXPECT_FALSE(a->IsInsideBounds({1.5f, 0, 0}));
  EXPECT_EQ(a->DistanceToPoint({0, 0, 0}), 1e38f);
}

TEST_F(GeomTest, InterpolatingEqualStatesChangesNothing) {
  ZGEOM* geom = Add("g", "ZGEOM");
  ZMat3 out = Turned();
  ZVec3 outPos = {7, 7, 7};
  ZMat3 same;
  same.SetIdentity();
  ZMat3 differentThird = same;
  // A different third row does not count as a difference, so the call returns false and writes
  // neither output. A caller has to fill them beforehand or test the result.
  differentThird.r[2] = {3, 3, 3};
  EXPECT_FALSE(geom->InterpolateMatPos(&out, &outPos, same, differentThird, {1, 1, 1}, {1, 1, 1}, 0.5f));
  EXPECT_EQ(out, Turned());
  EXPECT_EQ(outPos, (ZVec3{7, 7, 7}));
  EXPECT_TRUE(geom->InterpolateMatPos(&out, &outPos, same, same, {0, 0, 0}, {2, 4, 6}, 0.5f));
  EXPECT_EQ(outPos, (ZVec3{1, 2, 3}));
}

TEST_F(GeomTest, TheSaveRecordHoldsTheFlagsAndThePersistentFlags) {
  ZGEOM* geom = Add("saved", "ZGEOM");
  geom->SetDebugBit10(true);
  geom->SetExtraFlag(true);
  ZSaveGame writer;
  writer.SelectBuffer(SAVEBUFFER_EVENTSDATA);
  ASSERT_TRUE(geom->Save(&writer));
  ZGEOM* plain = Add("plain", "ZGEOM");
  ASSERT_TRUE(plain->Save(&writer));
  const std::vector<u8>& bytes = writer.GetBuffer(SAVEBUFFER_EVENTSDATA);
  // Two records of 8 bytes: the flags first, the persistent flags at offset 4. A geom without
  // extra data writes a full record too, which keeps the reader in step.
  ASSERT_EQ(bytes.size(), 16u);
  EXPECT_EQ(bytes[0], GEOMDEBUG_BIT10);
  EXPECT_EQ(bytes[4], GEOMEXTRA_FLAG);
  EXPECT_EQ(plain->PeekExtraData(), nullptr);

  ZGEOM* restored = Add("restored", "ZGEOM");
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_EVENTSDATA, bytes);
  reader.SelectBuffer(SAVEBUFFER_EVENTSDATA);
  // The records name no geom, so loads must run in the order of the saves: this one takes the
  // first record, and plain takes the second further down.
  ASSERT_TRUE(restored->Load(&reader));
  EXPECT_EQ(restored->GetFlags(), u32(GEOMDEBUG_BIT10));
  ASSERT_NE(restored->PeekExtraData(), nullptr);
  EXPECT_EQ(restored->PeekExtraData()->persistentFlags, u32(GEOMEXTRA_FLAG));
  ASSERT_TRUE(plain->Load(&reader));
  EXPECT_EQ(plain->PeekExtraData(), nullptr);
  restored->SetExtraFlag(false);
  EXPECT_EQ(restored->PeekExtraData()->persistentFlags, 0u);
}

TEST_F(GeomTest, DeletingAGeomTakesItsNodeAndItsRoutinesWithIt) {
  ZGROUP* group = AddGroup("group");
  ZGEOM* geom = Add("doomed", "RecordingGeom", group);
  geom->CreateEvent("ProbeFrame", 0);
  u32 ref = Ref(geom);
  // The count is taken with ProbeFrame's routine already registered, so the deletion must lower it
  // by one.
  u32 objects = database->GetUpdateObjectCount();
  delete geom;
  EXPECT_FALSE(Alive(ref));
  EXPECT_EQ(group->GetFirstChild(), nullptr);
  EXPECT_EQ(database->GetUpdateObjectCount(), objects - 1);
}

}  // namespace
