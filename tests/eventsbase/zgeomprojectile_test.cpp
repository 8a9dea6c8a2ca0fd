// The projectile routine in a scene of boxes: bullets fly a frame's distance, pass through
// penetrable geoms, stop at solid ones and tell them; thrown projectiles bounce, warn and explode.
#include "engine/eventsbase/zgeomprojectile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "engine/dynamics/constrainedparticlesystem.h"
#include "engine/dynamics/crigidbody.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zmaterialdesc.h"
#include "engine/zstdlib/dblkwriter.h"
#include "engine/zstdlib/dbread.h"
#include "tests/common/savedrecord.h"
#include "tests/eventsbase/projectiletest.h"
#include "tests/geomsbase/primtestsupport.h"

namespace {

// These node flags decide how a geom meets a bullet: a penetrable one lets it through, a solid one
// stops it. The tests read them back after a shot, because a step may take a geom's flag away for
// a while.
constexpr u32 Solid = ZGEOM_Projectile::SolidClass;
constexpr u32 Penetrable = ZGEOM_Projectile::PenetrableClass;
// 600 m/s in engine units; a frame of 1/16 s.
constexpr float Velocity600 = 60000.0f;
// The engine clock runs at 1024 ticks a second, so 64 ticks are the 1/16 s. A bullet at 60000
// units a second then flies 60000 / 16 = 3750 units a frame, the number most positions below are
// built from.
constexpr s32 FrameTicks = 64;
constexpr ZVec3 AlongX{100000.0f, 0.0f, 0.0f};

// The default range is far beyond the one or two frames of 3750 units that the tests fly, so a
// bullet reaches its range just where a test passes a shorter one. A shooter of 0 means that
// nobody fired.
ZShotRecord Bullet(float range = 100000.0f, u32 shooter = 0) {
  ZShotRecord shot;
  shot.shooter = shooter;
  shot.velocity = Velocity600;
  shot.range = range;
  shot.aimTarget = AlongX;
  return shot;
}

// A thrown projectile leaves with the vector from its geom to the target as its velocity per
// second: from y = 10 to a target at y = 1510 it starts upwards at 1500, whatever the velocity
// field holds. The tests therefore choose their speeds through the target point.
ZShotRecord Throw(const ZVec3& target, bool fire = false) {
  ZShotRecord shot;
  shot.velocity = 1000.0f;
  shot.range = 100000.0f;
  shot.thrown = 1;
  shot.fire = fire ? 1 : 0;
  shot.aimTarget = target;
  return shot;
}

bool Active(ZGEOM* geom) { return !geom->GetNode()->Has(ZBaseGeom::Inactive); }

}  // namespace

TEST_F(ProjectileTest, ABulletCoversItsFrameAtSpeedSplitAtThePenetratedGeom) {
  ShotTarget* glass = AddTarget("Glass", {995.0f, -50.0f, -50.0f}, {1005.0f, 50.0f, 50.0f}, Penetrable);
  ZGEOM_Projectile* projectile = MakeProjectile(bullet, {});
  // Fire flies the bullet through the current frame at once, so the frame's length has to be set
  // before it. Frame with the projectile as its second argument also updates it, which flies the
  // next 3750 units.
  Frame(FrameTicks);
  Fire(bullet, Bullet());
  // 600 m/s for 1/16 s: 3750 units, the first 996 of them up to and into the glass.
  EXPECT_NEAR(bullet->GetNode()->GetPos().x, 3750.0f, 0.01f);
  EXPECT_NEAR(projectile->GetTravelled(), 3750.0f, 0.01f);
  // The first step ends at 996, one unit behind the glass face at 995. The remaining 3750 - 996 =
  // 2754 units need a second query with the glass's class taken away, or the same box would answer
  // again.
  EXPECT_EQ(room->queries, 2) << "one step to the glass, one beyond it without the glass";
  ASSERT_EQ(glass->hits.size(), 1u);
  EXPECT_EQ(glass->hits[0].projectile, Ref(bullet));
  EXPECT_FALSE(projectile->GetShotFlags() & ZGEOM_Projectile::Stopped);
  EXPECT_TRUE(glass->GetNode()->Has(Penetrable)) << "the penetrated geom's class comes back";
  Frame(FrameTicks, projectile);
  EXPECT_NEAR(bullet->GetNode()->GetPos().x, 7500.0f, 0.01f);
}

