#include "tools/samplescene/depot/sampledepotsewer.h"

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zgroup.h"
#include "tools/samplescene/common/samplescenemeshes.h"
#include "tools/scenewriter/matposkeys.h"
#include "tools/scenewriter/scenewriter.h"

namespace {

constexpr float LidHalf = 45;
// The lid slides aside in a third of a second: it lies aside before the hero has climbed in, as the
// sewer menu then opens and holds the game.
constexpr u32 SlideFrames = 10;

u32 WriteShaft(PrimBufferWriter& prims) {
  SampleMesh shaft;
  shaft.Quad({-LidHalf, 1, -LidHalf}, {2 * LidHalf, 0, 0}, {0, 0, 2 * LidHalf}, 0xFF101010);
  return shaft.Write(prims, 0);
}

u32 WriteLid(PrimBufferWriter& prims) {
  SampleMesh lid;
  lid.Box({0, 0, 0}, {LidHalf, 2, LidHalf}, 0xFF505860);
  return lid.Write(prims, 0);
}

}  // namespace

SampleDepotSewer::SampleDepotSewer(SceneWriter& scene, PrimBufferWriter& prims, int parent) {
  m_opener = scene.Add("Sewers", GEOMTYPE_ZGROUP, parent);
  scene[m_opener].position = At;
  scene[m_opener].routines = {{"ZGEOM_OpenSewer", 0.0f}};
  scene[scene.Add("ManholeShaft", GEOMTYPE_ZSTDOBJ, m_opener)].primitive = WriteShaft(prims);
  m_lid = scene.Add(LidName, GEOMTYPE_ZSTDOBJ, m_opener);
  scene[m_lid].primitive = WriteLid(prims);
  scene[m_lid].nodeFlags = ZBaseGeom::Dynamic;
  scene[m_lid].routines = {{"MatPosAnim", 0.0f}};
  m_activate = scene.AddMessage("Activate");
}

void SampleDepotSewer::Finish(SceneWriter& scene) const {
  scene[m_lid].properties =
      SceneWriter::Block([&](DBLKWriter& w) { WriteOneShotKeysSection(w, m_activate); });
  GiveKeys(scene, m_lid, StraightKeys({Slide, 0, 0}, SlideFrames));
  // The group's section (empty), then the opener's: its entrances.
  const u32 lid = scene.GeomRef(m_lid);
  scene[m_opener].properties = SceneWriter::Block([lid](DBLKWriter& w) {
    w.WriteGroup();
    w.WriteGeomRef(lid);
    w.WriteGroup();
  });
}
