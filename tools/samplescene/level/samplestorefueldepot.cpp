#include "tools/samplescene/level/samplestorefueldepot.h"

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zgeomtimeoutdelete.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zlist.h"
#include "tools/samplescene/common/samplec4.h"
#include "tools/samplescene/common/samplescenemeshes.h"
#include "tools/samplescene/common/samplescenerooms.h"
#include "tools/scenewriter/localewriter.h"
#include "tools/scenewriter/scenewriter.h"
#include "tools/scenewriter/weaponwriter.h"

namespace {

using Depot = SampleStoreFuelDepot;

// Two upright tanks side by side, a red band round each, on a low concrete footing; a pump between.
constexpr ZVec3 TankHalf = {40, 55, 35};
constexpr float TankSpacing = 60;
constexpr u32 TankColour = 0xFFB8C0A8, BandColour = 0xFFC03020, FootingColour = 0xFF8C8C84;
constexpr u32 BurntColour = 0xFF2C2420, SootColour = 0xFF141010;
// The tanks go a moment after the burn message, with the blast's flash.
constexpr float TanksGoAfter = 0.1f;

u32 WriteTanks(PrimBufferWriter& prims, ObjectCollisionWriter& collision) {
  SampleMesh tanks;
  tanks.Box({0, 0, 0}, {2 * TankSpacing, 6, TankHalf.z + 8}, FootingColour);
  for (float x : {-TankSpacing, TankSpacing}) {
    tanks.Box({x, 6, 0}, TankHalf, TankColour);
    tanks.Box({x, 6 + TankHalf.y, 0}, {TankHalf.x + 1, 8, TankHalf.z + 1}, BandColour);
  }
  tanks.Box({0, 6, -TankHalf.z + 8}, {10, 30, 8}, BandColour);
  return tanks.Write(prims, 0, &collision);
}

// What is left: the footing blackened, the tanks' torn stumps and soot spread over the floor.
u32 WriteWreck(PrimBufferWriter& prims) {
  SampleMesh wreck;
  wreck.Box({0, 0, -30}, {2 * TankSpacing + 40, 1, TankHalf.z + 50}, SootColour);
  wreck.Box({0, 0, 0}, {2 * TankSpacing, 6, TankHalf.z + 8}, BurntColour);
  for (float x : {-TankSpacing, TankSpacing}) wreck.Box({x, 6, 0}, {TankHalf.x, 14, TankHalf.z}, BurntColour);
  return wreck.Write(prims, 0);
}

}  // namespace

SampleStoreFuelDepot::SampleStoreFuelDepot(SceneWriter& scene, PrimBufferWriter& prims,
                                           ObjectCollisionWriter& collision,
                                           std::vector<SampleRooms::SolidObject>& solids, int store,
                                           const ZVec3& storeAt, int bindings) {
  m_trigger = scene.AddMessage("FuelDepotHit");
  m_burn = scene.AddMessage("FuelDepotBurn");
  m_depot = scene.Add(Name, GEOMTYPE_ZGROUP, store);
  scene[m_depot].position = TanksAt - storeAt;
  scene[m_depot].routines = {{"ZGEOM_CTargetObtained", 0.0f}};
  m_tanks = scene.Add(TanksName, GEOMTYPE_ZSTDOBJ, m_depot);
  scene[m_tanks].primitive = WriteTanks(prims, collision);
  scene[m_tanks].nodeFlags = ZBaseGeom::RoomAssign | SampleSolidClasses;
  scene[m_tanks].routines = {{"TimeOutDelete", 0.0f}};
  solids.push_back({m_tanks, storeAt});
  m_wreck = scene.Add(WreckName, GEOMTYPE_ZSTDOBJ, m_depot);
  scene[m_wreck].primitive = WriteWreck(prims);
  scene[m_wreck].nodeFlags = ZBaseGeom::Hidden;
  scene[m_wreck].routines = {{"ZGEOM_LightToggle", 0.0f}};
  m_targets = scene.Add("FuelDepotParts", ZLIST::TypeId, m_depot);
  m_bombBox = SampleC4::AddBombBox(scene, -1, BombBoxName, BombBoxAt, BombBoxHalf);
  m_damage = SampleC4::AddVolume(scene, -1, "FuelDepotDamageBox", DamageAt, DamageHalf);
  m_c4 = std::make_unique<SampleC4>(scene, prims, -1, bindings,
                                    SampleC4::Blast{BlastRadius, BlastInnerRadius, BlastDamage, BlastShake});
  m_c4->AddPickup(scene, store, PickupName, PickupAt - storeAt);
}

SampleStoreFuelDepot::~SampleStoreFuelDepot() = default;

void SampleStoreFuelDepot::Finish(SceneWriter& scene) const {
  const u32 targets = scene.GeomRef(m_targets);
  // The group's own section, then the target's: the variable, the notice, the trigger the bomb box
  // sends, the burn message to the list of the tanks and their shells; no message of its own; charisma.
  scene[m_depot].properties = SceneWriter::Block([&](DBLKWriter& w) {
    w.WriteGroup();
    w.WriteString(MissionVar);
    w.WriteString(NoticeKey);
    w.WriteMsg(m_trigger);
    w.WriteMsg(m_burn);
    w.WriteGeomRef(targets);
    w.WriteMsg(0);
    w.WriteLong(1);
    w.WriteGroup();
  });
  scene[m_targets].properties = SceneWriter::Block([&](DBLKWriter& w) {
    WeaponWriter::WriteRefTab(w, {scene.GeomRef(m_tanks), scene.GeomRef(m_wreck)});
    w.WriteGroup();
  });
  // The tanks switch themselves off on the burn message.
  scene[m_tanks].properties = SceneWriter::Block([&](DBLKWriter& w) {
    w.WriteFloat(TanksGoAfter);
    w.WriteMsg(m_burn);
    w.WriteLong(ZGEOM_TimeOutDelete::SwitchOff);
    w.WriteLong(0);  // not from the start
    w.WriteGroup();
  });
  // The shells stay hidden until the burn message shows them, and stay.
  scene[m_wreck].properties = SceneWriter::Block([&](DBLKWriter& w) {
    WeaponWriter::WriteRefTab(w, {scene.GeomRef(m_wreck)});
    w.WriteLong(1);  // off from the start
    w.WriteMsg(m_burn);
    w.WriteMsg(0);
    w.WriteBool(false);
    for (int i = 0; i < 4; ++i) w.WriteFloat(0);
    w.WriteGeomRef(0);
    w.WriteLong(0);  // no sound
    w.WriteLong(0);
    w.WriteGroup();
  });
  scene[m_bombBox].properties = SampleC4::BombBoxProperties(
      {BombBoxHalf, BombBoxHitPoints, scene.GeomRef(m_depot), m_trigger}, {scene.GeomRef(m_damage)});
  scene[m_damage].properties = SampleC4::VolumeProperties(DamageHalf);
  m_c4->Finish(scene);
}

void SampleStoreFuelDepot::AddLocale(LocaleNode& root) {
  root.Leaf(NoticeKey, NoticeText);
  root.Node("Items").Node("ShortNames").Leaf(SampleC4::TemplateName, SampleC4::ShortName);
}
