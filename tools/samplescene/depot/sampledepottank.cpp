#include "tools/samplescene/depot/sampledepottank.h"

#include <cmath>
#include <numbers>

#include "engine/Skein_Engine/scriptopcodes.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zshape.h"
#include "engine/geomsextend/zitemtemplateammo.h"
#include "engine/geomsextend/zitemweapon.h"
#include "engine/shared/vehicles/ztank.h"
#include "tools/samplescene/common/sampleblast.h"
#include "tools/samplescene/common/samplescenemeshes.h"
#include "tools/samplescene/common/samplescriptbuilder.h"
#include "tools/samplescene/depot/sampledepotvehicles.h"
#include "tools/scenewriter/scenewriter.h"
#include "tools/scenewriter/weaponwriter.h"

namespace {

using namespace ScriptOp;
using Label = PpoAssembler::Label;
using Tank = SampleDepotTank;

constexpr u32 MovingNodeFlags = ZBaseGeom::Dynamic | ZBaseGeom::RoomAssign;
// The hull's half size and the turret's place on its roof; the cannon's muzzle in the turret's frame.
constexpr ZVec3 HullHalf = {110, 40, 200};
constexpr float TurretHeight = 80;
constexpr ZVec3 CannonAt = {0, 30, 230};
// The road wheels in the hull's frame (z forward, x across).
constexpr float WheelsAt = 140, Track = 120, WheelRadius = 30;

// Method indices of "Tank_If" and of "Geom_If".
constexpr u16 SetCannonTargetMethod = 2;
constexpr u16 SetCannonFireMethod = 4;

// A shell: a rifle's round (the projectile's section) that also explodes where it hits and shakes the
// camera then: the projectile tells its own object of the impact.
std::vector<u8> ShellBlock(u32 impact) {
  return SceneWriter::Block([impact](DBLKWriter& w) {
    WeaponWriter::WriteRoundSections(w);
    SampleBlast{Tank::Radius, Tank::InnerRadius, Tank::MaxDamage, Tank::ShakeAmplitude}.WriteSections(w,
                                                                                                      impact);
  });
}

u32 WriteHull(PrimBufferWriter& prims) {
  constexpr u32 Olive = 0xFF4A5A38;
  SampleMesh hull;
  hull.Box({0, HullHalf.y + 10, 0}, HullHalf, Olive);
  // The tracks along both sides.
  for (float side : {-1.0f, 1.0f})
    hull.Box({side * (HullHalf.x + 15), WheelRadius + 5, 0}, {15, WheelRadius + 5, HullHalf.z + 10},
             0xFF202020);
  return hull.Write(prims, 0);
}

u32 WriteTurret(PrimBufferWriter& prims) {
  SampleMesh turret;
  turret.Box({0, 20, 0}, {75, 20, 90}, 0xFF55653F);
  turret.Box({0, CannonAt.y, 160}, {7, 7, 80}, 0xFF252525);  // the barrel, ahead along z
  return turret.Write(prims, 0);
}

u32 WriteWheel(PrimBufferWriter& prims) {
  SampleMesh wheel;
  wheel.Box({0, 0, 0}, {10, WheelRadius, WheelRadius}, 0xFF181818);
  return wheel.Write(prims, 0);
}

// The looks the script holds fire for once it has given the turret its target: the time the turret
// takes at most to come round, half a turn from rest, accelerating and braking at its rate
// (2 sqrt(pi / acceleration)), in whole looks.
int TurretRoundLooks() {
  const float seconds = 2.0f * std::sqrt(std::numbers::pi_v<float> / ZTank::TurretTurnAcceleration);
  return int(std::ceil(seconds / Tank::LookInterval));
}

// The tank's script: every look it asks for the hero and his distance; in reach it gives the turret
// him as its target, counts the looks he has been its target and fires once they exceed
// TurretRoundLooks, logging the look it opens fire on; out of reach it ceases fire and starts the
// count anew.
class TankCode : public SampleScriptBuilder {
 public:
  TankCode() : SampleScriptBuilder("SampleDepotTank") {
    m_tank = OwnInterface("Tank_If");
    m_geom = OwnInterface("Geom_If");
    m_self = m_s.DataWord();
    m_hero = m_s.DataWord();
    m_aimed = m_s.DataWord();
    Label main = m_s.NewLabel(), look = m_s.NewLabel(), rest = m_s.NewLabel(), firing = m_s.NewLabel();
    EnterMain(main);
    m_s.Bind(main);
    StoreSelf(m_geom, m_self);
    m_s.Bind(look);
    Sleep(Tank::LookInterval);
    FindHero(m_hero);
    DistanceBetween(m_self, m_hero);
    m_s.Op(PUSHF).F32(Tank::Reach).Op(GTF);
    JumpIfTrue(rest);
    Load(m_hero);
    CallOn(m_tank, "SetCannonTarget", SetCannonTargetMethod, CallWord(0, 1));
    AimedMoreThan(TurretRoundLooks());
    JumpIfTrue(firing);
    Load(m_aimed);
    PushInt(1);
    m_s.Op(ADDI);
    Store(m_aimed);
    AimedMoreThan(TurretRoundLooks());
    JumpIfFalse(look);
    Print(Tank::OpensFireText);
    m_s.Bind(firing);
    Fire(true);
    Jump(look);
    m_s.Bind(rest);
    Fire(false);
    PushInt(0);
    Store(m_aimed);
    Jump(look);
  }

