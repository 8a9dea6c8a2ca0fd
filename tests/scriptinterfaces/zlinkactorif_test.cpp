// Link_If's and Actor_If's methods called as the interpreter calls them, on characters of a small
// scene whose animation data holds two records.
#include <cstring>

#include "engine/ScriptInterfaces/zactorif.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsextend/zactor.h"
#include "engine/pathfinder/zpathfinder3.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/zmalloc.h"
#include "tests/scriptinterfaces/interfacetestsupport.h"

// An actor that keeps the "lAnimID" of every animation end it hears.
class AnimEndActor : public ZActor {
 public:
  AnimEndActor(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZActor(info, name, node) {}
  void* OnMessage(u32 message, uword data) override {
    if (message == EngineMessageId("LNKANIMEND")) {
      s32 id = -99;
      if (CCom* values = ZMsgRecord<CCom>::From(data)) values->GetLongs("lAnimID", &id, 1);
      animEnds.push_back(id);
    }
    return ZActor::OnMessage(message, data);
  }
  std::vector<s32> animEnds;
};

ZGEOM_CLASSINFO(AnimEndActor, "ZActor", 0x2F0B21, 0);

namespace {

enum LinkMethod : u16 {
  TrackObject = 0,
  SetFootWear = 2,
  GetAnimId = 4,
  PlayAnim = 5,
  PlayAnimEx = 6,
};

enum ActorMethod : u16 {
  ReplaceMove = 5,
  MoveToSpeed = 10,
  BeamToRef = 14,
  SetSpeedFactor = 17,
  SetPathStopDistance = 18,
  GetInitialRefPos = 29,
  SnapToWalkable = 37,
  GetNearestWalkable = 39,
};

// Where the link and geom methods start on an Actor_If.
constexpr u16 LinkMethods = 53;
constexpr u16 GeomMethods = 65;

constexpr s32 IdleOffset = 16;  // needs no bones
constexpr s32 JumpOffset = 64;  // needs bones

void PutRecord(u8* data, s32 offset, const char* name, u8 flags) {
  ZAnimRecord record{};
  strncpy(record.name, name, ZAnimRecord::NameSize - 1);
  record.firstTime = 0;
  record.lastTime = 30;
  record.flags = flags;
  memcpy(data + offset, &record, sizeof record);
}

class LinkActorIfTest : public InterfaceTest {
 protected:
  LinkActorIfTest() {
    u8* anim = static_cast<u8*>(EngineAlloc(128));
    memset(anim, 0, 128);
    PutRecord(anim, IdleOffset, "Idle", ZAnimRecord::NeedsNoBones);
    PutRecord(anim, JumpOffset, "Jump", 0);
    database->SetSceneBlocks(database->GetBufData(), anim, 128);
    firstSet.Add(AnimFromOffset(IdleOffset));
    firstSet.Add(AnimFromOffset(JumpOffset));
    secondSet.Add(AnimFromOffset(JumpOffset));
    ZGEOM* squad = Add("Squad", {}, "ZGROUP");
    actor = static_cast<AnimEndActor*>(Add("Guard", {}, "AnimEndActor", squad));
    actor->SetAnimSets(&firstSet, &secondSet);
    actors = static_cast<ZActorIf*>(InterfaceOf("Actor_If", actor));
  }
  static const ZAnimRecord* AnimFromOffset(s32 offset) { return ZLNKOBJ::AnimFromId(offset); }
  s32 IntCall(u16 index, s32 argument) {
    NativeCall call("Method", index);
    return call.Int(argument).On(actors).IntResult();
  }

