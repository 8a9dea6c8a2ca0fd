#include "tools/samplescene/depot/sampledepotheli.h"

#include <cmath>

#include "engine/Skein_Engine/scriptopcodes.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zboxprimitive.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zshape.h"
#include "engine/geomsextend/zitemtemplateammo.h"
#include "engine/geomsextend/zitemweapon.h"
#include "engine/shared/vehicles/zheli.h"
#include "tools/samplescene/common/samplescenemeshes.h"
#include "tools/samplescene/common/samplescriptbuilder.h"
#include "tools/samplescene/depot/sampledepotnames.h"
#include "tools/scenewriter/scenewriter.h"
#include "tools/scenewriter/weaponwriter.h"

namespace {

using namespace ScriptOp;
using Label = PpoAssembler::Label;
using Heli = SampleDepotHeli;

constexpr u32 MovingNodeFlags = ZBaseGeom::Dynamic | ZBaseGeom::RoomAssign;
// The craft's nose is its x axis: the fuselage, the tail boom behind it and the rotor on top.
constexpr ZVec3 CannonAt = {150, -30, 0};
constexpr ZVec3 PilotAt = {90, 10, 0}, PilotHalf = {30, 25, 25};
constexpr float WingGunsAside = 70, WingGunsBelow = -20;
// The loop's points: the ellipse in LoopKeys segments.
constexpr int LoopKeys = 8;
// The craft's speeds along its loop (units a second, squared for the rates) and in curves.
constexpr float Acceleration = 100, Deceleration = 100, CurveSpeed = Heli::Cruise;

// Method indices of "Heli_if": its own sixteen, then the spline mover's, then "Geom_If"'s.
constexpr u16 SetAttackModeMethod = 10;
constexpr u16 SetTargetMethod = 11;
constexpr u16 MoverMethods = 16;
constexpr u16 SetSpeedParamsMethod = MoverMethods + 0;
constexpr u16 GetPathRefMethod = MoverMethods + 5;
constexpr u16 SetDestinationMethod = MoverMethods + 8;
constexpr u16 SetNextPathMethod = MoverMethods + 10;
constexpr u16 MakeObjectActiveMethod = 34;  // Scene_If
constexpr u16 MakeObjectInactiveMethod = 35;

u32 WriteCraft(PrimBufferWriter& prims) {
  constexpr u32 Olive = 0xFF3E4A34, Dark = 0xFF202420;
  SampleMesh craft;
  craft.Box({40, 0, 0}, {110, 45, 45}, Olive);        // the fuselage
  craft.Box({110, 15, 0}, {35, 25, 40}, 0xFF6A8090);  // the canopy
  craft.Box({-170, 15, 0}, {110, 12, 12}, Olive);     // the tail boom
  craft.Box({-275, 45, 0}, {15, 40, 5}, Olive);       // the fin
  craft.Box({20, 55, 0}, {8, 10, 8}, Dark);           // the mast
  craft.Box({20, 67, 0}, {260, 2, 12}, Dark);         // the rotor's blades
  craft.Box({20, 67, 0}, {12, 2, 260}, Dark);
  for (float side : {-1.0f, 1.0f})  // the wing guns' pods
    craft.Box({20, WingGunsBelow, side * WingGunsAside}, {40, 10, 10}, Dark);
  return craft.Write(prims, 0);
}

// The ellipse of the loop as a closed spline: its last key is its first.
std::vector<ZShapeKey> LoopKeysOfEllipse() {
  constexpr float Step = 6.2831853f / LoopKeys;
  // A cubic segment follows an arc of a radians closely with its controls 4/3 tan(a/4) along the
  // tangents (per radian of the ellipse's parameter).
  const float reach = 4.0f / 3.0f * std::tan(Step / 4);
  const ZVec3 centre = Heli::LoopCentre + ZVec3{0, Heli::Height, 0};
  auto point = [&](int i) {
    const float t = Step * float(i);
    return centre + ZVec3{Heli::LoopHalfX * std::cos(t), 0, Heli::LoopHalfZ * std::sin(t)};
  };
  auto tangent = [&](int i) {
    const float t = Step * float(i);
    return ZVec3{-Heli::LoopHalfX * std::sin(t), 0, Heli::LoopHalfZ * std::cos(t)} * reach;
  };
  std::vector<ZShapeKey> keys;
  for (int i = 0; i < LoopKeys; ++i)
    keys.push_back({point(i), point(i) + tangent(i), point(i + 1) - tangent(i + 1)});
  keys.push_back({point(0), point(0), point(0)});
  return keys;
}

// The craft's script: sets off round its loop, which it takes again at every end; every look it
// attacks the hero while he lives in its zone, and stops once he has left it. It holds the flak
// (switched off) from its start until its first attack.
class HeliCode : public SampleScriptBuilder {
 public:
  HeliCode() : SampleScriptBuilder("SampleDepotHeli") {
    m_heli = OwnInterface("Heli_if");
    m_geom = OwnInterface("Geom_If");
    m_zone = Imported("Zone");
    m_flak = Imported("Flak");
    m_loop = m_s.DataWord();
    m_hero = m_s.DataWord();
    m_attacking = m_s.DataWord();
    Label main = m_s.NewLabel(), look = m_s.NewLabel(), away = m_s.NewLabel();
    EnterMain(main);
    m_s.Bind(main);
    Load(m_flak);
    CallShared("Scene_If", "MakeObjectInactive", MakeObjectInactiveMethod, CallWord(0, 1, true));
    for (float value : {Heli::Cruise, Acceleration, Deceleration, CurveSpeed}) m_s.Op(PUSHF).F32(value);
    CallOn(m_heli, "SetSpeedParams", SetSpeedParamsMethod, CallWord(0, 4));
    CallOn(m_heli, "GetPathRef", GetPathRefMethod, CallWord(1, 0));
    Store(m_loop);
    Sleep(Heli::SetOffDelay);
    m_s.Op(PUSHF).F32(1.0f);
    PushInt(0);  // no braking at the loop's end
    CallOn(m_heli, "SetDestination", SetDestinationMethod, CallWord(0, 2));
    m_s.Bind(look);
    Sleep(Heli::LookInterval);
    // The loop follows itself from its start once its end is reached.
    Load(m_loop);
    m_s.Op(PUSHF).F32(0.0f);
    CallOn(m_heli, "SetNextPath", SetNextPathMethod, CallWord(0, 2));
    JumpUnlessHeroAliveInside(m_geom, m_zone, m_hero, away);
    Load(m_hero);
    CallOn(m_heli, "SetTarget", SetTargetMethod, CallWord(0, 1));
    Load(m_attacking);
    JumpIfTrue(look);
    Attack(true);
    Jump(look);
    m_s.Bind(away);
    Load(m_attacking);
    JumpIfFalse(look);
    Attack(false);
    Jump(look);
  }