TEST_F(ProjectileTest, WithoutPenetrationTheSameGeomStopsTheBullet) {
  ShotTarget* glass = AddTarget("Glass", {995.0f, -50.0f, -50.0f}, {1005.0f, 50.0f, 50.0f}, Penetrable);
  ZGEOM_Projectile* projectile = MakeProjectile(bullet, {.canPenetrate = false});
  Frame(FrameTicks);
  Fire(bullet, Bullet());
  // The face is at 995 and the bullet comes to rest one unit inside it. The rest of the frame's
  // 3750 units is dropped.
  EXPECT_NEAR(bullet->GetNode()->GetPos().x, 996.0f, 0.01f);
  EXPECT_TRUE(projectile->GetShotFlags() & ZGEOM_Projectile::Stopped);
  EXPECT_EQ(glass->hits.size(), 1u);
}

TEST_F(ProjectileTest, ASolidGeomStopsTheBulletAndHearsTheHitTheShooterAndTheBulletToo) {
  // The shooter's box surrounds the origin, where the bullet starts. Being solid, it would be the
  // first thing hit if its class were not taken away during the step.
  ShotTarget* shooter = AddTarget("Shooter", {-20.0f, -20.0f, -20.0f}, {20.0f, 20.0f, 20.0f}, Solid);
  ShotTarget* wall = AddTarget("Wall", {995.0f, -50.0f, -50.0f}, {1005.0f, 50.0f, 50.0f}, Solid);
  ZGEOM_Projectile* projectile = MakeProjectile(bullet, {});
  Frame(FrameTicks);
  Fire(bullet, Bullet(100000.0f, Ref(shooter)));
  // Fired from inside its shooter it leaves it unhurt.
  EXPECT_EQ(shooter->hits.size(), 0u);
  EXPECT_TRUE(shooter->GetNode()->Has(Solid)) << "the shooter's class comes back after the step";
  ASSERT_EQ(wall->hits.size(), 1u);
  EXPECT_EQ(wall->hits[0].projectile, Ref(bullet));
  EXPECT_EQ(wall->hits[0].shooter, Ref(shooter));
  EXPECT_EQ(wall->hits[0].weapon, 0u) << "no weapon fired it";
  EXPECT_EQ(shooter->Count("HitObject"), 1);
  ASSERT_EQ(bullet->impacts.size(), 1u);
  EXPECT_NEAR(bullet->impacts[0].position.x, 995.0f, 0.01f);
  EXPECT_EQ(bullet->impacts[0].shooter, Ref(shooter));
  // A bullet's impact names no geom, while the impacts of thrown projectiles further down carry
  // the ref of what they struck.
  EXPECT_EQ(bullet->impacts[0].hitGeom, 0u);
  // It stops one unit into the wall and is drawn there once more.
  EXPECT_NEAR(bullet->GetNode()->GetPos().x, 996.0f, 0.01f);
  EXPECT_TRUE(Active(bullet));
  // The stop and the removal are two updates apart by design of the routine: the frame of the hit
  // sets Stopped and still shows the bullet, and the next update finds the flag and deactivates
  // it.
  Frame(FrameTicks, projectile);
  EXPECT_FALSE(Active(bullet));
}

