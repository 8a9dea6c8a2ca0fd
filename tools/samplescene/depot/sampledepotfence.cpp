#include "tools/samplescene/depot/sampledepotfence.h"

#include "LWBackground/zlwheromovementopenfence.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zboxprimitive.h"
#include "engine/geomsbase/zgroup.h"
#include "tools/samplescene/common/samplescenemeshes.h"
#include "tools/scenewriter/matposkeys.h"
#include "tools/scenewriter/scenewriter.h"
#include "tools/scenewriter/weaponwriter.h"

namespace {

constexpr u32 FenceColour = SampleDepotFence::FenceColour;
constexpr float FenceHeight = 180, Post = 4;
// The leaf's half size across the way and where it stands past the handle, in the leaf's frame.
constexpr float LeafHalfWidth = 100, LeafOffset = 40;
// The leaf slides aside in two seconds.
constexpr u32 SlideFrames = 60;

// The leaf's frame puts the hero's handle point at HandleAt.
ZVec3 LeafAt() { return SampleDepotFence::HandleAt - ZLWHeroMovementOpenFence::HandlePoint; }

u32 WriteLeaf(PrimBufferWriter& prims) {
  const ZVec3 handle = ZLWHeroMovementOpenFence::HandlePoint;
  SampleMesh leaf;
  leaf.Box({handle.x + LeafOffset, 0, handle.z}, {Post, FenceHeight / 2, LeafHalfWidth}, 0xFF90A0B0);
  return leaf.Write(prims, 0);
}

// The pen's fence: its west side leaves the way the leaf closes, the other three are whole.
u32 WriteFence(PrimBufferWriter& prims) {
  const ZVec3 at = SampleDepotFence::PenAt, half = SampleDepotFence::PenHalf;
  const float gapFrom = SampleDepotFence::HandleAt.z - LeafHalfWidth,
              gapTo = SampleDepotFence::HandleAt.z + LeafHalfWidth;
  const float west = at.x - half.x;
  SampleMesh fence;
  fence.Box({at.x + half.x, 0, at.z}, {Post, FenceHeight / 2, half.z}, FenceColour);
  fence.Box({at.x, 0, at.z - half.z}, {half.x, FenceHeight / 2, Post}, FenceColour);
  fence.Box({at.x, 0, at.z + half.z}, {half.x, FenceHeight / 2, Post}, FenceColour);
  const float southEnd = at.z - half.z, northEnd = at.z + half.z;
  fence.Box({west, 0, (southEnd + gapFrom) / 2}, {Post, FenceHeight / 2, (gapFrom - southEnd) / 2},
            FenceColour);
  fence.Box({west, 0, (gapTo + northEnd) / 2}, {Post, FenceHeight / 2, (northEnd - gapTo) / 2}, FenceColour);
  return fence.Write(prims, 0);
}

}  // namespace

SampleDepotFence::SampleDepotFence(SceneWriter& scene, PrimBufferWriter& prims, int parent) {
  scene[scene.Add("PenFence", GEOMTYPE_ZSTDOBJ, parent)].primitive = WriteFence(prims);
  m_cage = scene.Add(CageName, ZBoxPrimitive::TypeId, parent);
  scene[m_cage].position = PenAt + ZVec3{0, PenHalf.y, 0};
  scene[m_cage].nodeFlags = ZBaseGeom::Hidden;
  scene[m_cage].routines = {{"ZGEOM_Cage", 0.0f}};
  m_gate = scene.Add(GateName, GEOMTYPE_ZGROUP, parent);
  scene[m_gate].routines = {{"ZGEOM_FenceGate", 0.0f}};
  m_leaf = scene.Add(LeafName, GEOMTYPE_ZSTDOBJ, m_gate);
  scene[m_leaf].primitive = WriteLeaf(prims);
  scene[m_leaf].position = LeafAt();
  scene[m_leaf].nodeFlags = ZBaseGeom::Dynamic;
  scene[m_leaf].routines = {{"MatPosAnim", 0.0f}};
  m_activate = scene.AddMessage("Activate");
}

void SampleDepotFence::WhenOpened(SceneWriter& scene, int target, const char* message) {
  m_target = target;
  m_opened = scene.AddMessage(message);
}

void SampleDepotFence::Finish(SceneWriter& scene) const {
  scene[m_leaf].properties =
      SceneWriter::Block([&](DBLKWriter& w) { WriteOneShotKeysSection(w, m_activate); });
  GiveKeys(scene, m_leaf, StraightKeys({0, 0, Slide}, SlideFrames));
  scene[m_cage].properties = SceneWriter::Block([](DBLKWriter& w) {
    for (float value : {PenHalf.x, PenHalf.y, PenHalf.z}) w.WriteFloat(value);
    w.WriteGroup();
    w.WriteGroup();
  });
  // The group's section (empty), then the gate's: a text and a number it does not use, under
  // current, the leaf, who is told it opened and with what, and no prisoners or linked objects.
  const std::vector<u32> told = m_target < 0 ? std::vector<u32>{} : std::vector<u32>{scene.GeomRef(m_target)};
  scene[m_gate].properties = SceneWriter::Block([&](DBLKWriter& w) {
    w.WriteGroup();
    w.WriteString("");
    w.WriteLong(0);
    w.WriteLong(1);
    w.WriteGeomRef(scene.GeomRef(m_leaf));
    WeaponWriter::WriteRefTab(w, told);
    w.WriteMsg(m_opened);
    w.WriteGroup();
  });
}
