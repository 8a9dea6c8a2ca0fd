// Helicopters over a flat floor on a straight path: hovering level, tilting toward the path's
// acceleration only and never past the thrust limit, pitching forward in attack mode, the wing-gun
// and rocket cadence, the hits that reach the craft's script, the ground probe and its dust, the
// missing parts, and the record.
#include "engine/shared/vehicles/zheli.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/eventsbase/zprojectilehit.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsextend/zitemtemplateweapon.h"
#include "engine/geomsextend/zitemweapon.h"
#include "engine/shared/moveutils/cmovealongpath.h"
#include "tests/vehicles/cartestsupport.h"

// A helicopter that notes what it hears; a height above the ground set here replaces the probe.
class RecordingHeli : public ZHeli {
 public:
  using ZHeli::ZHeli;
  void* OnMessage(u32 message, uword data) override {
    // Noted before the base class handles it, so a message that the craft sends itself during the
    // handling comes later in the list.
    heard.push_back(message);
    return ZHeli::OnMessage(message, data);
  }
  float GetHeightAboveGround() override {
    if (fixedHeight < 0.0f) return ZHeli::GetHeightAboveGround();
    // The member is written as well as the return value, so code that reads the stored height sees
    // the same number as the caller.
    m_heightAboveGround = fixedHeight;
    return fixedHeight;
  }
  std::vector<u32> heard;
  // Below zero the real probe is used. Zero already counts as a set height.
  float fixedHeight = -1.0f;
};

// A weapon that notes the engine times at which its trigger is pulled.
class HeliTestWeapon : public ZItemWeapon {
 public:
  using ZItemWeapon::ZItemWeapon;
  bool IsTemplateKind(ZItemTemplate*) override { return true; }
  // The base class is not called, so a pulled trigger leaves nothing but these notes. The time is
  // the engine's tick count, which lets the tests compare intervals exactly.
  bool SetState(s32 state, CCom*) override {
    states.push_back(state);
    if (state == IS_ACTIVATE) shots.push_back(SysInterface->GetEngineTime());
    return true;
  }
  std::vector<s32> states;
  std::vector<ZTime> shots;
};

class HeliTestWeaponTemplate : public ZItemTemplateWeapon {
 public:
  using ZItemTemplateWeapon::ZItemTemplateWeapon;
  // Ties the template to the weapon class above: the items made from it are HeliTestWeapons, which
  // the fixture's Weapon cast relies on.
  const char* GetItemClassName() override { return "HeliTestWeapon"; }
};

// A weapon template whose scope a test sets, for the hits.
class ScopedTemplate : public ZItemTemplateWeapon {
 public:
  using ZItemTemplateWeapon::ZItemTemplateWeapon;
  bool HasScope() override { return scope; }
  bool scope = true;
};

ZGEOM_CLASSINFO(RecordingHeli, "ZHeli", 0x2F7E01, 0);
ZGEOM_CLASSINFO(HeliTestWeapon, "ZItemWeapon", 0x2F7E02, 0);
ZGEOM_CLASSINFO(HeliTestWeaponTemplate, "ZItemTemplateWeapon", 0x2F7E03, 0);
ZGEOM_CLASSINFO(ScopedTemplate, "ZItemTemplateWeapon", 0x2F7E04, 0);