  ZLnkAnimSet firstSet{"guard.anm"};
  ZLnkAnimSet secondSet{"guard2.anm"};
  AnimEndActor* actor = nullptr;
  ZActorIf* actors = nullptr;
};

// Link methods --------------------------------------------------------------------------------------

struct BadAnimId {
  s32 id;
  const char* report;
};

class BadAnimIdTest : public LinkActorIfTest, public testing::WithParamInterface<BadAnimId> {};

TEST_P(BadAnimIdTest, PlayAnimReportsTheIdAndReleasesScriptsWaitingForTheEnd) {
  EXPECT_EQ(IntCall(LinkMethods + PlayAnim, GetParam().id), 0);
  EXPECT_TRUE(Logged(std::string("ZLinkIf::PlayAnim: script on Squad is using ") + GetParam().report));
  EXPECT_EQ(actor->animEnds, std::vector<s32>{0});
  EXPECT_TRUE(actor->GetAnimJobs().empty());
  EXPECT_EQ(FatalCalls(), 0);
}

INSTANTIATE_TEST_SUITE_P(Ids, BadAnimIdTest,
                         testing::Values(BadAnimId{0, "uninitialized anim id's"},
                                         BadAnimId{-1, "anims that don't exist"}));

TEST_F(LinkActorIfTest, AnimationsThatCannotStartAreReportedAndStillEnd) {
  EXPECT_EQ(IntCall(LinkMethods + PlayAnim, JumpOffset), 0);
  EXPECT_TRUE(Logged("No valid bones found in anim Jump requested for 'ROOT\\Squad\\Guard'"));
  EXPECT_EQ(actor->animEnds, std::vector<s32>{0});
  EXPECT_EQ(IntCall(LinkMethods + PlayAnim, IdleOffset), 1);
  NativeCall ex("PlayAnimEx", LinkMethods + PlayAnimEx);
  EXPECT_EQ(ex.Int(IdleOffset).Int(3).Float(0.0f).Float(0.0f).Float(0.0f).On(actors).IntResult(), 2);
  ASSERT_EQ(actor->GetAnimJobs().size(), 2u);
  EXPECT_EQ(actor->GetAnimJobs()[0].mode, ZLNKOBJ::PlayOnce);
  EXPECT_EQ(actor->GetAnimJobs()[1].mode, 0x805u);
  EXPECT_EQ(actor->animEnds.size(), 1u);
}

TEST_F(LinkActorIfTest, AnimationIdsComeFromTheSecondSetFirstAndMissingOnesAreMinusOne) {
  NativeCall jump("GetAnimId", LinkMethods + GetAnimId);
  EXPECT_EQ(jump.Text("Jump").On(actors).IntResult(), JumpOffset);
  NativeCall idle("GetAnimId", LinkMethods + GetAnimId);
  EXPECT_EQ(idle.Text("Idle").On(actors).IntResult(), IdleOffset);
  NativeCall missing("GetAnimId", LinkMethods + GetAnimId);
  EXPECT_EQ(missing.Text("Swim").On(actors).IntResult(), -1);
  EXPECT_TRUE(Logged("ERROR: Missing animation guard.anm:Swim for script"));
}

TEST_F(LinkActorIfTest, ActorIndicesPastItsOwnReachTheLinkAndThenTheGeomMethods) {
  ZGEOM* crate = Add("Crate", {5.0f, 0.0f, 0.0f});
  NativeCall track("TrackObject", LinkMethods + TrackObject);
  track.Int(s32(Ref(crate))).On(actors, 0);
  EXPECT_EQ(track.IndexAfterCall(), TrackObject);
  EXPECT_EQ(actor->GetTrackedRef(), Ref(crate));
  NativeCall context("SetContext", GeomMethods + 0);
  context.Int(s32(Ref(crate))).On(actors, 0);
  EXPECT_EQ(context.IndexAfterCall(), 0);
  EXPECT_EQ(actors->GetBoundRef(), Ref(crate));
  // The link methods keep addressing the character.
  EXPECT_EQ(IntCall(LinkMethods + PlayAnim, IdleOffset), 1);
  EXPECT_EQ(actor->GetAnimJobs().size(), 1u);
  EXPECT_EQ(FatalCalls(), 0);
}

// Actor methods ---------------------------------------------------------------------------------

TEST_F(LinkActorIfTest, PathDistancesAreGivenInMetres) {
  NativeCall stop("SetPathStopDistance", SetPathStopDistance);
  stop.Float(2.5f).On(actors, 0);
  EXPECT_FLOAT_EQ(actor->GetPathStopDistance(), 250.0f);
}

struct SpeedCase {
  u16 method;
  float given;
  float stored;
};

class ActorSpeedTest : public LinkActorIfTest, public testing::WithParamInterface<SpeedCase> {};

TEST_P(ActorSpeedTest, WalkingClampsTheSpeedAndSettingItDoesNot) {
  NativeCall call("Speed", GetParam().method);
  if (GetParam().method == MoveToSpeed) call.Float(10.0f).Float(0.0f).Float(20.0f);
  call.Float(GetParam().given).On(actors, 0);
  EXPECT_FLOAT_EQ(actor->GetSpeedFactor(), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(Speeds, ActorSpeedTest,
                         testing::Values(SpeedCase{MoveToSpeed, 0.05f, 0.1f},
                                         SpeedCase{MoveToSpeed, 50.0f, 10.0f},
                                         SpeedCase{SetSpeedFactor, 50.0f, 50.0f}));

TEST_F(LinkActorIfTest, BeamingToAPlainObjectLandsAtItsWorldBoundCentre) {
  ZGEOM* crate = Add("Crate", {10.0f, 0.0f, 0.0f});
  crate->GetNode()->SetBoundCenter({1.0f, 2.0f, 3.0f});
  EXPECT_EQ(IntCall(BeamToRef, s32(Ref(crate))), 0);
  ZMat3 mat;
  ZVec3 pos;
  actor->GetWorldMatPos(&mat, &pos);
  EXPECT_NEAR(pos[0], 11.0f, 1e-4f);
  EXPECT_NEAR(pos[1], 2.0f, 1e-4f);
  EXPECT_NEAR(pos[2], 3.0f, 1e-4f);
  IntCall(BeamToRef, 999);
  EXPECT_TRUE(Logged("WARNING: Error in BeamToRef() for Squad: Target geom is NULL"));
}

TEST_F(LinkActorIfTest, WithoutAPathfinderEveryPointIsWalkable) {
  NativeCall nearest("GetNearestWalkable", GetNearestWalkable);
  nearest.Float(1.0f).Float(2.0f).Float(3.0f).On(actors, 4);
  EXPECT_EQ(nearest.Result(0).GetFloat(), 1.0f);
  EXPECT_EQ(nearest.Result(2).GetFloat(), 3.0f);
  EXPECT_EQ(nearest.Result(3).GetInt(), 1);
  actor->GetNode()->SetPos({4.0f, 5.0f, 6.0f});
  NativeCall snap("SnapToWalkable", SnapToWalkable);
  EXPECT_EQ(snap.Float(10.0f).Float(10.0f).Float(1.0f).On(actors).IntResult(), 1);
  EXPECT_EQ(actor->GetNode()->GetPos()[1], 5.0f);
}

// Walkable ground lies at one place only, or nowhere.
class OnePlacePathfinder : public ZPathfinder3 {
 public:
  bool FindNearestWalkable(ZVec3* position, float, float, float) override {
    if (!found) return false;
    *position = place;
    return true;
  }
  bool found = true;
  ZVec3 place{50.0f, 0.0f, 0.0f};
};

TEST_F(LinkActorIfTest, SnappingMovesTheActorOnlyWhenWalkableGroundIsFound) {
  OnePlacePathfinder pathfinder;
  actor->SetPathfinder(&pathfinder);
  NativeCall snap("SnapToWalkable", SnapToWalkable);
  EXPECT_EQ(snap.Float(10.0f).Float(10.0f).Float(1.0f).On(actors).IntResult(), 1);
  EXPECT_EQ(actor->GetNode()->GetPos()[0], 50.0f);
  pathfinder.found = false;
  NativeCall miss("SnapToWalkable", SnapToWalkable);
  EXPECT_EQ(miss.Float(10.0f).Float(10.0f).Float(1.0f).On(actors).IntResult(), 0);
  NativeCall nearest("GetNearestWalkable", GetNearestWalkable);
  pathfinder.found = true;
  nearest.Float(1.0f).Float(0.0f).Float(3.0f).On(actors, 4);
  EXPECT_EQ(nearest.Result(0).GetFloat(), 50.0f);
  EXPECT_EQ(nearest.Result(1).GetFloat(), 30.0f);
  EXPECT_EQ(nearest.Result(3).GetInt(), 0);
}

TEST_F(LinkActorIfTest, ReplacingAMoveNeedsAnAnimation) {
  NativeCall invalid("ReplaceMove", ReplaceMove);
  invalid.Text("Walk").Text("Forward").Int(0).On(actors, 0);
  EXPECT_TRUE(Logged("ZActorIf::ReplaceMove: Trying to replace 'Walk:Forward' with invalid anim."));
  EXPECT_EQ(actor->FindMoveAnimOverride(1, 8), nullptr);
  NativeCall valid("ReplaceMove", ReplaceMove);
  valid.Text("Walk").Text("Forward").Int(IdleOffset).On(actors, 0);
  const ZMoveAnimOverride* entry = actor->FindMoveAnimOverride(1, 8);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->anim, IdleOffset);
  EXPECT_EQ(entry->flags, 0x40cu);
}

TEST_F(LinkActorIfTest, RefusedMethodsAndNonActorsEndInTheFatalErrorHook) {
  NativeCall refused("GetInitialRefPos", GetInitialRefPos);
  refused.On(actors, 0);
  EXPECT_TRUE(Logged("ERROR: Squad::GetInitialRefPos(). No longer supported"));
  EXPECT_EQ(FatalCalls(), 1);
  auto* plain = static_cast<ZActorIf*>(InterfaceOf("Actor_If", Add("Crate")));
  EXPECT_EQ(FatalCalls(), 2);
  EXPECT_EQ(plain->GetActor(), nullptr);
}

}  // namespace