// A shell explodes where its geom stands as it hears its impact: there, at every hit of the frame's
// flight, and not where the flight began.
TEST_F(ProjectileTest, TheBulletHearsEachImpactStandingAtTheHit) {
  // Both boxes lie within the first 3750 units, so a single Fire gives two impacts: one passing
  // the glass at 995 and one stopping in the wall at 2995.
  AddTarget("Glass", {995.0f, -50.0f, -50.0f}, {1005.0f, 50.0f, 50.0f}, Penetrable);
  AddTarget("Wall", {2995.0f, -50.0f, -50.0f}, {3005.0f, 50.0f, 50.0f}, Solid);
  MakeProjectile(bullet, {});
  Frame(FrameTicks);
  Fire(bullet, Bullet());
  ASSERT_EQ(bullet->impacts.size(), 2u);
  ASSERT_EQ(bullet->impactPlaces.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    // The place is the node's position noted while the impact message was handled. It has to equal
    // the hit point itself; the unit of depth, as in 2996 against 2995, is added after the
    // message.
    EXPECT_NEAR(bullet->impactPlaces[i].x, bullet->impacts[i].position.x, 0.01f);
  }
  EXPECT_NEAR(bullet->impacts[1].position.x, 2995.0f, 0.01f);
  EXPECT_NEAR(bullet->GetNode()->GetPos().x, 2996.0f, 0.01f) << "it stops one unit into the wall";
}

TEST_F(ProjectileTest, TheHitSurfacesDescriptionLeavesItsImpactGeomAtTheHit) {
  ShotTarget* wall = AddTarget("Wall", {995.0f, -50.0f, -50.0f}, {1005.0f, 50.0f, 50.0f}, Solid);
  ZGEOM* chip = Add("Chip", "ZSTDOBJ", room);
  auto* stone = static_cast<ZMaterialDesc*>(Add("Stone", "ZMaterialDesc", room));
  stone->Type = 0;  // the scene's entry for surfaces without a material
  stone->DebrisEnter = Ref(chip);
  // The description is found by its type number once it is registered, so Type has to be set
  // before this call.
  stone->RegisterMaterial();
  ASSERT_EQ(database->FindMaterialDesc(0), stone);
  MakeProjectile(bullet, {});
  Frame(FrameTicks);
  // Walks the whole scene for nodes named Chip other than the original, which stays in the room as
  // the pattern for the copies. Nodes without a name are passed over before a string is made from
  // the name, since a null pointer must not reach std::string.
  auto chipsInScene = [&] {
    std::vector<ZBaseGeom*> found;
    for (ZBaseGeom* node = root->GetNode(); node; node = node->NextInSubtree(root->GetNode()))
      if (node->GetOwner() != chip && node->GetName() && std::string(node->GetName()) == "Chip")
        found.push_back(node);
    return found;
  };
  ASSERT_TRUE(chipsInScene().empty());
  Fire(bullet, Bullet());
  std::vector<ZBaseGeom*> chips = chipsInScene();
  ASSERT_EQ(chips.size(), 1u);
  // The effect belongs on the surface at 995, not at 996 where the bullet comes to rest.
  EXPECT_NEAR(chips[0]->GetPos().x, 995.0f, 0.01f);
  EXPECT_EQ(wall->hits.size(), 1u) << "the hit is told after the effects";
}

TEST_F(ProjectileTest, AHitGeomOutsideEveryRoomIsAFaultThatLeavesNoEffects) {
  // A node of no parent: no room holds it, which the collision query never answers.
  auto* stray = static_cast<ShotTarget*>(Make("Stray", "ShotTarget")->GetOwner());
  // AddTarget would have put the geom in the room, so its class and its collision box are given by
  // hand here. The box makes the room's query answer a geom that the room does not hold.
  stray->GetNode()->ModifyFlags(Solid, 0);
  room->boxes.push_back({stray, {995.0f, -50.0f, -50.0f}, {1005.0f, 50.0f, 50.0f}});
  MakeProjectile(bullet, {});
  Frame(FrameTicks);
  // The hook counts the fault, which lets the test go on and look at what the shot left behind.
  ScopedFatalHook hook(ScopedFatalHook::Count);
  Fire(bullet, Bullet());
  EXPECT_EQ(hook.calls(), 1);
  EXPECT_TRUE(stray->hits.empty());
  EXPECT_TRUE(bullet->impacts.empty());
  delete stray;
}

