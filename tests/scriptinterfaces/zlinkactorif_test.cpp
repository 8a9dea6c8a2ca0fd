// Link_If's and Actor_If's methods called as the interpreter calls them, on characters of a small
// scene whose packed animation data is a written directory of two sets ("guard.anm" with "Idle" and
// "Jump", "guard2.anm" with "Jump"), one character with a skeleton of two bones and one without.
#include <cstring>

#include "engine/ScriptInterfaces/zactorif.h"
#include "engine/drawing/zskeletondata.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsextend/zactor.h"
#include "engine/pathfinder/zpathfinder3.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/zmalloc.h"
#include "tests/scriptinterfaces/interfacetestsupport.h"
#include "tools/scenewriter/animfixtures.h"

// An actor that keeps the "lAnimID" of every animation end it hears, on the skeleton it is given.
class AnimEndActor : public ZActor {
 public:
  AnimEndActor(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZActor(info, name, node) {}
  // Each end message is noted before the base class handles it, so animEnds keeps the order in
  // which the ends were told, including ends told from inside a single interface call.
  void* OnMessage(u32 message, uword data) override {
    if (message == EngineMessageId("LNKANIMEND")) {
      // The -99 stays in the list when the message carries no record. The tests expect 0 or a real
      // play number, so a missing record cannot pass for either.
      s32 id = -99;
      if (CCom* values = ZMsgRecord<CCom>::From(data)) values->GetLongs("lAnimID", &id, 1);
      animEnds.push_back(id);
    }
    return ZActor::OnMessage(message, data);
  }
  // Answers null until the fixture sets the pointer. "Boneless" keeps the null for its whole life,
  // which is what makes it the actor without bones.
  const ZSkeletonData* GetSkeleton() override { return skeleton; }
  std::vector<s32> animEnds;
  const ZSkeletonData* skeleton = nullptr;
};

// The fixture names this class as a string when it adds its characters and then casts the result
// to AnimEndActor, so the registered name and the class must stay in step.
ZGEOM_CLASSINFO(AnimEndActor, "ZActor", 0x2F0B21, 0);

namespace {

// These numbers count from the first link method. On an Actor_If they must be raised by
// LinkMethods: PlayAnim is called there as 53 + 5 = 58. Passed without the offset, 5 would be the
// actor's own ReplaceMove.
enum LinkMethod : u16 {
  TrackObject = 0,
  SetFootWear = 2,
  GetAnimId = 4,
  PlayAnim = 5,
  PlayAnimEx = 6,
};

// The actor's own methods come first on its interface, so these numbers are passed as they are,
// with no offset.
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
// The link range on an Actor_If is 53 to 64, twelve indices. A link number of 12 or more added to
// LinkMethods would land among the geom methods.
constexpr u16 GeomMethods = 65;

// A set of the named animations, each with a track for the pelvis (bone id 2).
std::vector<u8> SetOf(const std::vector<std::pair<const char*, u32>>& anims) {
  AnimFileBuilder file;
  // One track is added and shared by each animation of the set. Two animations played one after
  // the other therefore want the same bone, and the test of play numbers depends on that
  // collision.
  const u32 pelvis = file.AddTrack(StillTrack(file, 2, 30, {0, 90, 0}));
  for (const auto& [name, flags] : anims) {
    AnimFileBuilder::SetAnim anim;
    anim.name = name;
    // This is the endFrame of 30 that a job started by plain PlayAnim is later checked for.
    anim.lastFrame = 30;
    anim.flags = flags;
    anim.tracks = {{"Pelvis", pelvis}};
    file.AddSetAnimation(anim);
  }
  return file.Build();
}

// A skeleton of two bones written in code: the pelvis (id 2) and the spine (id 11) above it.
struct TwoBones {
  // data points into this object's own vectors. A copied TwoBones would still point at the vectors
  // of its source, so the fixture keeps one as a member and passes the address of its data.
  TwoBones() {
    const std::pair<const char*, u8> bones[] = {{"Pelvis", 2}, {"Spine", 11}};
    // Ids without a bone must read as NoBone. After the loop map[2] is 0, map[11] is 1 and the
    // other 76 entries stay NoBone.
    map.assign(78, ZSkeletonData::NoBone);
    for (int i = 0; i < 2; ++i) {
      u8* record = records.data() + size_t(i) * ZSkeletonData::BoneRecordBytes;
      // The parent is a record index, not a bone id: -1 for the pelvis, which has none, and 0, the
      // pelvis record, for the spine.
      const s32 parent = i - 1;
      // The record is a plain byte buffer, so the parent is copied in bytewise; this needs no
      // alignment of ParentAt.
      memcpy(record + ZSkeletonData::ParentAt, &parent, sizeof parent);
      strcpy(reinterpret_cast<char*>(record + ZSkeletonData::NameAt), bones[i].first);
      record[ZSkeletonData::BoneIdAt] = bones[i].second;
      map[bones[i].second] = u8(i);
    }
    data.boneCount = 2;
    // The pointers are taken once both vectors have their final size. Growing either one
    // afterwards could move its storage and leave data pointing at freed memory.
    data.boneRecords = records.data();
    data.boneMap = map.data();
    data.boneMapSize = int(map.size());
  }
  // Zero filled, so the record fields the constructor does not write read as zero.
  std::vector<u8> records = std::vector<u8>(2 * ZSkeletonData::BoneRecordBytes, 0);
  std::vector<u8> map;
  ZSkeletonData data;
};

class LinkActorIfTest : public InterfaceTest {
 protected:
  // The order matters: the animation block is installed first, then the characters are made, then
  // their sets are opened from that block, and the two ids are read from the opened sets last.
  LinkActorIfTest() {
    const std::vector<u8> directory =
        AnimDirectory({{"guard.anm", SetOf({{"Idle", ZAnimRecord::NeedsNoBones}, {"Jump", 0}})},
                       {"guard2.anm", SetOf({{"Jump", 0}})}});
    // The directory vector ends with this constructor while the animations are still played in the
    // tests, so the database gets a copy from the engine's allocator.
    u8* anim = static_cast<u8*>(EngineAlloc(u32(directory.size())));
    memcpy(anim, directory.data(), directory.size());
    // The database's present buffer is handed straight back, so the call changes the animation
    // block alone.
    database->SetSceneBlocks(database->GetBufData(), anim, u32(directory.size()));
    // Both characters sit inside this group. The interface's reports name the group, which is why
    // the tests look for "Squad" where the actor itself is called "Guard".
    ZGEOM* squad = Add("Squad", {}, "ZGROUP");
    actor = static_cast<AnimEndActor*>(Add("Guard", {}, "AnimEndActor", squad));
    // GetSkeleton answers from this pointer, so it is set before CreateBoneObject asks for bones.
    // "Boneless" gets neither step.
    actor->skeleton = &bones.data;
    actor->CreateBoneObject();
    boneless = static_cast<AnimEndActor*>(Add("Boneless", {}, "AnimEndActor", squad));
    for (AnimEndActor* character : {actor, boneless}) {
      // Initialised characters tell the ends of their animations.
      character->GetNode()->ModifyFlags(ZBaseGeom::Initialised, 0);
      // Each set is opened before the call that takes it with the fit the opening finds.
      const ZBoneOffset* fit = nullptr;
      // Loading and setting are two statements because the load writes fit. Nested in one call,
      // fit could be read as an argument before the load had filled it.
      ZAnimFile* set = character->LoadPackedAnimFile("guard.anm", &fit);
      character->SetAnimSet1(set, fit);
      set = character->LoadPackedAnimFile("guard2.anm", &fit);
      character->SetAnimSet2(set, fit);
    }
    actors = static_cast<ZActorIf*>(InterfaceOf("Actor_If", actor));
    // The ids are taken from different sets on purpose of the lookup test: "Idle" exists in the
    // first set alone, while "Jump" exists in both and is taken here from the second.
    idleId = ZLNKOBJ::AnimToId(actor->GetAnimSet1()->FindAnim("Idle"));
    jumpId = ZLNKOBJ::AnimToId(actor->GetAnimSet2()->FindAnim("Jump"));
  }
  // Calls a method that takes one integer and answers one. Without a third argument the call goes
  // to the interface of "Guard".
  s32 IntCall(u16 index, s32 argument, OpaqueType_t* on = nullptr) {
    NativeCall call("Method", index);
    return call.Int(argument).On(on ? on : actors).IntResult();
  }