 private:
  void Attack(bool on) {
    PushInt(on ? 1 : 0);
    CallOn(m_heli, "SetAttackMode", SetAttackModeMethod, CallWord(0, 1));
    PushInt(on ? 1 : 0);
    Store(m_attacking);
    Print(on ? Heli::AttackText : Heli::PatrolText);
    if (!on) return;
    Load(m_flak);
    CallShared("Scene_If", "MakeObjectActive", MakeObjectActiveMethod, CallWord(0, 1, true));
  }

  u32 m_heli = 0, m_geom = 0, m_zone = 0, m_flak = 0, m_loop = 0, m_hero = 0, m_attacking = 0;
};

}  // namespace

SampleDepotHeli::SampleDepotHeli(SceneWriter& scene, PrimBufferWriter& prims, int parent) {
  const std::vector<ZShapeKey> keys = LoopKeysOfEllipse();
  m_loop = scene.Add("HeliLoop", GEOMTYPE_ZSHAPE, parent);
  scene[m_loop].nodeFlags = ZBaseGeom::Hidden;
  scene[m_loop].primitive = prims.Shape(keys);
  // The shape's section chain: the geom's and its own, both empty.
  scene[m_loop].properties = SceneWriter::Block([](DBLKWriter& w) {
    w.WriteGroup();
    w.WriteGroup();
  });

  // The zone: a box from the road's far side to the north wall.
  const float depth = SampleDepotNames::HalfYard - ZoneNear;
  m_zone = scene.Add("HeliZone", ZBoxPrimitive::TypeId, parent);
  scene[m_zone].position = {0, ZoneTop / 2, ZoneNear + depth / 2};
  scene[m_zone].nodeFlags = ZBaseGeom::Hidden;
  scene[m_zone].properties = SceneWriter::Block([=](DBLKWriter& w) {
    for (float half : {SampleDepotNames::HalfYard, ZoneTop / 2, depth / 2}) w.WriteFloat(half);
    w.WriteGroup();
  });

  m_heli = scene.Add(HeliName, ZHeli::TypeId, parent);
  scene[m_heli].position = keys[0].position;
  scene[m_heli].nodeFlags = MovingNodeFlags;
  scene[scene.Add("Body", GEOMTYPE_ZSTDOBJ, m_heli)].primitive = WriteCraft(prims);
  const int cannon = scene.Add("Cannon_PosBox", GEOMTYPE_ZSTDOBJ, m_heli);
  scene[cannon].position = CannonAt;
  scene[cannon].nodeFlags = ZBaseGeom::Hidden;
  const int pilot = scene.Add("PilotBox", ZBoxPrimitive::TypeId, m_heli);
  scene[pilot].position = PilotAt;
  scene[pilot].properties = SceneWriter::Block([](DBLKWriter& w) {
    for (float half : {PilotHalf.x, PilotHalf.y, PilotHalf.z}) w.WriteFloat(half);
    w.WriteGroup();
  });
  for (const char* gun : {"WingGun_R", "WingGun_L"}) {
    const int index = scene.Add(gun, GEOMTYPE_ZGROUP, m_heli);
    const float side = gun[8] == 'R' ? -1.0f : 1.0f;
    scene[index].position = {60, WingGunsBelow, side * WingGunsAside};
  }
  // The nose cannon and the five barrels of each wing gun are made as the craft starts.
  scene.ReserveObjects(ZItemWeapon::TypeId, 1 + 2 * ZHeli::BarrelsPerGun);

  // The guns' templates: the round, its ammunition and the gun, inactive beside the craft.
  const int armoury = scene.Add("HeliArmoury", GEOMTYPE_ZGROUP, parent);
  m_round = scene.Add("HeliRound", GEOMTYPE_ZGROUP, armoury);
  scene[m_round].routines = {{"Projectile", 0.0f}};
  m_ammo = scene.Add("HeliRounds", ZItemTemplateAmmo::TypeId, armoury);
  for (int index : {m_round, m_ammo}) scene[index].nodeFlags = ZBaseGeom::Inactive;
  m_gun = WeaponWriter::AddMountedGun(scene, armoury, GunName, {0, 0, 20});
}