TEST_F(ProjectileTest, ABulletAtItsRangeIsDrawnOneMoreUpdateThenDeactivated) {
  ZGEOM_Projectile* projectile = MakeProjectile(bullet, {});
  Frame(FrameTicks);
  // The first frame ends at 3750, short of the range of 5000, and the bullet flies on. The second
  // ends at 7500: the range is compared after the flight and does not shorten it. The third update
  // deactivates the bullet.
  Fire(bullet, Bullet(5000.0f));
  EXPECT_FALSE(projectile->GetShotFlags() & ZGEOM_Projectile::Stopped);
  Frame(FrameTicks, projectile);
  EXPECT_NEAR(projectile->GetTravelled(), 7500.0f, 0.01f);
  EXPECT_TRUE(projectile->GetShotFlags() & ZGEOM_Projectile::Stopped);
  EXPECT_TRUE(Active(bullet));
  Frame(FrameTicks, projectile);
  EXPECT_FALSE(Active(bullet));
}

TEST_F(ProjectileTest, ABulletStoppedWithinItsOwnExtentGoesAtOnce) {
  AddTarget("Wall", {20.0f, -50.0f, -50.0f}, {30.0f, 50.0f, 50.0f}, Solid);
  // The bullet stops about 21 units from its start, less than its radius of 50. It is then
  // deactivated within Fire, without the extra frame that a longer flight gets.
  bullet->GetNode()->SetBoundRadius(50.0f);
  MakeProjectile(bullet, {});
  Frame(FrameTicks);
  Fire(bullet, Bullet());
  EXPECT_FALSE(Active(bullet));
}

TEST_F(ProjectileTest, AHitHandlerThatDeletesTheShooterLeavesItsFreedNodeAlone) {
  ShotTarget* shooter = AddTarget("Shooter", {-20.0f, -20.0f, -20.0f}, {20.0f, 20.0f, 20.0f}, Solid);
  ShotTarget* wall = AddTarget("Wall", {995.0f, -50.0f, -50.0f}, {1005.0f, 50.0f, 50.0f}, Solid);
  // The shooter was added first, so its box is the first in the list. It must go before the shot,
  // because a later query would otherwise answer a deleted geom.
  room->boxes.erase(room->boxes.begin());  // the shooter's box goes with it
  // The node is fetched now because the geom pointer dangles once the handler has run.
  ZBaseGeom* shooterNode = shooter->GetNode();
  // The handler runs while the shooter's class is taken away for the step, so the routine has to
  // notice that the geom is gone before it puts the class back.
  wall->onHit = [&](ShotTarget*) { delete shooter; };
  MakeProjectile(bullet, {});
  Frame(FrameTicks);
  Fire(bullet, Bullet(100000.0f, Ref(shooter)));
  EXPECT_EQ(wall->hits.size(), 1u);
  // The pool slot is free for the next geom: the shooter's class must not come back into it.
  ASSERT_TRUE(shooterNode->Has(ZBaseGeom::Free));
  EXPECT_FALSE(shooterNode->Has(Solid));
}

TEST_F(ProjectileTest, AShotRecordThatIsNotFiniteLaunchesNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  MakeProjectile(bullet, {});
  // The rows spoil one field each: a velocity that is not a number, an infinite range, then a
  // spread that is not a number. Nothing may move the bullet from 0, so the same one serves for
  // the three rows.
  for (int row = 0; row < 3; ++row) {
    ZShotRecord shot = Bullet();
    (row == 0 ? shot.velocity : row == 1 ? shot.range : shot.spread) = row == 1 ? inf : nan;
    Frame(FrameTicks);
    Fire(bullet, shot);
    EXPECT_EQ(bullet->GetNode()->GetPos().x, 0.0f) << row;
  }
  EXPECT_TRUE(log.Contains("WARNING: Bullet launched with an invalid shot record"));
}

