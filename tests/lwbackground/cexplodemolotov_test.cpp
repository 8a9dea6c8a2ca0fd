// The molotov in loaded scenes: the bottle group "Bottle" with the routine, its light "Omni01" and
// bottle "Molotov", the fire controller with counted flames, a floor that burns, a stone that does
// not, a moving platform that burns, the thrower and a walker far away, a collision object that
// answers segments against the chosen surface as a level plane at height 0, and the trigger scene's
// clock of 16 frames a second.
#include "LWBackground/cexplodemolotov.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/drawing/_wintel/renderd3d/zrenderd3ddll.h"
#include "engine/drawing/zcollisionbase.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/eventsbase/zprojectilehit.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/system/zsysinterface.h"
#include "tests/audio/soundscenetest.h"
#include "tests/lwbackground/firetestsupport.h"
#include "tests/lwbackground/triggertestsupport.h"

namespace {

// Far enough from the origin that the fire does not reach the characters until a test moves one
// there.
constexpr ZVec3 FarAway = {3000.0f, 0.0f, 0.0f};
constexpr ZVec3 Launch = {0.0f, 300.0f, 0.0f};
constexpr int FramesPerSecond = 16;
constexpr u32 Flammable = CExplodeMolotov::FlammableNode;

// Segments meet the surface geom as the plane y = 0 from above, or anywhere at their ends.
class PlaneCollision : public ZCollisionBase {
 public:
  // A segment hits when it starts at or above y = 0 and ends below it. That makes delta.y
  // negative, so the division for t cannot be by zero: from y = 5 with delta.y = -20, t is 0.25.
  bool CollideSegment(ZCollisionBoxHit* hit, int, const ZVec3& start, const ZVec3& delta, u32, s32, bool,
                      bool) override {
    ZGEOM* geom = ZGEOM::GeomOf(surface);
    if (!geom || !(anywhere || (start.y >= 0.0f && start.y + delta.y < 0.0f))) return false;
    // Just under 1, so that the hit lies practically at the segment's end yet still beats a hit
    // record whose t starts at 1.
    const float t = anywhere ? 1.0f - 1e-6f : start.y / -delta.y;
    // The record comes in with the nearest hit so far; one that is no nearer must leave it
    // untouched.
    if (t >= hit->t) return false;
    hit->t = t;
    hit->point = start + delta * t;
    hit->node = geom->GetNode();
    // The corners lie in the plane y = 0 and their order matters: (b - a) x (c - a) is (0, 1, 0),
    // the upward normal the blobs are checked for.
    hit->a = {0.0f, 0.0f, 0.0f};
    hit->b = {0.0f, 0.0f, 1.0f};
    hit->c = {1.0f, 0.0f, 0.0f};
    return true;
  }
  u32 surface = 0;
  bool anywhere = false;
};

// Writes the properties in the order the routine reads them; moving an entry would shift all that
// follow.
std::vector<u8> MolotovBlock(u32 flames) {
  return SceneWriter::Block([flames](DBLKWriter& w) {
    w.WriteGroup();  // the group's own section: nothing
    w.WriteGeomRef(0);
    w.WriteGeomRef(flames);
    w.WriteLong(7);  // the optional entry, skipped
    w.WriteMsg(1);   // "Throw"
    w.WriteGroup();
  });
}

class MolotovTest : public TriggerSceneTest {
 protected:
  // With parts, the bottle group holds its light and bottle.
  void LoadMolotov(bool withParts = true) {
    SceneWriter scene = SceneWithMessages({"Throw"});
    // The particles are added first because both the fire controller's and the bottle's properties
    // refer to them.
    const u32 flames = AddFlameParticles(scene);
    const int fire = scene.Add("Fire", TestTypeStdObj);
    scene[fire].routines = {{"ZGEOM_FireController", 0.0f}};
    scene[fire].properties = SceneWriter::Block([flames](DBLKWriter& w) {
      w.WriteGeomRef(flames);
      w.WriteGroup();
    });
    const int bottle = scene.Add("Bottle", TestTypeGroup);
    scene[bottle].position = Launch;
    // The log on the bottle, like the one on the light, lets a test see which messages arrive.
    scene[bottle].routines = {{"ZGROUP_ExplodeMolotov", 0.0f}, {"MessageLog", 0.0f}};
    scene[bottle].properties = MolotovBlock(flames);
    if (withParts) {
      scene[scene.Add("Omni01", TestTypeStdObj, bottle)].routines = {{"MessageLog", 0.0f}};
      scene.Add("Molotov", TestTypeStdObj, bottle);
    }
    // The floor burns but is not dynamic, while the platform is both. Blobs remember only a moving
    // geom as their ground, so the two lead to different results.
    scene[scene.Add("Floor", TestTypeStdObj)].nodeFlags = Flammable;
    scene.Add("Stone", TestTypeStdObj);
    scene[scene.Add("Platform", TestTypeStdObj)].nodeFlags = Flammable | ZBaseGeom::Dynamic;
    const int hero = scene.Add("Hero", StillHero::TypeId);
    // The hero stands apart from the thrower and the walker too, 1000 units along z.
    scene[hero].position = FarAway + ZVec3{0.0f, 0.0f, 1000.0f};
    scene[hero].nodeFlags = ZBaseGeom::Dynamic;
    AddTrackList(scene,
                 {AddCharacter(scene, "Thrower", 1, FarAway), AddCharacter(scene, "Walker", 1, FarAway)});
    LoadLevel(scene);
    molotov = RoutineOf<CExplodeMolotov>("Bottle", "ExplodeMolotov");
    ASSERT_NE(molotov, nullptr) << log.text();
    controller = RoutineOf<FireController>("Fire", "FireController");
    particles = dynamic_cast<CountingParticles*>(Find("Particles"));
    ASSERT_NE(particles, nullptr);
    plane = new PlaneCollision;  // the renderer's from now on
    renderer->SetCollisionObject(plane);
    // Segments meet the floor unless a test picks another surface. This is separate from the geom
    // named in Impact, which decides whether the bottle bursts into fire.
    plane->surface = Ref(Find("Floor"));
  }
  void Throw() { Send(Find("Bottle"), "Throw", 0); }
  // The projectile's impact on the surface at the origin, coming down and to +x.
  void Impact(const char* surface) {
    // The velocity matters beyond the burst: the light is later placed against this direction. The
    // shooter becomes the owner of the fires.
    ZImpactRecord impact;
    impact.velocity = {100.0f, -400.0f, 0.0f};
    impact.normal = {0.0f, 1.0f, 0.0f};
    impact.shooter = Ref(Find("Thrower"));
    impact.hitGeom = Ref(Find(surface));
    ZMsgRecord<ZImpactRecord> record(&impact);
    Send(Find("Bottle"), "EXPLODE_Explode_Impact", record.Data());
  }
  // Counts how many of the molotov's own blob slots the controller knows: 0 when it is out,
  // BlobCount while it burns.
  int Registered() {
    int count = 0;
    for (int i = 0; i < CExplodeMolotov::BlobCount; i++)
      count += controller->HasFire(&molotov->GetBlob(i).slot);
    return count;
  }
  bool Inactive(ZGEOM* geom) { return geom->GetNode()->Has(ZBaseGeom::Inactive); }
  // The controller's record of the named character, or null while that character is not burning.
  const FireController::Burning* Entry(const char* name) {
    for (const FireController::Burning& entry : controller->GetBurning())
      if (entry.character == Ref(Find(name))) return &entry;
    return nullptr;
  }

