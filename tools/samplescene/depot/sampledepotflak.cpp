#include "tools/samplescene/depot/sampledepotflak.h"

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zallocmany.h"
#include "engine/geomsbase/zboxprimitive.h"
#include "engine/geomsbase/zgeomtimeoutdelete.h"
#include "engine/geomsbase/zgroup.h"
#include "tools/samplescene/common/samplescenemeshes.h"
#include "tools/scenewriter/scenewriter.h"

namespace {

using Flak = SampleDepotFlak;

constexpr float PuffHalf = 35;

u32 WriteGun(PrimBufferWriter& prims) {
  constexpr u32 Grey = 0xFF4C5048, Dark = 0xFF1C1C1C;
  SampleMesh gun;
  gun.Box({0, 25, 0}, {70, 25, 70}, Grey);                                           // the mount
  gun.Box({0, 75, 0}, {35, 25, 35}, Grey);                                           // the breech
  for (float side : {-1.0f, 1.0f}) gun.Box({side * 15, 190, 0}, {6, 100, 6}, Dark);  // the barrels, up
  return gun.Write(prims, 0);
}

u32 WritePuff(PrimBufferWriter& prims) {
  SampleMesh puff;
  puff.Box({0, 0, 0}, {PuffHalf, PuffHalf, PuffHalf}, 0xFF302C28);
  puff.Box({0, 0, 0}, {PuffHalf * 0.5f, PuffHalf * 1.2f, PuffHalf * 0.5f}, 0xFF806040);
  return puff.Write(prims, 0);
}

}  // namespace

SampleDepotFlak::SampleDepotFlak(SceneWriter& scene, PrimBufferWriter& prims, int parent) {
  const int gun = scene.Add("FlakGun", GEOMTYPE_ZSTDOBJ, parent);
  scene[gun].primitive = WriteGun(prims);
  scene[gun].position = GunAt;

  m_box = scene.Add(BoxName, ZBoxPrimitive::TypeId, parent);
  scene[m_box].position = BoxAt;
  scene[m_box].nodeFlags = ZBaseGeom::Hidden;
  scene[m_box].routines = {{"ZGEOM_ZLWFlak", 0.0f}};

  m_burst = scene.AddMessage(BurstName);
  m_pool = scene.Add("FlakBursts", GEOMTYPE_ZALLOCMANY, parent);
  // The puffs not handed out wait switched off in the pool, by the gun.
  scene[m_pool].position = GunAt;
  const u32 puff = WritePuff(prims);
  for (int i = 0; i < Bursts; ++i) {
    const int burst = scene.Add(BurstName, GEOMTYPE_ZGROUP, m_pool);
    scene[burst].routines = {{"TimeOutDelete", 0.0f}};
    scene[scene.Add("Puff", GEOMTYPE_ZSTDOBJ, burst)].primitive = puff;
    m_bursts.push_back(burst);
  }
}

void SampleDepotFlak::Finish(SceneWriter& scene) const {
  // The box's own section, then the flak's: no geom to explode, the pool as the explosion, the
  // intervals, in the air (not dropped to the ground), and no mission variables to switch it off.
  const u32 pool = scene.GeomRef(m_pool);
  scene[m_box].properties = SceneWriter::Block([=](DBLKWriter& w) {
    for (float half : {BoxHalf.x, BoxHalf.y, BoxHalf.z}) w.WriteFloat(half);
    w.WriteGroup();
    w.WriteGeomRef(0);
    w.WriteGeomRef(pool);
    w.WriteFloat(MinInterval);
    w.WriteFloat(RandomInterval);
    w.WriteBool(false);
    for (int i = 0; i < 4; ++i) w.WriteString("");
    w.WriteGroup();
  });
  // The pool's section after the group's: its copies, the message it gives the one it hands out,
  // and its own children as the copies.
  const u32 burst = m_burst;
  scene[m_pool].properties = SceneWriter::Block([=](DBLKWriter& w) {
    w.WriteGroup();
    w.WriteLong(Bursts);
    w.WriteMsg(burst);
    w.WriteGeomRef(pool);
    w.WriteGroup();
  });
  // A burst's section after the group's: it switches itself off BurstSeconds after it was handed out.
  for (int index : m_bursts)
    scene[index].properties = SceneWriter::Block([=](DBLKWriter& w) {
      w.WriteGroup();
      w.WriteFloat(BurstSeconds);
      w.WriteMsg(burst);
      w.WriteLong(ZGEOM_TimeOutDelete::SwitchOff);
      w.WriteLong(0);  // not from the start
      w.WriteGroup();
    });
}