namespace {

constexpr float PathLength = 40000.0f;
const ZVec3 PilotBoxAt = {0.0f, 100.0f, 300.0f};
const ZVec3 PilotBoxHalf = {60.0f, 40.0f, 60.0f};
// The height of a unit vector is the cosine of its lean from the vertical, so the arc cosine of
// the smallest height allowed is the largest angle.
const float ThrustLimitAngle = std::acos(ZHeli::MinThrustHeight);

// Rounding can push the quotient just past 1, where acos would give NaN, so it is clamped first.
// The vector must not have zero length. The angle has no sign: it tells how far a vector leans but
// not which way.
float TiltOf(const ZVec3& v) { return std::acos(std::clamp(v.y / v.Length(), -1.0f, 1.0f)); }

// What a test's craft is built with. The defaults give it guns and a pilot box but no rockets.
struct HeliParts {
  bool weapons = true;
  int rockets = 0;
  bool pilotBox = true;
};

class HeliTest : public CarTestBase {
 protected:
  // The helicopter's sound set: the rotor and the gun-fire loops.
  HeliTest() {
    u32 hum = bank.AddWave("RotorHum", 0x201, 3.0f);
    jet = bank.AddSound("HeliJet", hum, 1.0f, 100.0f, 1);
    fire = bank.AddSound("HeliBigFire", hum, 1.0f, 80.0f, 1);
    set = bank.AddSet("Heli", 0, {jet, fire});
    module.SetBank(bank);
  }
  // A helicopter whose straight path runs along z at the height, started and placed on it.
  RecordingHeli* Heli(float height, const HeliParts& parts = {}, const char* name = "Heli") {
    // The child parts are added before the properties are read and the two init calls run, so that
    // the craft finds them when it sets itself up. The path comes last, since placing the craft
    // needs both.
    auto* heli = static_cast<RecordingHeli*>(Add(name, "RecordingHeli"));
    Add("Body", "ZSTDOBJ", heli)->GetNode()->SetBox({0, 0, 0}, {150, 100, 400});
    Add("Heli_Cannon_PosBox", "ZSTDOBJ", heli)->SetPos({0, -50, 450});
    if (parts.pilotBox) {
      ZGEOM* pilot = Add("Heli_PilotBox", "ZSTDOBJ", heli);
      pilot->SetPos(PilotBoxAt);
      pilot->GetNode()->SetBox({0, 0, 0}, PilotBoxHalf);
    }
    Add("WingGun_R01", "ZSTDOBJ", heli)->SetPos({200, -40, 100});
    Add("WingGun_L01", "ZSTDOBJ", heli)->SetPos({-200, -40, 100});
    // Rockets share one name and alternate between the sides: even ones hang at x 250, odd ones at
    // -250.
    for (int i = 0; i < parts.rockets; ++i)
      Add("WingRocket01", "ZSTDOBJ", heli)->SetPos({i % 2 ? -250.0f : 250.0f, -40, 0});
    // The values must be written in the order in which the craft reads them, with the group marks
    // between the sections.
    Properties properties;
    properties.WriteGroup();  // the group's section
    properties.WriteGeomRef(0);
    properties.WriteGeomRef(0);
    properties.WriteSndRef(set);
    properties.WriteGroup();  // the mover's section
    // A zero reference stands for no template, and the craft then goes without these weapons.
    properties.WriteGeomRef(parts.weapons ? Ref(gunTemplate) : 0);
    properties.WriteGeomRef(parts.rockets ? Ref(rocketTemplate) : 0);
    properties.WriteGroup();
    DBLK block = properties.Read();
    heli->ReadProperties(&block);
    heli->PreInit();
    heli->PostInit();
    ZSHAPE* path = Road({{0, height, 0},
                         {0, height, PathLength / 4},
                         {0, height, PathLength / 2},
                         {0, height, PathLength * 3 / 4},
                         {0, height, PathLength}},
                        "Flight");
    heli->SetPath(Ref(path), 0.0f);
    // 0.05 of a path 40000 long puts the craft 2000 from its start, with plenty of road left for
    // the longer flights.
    heli->InitAt(0.05f);
    heli->PlaceOnSpline();
    return heli;
  }
  // The clock moves on before the craft is updated, so each update sees the new time. Tests of the
  // firing cadence pass shorter frames to get finer steps.
  void Fly(ZHeli* heli, int frames = 1, ZTime ticks = CarFrameTicks) {
    for (int i = 0; i < frames; ++i) {
      Frame(ticks);
      heli->FrameUpdate();
    }
  }
  static void Cruise(ZHeli* heli, float speed, float acceleration) {
    heli->SetSpeedParams(speed, acceleration, 100000.0f, speed);
    heli->SetDestination(1.0f, false);
  }
  // Gives null for a missing item or one of another class, so tests assert on the result before
  // they use it.
  static HeliTestWeapon* Weapon(ZItem* item) { return dynamic_cast<HeliTestWeapon*>(item); }
  // The same draw for every random number from now on.
  void DrawAlways(float value) {
    // The draws are a finite queue and not a setting, so the number pushed must outlast what the
    // test consumes.
    for (int i = 0; i < 20000; ++i) system->Push({value});
  }
  static u16 Msg(const char* name) { return EngineMessageId(name); }
  static int Count(const std::vector<u32>& heard, u32 message) {
    return int(std::count(heard.begin(), heard.end(), message));
  }