// Thrown projectiles ----------------------------------------------------------------------------------

class ThrownTest : public ProjectileTest {
 protected:
  // The floor's top is at y = 0 and it reaches 100000 units to either side, so the throws in these
  // tests cannot miss it.
  ThrownTest() { floor = AddTarget("Floor", {-1e5f, -100.0f, -1e5f}, {1e5f, 0.0f, 1e5f}, Solid); }
  float Seconds() { return float(system->GetEngineTime()) / 1024.0f; }
  ShotTarget* floor;
};

TEST_F(ThrownTest, AGrenadeWarnsOnceAndExplodesOnlyAtRestAfterItsTimer) {
  bullet->GetNode()->SetPos({0.0f, 10.0f, 0.0f});
  ZGEOM_Projectile* projectile = MakeProjectile(bullet, {.timer = 3.0f});
  Frame(FrameTicks);
  const float launch = Seconds();
  Fire(bullet, Throw({0.0f, 1510.0f, 0.0f}));  // straight up at 1500
  float warned = -1.0f, rested = -1.0f, exploded = -1.0f;
  // The loop ends at the explosion, or after 200 frames of 1/16 s, 12.5 s, if none comes. A time
  // of -1 means that the event has not been seen yet.
  for (int frame = 0; frame < 200 && exploded < 0.0f; ++frame) {
    Frame(FrameTicks, projectile);
    EXPECT_GE(bullet->GetNode()->GetPos().y, 0.0f) << frame;
    if (warned < 0.0f && bullet->Count("Explode_Warning") == 1) warned = Seconds() - launch;
    if (rested < 0.0f && (projectile->GetShotFlags() & ZGEOM_Projectile::AtRest)) rested = Seconds() - launch;
    if (bullet->impacts.size() == 1) exploded = Seconds() - launch;
  }
  EXPECT_EQ(bullet->Count("Explode_Warning"), 1);
  EXPECT_GT(warned, 1.5f);
  // The warning is due 1.5 s into the timer of 3 s and is seen at the first frame after that. A
  // frame lasts 0.0625 s, so 0.07 leaves room for one frame of delay and no more.
  EXPECT_LT(warned, 1.5f + 0.07f);
  // Up and down again takes 3.05 s: the timer ran out in the air, and it waits to lie still.
  EXPECT_GT(rested, 3.5f);
  // Lying still and exploding may fall into the same frame, hence equal times are accepted.
  EXPECT_GE(exploded, rested);
  ASSERT_EQ(bullet->impacts.size(), 1u);
  EXPECT_EQ(bullet->impacts[0].hitGeom, Ref(floor));
  EXPECT_EQ(bullet->impacts[0].normal.y, 1.0f);
  EXPECT_FALSE(Active(bullet)) << "bDeactivate";
}

TEST_F(ThrownTest, ABounceAt10000UnitsPerSecondLeavesAt525) {
  bullet->GetNode()->SetPos({0.0f, 50.0f, 0.0f});
  ZGEOM_Projectile* projectile = MakeProjectile(bullet, {.timer = 5.0f});
  Frame(FrameTicks);
  Fire(bullet, Throw({0.0f, 50.0f - 10000.0f, 0.0f}));
  Frame(FrameTicks, projectile);
  ZVec3 velocity;
  // The bounce begins a new path, so the velocity at that path's start time is the one with which
  // the projectile leaves the floor.
  projectile->GetPath().GetVelocity(&velocity, projectile->GetPath().GetStartTime());
  EXPECT_NEAR(velocity.Length(), 525.0f, 0.01f);
  EXPECT_GT(velocity.y, 0.0f);
  EXPECT_FLOAT_EQ(projectile->GetPath().GetC().y, 1.0f) << "it leaves one unit above the floor";
  // The 50 units down take about 0.005 s of the 0.0625 s frame. The rest of the frame is flown on
  // the new path, so the geom already stands higher than the path's start at 1.
  EXPECT_GT(bullet->GetNode()->GetPos().y, 1.0f);
  EXPECT_EQ(projectile->GetLastHit(), Ref(floor));
}

