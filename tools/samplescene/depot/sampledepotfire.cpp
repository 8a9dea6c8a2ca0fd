/*
 * Builds the burning barrel in one pass: two local helpers turn boxes into mesh records in prims,
 * and Add hangs those records on new scene objects. None of the properties written refers to
 * another scene object, so no later finishing step is needed. Barrel, fire and light are all
 * placed from BarrelAt and must move together.
 */
#include "tools/samplescene/depot/sampledepotfire.h"

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zlight.h"
#include "tools/samplescene/common/samplescenemeshes.h"
#include "tools/samplescene/common/samplescenerooms.h"
#include "tools/scenewriter/scenewriter.h"

namespace {

constexpr ZVec3 BarrelHalf = {25, 45, 25};

u32 WriteBarrel(PrimBufferWriter& prims) {
  SampleMesh barrel;
  barrel.Box({0, 0, 0}, BarrelHalf, 0xFF603020);
  // The flames: a bright core in a wider, darker blaze.
  barrel.Box({0, 2 * BarrelHalf.y, 0}, {20, 18, 20}, 0xFFFF8010);
  // Narrower than the blaze (10 against 20) but taller (30 against 18), so the core shows above
  // it.
  barrel.Box({0, 2 * BarrelHalf.y, 0}, {10, 30, 10}, 0xFFFFE040);
  return barrel.Write(prims, 0);
}

u32 WriteFireVolume(PrimBufferWriter& prims) {
  SampleMesh volume;
  volume.Box({0, 0, 0}, SampleDepotFire::FireHalf, 0xFFFF8010);
  return volume.Write(prims, 0);
}

}  // namespace

int SampleDepotFire::Add(SceneWriter& scene, PrimBufferWriter& prims, int parent) {
  // The level's fire controller, which the fire sources find as they start: it burns who stands in
  // a fire. It has no particle system for flames on the burning.
  const int controller = scene.Add("FireControl", GEOMTYPE_ZGROUP);
  scene[controller].opensLevel = false;
  scene[controller].routines = {{"FireController", 0.0f}};
  // Order matters: the group's own empty section, then the controller's, where reference 0 means
  // no particle system.
  scene[controller].properties = SceneWriter::Block([](DBLKWriter& w) {
    w.WriteGroup();
    w.WriteGeomRef(0);
    w.WriteGroup();
  });

  const int barrel = scene.Add(BarrelName, GEOMTYPE_ZSTDOBJ, parent);
  scene[barrel].primitive = WriteBarrel(prims);
  scene[barrel].position = BarrelAt;
  const int fire = scene.Add(FireName, GEOMTYPE_ZSTDOBJ, parent);
  scene[fire].primitive = WriteFireVolume(prims);
  // FireHalf is 40 against the barrel's 25, so the fire reaches 15 units past each side.
  scene[fire].position = BarrelAt;
  scene[fire].nodeFlags = ZBaseGeom::Hidden;
  scene[fire].routines = {{"FireDamageBox", 0.0f}};
  scene[fire].properties = SceneWriter::Block([](DBLKWriter& w) { w.WriteGroup(); });
  const int light = scene.Add("BarrelLight", GEOMTYPE_ZOMNILIGHT, parent);
  scene[light].primitive =
      prims.Light(LIGHTKIND_POINT, PrimBufferWriter::PointLight(0xFFFF9030, 1.5f, 60, 500));
  // Puts the light at height 2 * 45 + 40 = 130.
  scene[light].position = BarrelAt + ZVec3{0, 2 * BarrelHalf.y + 40, 0};
  scene[light].properties = SampleRooms::LightProperties(false, false);
  return light;
}
