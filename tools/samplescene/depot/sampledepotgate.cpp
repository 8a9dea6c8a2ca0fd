#include "tools/samplescene/depot/sampledepotgate.h"

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zboxprimitive.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zlist.h"
#include "tools/samplescene/common/samplescenemeshes.h"
#include "tools/scenewriter/matposkeys.h"
#include "tools/scenewriter/scenewriter.h"
#include "tools/scenewriter/weaponwriter.h"

namespace {

// The hero's team, which the pad watches.
constexpr s32 HeroTeam = 0;
// The logic operator's operator: anything but 1 is OR, true while any trigger reports in.
constexpr s32 OrOperator = 0;
// The gate slides up in a second.
constexpr u32 LiftFrames = 30;

MatPosKeys LiftKeys() {
  MatPosKeys keys{{}, {}, {}, 0, s32(LiftFrames)};
  for (u32 frame = 0; frame <= LiftFrames; ++frame) {
    keys.frames.push_back(frame);
    keys.positions.push_back({0, SampleDepotGate::Lift * float(frame) / float(LiftFrames), 0});
    keys.rotations.push_back({0, 0, 0, 1});
  }
  return keys;
}

}  // namespace

SampleDepotGate::SampleDepotGate(SceneWriter& scene, PrimBufferWriter& prims, int parent) {
  SampleMesh gate;
  gate.Box({0, 0, 0}, GateHalf, 0xFFE0C020);
  m_gate = scene.Add(GateName, GEOMTYPE_ZSTDOBJ, parent);
  scene[m_gate].primitive = gate.Write(prims, 0);
  scene[m_gate].position = {GateX, 0, RoadZ};
  scene[m_gate].nodeFlags = ZBaseGeom::Dynamic;
  scene[m_gate].routines = {{"MatPosAnim", 0.0f}};
  m_open = scene.AddMessage(OpenMessage);
  SampleMesh pad;
  pad.Quad({-PadHalf.x, 1, -PadHalf.z}, {2 * PadHalf.x, 0, 0}, {0, 0, 2 * PadHalf.z}, 0xFFE0C020);
  m_padMesh = pad.Write(prims, 0);
}

void SampleDepotGate::AddTrigger(SceneWriter& scene, int parent, int hero, const std::vector<int>& vehicles) {
  m_hero = hero;
  m_vehicles = vehicles;
  m_pad = scene.Add(PadName, GEOMTYPE_ZSTDOBJ, parent);
  scene[m_pad].primitive = m_padMesh;
  scene[m_pad].position = PadAt;
  m_enter = scene.AddMessage("OrActivate");
  m_box = scene.Add(std::string(PadName) + "Box", ZBoxPrimitive::TypeId, parent);
  scene[m_box].position = PadAt + ZVec3{0, PadHalf.y, 0};
  scene[m_box].nodeFlags = ZBaseGeom::Hidden;
  scene[m_box].routines = {{"ZGEOM_CheckInsideByType", 0.0f}};
  m_tracker = scene.Add("TrackLinkObjects", ZLIST::TypeId);
  // The characters' sight is the list's too: the guards see the hero by it.
  scene[m_tracker].routines = {{"EntityTracker", 0.0f}, {"ZLIST_CheckVisible", 0.0f}};
  m_openers = scene.Add("RoadGateOpeners", ZLIST::TypeId);
  m_logic = scene.Add("RoadGateLogic", GEOMTYPE_ZGROUP);
  scene[m_logic].opensLevel = false;
  scene[m_logic].routines = {{"ZGEOM_LogicOperatorEvaluatorTriggerFunctions", 0.0f}};
}

void SampleDepotGate::Finish(SceneWriter& scene) const {
  scene[m_gate].properties = SceneWriter::Block([&](DBLKWriter& w) { WriteOneShotKeysSection(w, m_open); });
  GiveKeys(scene, m_gate, LiftKeys());
  // The box's own section, then the trigger's: the team, enter (none on leaving), to the box
  // itself, and the logic operator told too.
  const ZVec3 half = PadHalf;
  const u32 logic = scene.GeomRef(m_logic);
  scene[m_box].properties = SceneWriter::Block([&](DBLKWriter& w) {
    for (float value : {half.x, half.y, half.z}) w.WriteFloat(value);
    w.WriteGroup();
    w.WriteLong(HeroTeam);
    w.WriteMsg(m_enter);
    w.WriteMsg(0);
    w.WriteLong(0);
    w.WriteGeomRef(logic);
    w.WriteGroup();
  });
  scene[m_tracker].properties = SceneWriter::Block([&](DBLKWriter& w) {
    WeaponWriter::WriteRefTab(w, {scene.GeomRef(m_hero)});
    w.WriteGroup();
    w.WriteGroup();
    w.WriteGroup();
  });
  std::vector<u32> openers = {scene.GeomRef(m_gate)};
  for (int vehicle : m_vehicles) openers.push_back(scene.GeomRef(vehicle));
  scene[m_openers].properties = SceneWriter::Block([&](DBLKWriter& w) {
    WeaponWriter::WriteRefTab(w, openers);
    w.WriteGroup();
  });
  // The group's section (empty), then the operator's: the list as target, the open message when
  // true and none when false, the OR counter's messages (its defaults), no counted list, the AND
  // counter's defaults, and OR.
  const u32 target = scene.GeomRef(m_openers);
  scene[m_logic].properties = SceneWriter::Block([&](DBLKWriter& w) {
    w.WriteGroup();
    w.WriteGeomRef(target);
    w.WriteMsg(m_open);
    w.WriteMsg(0);
    w.WriteMsg(m_enter);
    w.WriteMsg(scene.AddMessage("OrDeactivate"));
    w.WriteLong(0);
    w.WriteMsg(scene.AddMessage("AndActivate"));
    w.WriteMsg(scene.AddMessage("AndDeactivate"));
    w.WriteLong(OrOperator);
    w.WriteGroup();
  });
}