void SampleDepotHeli::Finish(SceneWriter& scene, int flak, u32 soundSet) const {
  const WeaponWriter::Firing firing = {
      .magazine = 100, .nearDamage = RoundDamage, .farDamage = RoundDamage, .shotsPerMinute = ShotsPerMinute};
  scene[m_round].properties = WeaponWriter::RoundBlock();
  scene[m_ammo].properties = WeaponWriter::AmmoBlock(scene.GeomRef(m_round), firing);
  scene[m_gun].properties = WeaponWriter::RifleBlock(scene.GeomRef(m_ammo), 0, 0, firing);
  const u32 loop = scene.GeomRef(m_loop), gun = scene.GeomRef(m_gun);
  // The sections: the group's, the spline mover's (its loop, no seers, its sound set) and the
  // craft's (the guns' template, no rockets).
  scene[m_heli].properties = SceneWriter::Block([=](DBLKWriter& w) {
    w.WriteGroup();
    w.WriteGeomRef(loop);
    w.WriteGeomRef(0);
    w.WriteSndRef(soundSet);
    w.WriteGroup();
    w.WriteGeomRef(gun);
    w.WriteGroup();
  });
  scene[m_heli].script =
      SampleScriptBlock(HeliScript, {{"Zone", scene.GeomRef(m_zone)}, {"Flak", scene.GeomRef(flak)}});
}

bool SampleDepotHeli::WriteScripts(const std::string& projectFolder) {
  return WriteSampleScript(projectFolder, HeliScript, HeliCode().File());
}
