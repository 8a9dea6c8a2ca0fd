// The shatter routine in a small scene: an intact object with a group of pieces (rigid bodies or
// message recorders) and a second group, hidden at initialisation and shown by a hit.
#include <string>
#include <vector>

#include "engine/dynamics/crigidbody.h"
#include "engine/dynamics/zstdobjshatter.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/eventsbase/zprojectilehit.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/zstdlib/dblkwriter.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zcoliline.h"
#include "tests/common/savedrecord.h"
#include "tests/dynamics/physicstest.h"

namespace {

// Shared by all recorders, so the order of messages across different geoms can be checked as one
// list. The fixture's constructor empties it for each test.
std::vector<std::string> g_pieceMessages;

// Records "<geom>:<message>" and, for a point record, " x y z".
class ShatterPieceRecorder : public ZRoutineBase {
 public:
  int OnMessage(u16 message, uword data) override {
    std::string seen = std::string(GetAttachedGeom()->GetShownName()) + ":" + NameOf(message);
    // Without a point record only the name is noted, which is how a bare Activate differs from an
    // ExplodeBomb with its position. Coordinates are cut to whole numbers, so tests should hit at
    // integer points.
    if (const ZVec3* point = ZMsgRecord<ZVec3>::From(data))
      seen += " " + std::to_string(int(point->x)) + " " + std::to_string(int(point->y)) + " " +
              std::to_string(int(point->z));
    g_pieceMessages.push_back(seen);
    return 0;
  }
  // Ids are looked up by name at run time, so they are compared one by one instead of in a switch.
  // A message outside the list shows up as its decimal number and makes an expected list fail
  // visibly.
  static std::string NameOf(u16 message) {
    for (const char* name : {"FastCollide", "ExplodeBomb", "Activate"})
      if (message == EngineMessageId(name)) return name;
    return std::to_string(message);
  }
};

}  // namespace

// Registers the recorder under the string that Record passes to CreateEvent; the two have to
// match.
ZROUT_CLASSINFO(ShatterPieceRecorder, "ShatterPieceRecorder", "ZGEOM", 0, EVENT_MESSAGE);

namespace {

// Tests build geoms with Geom, give the owner its references through AttachShatter, call
// EVENT_INIT by hand and then send messages with Hit. AttachShatter does not initialise the
// routine, so tests can also look at it before that step.
class ShatterTest : public PhysicsTest {
 protected:
  ShatterTest() { g_pieceMessages.clear(); }