  CExplodeMolotov* molotov = nullptr;
  FireController* controller = nullptr;
  CountingParticles* particles = nullptr;
  PlaneCollision* plane = nullptr;
};

TEST_F(MolotovTest, InitSetsTheLightAsideUnderTheRootAndSwitchesThePartsOff) {
  LoadMolotov();
  ZGEOM* light = ZGEOM::GeomOf(molotov->GetLight());
  ZGEOM* bottle = ZGEOM::GeomOf(molotov->GetBottle());
  ASSERT_NE(light, nullptr);
  ASSERT_NE(bottle, nullptr);
  // Under the root the light no longer follows the bottle group or goes inactive with it, so the
  // routine has to move and switch it itself.
  EXPECT_EQ(light->GetNode()->GetParent(), database->GetRootGroup()->GetNode());
  EXPECT_TRUE(light->GetNode()->Has(ZBaseGeom::Dynamic));
  EXPECT_TRUE(light->GetNode()->Has(ZBaseGeom::RoomAssign));
  EXPECT_TRUE(Inactive(light));
  EXPECT_TRUE(Inactive(bottle));
  EXPECT_EQ(molotov->GetState(), CExplodeMolotov::Idle);
}

TEST_F(MolotovTest, MissingPartsAreWarnedAbout) {
  LoadMolotov(false);
  EXPECT_NE(log.text().find("WARNING: CExplodeMolotov::Init() Lightsource Omni01 not found"),
            std::string::npos);
  EXPECT_NE(log.text().find("WARNING: CExplodeMolotov::Init() Geom Molotov not found"), std::string::npos);
  Throw();
  Frames(2);
  Impact("Floor");
  // One second is well within the five the fire lasts, so all the slots must still be registered.
  Frames(FramesPerSecond);
  EXPECT_EQ(Registered(), CExplodeMolotov::BlobCount) << "it burns without them";
}

TEST_F(MolotovTest, AThrowShowsTheBottleMovesTheLightAndLeavesATrailOfAHundredFlamesASecond) {
  LoadMolotov();
  // Drops what was heard during the load, leaving only the calls the throw causes.
  TakeCalls();
  Throw();
  EXPECT_EQ(molotov->GetState(), CExplodeMolotov::Flying);
  EXPECT_FALSE(Inactive(Find("Bottle\\Molotov")));
  const std::vector<std::string> heard = TakeCalls();
  EXPECT_NE(std::find(heard.begin(), heard.end(), Heard("Omni01", "Throw", 0)), heard.end())
      << "the light hears the throw too";
  particles->Take();
  for (int i = 1; i <= FramesPerSecond; i++) {
    // The bottle moves before the frame runs, so the routine sees a path of 20 units each time,
    // 320 over the second.
    MoveTo("Bottle", Launch + ZVec3{20.0f * float(i), 0.0f, 0.0f});
    Frame();
  }
  const std::vector<CountingParticles::Particle> trail = particles->Take();
  // One flame of tolerance covers the part of an interval that is still owed when the second ends.
  EXPECT_NEAR(double(trail.size()), 100.0, 1.0);
  for (const CountingParticles::Particle& flame : trail) {
    EXPECT_EQ(flame.velocity, (ZVec3{0.0f, 0.0f, 0.0f}));
    // The flames are scattered around the path, by up to 10 units on the axes checked here.
    EXPECT_NEAR(flame.position.y, Launch.y, 10.0f);
    EXPECT_GE(flame.position.x, -10.0f);
    EXPECT_LE(flame.position.x, 20.0f * FramesPerSecond + 10.0f);
  }
  const ZVec3 light = ZGEOM::GeomOf(molotov->GetLight())->GetNode()->GetPos();
  // The light ends exactly at the bottle's last position, without the flames' scatter.
  EXPECT_EQ(light, (Launch + ZVec3{20.0f * FramesPerSecond, 0.0f, 0.0f}));
}

TEST_F(MolotovTest, AnImpactOnASurfaceThatDoesNotBurnPutsItOutAtOnce) {
  LoadMolotov();
  Throw();
  Frame();
  // The stone lacks the flammable node flag, so there is no burning phase: the state goes straight
  // from Flying to Out.
  Impact("Stone");
  EXPECT_EQ(molotov->GetState(), CExplodeMolotov::Out);
  EXPECT_TRUE(Inactive(Find("Bottle")));
  EXPECT_TRUE(Inactive(ZGEOM::GeomOf(molotov->GetLight())));
  EXPECT_EQ(Registered(), 0);
  // Clears the trail flames of the flight, so that anything found after the four frames would be
  // new.
  particles->Take();
  Frames(4);
  EXPECT_TRUE(particles->Take().empty());
}

TEST_F(MolotovTest, ABurstLandsFiveBlobsThatBurnShorterForLaterVictimsAndGoOutAtFiveSeconds) {
  LoadMolotov();
  Throw();
  Frame();
  Impact("Floor");
  ASSERT_EQ(molotov->GetState(), CExplodeMolotov::Burning);
  EXPECT_TRUE(Inactive(Find("Bottle\\Molotov")));
  ASSERT_EQ(Registered(), CExplodeMolotov::BlobCount);
  for (const char* line : {"Adding 0", "Adding 4"}) EXPECT_NE(log.text().find(line), std::string::npos);
  for (int i = 0; i < CExplodeMolotov::BlobCount; i++) {
    EXPECT_EQ(molotov->GetBlob(i).slot.owner, Ref(Find("Thrower")));
    EXPECT_EQ(molotov->GetBlob(i).slot.fBurnTime, 5.0f);
  }
  particles->Take();
  // Two of the five seconds pass, which is why each slot has 3.0 s left to give a later victim.
  Frames(2 * FramesPerSecond);
  for (int i = 0; i < CExplodeMolotov::BlobCount; i++) {
    const CExplodeMolotov::Blob& blob = molotov->GetBlob(i);
    EXPECT_FALSE(blob.moving) << i;
    EXPECT_EQ(blob.ground, 0u) << "the floor stands still";
    EXPECT_NEAR(blob.slot.centre.y, 0.0f, 1e-3f) << i;
    EXPECT_EQ(blob.slot.halfSize, CExplodeMolotov::BlobHalfSize);
    EXPECT_NEAR(blob.normal.y, 1.0f, 1e-6f);
    EXPECT_NEAR(blob.slot.fBurnTime, 3.0f, 1e-3f);
  }
  const std::vector<CountingParticles::Particle> flames = particles->Take();
  // Five flames at every 1/75 s of the time owed, a frame paying its debt in whole intervals: a
  // frame may leave up to one interval unpaid.
  EXPECT_LE(flames.size(), 2u * 375u);
  // The full rate is 5 * 75 = 375 flames a second, 750 here. Each of the 32 frames may hold back
  // one interval of five flames, which puts the lower bound at 750 - 160 = 590.
  EXPECT_GE(flames.size(), 2u * 375u - 5u * 2u * FramesPerSecond);
  for (const CountingParticles::Particle& flame : flames) EXPECT_EQ(flame.velocity.y, 150.0f);
  // The walker comes 2 s after the impact and burns for what the fire has left.
  MoveTo("Walker", {});
  Frames(CExplodeMolotov::BlobCount);
  const FireController::Burning* walker = Entry("Walker");
  ASSERT_NE(walker, nullptr) << log.text();
  EXPECT_EQ(walker->owner, Ref(Find("Thrower")));
  // The five frames take 0.31 s, so between 3.0 and 2.69 s can be left, depending on when the
  // walker was caught; the tolerance covers that range.
  EXPECT_NEAR(walker->remaining, 2.7f, 0.35f);
  // The last second's flames come slower: about 206 where a full rate gives 352. The walker's own
  // flames stand still.
  Frames(2 * FramesPerSecond - CExplodeMolotov::BlobCount - 1);
  particles->Take();
  Frames(FramesPerSecond - 1);
  size_t rising = 0;
  // Only the fire's flames rise at 150, so the speed keeps the walker's own flames out of the
  // count.
  for (const CountingParticles::Particle& flame : particles->Take()) rising += flame.velocity.y == 150.0f;
  EXPECT_GT(rising, 150u);
  EXPECT_LT(rising, 250u);
  // 78 frames are 4.875 s, still burning. The two frames that follow make 80, exactly five
  // seconds, and the fire goes out.
  EXPECT_EQ(molotov->GetState(), CExplodeMolotov::Burning);
  Frames(2);
  EXPECT_EQ(molotov->GetState(), CExplodeMolotov::Out);
  EXPECT_EQ(Registered(), 0);
  EXPECT_TRUE(controller->GetSlots().empty());
  EXPECT_NE(log.text().find("Removing 0"), std::string::npos);
  EXPECT_TRUE(Inactive(Find("Bottle")));
  EXPECT_TRUE(Inactive(ZGEOM::GeomOf(molotov->GetLight())));
}

TEST_F(MolotovTest, ALightStandsBackFromTheBlobsAgainstTheImpact) {
  LoadMolotov();
  Throw();
  Impact("Floor");
  Frames(FramesPerSecond);
  // Builds the box around the blob centres; its middle, not the average of the centres, is the
  // point the light is placed from.
  ZVec3 low = molotov->GetBlob(0).slot.centre, high = low;
  for (int i = 0; i < CExplodeMolotov::BlobCount; i++)
    for (int axis = 0; axis < 3; axis++) {
      low[axis] = std::min(low[axis], molotov->GetBlob(i).slot.centre[axis]);
      high[axis] = std::max(high[axis], molotov->GetBlob(i).slot.centre[axis]);
    }
  ZVec3 back = {100.0f, -400.0f, 0.0f};
  back.Normalize();
  // The normalised impact direction is about (0.243, -0.970, 0), so the light stands some 49 units
  // to -x of the middle and 194 above it.
  const ZVec3 expected = (low + high) * 0.5f - back * 200.0f;
  const ZVec3 light = ZGEOM::GeomOf(molotov->GetLight())->GetNode()->GetPos();
  for (int axis = 0; axis < 3; axis++) EXPECT_NEAR(light[axis], expected[axis], 1e-2f) << axis;
}

TEST_F(MolotovTest, BlobsOnAMovingGeomFollowIt) {
  LoadMolotov();
  // Set before the burst, since the blobs look for their surface while they fly. Impact takes the
  // platform as well because that geom has to be flammable.
  plane->surface = Ref(Find("Platform"));
  Throw();
  Impact("Platform");
  Frames(FramesPerSecond);
  ZVec3 before[CExplodeMolotov::BlobCount];
  for (int i = 0; i < CExplodeMolotov::BlobCount; i++) {
    ASSERT_FALSE(molotov->GetBlob(i).moving);
    // The platform is dynamic, so its reference is kept, unlike the floor's, and the blob can
    // follow it.
    ASSERT_EQ(molotov->GetBlob(i).ground, Ref(Find("Platform")));
    before[i] = molotov->GetBlob(i).slot.centre;
  }
  MoveTo("Platform", {100.0f, 0.0f, 0.0f});
  particles->Take();
  // The first frame sees the platform's jump and the second sees it at rest. The blobs must have
  // moved by 100 once, not twice.
  Frames(2);
  for (int i = 0; i < CExplodeMolotov::BlobCount; i++) {
    EXPECT_NEAR(molotov->GetBlob(i).slot.centre.x, before[i].x + 100.0f, 1e-2f) << i;
    EXPECT_NEAR(molotov->GetBlob(i).slot.centre.z, before[i].z, 1e-2f) << i;
  }
  bool carried = false;
  // 100 units in one frame of 1/16 s is 1600 a second. Only flames made in the frame of the jump
  // have it, so a single match is enough.
  for (const CountingParticles::Particle& flame : particles->Take())
    carried = carried || std::abs(flame.velocity.x - 1600.0f) < 1e-2f;
  EXPECT_TRUE(carried) << "the frame the platform moved gives its flames its speed";
}

TEST_F(MolotovTest, BlobsFlyThroughADeadHeroAndStickToALivingOne) {
  LoadMolotov();
  auto* hero = dynamic_cast<ZLWHERO*>(Find("Hero"));
  ASSERT_NE(hero, nullptr) << log.text();
  plane->surface = Ref(hero);
  // Every segment now meets the hero, wherever it runs, so only his state decides whether a blob
  // stops.
  plane->anywhere = true;
  hero->SetControlFlags(ZLWHERO::FlagDead);
  Throw();
  // The impact names the floor because the bottle bursts only on a flammable geom; the blobs' own
  // segments still meet the hero.
  Impact("Floor");
  const ZVec3 light = ZGEOM::GeomOf(molotov->GetLight())->GetNode()->GetPos();
  Frame();
  for (int i = 0; i < CExplodeMolotov::BlobCount; i++) {
    EXPECT_TRUE(molotov->GetBlob(i).moving) << i;
    // The blobs start 5 units above the impact point at the origin. A hit on the dead hero neither
    // lands them nor moves them in that frame.
    EXPECT_EQ(molotov->GetBlob(i).slot.centre, (ZVec3{0.0f, 5.0f, 0.0f})) << "not moved this frame";
  }
  EXPECT_EQ(ZGEOM::GeomOf(molotov->GetLight())->GetNode()->GetPos(), light);
  // Clearing the flags makes the hero alive again, and the same blobs land on him in the next
  // frame.
  hero->SetControlFlags(0);
  Frame();
  for (int i = 0; i < CExplodeMolotov::BlobCount; i++) {
    EXPECT_FALSE(molotov->GetBlob(i).moving) << i;
    EXPECT_EQ(molotov->GetBlob(i).ground, Ref(hero)) << i;
  }
  // The hero is told which bottle burns on him, by the reference of the group that carries the
  // routine.
  EXPECT_EQ(hero->GetBurningMolotov(), Ref(Find("Bottle")));
}

TEST_F(MolotovTest, ANewThrowTakesTheOldFireOut) {
  LoadMolotov();
  Throw();
  Impact("Floor");
  Frames(3);
  ASSERT_EQ(Registered(), CExplodeMolotov::BlobCount);
  // No frame runs between the throw and the checks: the old slots must leave the controller within
  // the message itself, before the blobs are used again.
  Throw();
  EXPECT_EQ(molotov->GetState(), CExplodeMolotov::Flying);
  EXPECT_EQ(Registered(), 0);
  EXPECT_TRUE(controller->GetSlots().empty());
  EXPECT_NE(log.text().find("Removing 0"), std::string::npos);
}

TEST_F(MolotovTest, SavesLoadsAndSavesTheSameAndRefusesADamagedState) {
  LoadMolotov();
  Throw();
  Frame();
  Impact("Floor");
  Frames(3);
  // The load runs on a molotov that is already burning, so its slots must end up registered once
  // each and not twice; the size check below would show doubles.
  ExpectSaveLoadSaveSame(molotov);
  EXPECT_EQ(Registered(), CExplodeMolotov::BlobCount) << "the load registers its slots again";
  EXPECT_EQ(controller->GetSlots().size(), size_t(CExplodeMolotov::BlobCount));
  std::vector<u8> bytes = SavedState(molotov);
  // The state opens the record after the base's (which saves nothing here).
  ASSERT_EQ(bytes[0], u8(CExplodeMolotov::Burning));
  std::vector<u8> damaged = bytes;
  // No state has the value 9. The refused load must also take out the slots that were registered
  // before it.
  damaged[0] = 9;
  EXPECT_FALSE(LoadState(molotov, damaged));
  EXPECT_EQ(Registered(), 0) << "nothing of a damaged record burns";
  // The cursor follows state, thrower, impact time, trail accumulator and position, and the flame
  // accumulator.
  damaged = bytes;
  // Eight values of four bytes come first, the trail position counting as three, so the cursor is
  // at byte 32. Blob indices run from 0 to 4, which makes 5 the first value out of range.
  damaged[4 * 8] = 5;
  EXPECT_FALSE(LoadState(molotov, damaged));
  // Without its last four bytes the record ends too early and must be refused, though all that is
  // left of it is valid.
  std::vector<u8> cut(bytes.begin(), bytes.end() - 4);
  EXPECT_FALSE(LoadState(molotov, cut));
  // The untouched record still loads after three refusals, so a refusal leaves the molotov usable.
  ASSERT_TRUE(LoadState(molotov, bytes));
  // The record was saved three frames into the fire, so five more seconds are enough to burn it
  // out.
  Frames(5 * FramesPerSecond);
  EXPECT_EQ(molotov->GetState(), CExplodeMolotov::Out);
}

// The molotov with a sound module whose bank holds both burning sounds.
class MolotovSoundTest : public MolotovTest {
 protected:
  MolotovSoundTest() {
    const u32 wave = bank.AddWave("Crackle", 0x100, 60.0f);
    // Both sounds share one wave; the names are what the molotov finds them by.
    bank.AddSound("Big_Explode_Molotov_1", wave, 10.0f, 50.0f, 1);
    bank.AddSound("Molotov_Stand", wave, 10.0f, 50.0f, 1);
  }
  // The load takes the scene's bank: the module gets its own afterwards.
  void LoadWithSound() {
    LoadMolotov();
    sounds.SetBank(bank);
    system->InstallSound(sounds.sound);
    // OnInit runs a second time so that the molotov looks its sounds up in the bank just
    // installed.
    molotov->OnInit();
  }
  ZSoundObject* Record(u32 id) { return sounds.sound->GetSoundObject(id); }

