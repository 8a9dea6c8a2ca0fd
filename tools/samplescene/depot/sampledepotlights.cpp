#include "tools/samplescene/depot/sampledepotlights.h"

#include <cmath>
#include <numbers>

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zlight.h"
#include "engine/geomsbase/zlist.h"
#include "tools/samplescene/common/samplescenemeshes.h"
#include "tools/samplescene/common/samplescenerooms.h"
#include "tools/scenewriter/matposkeys.h"
#include "tools/scenewriter/scenewriter.h"
#include "tools/scenewriter/weaponwriter.h"

namespace {

constexpr const char* ListName = "SearchLights";
// The beam: how far it reaches and its half angle (radians), which the watching routine takes as
// the cone it sees in.
constexpr float Range = 900, FallOff = 0.35f, HotSpot = 0.25f;
// The routine's properties: the factor on the cone, no alarm sound, and how long an alarm holds.
constexpr float ConeScale = 1, AlarmSeconds = 2;
// The looping keys run at 30 a second.
constexpr float KeysPerSecond = 30;

// The light points straight down: its forward axis (the matrix's first row) is -y.
constexpr ZMat3 Down = {{{0, -1, 0}, {0, 0, 1}, {1, 0, 0}}};

u32 WriteHousing(PrimBufferWriter& prims) {
  SampleMesh housing;
  housing.Box({0, 0, 0}, {25, 20, 25}, 0xFF404850);
  housing.Box({0, -4, 0}, {18, 4, 18}, 0xFFFFF4C0);  // the lens
  return housing.Write(prims, 0);
}

// The gantry the light slides along: two posts and a beam across them, over the fence.
u32 WriteGantry(PrimBufferWriter& prims) {
  const ZVec3 at = SampleDepotLights::At;
  const float reach = SampleDepotLights::Sweep + 40;
  SampleMesh gantry;
  for (float z : {at.z - reach, at.z + reach})
    gantry.Box({at.x + 60, 0, z}, {8, at.y / 2 + 30, 8}, 0xFF303030);
  gantry.Box({at.x + 30, at.y + 40, at.z}, {38, 6, reach}, 0xFF303030);
  return gantry.Write(prims, 0);
}

// There and back along z, smoothly, over one period.
MatPosKeys SweepKeys() {
  const u32 frames = u32(SampleDepotLights::Period * KeysPerSecond);
  MatPosKeys keys{{}, {}, {}, 0, s32(frames)};
  for (u32 frame = 0; frame <= frames; ++frame) {
    const float phase = 2 * std::numbers::pi_v<float> * float(frame) / float(frames);
    keys.frames.push_back(frame);
    keys.positions.push_back({0, 0, SampleDepotLights::Sweep * std::sin(phase)});
    keys.rotations.push_back({0, 0, 0, 1});
  }
  return keys;
}

}  // namespace

SampleDepotLights::SampleDepotLights(SceneWriter& scene, PrimBufferWriter& prims, int parent) {
  scene[scene.Add("SearchLightGantry", GEOMTYPE_ZSTDOBJ, parent)].primitive = WriteGantry(prims);
  // Before the light: the scene starts its objects from the last, and the list tells the sweep to
  // stop as it starts.
  m_list = scene.Add(ListName, ZLIST::TypeId, parent);
  scene[m_list].routines = {{"ZLIST_ZLWSearchLightGroup", 0.0f}};
  const int group = scene.Add("SearchLight", GEOMTYPE_ZGROUP, parent);
  m_housing = scene.Add(HousingName, GEOMTYPE_ZSTDOBJ, group);
  scene[m_housing].primitive = WriteHousing(prims);
  scene[m_housing].position = At;
  m_light = scene.Add(LightName, GEOMTYPE_ZSPOTLIGHT, group);
  scene[m_light].primitive =
      prims.Light(LIGHTKIND_SPOT, SampleRooms::SpotLight(0xFFFFF0C0, Range, FallOff, HotSpot));
  scene[m_light].position = At;
  scene[m_light].matrix = Down;
  for (int slides : {m_housing, m_light}) {
    scene[slides].nodeFlags |= ZBaseGeom::Dynamic;
    scene[slides].routines = {{"MatPosAnim", 0.0f}};
  }
}

void SampleDepotLights::Finish(SceneWriter& scene) const {
  // The sweep starts on the watching routine's first "ContinueAnim", the housing's and the light's in
  // the same frame; it stops on the routine's "StopAnim" at the scene's start, which comes before the
  // scene's clock has run.
  const u32 sweep = scene.AddMessage("ContinueAnim");
  scene[m_housing].properties = SceneWriter::Block([&](DBLKWriter& w) { WriteLoopingKeysSection(w, sweep); });
  // The light's section (not in its room's bounds), then its sweep's.
  scene[m_light].properties = SceneWriter::Block([&](DBLKWriter& w) {
    for (s32 value : {0, 0, 0}) w.WriteLong(value);
    w.WriteGroup();
    w.WriteGroup();  // the spot light's own section, empty
    WriteLoopingKeysSection(w, sweep);
  });
  for (int slides : {m_housing, m_light}) GiveKeys(scene, slides, SweepKeys());
  // The list's members, then the watching routine's section.
  scene[m_list].properties = SceneWriter::Block([&](DBLKWriter& w) {
    WeaponWriter::WriteRefTab(w, {scene.GeomRef(m_light)});
    w.WriteGroup();
    w.WriteFloat(ConeScale);
    w.WriteLong(0);
    w.WriteFloat(AlarmSeconds);
    w.WriteGroup();
  });
}