  // A null parent puts the geom directly under the scene root.
  ZGEOM* Geom(const char* name, const char* className, ZGEOM* parent, const ZVec3& at = {0, 0, 0}) {
    ZBaseGeom* node = Make(name, className, parent ? parent->GetNode() : root->GetNode());
    node->SetBoundCenter({0, 0, 0});
    node->SetBoundSize({10, 10, 10});
    ZMat3 identity;
    identity.SetIdentity();
    node->GetOwner()->SetMatPos(identity, at);
    return node->GetOwner();
  }
  u32 Ref(ZGEOM* geom) { return database->RefFromNode(geom->GetNode()); }
  // The routine on the owner with its properties: three integers and, when given, a sound reference.
  ZSTDOBJ_Shatter* AttachShatter(ZGEOM* owner, u32 pieces, u32 second, u32 third, u32 sound = 0) {
    auto* shatter = dynamic_cast<ZSTDOBJ_Shatter*>(owner->CreateEvent("ZSTDOBJ_Shatter", -1));
    EXPECT_NE(shatter, nullptr);
    DBLKWriter block(nullptr, 0);
    block.WriteGeomRef(pieces);
    block.WriteLong(s32(second));
    block.WriteGeomRef(third);
    if (sound) block.WriteSndRef(sound);
    block.WriteGroup();
    DBLK read(block.GetBlock());
    DBREAD reader(read);
    shatter->ReadProperties(&reader);
    // The caller has to free the writer's block, and only after ReadProperties, since the reader
    // works on it.
    EngineFree(block.GetBlock());
    return shatter;
  }
  void Record(ZGEOM* geom) { ASSERT_NE(geom->CreateEvent("ShatterPieceRecorder", -1), nullptr); }
  // The line runs along z from 100 before the point to 100 past it, which agrees with the fraction
  // of 0.5: for z = 56 it starts at -44, and -44 + 0.5 * 200 = 56. With withLine false the record
  // is still sent, but its query is null.
  void Hit(ZGEOM* geom, const ZVec3& point, bool withLine = true, ZGEOM* hitObject = nullptr) {
    ZColiLine line;
    line.start = point - ZVec3{0, 0, 100};
    line.delta = {0, 0, 200};
    line.hitPoint = point;
    line.hitFraction = 0.5f;
    line.hitObject = hitObject ? hitObject : geom;
    ZProjectileHitRecord hit;
    hit.query = withLine ? &line : nullptr;
    ZMsgRecord<ZProjectileHitRecord> scope(&hit);
    geom->ReceiveMessage(EngineMessageId("ProjectileHit"), scope.Data(), nullptr);
  }
  static bool Hidden(ZGEOM* geom) { return geom->GetNode()->Has(ZBaseGeom::Hidden); }
  static bool Inactive(ZGEOM* geom) { return geom->GetNode()->Has(ZBaseGeom::Inactive); }
  // The reply comes back in the record itself: the receiver writes the answer while ReceiveMessage
  // runs, so it is read only afterwards.
  static bool CanPenetrate(ZGEOM* geom) {
    ZCanPenetrateRecord question;
    ZMsgRecord<ZCanPenetrateRecord> scope(&question);
    geom->ReceiveMessage(EngineMessageId("CanPenetrate"), scope.Data(), nullptr);
    return question.answer != 0;
  }

  // A vase with a pieces group of two recorders (one in a subgroup) and a dust group.
  void BuildVase() {
    vase = Geom("Vase", "ZSTDOBJ", nullptr);
    pieces = Geom("Pieces", "ZGROUP", nullptr);
    // Shard is made before Rim on purpose for the expected order: a new child goes first, so the
    // walk meets Rim and RimShard ahead of Shard.
    shard = Geom("Shard", "ZSTDOBJ", pieces);
    rim = Geom("Rim", "ZGROUP", pieces);
    rimShard = Geom("RimShard", "ZSTDOBJ", rim);
    dust = Geom("Dust", "ZGROUP", nullptr);
    cloud = Geom("Cloud", "ZSTDOBJ", dust);
    // The dust group gets recorders too, so that a message sent there by mistake would appear in
    // the list.
    for (ZGEOM* g : {pieces, shard, rim, rimShard, dust, cloud}) Record(g);
    shatter = AttachShatter(vase, Ref(pieces), Ref(dust), 77, 0);
    // Has to come after the groups are filled, as initialisation hides the nodes it finds below
    // them at that moment.
    shatter->CallTimed(EVENT_INIT, 0, 0);
  }