  SoundBankWriter bank;
  TestSoundModule sounds{system};
};

TEST_F(MolotovSoundTest, TheBurstStartsBothSoundsWhichFadeFromFourPointEightSecondsAndStopAtFive) {
  LoadWithSound();
  Throw();
  Impact("Floor");
  // The ids are read while the sounds play; once the fire is out, looking up the same ids must
  // give null.
  const u32 first = molotov->GetSounds()[0], second = molotov->GetSounds()[1];
  ASSERT_NE(Record(first), nullptr) << log.text();
  ASSERT_NE(Record(second), nullptr);
  EXPECT_EQ(Record(first)->volume, 100.0f);
  EXPECT_EQ(Record(second)->volume, 90.0f);
  EXPECT_EQ(Record(first)->flags & SOUNDFLAG_OCCLUDABLE, 0u);
  EXPECT_EQ(Record(second)->flags & SOUNDFLAG_OCCLUDABLE, 0u);
  // The fade is compared with the factor at the start, so the test does not depend on how volume
  // 100 is turned into a factor.
  const float full = Record(first)->volumeFactor;
  ASSERT_GT(full, 0.0f);
  // 4.75 s, then 4.8125 s.
  Frames(5 * FramesPerSecond - 4);
  EXPECT_EQ(Record(first)->volumeFactor, full);
  Frame();
  // At 4.8125 s three frames are left, 0.1875 s; taking one frame off that leaves two thirds of
  // the factor.
  EXPECT_NEAR(Record(first)->volumeFactor, full * 2.0f / 3.0f, 1e-5f);
  // Completes the 80 frames, five seconds after the impact.
  Frames(3);
  EXPECT_EQ(molotov->GetState(), CExplodeMolotov::Out);
  EXPECT_EQ(Record(first), nullptr);
  EXPECT_EQ(Record(second), nullptr);
}

}  // namespace