// The parameter is the class of the ground, so that a penetrable ground, which would let a bullet
// through, is tried as well.
class MolotovTest : public ProjectileTest, public ::testing::WithParamInterface<u32> {};

TEST_P(MolotovTest, AFireProjectileExplodesAtItsFirstImpactWhateverItHits) {
  ShotTarget* ground = AddTarget("Ground", {-1e5f, -100.0f, -1e5f}, {1e5f, 0.0f, 1e5f}, GetParam());
  bullet->GetNode()->SetPos({0.0f, 50.0f, 0.0f});
  ZGEOM_Projectile* projectile = MakeProjectile(bullet, {});
  Frame(FrameTicks);
  // At 2000 units a second the 50 units to the ground take about 0.025 s, so the impact falls in
  // the first update.
  Fire(bullet, Throw({0.0f, 50.0f - 2000.0f, 0.0f}, true));
  Frame(FrameTicks, projectile);
  ASSERT_EQ(bullet->impacts.size(), 1u);
  EXPECT_EQ(bullet->impacts[0].hitGeom, Ref(ground));
  EXPECT_NEAR(bullet->impacts[0].position.y, 0.0f, 0.01f);
  EXPECT_FALSE(Active(bullet));
}

INSTANTIATE_TEST_SUITE_P(SolidAndPenetrable, MolotovTest, ::testing::Values(Solid, Penetrable));

TEST_F(ThrownTest, AFlightSavesAndLoadsTheSameBytes) {
  bullet->GetNode()->SetPos({0.0f, 10.0f, 0.0f});
  ZGEOM_Projectile* projectile = MakeProjectile(bullet, {.timer = 3.0f});
  Frame(FrameTicks);
  Fire(bullet, Throw({300.0f, 800.0f, 0.0f}));
  Frame(FrameTicks, projectile);
  const std::vector<u8> bytes = SavedStateRecord(projectile);
  ZGEOM* other = Add("Other", "ShotTarget", room);
  // The second projectile gets the same properties and sits on another geom, so what matches
  // afterwards has come from the record. Saving it again and comparing bytes covers the whole
  // record without naming its fields.
  ZGEOM_Projectile* loaded = MakeProjectile(other, {.timer = 3.0f});
  ASSERT_TRUE(LoadStateRecord(loaded, bytes));
  EXPECT_EQ(SavedStateRecord(loaded), bytes);
  EXPECT_EQ(loaded->GetShotFlags(), projectile->GetShotFlags());
}

// What the scene's receivers of a hit make of a real bullet -----------------------------------------

namespace {

// A routine of the class on the target, given the properties and initialised.
ZEventBase* AttachRoutine(ZGEOM* target, const char* className,
                          const std::function<void(DBLKWriter&)>& write) {
  ZEventBase* routine = target->CreateEvent(className, -1);
  // The callers assert on the null result, so a class name that is not registered fails the test
  // there.
  if (!routine) return nullptr;
  Properties block;
  write(block);
  block.WriteGroup();
  DBLK data = block.Read();
  DBREAD reader(data);
  routine->ReadProperties(&reader);
  // Init and start follow the properties, because a routine sets itself up from what it has read.
  routine->CallTimed(EVENT_INIT, 0, 0);
  routine->CallTimed(EVENT_START, 0, 0);
  return routine;
}

// Writes the refs as one table of four bytes each, lowest byte first: 0x01020304 becomes 04 03 02
// 01. An empty list still writes an entry of size 0, which keeps the entries after it in their
// places.
void WriteRefs(DBLKWriter& w, std::initializer_list<u32> refs) {
  std::vector<u8> bytes;
  for (u32 ref : refs)
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(u8(ref >> shift));
  w.WritePayload(DBLK_GEOMREFTAB, bytes.data(), u32(bytes.size()));
}

}  // namespace

