#include "tools/samplescene/depot/sampledepotbanner.h"

#include "engine/geomsbase/zgroup.h"
#include "tools/samplescene/common/samplescenemeshes.h"
#include "tools/samplescene/common/samplescenetextures.h"
#include "tools/scenewriter/clothwriter.h"
#include "tools/scenewriter/scenewriter.h"

namespace {

constexpr float PoleHalf = 5, ArmHalf = 4;
constexpr u32 PoleColour = 0xFF383838;
// The banner: 9 x 11 vertices 16 units apart, 128 wide and 160 long, hung a little in from the pole
// so that the arm's box, which pins it, holds its whole top row.
constexpr ClothWriter::Grid BannerGrid = {9, 11, 16};
constexpr float BannerInset = 10;

u32 WritePole(PrimBufferWriter& prims) {
  SampleMesh pole;
  pole.Box({0, 0, 0}, {PoleHalf, SampleDepotBanner::PoleHeight / 2, PoleHalf}, PoleColour);
  return pole.Write(prims, 0);
}

// The arm, from the pole's top along +x; its origin is the pole's axis at the arm's underside.
u32 WriteArm(PrimBufferWriter& prims) {
  SampleMesh arm;
  const float half = SampleDepotBanner::ArmLength / 2;
  arm.Box({half, 0, 0}, {half + PoleHalf, ArmHalf, ArmHalf}, PoleColour);
  return arm.Write(prims, 0);
}

}  // namespace

SampleDepotBanner::SampleDepotBanner(SceneWriter& scene, PrimBufferWriter& prims, int parent) {
  const int pole = scene.Add("BannerPole", GEOMTYPE_ZSTDOBJ, parent);
  scene[pole].primitive = WritePole(prims);
  scene[pole].position = PoleAt;
  const float armBottom = PoleHeight - 2 * ArmHalf;
  m_arm = scene.Add("BannerArm", GEOMTYPE_ZSTDOBJ, parent);
  scene[m_arm].primitive = WriteArm(prims);
  scene[m_arm].position = PoleAt + ZVec3{0, armBottom, 0};
  const u32 mesh = ClothWriter::Mesh(prims, BannerGrid, SampleTextureSign);
  m_block = ClothWriter::Block(prims, BannerGrid, 1, mesh);
  m_cloth =
      ClothWriter::Add(scene, ClothName, parent, PoleAt + ZVec3{BannerInset, armBottom + ArmHalf, 0}, mesh);
}

void SampleDepotBanner::Finish(SceneWriter& scene) const {
  ClothWriter::Cloth cloth;
  cloth.wind = Wind;
  cloth.pinBoxes = {scene.GeomRef(m_arm)};
  scene[m_cloth].properties = ClothWriter::Properties(cloth, m_block);
}