  ZGEOM *vase = nullptr, *pieces = nullptr, *shard = nullptr, *rim = nullptr, *rimShard = nullptr;
  ZGEOM *dust = nullptr, *cloud = nullptr;
  ZSTDOBJ_Shatter* shatter = nullptr;
};

TEST_F(ShatterTest, InitialisationHidesBothGroupsAndEveryNodeBelow) {
  BuildVase();
  for (ZGEOM* g : {pieces, shard, rim, rimShard, dust, cloud}) EXPECT_TRUE(Hidden(g)) << g->GetShownName();
  EXPECT_FALSE(Hidden(vase));
  EXPECT_EQ(shatter->GetPiecesRef(), Ref(pieces));
  EXPECT_EQ(shatter->GetThirdRef(), 77u);
  EXPECT_EQ(shatter->GetSoundRef(), 0u);
}

TEST_F(ShatterTest, HitShowsTheGroupsSendsEveryPieceNodeItsMessagesAndDeactivatesTheOwner) {
  BuildVase();
  Hit(vase, {12, 34, 56});
  for (ZGEOM* g : {pieces, shard, rim, rimShard, dust, cloud}) EXPECT_FALSE(Hidden(g)) << g->GetShownName();
  EXPECT_TRUE(Inactive(vase));
  // Pre-order from the group's own node (a new child goes first); the second group gets no messages.
  EXPECT_EQ(g_pieceMessages,
            (std::vector<std::string>{"Pieces:FastCollide", "Pieces:ExplodeBomb 12 34 56", "Rim:FastCollide",
                                      "Rim:ExplodeBomb 12 34 56", "RimShard:FastCollide",
                                      "RimShard:ExplodeBomb 12 34 56", "Shard:FastCollide",
                                      "Shard:ExplodeBomb 12 34 56"}));
  // No flag of its own: a second hit does it all again.
  g_pieceMessages.clear();
  Hit(vase, {1, 2, 3});
  // Four nodes below and including Pieces with two messages each; the list was cleared, so these
  // come from the second hit alone.
  EXPECT_EQ(g_pieceMessages.size(), 8u);
}

// With data 0 there is no hit point to explode from, so each piece node gets Activate in place of
// ExplodeBomb. The groups' owner is deactivated all the same.
TEST_F(ShatterTest, HitWithoutDataActivatesThePieces) {
  BuildVase();
  vase->ReceiveMessage(EngineMessageId("ProjectileHit"), 0, nullptr);
  EXPECT_EQ(g_pieceMessages,
            (std::vector<std::string>{"Pieces:FastCollide", "Pieces:Activate", "Rim:FastCollide",
                                      "Rim:Activate", "RimShard:FastCollide", "RimShard:Activate",
                                      "Shard:FastCollide", "Shard:Activate"}));
  EXPECT_TRUE(Inactive(vase));
}

// Two records count as a miss: one with a null query, and one whose line has no hit object. This
// differs from a message with no record at all, which does shatter the vase.
TEST_F(ShatterTest, HitRecordWhoseLineHitNothingChangesNothing) {
  BuildVase();
  Hit(vase, {0, 0, 0}, false);
  ZColiLine line;
  ZProjectileHitRecord hit;
  hit.query = &line;  // no hit object
  {
    ZMsgRecord<ZProjectileHitRecord> scope(&hit);
    vase->ReceiveMessage(EngineMessageId("ProjectileHit"), scope.Data(), nullptr);
  }
  EXPECT_TRUE(g_pieceMessages.empty());
  EXPECT_TRUE(Hidden(pieces));
  EXPECT_FALSE(Inactive(vase));
}

TEST_F(ShatterTest, PiecesReferenceToAPlainObjectIsForgottenAndTheHitShowsOnlyTheSecondGroup) {
  vase = Geom("Vase", "ZSTDOBJ", nullptr);
  shard = Geom("Shard", "ZSTDOBJ", nullptr);
  dust = Geom("Dust", "ZGROUP", nullptr);
  cloud = Geom("Cloud", "ZSTDOBJ", dust);
  Record(shard);
  shatter = AttachShatter(vase, Ref(shard), Ref(dust), 0);
  shatter->CallTimed(EVENT_INIT, 0, 0);
  // The reference resolves, but to an object that is no group, so initialisation resets it to 0
  // and leaves the shard visible.
  EXPECT_EQ(shatter->GetPiecesRef(), 0u);
  EXPECT_FALSE(Hidden(shard));
  Hit(vase, {0, 0, 0});
  EXPECT_TRUE(g_pieceMessages.empty());
  EXPECT_FALSE(Hidden(dust));
  EXPECT_FALSE(Hidden(cloud));
  EXPECT_TRUE(Inactive(vase));
}

TEST_F(ShatterTest, UnresolvedReferencesAreKeptAndHitStillDeactivates) {
  vase = Geom("Vase", "ZSTDOBJ", nullptr);
  // Neither number belongs to a node in this scene. Unlike a reference to the wrong kind of
  // object, one that resolves to nothing keeps its value through initialisation.
  shatter = AttachShatter(vase, 0x7FFF0, 0x7FFE0, 0);
  shatter->CallTimed(EVENT_INIT, 0, 0);
  EXPECT_EQ(shatter->GetPiecesRef(), 0x7FFF0u);
  EXPECT_EQ(shatter->GetSecondRef(), 0x7FFE0u);
  Hit(vase, {0, 0, 0});
  EXPECT_TRUE(Inactive(vase));
}

TEST_F(ShatterTest, CanPenetrateIsAnsweredYesBeforeAndAfterTheHit) {
  BuildVase();
  EXPECT_TRUE(CanPenetrate(vase));
  Hit(vase, {0, 0, 0});
  EXPECT_TRUE(CanPenetrate(vase));
  // Without a record there is nothing to write to.
  vase->ReceiveMessage(EngineMessageId("CanPenetrate"), 0, nullptr);
}

TEST_F(ShatterTest, RigidBodyPiecesWithinReachWakeAndFlyApart) {
  vase = Geom("Vase", "ZSTDOBJ", nullptr);
  pieces = Geom("Pieces", "ZGROUP", nullptr);
  ZGEOM* near = Geom("Near", "ZSTDOBJ", pieces, {100, 0, 0});
  ZGEOM* far = Geom("Far", "ZSTDOBJ", pieces, {700, 0, 0});
  std::vector<CRigidBody*> bodies;
  for (ZGEOM* g : {near, far}) {
    auto* body = dynamic_cast<CRigidBody*>(g->CreateEvent("ZGEOM_QRigidBody", -1));
    ASSERT_NE(body, nullptr);
    body->CallTimed(EVENT_INIT, 0, 0);
    body->CallTimed(EVENT_START, 0, 0);
    bodies.push_back(body);
  }
  shatter = AttachShatter(vase, Ref(pieces), 0, 0);
  shatter->CallTimed(EVENT_INIT, 0, 0);
  // The blast is at the origin, 100 from one body and 700 from the other. Both get FastCollide,
  // but only the near one is within reach and wakes.
  Hit(vase, {0, 0, 0});
  EXPECT_TRUE(bodies[0]->IsFastCollide());
  EXPECT_TRUE(bodies[1]->IsFastCollide());
  EXPECT_TRUE(bodies[0]->IsActive());
  EXPECT_FALSE(bodies[1]->IsActive());
  ZVec3 before = near->GetNode()->GetPos();
  // The frame's delta and the engine clock are set separately, so both are moved on before the
  // frame list runs. The near body must then have gone further along +x, away from the blast.
  system->SetTimeDelta(0.02f);
  system->SetEngineTime(system->GetEngineTime() + 20);
  database->RunFrameList();
  EXPECT_GT(near->GetNode()->GetPos().x, before.x);
}

TEST_F(ShatterTest, SoundReferenceIsReadOnlyFromASndRefAndCopiedWithTheOthers) {
  vase = Geom("Vase", "ZSTDOBJ", nullptr);
  // The routine is never initialised here, so the four made-up numbers are compared just as read
  // and copied, with no attempt to resolve them.
  ZSTDOBJ_Shatter* first = AttachShatter(vase, 11, 22, 33, 44);
  EXPECT_EQ(first->GetSoundRef(), 44u);
  ZGEOM* copyOwner = Geom("Copy", "ZSTDOBJ", nullptr);
  auto* copy = dynamic_cast<ZSTDOBJ_Shatter*>(copyOwner->CreateEvent("ZSTDOBJ_Shatter", -1));
  ASSERT_NE(copy, nullptr);
  copy->CopyFrom(first);
  EXPECT_EQ(copy->GetPiecesRef(), 11u);
  EXPECT_EQ(copy->GetSecondRef(), 22u);
  EXPECT_EQ(copy->GetThirdRef(), 33u);
  EXPECT_EQ(copy->GetSoundRef(), 44u);
}

std::vector<u8> SavedState(ZSTDOBJ_Shatter* routine) { return SavedStateRecord(routine, SAVEBUFFER_RENDER); }

// True means that the record was read without error, not that the routine took anything from it:
// an uninitialised one also gives true.
bool LoadState(ZSTDOBJ_Shatter* routine, const std::vector<u8>& bytes) {
  return LoadStateRecord(routine, bytes, SAVEBUFFER_RENDER);
}

TEST_F(ShatterTest, InitialisedRoutineSavesItsFourReferencesAndAnUninitialisedOneNothing) {
  vase = Geom("Vase", "ZSTDOBJ", nullptr);
  ZSTDOBJ_Shatter* fresh = AttachShatter(vase, 0x7FFF0, 0x7FFE0, 3, 4);
  // Sets the mark first, so the check below shows that saving clears it even when no bytes are
  // written.
  fresh->ModifyFlags(ROUTINE_SAVEMARK, ~0u);
  EXPECT_TRUE(SavedState(fresh).empty());
  EXPECT_EQ(fresh->GetFlags() & ROUTINE_SAVEMARK, 0u);

  fresh->CallTimed(EVENT_INIT, 0, 0);
  std::vector<u8> bytes = SavedState(fresh);
  // Four little-endian words in the order pieces, second, third, sound: 0x7FFF0 becomes F0 FF 07
  // 00.
  EXPECT_EQ(bytes, (std::vector<u8>{0xF0, 0xFF, 0x07, 0, 0xE0, 0xFF, 0x07, 0, 3, 0, 0, 0, 4, 0, 0, 0}));

  ZGEOM* other = Geom("Other", "ZSTDOBJ", nullptr);
  auto* loaded = dynamic_cast<ZSTDOBJ_Shatter*>(other->CreateEvent("ZSTDOBJ_Shatter", -1));
  ASSERT_NE(loaded, nullptr);
  // Not initialised: the bytes stay unread.
  EXPECT_TRUE(LoadState(loaded, bytes));
  EXPECT_EQ(loaded->GetPiecesRef(), 0u);
  // Setting the flag by hand, without EVENT_INIT, shows that it alone decides whether the bytes
  // are read.
  loaded->ModifyFlags(ROUTINE_INITIALISED, ~0u);
  EXPECT_TRUE(LoadState(loaded, bytes));
  EXPECT_EQ(loaded->GetPiecesRef(), 0x7FFF0u);
  EXPECT_EQ(loaded->GetSoundRef(), 4u);
  // Six bytes hold the first reference and half of the second, so the load has to fail.
  EXPECT_FALSE(LoadState(loaded, std::vector<u8>(bytes.begin(), bytes.begin() + 6)));
}

TEST_F(ShatterTest, PostLoadHidesTheGroupsAgainOnlyForAnInitialisedRoutine) {
  BuildVase();
  Hit(vase, {0, 0, 0});
  // The hit has shown both groups, so finding them hidden afterwards is the work of PostLoad.
  shatter->PostLoad(0);
  EXPECT_TRUE(Hidden(pieces));
  EXPECT_TRUE(Hidden(cloud));
  ZGEOM* other = Geom("Other", "ZSTDOBJ", nullptr);
  ZGEOM* group = Geom("Group", "ZGROUP", nullptr);
  ZSTDOBJ_Shatter* fresh = AttachShatter(other, Ref(group), 0, 0);
  fresh->PostLoad(0);
  EXPECT_FALSE(Hidden(group));
}

}  // namespace