 private:
  // Pushes whether the hero has been the turret's target for more than the looks given.
  void AimedMoreThan(int looks) {
    Load(m_aimed);
    PushInt(looks);
    m_s.Op(GTI);
  }

  void Fire(bool on) {
    PushInt(on ? 1 : 0);
    CallOn(m_tank, "SetCannonFire", SetCannonFireMethod, CallWord(0, 1));
  }

  u32 m_tank = 0, m_geom = 0, m_self = 0, m_hero = 0, m_aimed = 0;
};

}  // namespace

SampleDepotTank::SampleDepotTank(SceneWriter& scene, PrimBufferWriter& prims, int parent) {
  m_lane = scene.Add("TankLane", GEOMTYPE_ZSHAPE, parent);
  scene[m_lane].nodeFlags = ZBaseGeom::Hidden;
  scene[m_lane].primitive =
      prims.Shape(SampleDepotVehicles::StraightLane(TankAt, TankAt + ZVec3{LaneLength, 0, 0}));
  // The shape's section chain: the geom's and its own, both empty.
  scene[m_lane].properties = SceneWriter::Block([](DBLKWriter& w) {
    w.WriteGroup();
    w.WriteGroup();
  });

  m_tank = scene.Add(TankName, ZTank::TypeId, parent);
  scene[m_tank].position = TankAt;
  scene[m_tank].nodeFlags = MovingNodeFlags;
  scene[scene.Add("Body", GEOMTYPE_ZSTDOBJ, m_tank)].primitive = WriteHull(prims);
  const u32 wheel = WriteWheel(prims);
  for (const char* slot : {"FrontLeft_01", "FrontRight_01", "BackLeft_01", "BackRight_01"}) {
    const std::string name = std::string("Tank_") + slot;
    const int index = scene.Add(name, GEOMTYPE_ZSTDOBJ, m_tank);
    const bool left = name.find("Left") != std::string::npos, front = name.find("Front") != std::string::npos;
    scene[index].position = {left ? -Track : Track, WheelRadius, front ? WheelsAt : -WheelsAt};
    scene[index].primitive = wheel;
  }
  // The turret group turns; its mesh is the child "Turret", the weapons sit at the boxes.
  const int turret = scene.Add("Tank_Turret", GEOMTYPE_ZGROUP, m_tank);
  scene[turret].position = {0, 2 * HullHalf.y + 10 + TurretHeight - 60, 0};
  scene[scene.Add("Turret", GEOMTYPE_ZSTDOBJ, turret)].primitive = WriteTurret(prims);
  for (const char* box : {"Cannon_PosBox", "MachineGun_PosBox"}) {
    const int index = scene.Add(box, GEOMTYPE_ZSTDOBJ, turret);
    scene[index].position = CannonAt;
    scene[index].nodeFlags = ZBaseGeom::Hidden;
  }
  // The cannon is made as the tank starts.
  scene.ReserveObjects(ZItemWeapon::TypeId, 1);

  // The cannon's templates: the shell, its ammunition and the gun, inactive beside the tank.
  const int armoury = scene.Add("TankArmoury", GEOMTYPE_ZGROUP, parent);
  m_round = scene.Add("TankShell", GEOMTYPE_ZGROUP, armoury);
  scene[m_round].routines = {{"Projectile", 0.0f}, {"Explode", 0.0f}, {"ShakeCamera", 0.0f}};
  m_shells = scene.Add("TankShells", ZItemTemplateAmmo::TypeId, armoury);
  for (int index : {m_round, m_shells}) scene[index].nodeFlags = ZBaseGeom::Inactive;
  m_cannon = WeaponWriter::AddMountedGun(scene, armoury, CannonName, {0, 0, 20});
}

void SampleDepotTank::Finish(SceneWriter& scene, u32 soundSet) const {
  const WeaponWriter::Firing firing = {
      .magazine = 10, .nearDamage = MaxDamage, .farDamage = MaxDamage, .shotsPerMinute = ShellsPerMinute};
  scene[m_round].properties = ShellBlock(scene.AddMessage("EXPLODE_Explode_Impact"));
  scene[m_shells].properties = WeaponWriter::AmmoBlock(scene.GeomRef(m_round), firing);
  scene[m_cannon].properties = WeaponWriter::RifleBlock(scene.GeomRef(m_shells), 0, 0, firing);
  const u32 lane = scene.GeomRef(m_lane), cannon = scene.GeomRef(m_cannon);
  // The sections: the group's, the spline mover's (its lane, no seers, its sound set), the vehicle's
  // and the tank's (no machine gun, the cannon).
  scene[m_tank].properties = SceneWriter::Block([=](DBLKWriter& w) {
    w.WriteGroup();
    w.WriteGeomRef(lane);
    w.WriteGeomRef(0);
    w.WriteSndRef(soundSet);
    w.WriteGroup();
    w.WriteGroup();
    w.WriteGeomRef(0);
    w.WriteGeomRef(cannon);
    w.WriteGroup();
  });
  scene[m_tank].script = SampleScriptBlock(TankScript, {});
}

bool SampleDepotTank::WriteScripts(const std::string& projectFolder) {
  return WriteSampleScript(projectFolder, TankScript, TankCode().File());
}