  ZSoundObject* Sound(u32 id) { return module.sound->GetSoundObject(id); }

  u32 jet = 0, fire = 0;
  // These initializers run after the CarTestBase constructor and before the body of this one, so
  // Add already works here and the templates exist before a craft is built.
  ZGEOM* gunTemplate = Add("HeliGun", "HeliTestWeaponTemplate");
  ZGEOM* rocketTemplate = Add("HeliRocket", "HeliTestWeaponTemplate");
};

TEST_F(HeliTest, OnAStoppedPathTheCraftHoversLevelOnThePathPoint) {
  RecordingHeli* heli = Heli(1000.0f);
  Fly(heli, 128);
  EXPECT_NEAR(heli->GetThrustDirection().y, 1.0f, 1e-6f);
  EXPECT_NEAR(heli->GetUp().y, 1.0f, 1e-6f);
  EXPECT_NEAR((heli->GetCachedPos() - heli->GetPath()->GetWorldPos()).Length(), 0.0f, 1e-2f);
  EXPECT_NEAR(heli->GetVelocity().Length(), 0.0f, 1e-2f);
  EXPECT_NEAR(heli->GetFacing().z, 1.0f, 1e-4f) << "facing along the path";
}

TEST_F(HeliTest, AtConstantSpeedTheCraftTiltsOnlyTowardThePathsAcceleration) {
  RecordingHeli* heli = Heli(1000.0f);
  // At 500 a second squared the craft needs two seconds to reach 1000, so the first 64 frames lie
  // wholly within the acceleration.
  Cruise(heli, 1000.0f, 500.0f);
  // Speeding up at 500 a second squared: the thrust leans forward by atan(500 / 1000).
  Fly(heli, 64);
  ZVec3 n = heli->GetThrustDirection();
  EXPECT_NEAR(n.x, 0.0f, 1e-3f);
  EXPECT_NEAR(TiltOf(n), std::atan(0.5f), 0.02f);
  EXPECT_GT(n.z, 0.0f) << "toward the way it speeds up";
  EXPECT_GT(heli->GetUp().z, 0.0f);
  // At cruise speed the thrust stands up again, and so in time does the craft.
  Fly(heli, 6 * 64);
  // Two seconds of speeding up and five at 1000 cover about 6000, which from 2000 ends near 8000,
  // far from the end of the path where it would have to brake.
  EXPECT_NEAR(heli->GetPath()->GetSpeed(), 1000.0f, 1e-3f);
  EXPECT_NEAR(heli->GetThrustDirection().y, 1.0f, 1e-4f);
  EXPECT_NEAR(heli->GetUp().y, 1.0f, 1e-3f);
  EXPECT_NEAR((heli->GetCachedPos() - heli->GetPath()->GetWorldPos()).Length(), 0.0f, 0.1f);
}

TEST_F(HeliTest, TheUpAxisNeverLeansPastTheThrustLimit) {
  RecordingHeli* heli = Heli(1000.0f);
  // Speeding up at 5000 a second squared asks for a lean of 79 degrees.
  Cruise(heli, 1e6f, 5000.0f);
  float steepest = 0.0f;
  // 200 frames are a little over three seconds. At 5000 a second squared that gives a speed of
  // about 15600, far below the one asked for, and takes the craft to about 26400 of 40000, so it
  // keeps accelerating throughout.
  for (int i = 0; i < 200; ++i) {
    Fly(heli);
    EXPECT_GE(heli->GetThrustDirection().y, ZHeli::MinThrustHeight - 1e-5f);
    steepest = std::max(steepest, TiltOf(heli->GetUp()));
  }
  EXPECT_LE(steepest, ThrustLimitAngle + 1e-3f);
  // Without a lower bound the test would also pass for a craft that never leans.
  EXPECT_GT(steepest, ThrustLimitAngle * 0.5f) << "the acceleration did lean it";
}

TEST_F(HeliTest, InAttackModeTheNosePitchesDownBy45DegreesAt3500LessTheTilt) {
  RecordingHeli* heli = Heli(1000.0f);
  // Replaces the probe, because the path is at 1000 and the full 45 degrees belong to a height of
  // 3500.
  heli->fixedHeight = 3500.0f;
  Fly(heli);
  heli->SetAttackMode(true);
  for (int i = 0; i < 40; ++i) {
    // Read before the frame, as the pitch is worked out from the up axis the craft had when the
    // frame began. A level craft gets the full 45 degrees, and one that already leans 10 gets 35.
    float tilt = TiltOf(heli->GetUp());
    Fly(heli);
    ZVec3 n = heli->GetThrustDirection();
    EXPECT_NEAR(TiltOf(n), 0.7853982f - tilt, 1e-3f) << "frame " << i;
    // TiltOf gives an angle without a direction, so the sign of this product tells forward from
    // backward.
    EXPECT_GT(Vec3Dot(n, heli->GetFacing()), 0.0f) << "forward, nose down";
  }
  EXPECT_GT(TiltOf(heli->GetUp()), 0.05f);
}

TEST_F(HeliTest, TheRightClusterFiresOneBarrelEvery184TicksInTurnAndTheLeftOneLater) {
  RecordingHeli* heli = Heli(1000.0f);
  DrawAlways(0.5f);
  heli->SetAttackMode(true);
  // Frames of 8 ticks divide 184 evenly into 23, so the shots fall exactly on frames and 23 times
  // 11 frames hold eleven of them. Frames of 16 ticks would not hit the interval.
  Fly(heli, 23 * 11, 8);
  std::vector<std::pair<ZTime, int>> right;
  std::vector<ZTime> left;
  for (int i = 0; i < ZHeli::BarrelsPerGun; ++i) {
    HeliTestWeapon* barrel = Weapon(heli->GetRightBarrel(i));
    ASSERT_NE(barrel, nullptr) << log.text();
    for (ZTime shot : barrel->shots) right.push_back({shot, i});
    for (ZTime shot : Weapon(heli->GetLeftBarrel(i))->shots) left.push_back(shot);
  }
  // The shots were gathered barrel by barrel. Sorting the pairs by time puts them in firing order
  // and keeps the barrel's number with each shot.
  std::sort(right.begin(), right.end());
  std::sort(left.begin(), left.end());
  ASSERT_EQ(right.size(), 11u);
  for (size_t i = 1; i < right.size(); ++i) {
    EXPECT_EQ(right[i].first - right[i - 1].first, 184);
    // After barrel 4 the turn goes back to barrel 0: the sixth shot, i = 5, gives 5 % 5 = 0.
    EXPECT_EQ(right[i].second, int(i % 5));
  }
  // A draw of 0.5 delays the left cluster by 15.36 ticks: it fires on the frame after.
  ASSERT_GE(left.size(), 2u);
  // 184 plus 15.36 is 199.36, and the next frame of 8 ticks falls at 200.
  for (size_t i = 1; i < left.size(); ++i) EXPECT_EQ(left[i] - left[i - 1], 200);
}

TEST_F(HeliTest, OutOfAttackModeNoBarrelFiresAndTheCannonIsReleased) {
  RecordingHeli* heli = Heli(1000.0f, {true, 2, true});
  Fly(heli, 64);
  for (int i = 0; i < ZHeli::BarrelsPerGun; ++i) EXPECT_TRUE(Weapon(heli->GetRightBarrel(i))->shots.empty());
  EXPECT_TRUE(Weapon(heli->GetRocket(0))->shots.empty());
  HeliTestWeapon* cannon = Weapon(heli->GetCannon());
  ASSERT_NE(cannon, nullptr);
  EXPECT_TRUE(cannon->shots.empty());
  // The cannon is told its state even when it does not fire, so the last one noted must be the
  // released one.
  EXPECT_EQ(cannon->states.back(), IS_NORMAL);
}

// Rockets made, the draw for every random number, the rocket that fires, the ticks between shots.
class RocketTest : public HeliTest,
                   public ::testing::WithParamInterface<std::tuple<int, float, int, ZTime>> {};

TEST_P(RocketTest, ARandomRocketFiresAtRandomIntervalsOfAtMostTwoSeconds) {
  auto [made, draw, fired, interval] = GetParam();
  RecordingHeli* heli = Heli(1000.0f, {true, made, true});
  ASSERT_EQ(heli->GetRocketCount(), made);
  DrawAlways(draw);
  heli->SetAttackMode(true);
  // Four seconds are 4096 ticks, room for two shots even at the longest interval of 2048.
  Fly(heli, 4 * 64);
  for (int i = 0; i < made; ++i) {
    HeliTestWeapon* rocket = Weapon(heli->GetRocket(i));
    ASSERT_NE(rocket, nullptr);
    EXPECT_TRUE(rocket->GetNode()->Has(ZBaseGeom::Hidden));
    // The rocket is the draw times the number made, rounded down: 0.75 of 4 gives rocket 3, and
    // 0.25 of 2 gives rocket 0. A draw of 1 with two rockets would give 2, so it is held at 1.
    if (i != fired) {
      EXPECT_TRUE(rocket->shots.empty()) << "rocket " << i;
      continue;
    }
    ASSERT_GE(rocket->shots.size(), 2u);
    // The interval is the draw times 2048 ticks, carried on to the next frame: 0.25 gives 512,
    // while 0.9 gives 1843.2 and fires at 1856, the next multiple of 16.
    for (size_t s = 1; s < rocket->shots.size(); ++s)
      EXPECT_EQ(rocket->shots[s] - rocket->shots[s - 1], interval);
  }
}

// A draw of exactly 1 with two rockets stays on the last one made.
INSTANTIATE_TEST_SUITE_P(Draws, RocketTest,
                         ::testing::Values(std::make_tuple(2, 1.0f, 1, ZTime(2048)),
                                           std::make_tuple(2, 0.25f, 0, ZTime(512)),
                                           std::make_tuple(4, 0.75f, 3, ZTime(1536)),
                                           std::make_tuple(1, 0.9f, 0, ZTime(1856))));

enum class Shooter { Other, Craft, Gone };
enum class Heard { Nothing, Sniper, Rocket };

// One projectile hit and the script message it should lead to. In the cases below kind 4 can count
// as a sniper hit and kind 7 as a rocket hit.
struct HitCase {
  s32 kind;
  bool scope;
  Shooter shooter;
  float across;  // from the pilot box's centre along x; the box's half width is 60
  Heard heard;
};

class HitTest : public HeliTest, public ::testing::WithParamInterface<HitCase> {};

TEST_P(HitTest, SniperHitsInThePilotBoxAndRocketHitsReachTheCraft) {
  const HitCase& c = GetParam();
  RecordingHeli* heli = Heli(1000.0f);
  auto* weapon = static_cast<ScopedTemplate*>(Add("Gun", "ScopedTemplate"));
  weapon->SetType(c.kind);
  weapon->scope = c.scope;
  ZGEOM* other = Add("Sniper", "ZSTDOBJ");
  ZColiLine line;
  // The offset is added in the craft's own space and then turned into world space, so it runs
  // along the box's side wherever the craft is and however it faces.
  line.hitPoint = heli->LocalToWorldPoint(PilotBoxAt + ZVec3{c.across, 0, 0});
  ZProjectileHitRecord hit;
  hit.query = &line;
  hit.shooter = c.shooter == Shooter::Craft ? Ref(heli) : Ref(other);
  hit.weaponTemplate = Ref(weapon);
  // Deleted only after its reference went into the record, so the craft receives a hit whose
  // shooter can no longer be found.
  if (c.shooter == Shooter::Gone) delete other;
  ZMsgRecord<ZProjectileHitRecord> record(&hit);
  // Drops what was heard while the craft was built, so the counts below cover this hit alone.
  heli->heard.clear();
  heli->ReceiveMessage(Msg("ProjectileHit"), record.Data(), nullptr);
  EXPECT_EQ(Count(heli->heard, Msg("SE_SniperHit")), c.heard == Heard::Sniper ? 1 : 0);
  EXPECT_EQ(Count(heli->heard, Msg("SE_RocketHit")), c.heard == Heard::Rocket ? 1 : 0);
}

// A sniper hit needs the scope, a living shooter other than the craft, and a point inside the box:
// 50 is within the half width of 60, 70 is not. A rocket hit counts even 5000 away from the box,
// but not when the craft fired it.
INSTANTIATE_TEST_SUITE_P(Hits, HitTest,
                         ::testing::Values(HitCase{4, true, Shooter::Other, 50.0f, Heard::Sniper},
                                           HitCase{4, true, Shooter::Other, 70.0f, Heard::Nothing},
                                           HitCase{4, false, Shooter::Other, 0.0f, Heard::Nothing},
                                           HitCase{4, true, Shooter::Craft, 0.0f, Heard::Nothing},
                                           HitCase{4, true, Shooter::Gone, 0.0f, Heard::Nothing},
                                           HitCase{7, false, Shooter::Other, 5000.0f, Heard::Rocket},
                                           HitCase{7, false, Shooter::Craft, 0.0f, Heard::Nothing},
                                           HitCase{2, true, Shooter::Other, 0.0f, Heard::Nothing}));

TEST_F(HeliTest, HitMessagesWithoutTheirRecordsAreIgnored) {
  RecordingHeli* heli = Heli(1000.0f);
  ZVec3 before = heli->GetLastHitPoint();
  heli->heard.clear();
  // The data word is a plain number and no record, so the handler must recognise that and leave
  // the last hit point as it was.
  heli->ReceiveMessage(Msg("ProjectileHit"), 0x1234, nullptr);
  heli->ReceiveMessage(Msg("HitObject"), 0x1234, nullptr);
  EXPECT_EQ(Count(heli->heard, Msg("SE_SniperHit")) + Count(heli->heard, Msg("SE_RocketHit")), 0);
  EXPECT_EQ(heli->GetLastHitPoint(), before);
  ZColiLine line;
  line.hitPoint = {1, 2, 3};
  ZMsgRecord<ZColiLine> record(&line);
  // The same message with a proper record does change the point, which shows that the earlier one
  // was turned down for its data.
  heli->ReceiveMessage(Msg("HitObject"), record.Data(), nullptr);
  EXPECT_EQ(heli->GetLastHitPoint(), (ZVec3{1, 2, 3}));
}

// Height of the path above the floor, dust switched off, the height the probe gives, the dust's
// emission probability after a frame.
class GroundTest : public HeliTest,
                   public ::testing::WithParamInterface<std::tuple<float, bool, float, float>> {};

TEST_P(GroundTest, TheProbeGivesTheHeightAndTheDustThinsWithIt) {
  auto [above, dustOff, height, probability] = GetParam();
  RecordingHeli* heli = Heli(above);
  gameData.tyreDustOff = dustOff ? 1 : 0;
  // The dust's look at the ground (below 0.1), then its angle (0), then the hover.
  system->Push({0.05f, 0.0f});
  Fly(heli);
  EXPECT_NEAR(heli->GetHeight(), height, 0.5f);
  ZEmitterBinding& dust = heli->GetDust();
  // The probability is 1.5 less a thousandth of the height, held at 1: 700 gives 0.8, 1400 gives
  // 0.1, and 300 would give 1.2 and so gives 1.
  EXPECT_NEAR(dust.emissionProbability, probability, 1e-3f);
  // From 2000 up the probe finds no ground and gives its full length of 1500, which is not below
  // ProbeLength. Then, as with the dust switched off, the probability stays at 1 and the offset at
  // zero.
  bool dusty = height < ZHeli::ProbeLength && !dustOff;
  if (!dusty) {
    EXPECT_EQ(dust.positionOffset, (ZVec3{0, 0, 0}));
    return;
  }
  // 200 beside the point below, 40 above the ground.
  ZVec3 point = heli->LocalToWorldPoint(dust.positionOffset);
  EXPECT_NEAR(point.x, 200.0f, 0.5f);
  EXPECT_NEAR(point.y, 40.0f, 0.5f);
  EXPECT_NEAR(heli->LocalToWorldDir(dust.direction).x, 1.0f, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Heights, GroundTest,
                         ::testing::Values(std::make_tuple(1000.0f, false, 1000.0f, 0.5f),
                                           std::make_tuple(700.0f, false, 700.0f, 0.8f),
                                           std::make_tuple(300.0f, false, 300.0f, 1.0f),
                                           std::make_tuple(1400.0f, false, 1400.0f, 0.1f),
                                           std::make_tuple(2000.0f, false, 1500.0f, 1.0f),
                                           std::make_tuple(1000.0f, true, 1000.0f, 1.0f)));

TEST_F(HeliTest, MissingWeaponsAndPilotBoxAreWarnedAboutAndSkipped) {
  RecordingHeli* heli = Heli(1000.0f, {false, 0, false});
  EXPECT_TRUE(log.Contains("WARNING! Heli NO WEAPON"));
  EXPECT_TRUE(log.Contains("WARNING! Heli No Rockets"));
  EXPECT_TRUE(log.Contains("WARNING! Heli HAS NO PilotBox."));
  EXPECT_EQ(heli->GetCannon(), nullptr);
  EXPECT_EQ(heli->GetRightBarrel(0), nullptr);
  heli->SetAttackMode(true);
  // A second in attack mode, so that the firing and aiming code runs with no weapons to work on.
  Fly(heli, 64);
  EXPECT_NEAR(heli->GetCachedPos().y, 1000.0f, 1e-2f);
}

TEST_F(HeliTest, TheWeaponsAimAtTheTargetUntilItGoes) {
  RecordingHeli* heli = Heli(1000.0f, {true, 1, true});
  ZGEOM* target = Add("Target", "ZSTDOBJ");
  target->SetPos({3000, 0, 5000});
  heli->SetTarget(Ref(target));
  EXPECT_EQ(heli->GetTarget(), Ref(target));
  EXPECT_EQ(heli->GetAimer().GetTargetRef(), Ref(target));
  heli->SetAttackMode(true);
  Fly(heli);
  HeliTestWeapon* cannon = Weapon(heli->GetCannon());
  // The value compared is a point in the world, the target's position, and not a reference to the
  // target.
  EXPECT_EQ(cannon->GetAimTargetRef(), (ZVec3{3000, 0, 5000}));
  EXPECT_EQ(cannon->states.back(), IS_ACTIVATE);
  HeliTestWeapon* barrel = Weapon(heli->GetRightBarrel(0));
  // A barrel aims 75 above the target and to the side by half its own x offset, so the barrels'
  // lines spread out: an offset of 200 would aim 100 across. The 75 is taken off in world space
  // before the point is turned into the craft's.
  ZVec3 across = heli->WorldToLocalPoint(barrel->GetAimTargetRef() - ZVec3{0, 75, 0});
  EXPECT_NEAR(across.x, barrel->GetNode()->GetPos().x * 0.5f, 1e-2f);
  EXPECT_EQ(barrel->GetFireMode(), 3);
  delete target;
  // The craft learns that the target is gone during its update, so one frame must pass before both
  // references read 0.
  Fly(heli);
  EXPECT_EQ(heli->GetTarget(), 0u);
  EXPECT_EQ(heli->GetAimer().GetTargetRef(), 0u);
}

TEST_F(HeliTest, TheRotorLoopPlaysOnceWithAPitchThatFollowsThePathSpeed) {
  RecordingHeli* heli = Heli(1000.0f);
  heli->SetRotorPitch(100, 0.5f);
  u32 rotor = heli->StartRotor();
  ASSERT_NE(Sound(rotor), nullptr) << log.text();
  // A second start returns the loop that is already running and adds no new one.
  EXPECT_EQ(heli->StartRotor(), rotor);
  Cruise(heli, 1000.0f, 500.0f);
  Fly(heli, 32);
  float speed = heli->GetPath()->GetSpeed();
  ASSERT_GT(speed, 100.0f);
  // 32 frames at 500 a second squared give a speed of about 250. Half of that, cut to a whole
  // number, plus the base of 100 makes a pitch of about 225.
  EXPECT_EQ(Sound(rotor)->pitch, s32(speed * 0.5f) + 100);
  heli->StopRotor();
  EXPECT_EQ(heli->GetRotorSound(), 0u);
  // The craft forgets the id at once, but the sound itself lives on while it fades, so it is
  // looked up by the id saved earlier.
  EXPECT_TRUE(Sound(rotor)->fading);
}

TEST_F(HeliTest, GunLoopsPlayOnTheGunsInAttackModeAndFadeWhenItEnds) {
  RecordingHeli* heli = Heli(1000.0f);
  heli->SetAttackMode(true);
  Fly(heli);
  // The sound objects are kept by pointer, because the craft's ids go to 0 when attack mode ends
  // and the fading is checked after that.
  ZSoundObject* left = Sound(heli->GetGunSound(true));
  ZSoundObject* right = Sound(heli->GetGunSound(false));
  ASSERT_NE(left, nullptr) << log.text();
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(left->pitch, 25);
  EXPECT_FLOAT_EQ(left->startDelay, 0.1f);
  EXPECT_EQ(right->pitch, 0);
  EXPECT_FLOAT_EQ(right->volumeFactor, heli->GetOcclusionVolume());
  EXPECT_EQ(heli->GetLoopedSounds()->GetCount(), 0) << "the gun loops keep out of the mover's loops";
  u32 kept = heli->GetGunSound(true);
  Fly(heli, 4);
  EXPECT_EQ(heli->GetGunSound(true), kept) << "started once";
  heli->SetAttackMode(false);
  Fly(heli);
  EXPECT_EQ(heli->GetGunSound(true), 0u);
  EXPECT_EQ(heli->GetGunSound(false), 0u);
  EXPECT_TRUE(left->fading);
  EXPECT_FLOAT_EQ(right->fadeRate, right->volume * 10.0f);
}

TEST_F(HeliTest, SavingLoadingAndSavingAgainGivesTheSameBytes) {
  RecordingHeli* heli = Heli(1000.0f, {true, 3, true});
  // HoverRange gives a reference, so this sets the craft's own range to values that the record has
  // to carry.
  heli->HoverRange() = {30, 20, 30};
  heli->SetAttackMode(true);
  Cruise(heli, 800.0f, 400.0f);
  Fly(heli, 40);
  const std::vector<u8> bytes = Saved(*heli);
  // Built with the default parts and so without rockets: the three found after loading can only
  // come from the record.
  RecordingHeli* other = Heli(1000.0f, {}, "Other");
  ASSERT_TRUE(Load(*other, bytes));
  EXPECT_EQ(Saved(*other), bytes);
  EXPECT_EQ(other->GetRocketCount(), 3);
  // The loaded craft points to the very same weapon objects as the first one, so the record
  // carries references to the weapons and loading makes no copies.
  EXPECT_EQ(other->GetRocket(2), heli->GetRocket(2));
  EXPECT_EQ(other->GetRightBarrel(4), heli->GetRightBarrel(4));
  EXPECT_EQ(other->GetUp(), heli->GetUp());
  EXPECT_TRUE(other->IsAttackMode());
}

}  // namespace