  TwoBones bones;
  AnimEndActor* actor = nullptr;
  AnimEndActor* boneless = nullptr;
  ZActorIf* actors = nullptr;
  s32 idleId = 0;
  s32 jumpId = 0;
};

// Link methods --------------------------------------------------------------------------------------

struct BadAnimId {
  s32 id;
  const char* report;
};

class BadAnimIdTest : public LinkActorIfTest, public testing::WithParamInterface<BadAnimId> {};

// Neither id starts a job, yet an end must still be told, or a script that waits for it would wait
// forever.
TEST_P(BadAnimIdTest, PlayAnimReportsTheIdAndReleasesScriptsWaitingForTheEnd) {
  EXPECT_EQ(IntCall(LinkMethods + PlayAnim, GetParam().id), 0);
  EXPECT_TRUE(Logged(std::string("ZLinkIf::PlayAnim: script on Squad is using ") + GetParam().report));
  // The end carries the 0 that PlayAnim returned and not the id it was given: for the id -1 the
  // list is still {0}.
  EXPECT_EQ(actor->animEnds, std::vector<s32>{0});
  EXPECT_FALSE(actor->HasAnimJobs());
  EXPECT_EQ(FatalCalls(), 0);
}

INSTANTIATE_TEST_SUITE_P(Ids, BadAnimIdTest,
                         testing::Values(BadAnimId{0, "uninitialized anim id's"},
                                         BadAnimId{-1, "anims that don't exist"}));

TEST_F(LinkActorIfTest, StartedAnimationsAnswerTheirPlayNumbers) {
  // An id of 0 is the one PlayAnim reports as uninitialized, so the fixture's lookup is checked
  // before the id is used.
  ASSERT_NE(idleId, 0);
  const s32 first = IntCall(LinkMethods + PlayAnim, jumpId);
  ASSERT_NE(first, 0);
  const ZLnkAnimJob* job = actor->FindJob(first);
  ASSERT_NE(job, nullptr);
  EXPECT_STREQ(job->name, "Jump");
  EXPECT_EQ(job->endFrame, 30.0f);
  NativeCall ex("PlayAnimEx", LinkMethods + PlayAnimEx);
  // The 3 is the flags argument. It should show up in the job as the bits of 0x805, and those
  // alone are compared, so other job flags may vary.
  const s32 second = ex.Int(idleId).Int(3).Float(0.0f).Float(-1.0f).Float(0.0f).On(actors).IntResult();
  ASSERT_NE(second, 0);
  EXPECT_NE(second, first);
  job = actor->FindJob(second);
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(job->flags & 0x805u, 0x805u) << "flags 3: looping and protected";
  // A looping job has no last frame of its own: the animation's 30 is replaced by Forever.
  EXPECT_EQ(job->endFrame, ZLnkAnimJob::Forever);
  // Both animations drive the pelvis, so starting the second ends the first. The end carries the
  // first's play number, which lets a script tell whose end it hears.
  EXPECT_EQ(actor->animEnds, std::vector<s32>{first}) << "the second took the first's bone";
}

TEST_F(LinkActorIfTest, ABonelessActorGetsNoJobAndItsScriptsStillHearTheEnd) {
  // The fixture's interface is bound to "Guard", so the boneless actor needs one of its own.
  auto* boneIf = static_cast<ZActorIf*>(InterfaceOf("Actor_If", boneless));
  EXPECT_EQ(IntCall(LinkMethods + PlayAnim, jumpId, boneIf), 0);
  EXPECT_TRUE(Logged("No valid bones found in anim Jump requested for 'ROOT\\Squad\\Boneless'"));
  // The log still holds the warning about "Jump". Without clearing it the check that "Idle" raises
  // none would fail.
  log.Clear();
  EXPECT_EQ(IntCall(LinkMethods + PlayAnim, idleId, boneIf), 0);
  EXPECT_FALSE(Logged("No valid bones")) << "an animation that needs no bones is not reported";
  // One end of 0 for each of the two calls: the silent refusal of "Idle" releases waiting scripts
  // just as the reported one does.
  EXPECT_EQ(boneless->animEnds, (std::vector<s32>{0, 0}));
  EXPECT_FALSE(boneless->HasAnimJobs());
}

TEST_F(LinkActorIfTest, AnimationIdsComeFromTheSecondSetFirstAndMissingOnesAreMinusOne) {
  NativeCall jump("GetAnimId", LinkMethods + GetAnimId);
  EXPECT_EQ(jump.Text("Jump").On(actors).IntResult(), jumpId);
  // "Jump" is in both sets. This shows that the two headers have different ids, without which the
  // check above could not tell which set answered.
  EXPECT_NE(jumpId, ZLNKOBJ::AnimToId(actor->GetAnimSet1()->FindAnim("Jump")));
  NativeCall idle("GetAnimId", LinkMethods + GetAnimId);
  EXPECT_EQ(idle.Text("Idle").On(actors).IntResult(), idleId);
  NativeCall missing("GetAnimId", LinkMethods + GetAnimId);
  // -1 differs from the 0 of an unset script variable, and PlayAnim reports the two with different
  // texts.
  EXPECT_EQ(missing.Text("Swim").On(actors).IntResult(), -1);
  EXPECT_TRUE(Logged("ERROR: Missing animation guard.anm:Swim for script"));
  // An id that is no header of an open set plays nothing.
  NativeCall ex("PlayAnimEx", LinkMethods + PlayAnimEx);
  // Four past a real header is neither 0 nor -1, so the id gets by the checks for those two values
  // and has to be refused by the search of the open sets.
  EXPECT_EQ(ex.Int(jumpId + 4).Int(0).Float(0.0f).Float(-1.0f).Float(0.0f).On(actors).IntResult(), 0);
  EXPECT_TRUE(Logged("Unknown animation (uinvalid animation header) requested for 'ROOT\\Squad\\Guard'"));
  // A single end, from PlayAnimEx. The failed name lookup above told none.
  EXPECT_EQ(actor->animEnds, std::vector<s32>{0});
}

TEST_F(LinkActorIfTest, ActorIndicesPastItsOwnReachTheLinkAndThenTheGeomMethods) {
  ZGEOM* crate = Add("Crate", {5.0f, 0.0f, 0.0f});
  NativeCall track("TrackObject", LinkMethods + TrackObject);
  track.Int(s32(Ref(crate))).On(actors, 0);
  // The index is lowered on the way: 53 goes in and the link methods see 0. The same happens below
  // with 65 for the geom methods.
  EXPECT_EQ(track.IndexAfterCall(), TrackObject);
  EXPECT_EQ(actor->GetTrackedRef(), Ref(crate));
  NativeCall context("SetContext", GeomMethods + 0);
  context.Int(s32(Ref(crate))).On(actors, 0);
  EXPECT_EQ(context.IndexAfterCall(), 0);
  // SetContext moves the binding that the geom methods use, so this now names the crate while the
  // link methods stay with the character.
  EXPECT_EQ(actors->GetBoundRef(), Ref(crate));
  // The link methods keep addressing the character.
  EXPECT_NE(IntCall(LinkMethods + PlayAnim, idleId), 0);
  // The job is on "Guard", so the play call was not redirected to the crate.
  EXPECT_EQ(actor->GetJobs().size(), 1u);
  EXPECT_EQ(FatalCalls(), 0);
}

// Actor methods ---------------------------------------------------------------------------------

TEST_F(LinkActorIfTest, PathDistancesAreGivenInMetres) {
  NativeCall stop("SetPathStopDistance", SetPathStopDistance);
  stop.Float(2.5f).On(actors, 0);
  // The actor keeps engine units, a hundred to the metre: 2.5 becomes 250.
  EXPECT_FLOAT_EQ(actor->GetStopShort(), 250.0f);
}

// One row is the method, the speed the script passes and the speed factor the actor should hold
// afterwards.
struct SpeedCase {
  u16 method;
  float given;
  float stored;
};

class ActorSpeedTest : public LinkActorIfTest, public testing::WithParamInterface<SpeedCase> {};

TEST_P(ActorSpeedTest, WalkingClampsTheSpeedAndSettingItDoesNot) {
  NativeCall call("Speed", GetParam().method);
  // MoveToSpeed takes a target position before the speed, SetSpeedFactor takes the speed alone.
  // The position has to be pushed first for the speed to end up as the last argument.
  if (GetParam().method == MoveToSpeed) call.Float(10.0f).Float(0.0f).Float(20.0f);
  call.Float(GetParam().given).On(actors, 0);
  EXPECT_FLOAT_EQ(actor->GetSpeedFactor(), GetParam().stored);
}

// The rows lie outside both ends of the walking range: 0.05 is raised to 0.1 and 50 is lowered to
// 10. The same 50 given to SetSpeedFactor is kept.
INSTANTIATE_TEST_SUITE_P(Speeds, ActorSpeedTest,
                         testing::Values(SpeedCase{MoveToSpeed, 0.05f, 0.1f},
                                         SpeedCase{MoveToSpeed, 50.0f, 10.0f},
                                         SpeedCase{SetSpeedFactor, 50.0f, 50.0f}));

TEST_F(LinkActorIfTest, BeamingToAPlainObjectLandsAtItsWorldBoundCentre) {
  ZGEOM* crate = Add("Crate", {10.0f, 0.0f, 0.0f});
  // An off-origin centre separates the two possible targets: the crate's own position is (10, 0,
  // 0), its bound centre in the world is (11, 2, 3).
  crate->GetNode()->SetBoundCenter({1.0f, 2.0f, 3.0f});
  EXPECT_EQ(IntCall(BeamToRef, s32(Ref(crate))), 0);
  ZMat3 mat;
  ZVec3 pos;
  actor->GetWorldMatPos(&mat, &pos);
  EXPECT_NEAR(pos[0], 11.0f, 1e-4f);
  EXPECT_NEAR(pos[1], 2.0f, 1e-4f);
  EXPECT_NEAR(pos[2], 3.0f, 1e-4f);
  // No geom has this ref. The call must end in a warning that names the actor's group and not in a
  // crash.
  IntCall(BeamToRef, 999);
  EXPECT_TRUE(Logged("WARNING: Error in BeamToRef() for Squad: Target geom is NULL"));
}

TEST_F(LinkActorIfTest, WithoutAPathfinderEveryPointIsWalkable) {
  NativeCall nearest("GetNearestWalkable", GetNearestWalkable);
  // Four results are asked for: the point as three floats, then an integer flag. With no
  // pathfinder the point comes back unchanged and the flag is 1.
  nearest.Float(1.0f).Float(2.0f).Float(3.0f).On(actors, 4);
  EXPECT_EQ(nearest.Result(0).GetFloat(), 1.0f);
  EXPECT_EQ(nearest.Result(2).GetFloat(), 3.0f);
  EXPECT_EQ(nearest.Result(3).GetInt(), 1);
  actor->GetNode()->SetPos({4.0f, 5.0f, 6.0f});
  NativeCall snap("SnapToWalkable", SnapToWalkable);
  EXPECT_EQ(snap.Float(10.0f).Float(10.0f).Float(1.0f).On(actors).IntResult(), 1);
  // The height set above is still there, so the snap reported success without moving the actor.
  EXPECT_EQ(actor->GetNode()->GetPos()[1], 5.0f);
}

// Walkable ground lies at one place only, or nowhere: the level's pathfinder without data, its
// query answered by the test.
class OnePlacePathfinder : public ZPathfinder3 {
 public:
  OnePlacePathfinder() : ZPathfinder3(nullptr, "OnePlace", nullptr) {}
  // The search distances are ignored. On failure the position is left untouched, so a caller has
  // to go by the return value.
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
  ZMat3 mat;
  ZVec3 pos;
  // The world position is compared because the snap may move the parent group instead of the
  // actor's own node.
  actor->GetWorldMatPos(&mat, &pos);
  EXPECT_EQ(pos[0], 50.0f) << "the actor's parent carries its placement";
  pathfinder.found = false;
  NativeCall miss("SnapToWalkable", SnapToWalkable);
  EXPECT_EQ(miss.Float(10.0f).Float(10.0f).Float(1.0f).On(actors).IntResult(), 0);
  NativeCall nearest("GetNearestWalkable", GetNearestWalkable);
  pathfinder.found = true;
  nearest.Float(1.0f).Float(0.0f).Float(3.0f).On(actors, 4);
  EXPECT_EQ(nearest.Result(0).GetFloat(), 50.0f);
  // The place found has height 0, so the 30 is added by the method itself. The flag is 0 here,
  // where the answer is not the point asked about.
  EXPECT_EQ(nearest.Result(1).GetFloat(), 30.0f);
  EXPECT_EQ(nearest.Result(3).GetInt(), 0);
}

// The actor's override of the move type and column; null when none is in use.
const ZMoveAnimOverride* OverrideOf(ZActor* actor, s32 moveType, s32 column) {
  for (int i = 0; i < ZActor::OverrideCount; i++) {
    const ZMoveAnimOverride& entry = actor->GetOverrides()[i];
    // An entry whose offset is 0 counts as unused, whatever move type and column it holds, so it
    // is never taken for a match.
    if (entry.entry.offset && entry.moveType == moveType && entry.column == column) return &entry;
  }
  return nullptr;
}

TEST_F(LinkActorIfTest, ReplacingAMoveNeedsAnAnimation) {
  NativeCall invalid("ReplaceMove", ReplaceMove);
  invalid.Text("Walk").Text("Forward").Int(0).On(actors, 0);
  EXPECT_TRUE(Logged("ZActorIf::ReplaceMove: Trying to replace 'Walk:Forward' with invalid anim."));
  // "Walk" and "Forward" correspond to move type 1 and column 8. The refused call must leave no
  // entry for that pair, which also proves that the entry found below comes from the second call.
  EXPECT_EQ(OverrideOf(actor, 1, 8), nullptr);
  NativeCall valid("ReplaceMove", ReplaceMove);
  valid.Text("Walk").Text("Forward").Int(idleId).On(actors, 0);
  const ZMoveAnimOverride* entry = OverrideOf(actor, 1, 8);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->entry.offset, idleId);
  EXPECT_EQ(entry->entry.extra, 0x40c);
}

TEST_F(LinkActorIfTest, RefusedMethodsAndNonActorsEndInTheFatalErrorHook) {
  NativeCall refused("GetInitialRefPos", GetInitialRefPos);
  refused.On(actors, 0);
  EXPECT_TRUE(Logged("ERROR: Squad::GetInitialRefPos(). No longer supported"));
  // The hook returns to the test instead of ending the program, so its recorded checks can be
  // compared after the call.
  EXPECT_EQ(fatal.checks(), std::vector<std::string>{"no script calls GetInitialRefPos"});
  auto* plain = static_cast<ZActorIf*>(InterfaceOf("Actor_If", Add("Crate")));
  // The second fatal call comes from binding an Actor_If to a geom that is no actor. The interface
  // is still created, but it has no actor.
  EXPECT_EQ(FatalCalls(), 2);
  EXPECT_EQ(plain->GetActor(), nullptr);
}

}  // namespace