TEST_F(ProjectileTest, ABulletFiresAShotActivationGeom) {
  ShotTarget* vase = AddTarget("Vase", {995.0f, -50.0f, -50.0f}, {1005.0f, 50.0f, 50.0f}, Solid);
  ZGEOM* intact = Add("Intact", "ZSTDOBJ", room);
  // The ref is taken before the shot, since the geom is gone when it is asked for afterwards.
  const u32 intactRef = Ref(intact);
  ASSERT_NE(AttachRoutine(vase, "ZSTDOBJ_ShotActivate",
                          [&](DBLKWriter& w) {
                            WriteRefs(w, {});
                            WriteRefs(w, {intactRef});
                          }),
            nullptr);
  MakeProjectile(bullet, {});
  Frame(FrameTicks);
  Fire(bullet, Bullet());
  EXPECT_FALSE(Alive(intactRef));
}

TEST_F(ProjectileTest, ABulletBreaksAShatterGeom) {
  ShotTarget* vase = AddTarget("Vase", {995.0f, -50.0f, -50.0f}, {1005.0f, 50.0f, 50.0f}, Solid);
  ZGROUP* pieces = AddGroup("Pieces", room);
  Add("Shard", "ZSTDOBJ", pieces);
  ASSERT_NE(AttachRoutine(vase, "ZSTDOBJ_Shatter",
                          [&](DBLKWriter& w) {
                            w.WriteGeomRef(Ref(pieces));
                            w.WriteLong(0);
                            w.WriteGeomRef(0);
                          }),
            nullptr);
  // Attaching the routine has hidden the pieces. Without this check, pieces that were visible from
  // the start would pass the last expectation.
  ASSERT_TRUE(pieces->GetNode()->Has(ZBaseGeom::Hidden));
  MakeProjectile(bullet, {});
  Frame(FrameTicks);
  Fire(bullet, Bullet());
  EXPECT_TRUE(vase->GetNode()->Has(ZBaseGeom::Inactive));
  EXPECT_FALSE(pieces->GetNode()->Has(ZBaseGeom::Hidden));
}

TEST_F(ProjectileTest, ABulletPushesARigidBodyAlongTheShot) {
  ShotTarget* crate = AddTarget("Crate", {990.0f, -10.0f, -10.0f}, {1010.0f, 10.0f, 10.0f}, Solid);
  // Half sizes of 10 around x = 1000 give the same 990 to 1010 as the collision box, so the body
  // and the box that the bullet hits coincide.
  crate->GetNode()->SetBoundSize({10.0f, 10.0f, 10.0f});
  ZMat3 identity;
  identity.SetIdentity();
  crate->SetMatPos(identity, {1000.0f, 0.0f, 0.0f});
  auto* body = dynamic_cast<CRigidBody*>(AttachRoutine(crate, "ZGEOM_QRigidBody", [](DBLKWriter&) {}));
  ASSERT_NE(body, nullptr);
  MakeProjectile(bullet, {});
  Frame(FrameTicks);
  Fire(bullet, Bullet());
  EXPECT_TRUE(body->IsActive());
  ZVec3 velocity{};
  // Adds up the velocities of particles 1 to 4, leaving out index 0. Opposite motions from a spin
  // cancel in the sum, and its x sign tells which way the body moves as a whole.
  for (int i = 1; i <= 4; ++i) velocity += body->GetParticleSystem()->GetParticles()[i].velocity;
  EXPECT_GT(velocity.x, 0.0f) << "pushed along the shot";
}
