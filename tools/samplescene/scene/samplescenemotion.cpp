#include "tools/samplescene/scene/samplescenemotion.h"

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/zstdlib/dblkwriter.h"
#include "tools/samplescene/common/samplescenemeshes.h"
#include "tools/scenewriter/scenewriter.h"

namespace {

// Moved by their routines: the renderer keeps the placement of a static object from when it first
// drew it.
constexpr u32 MovingNodeFlags = ZBaseGeom::Dynamic | ZBaseGeom::RoomAssign;
// The lantern's two waves on x and on y, degrees per 1/10 s: unlike speeds, so the sway never
// quite repeats.
constexpr float LanternSpeeds[3][2] = {{9, 13}, {17, 23}, {0, 0}};
// The sign's flicker in size, percent of each row at most.
constexpr float SignFlicker = 4;

u32 WriteLantern(PrimBufferWriter& prims) {
  SampleMesh lantern;
  lantern.Box({0, 0, 0}, {12, 18, 12}, 0xFFFFC040);
  lantern.Box({0, 36, 0}, {2, 30, 2}, 0xFF303030);  // the rod it swings on
  return lantern.Write(prims, 0);
}

u32 WriteSign(PrimBufferWriter& prims) {
  SampleMesh sign;
  sign.Box({0, 0, 0}, {70, 25, 4}, 0xFF20A0F0);
  return sign.Write(prims, 0);
}

u32 WriteDrone(PrimBufferWriter& prims) {
  SampleMesh drone;
  drone.Box({0, 0, 0}, {30, 8, 30}, 0xFF808890);
  drone.Box({0, 0, 36}, {6, 6, 6}, 0xFFE03020);  // its nose, forward along local z
  return drone.Write(prims, 0);
}

int AddPiece(SceneWriter& scene, int hall, const char* name, u32 primitive, ZVec3 at, const char* routine) {
  const int index = scene.Add(name, GEOMTYPE_ZSTDOBJ, hall);
  scene[index].primitive = primitive;
  scene[index].position = at;
  scene[index].nodeFlags = MovingNodeFlags;
  scene[index].routines = {{routine, 0.0f}};
  return index;
}

}  // namespace

SampleSceneMotion::SampleSceneMotion(SceneWriter& scene, PrimBufferWriter& prims, int hall) {
  m_lantern = AddPiece(scene, hall, LanternName, WriteLantern(prims), LanternAt, "DiscoMove");
  m_sign = AddPiece(scene, hall, SignName, WriteSign(prims), SignAt, "Noise");
  AddPiece(scene, hall, DroneName, WriteDrone(prims), DroneAt, "KeyConTimed");
}

void SampleSceneMotion::Finish(SceneWriter& scene, int camera) const {
  // An object reads no section of its own: each block is its routine's.
  const u32 cameraRef = scene.GeomRef(camera);
  scene[m_lantern].properties = SceneWriter::Block([cameraRef](DBLKWriter& w) {
    for (const auto& speeds : LanternSpeeds)
      for (float speed : speeds) w.WriteFloat(speed);
    for (float amplitude : {LanternSway.x, LanternSway.y, LanternSway.z}) w.WriteFloat(amplitude);
    w.WriteLong(0);  // faces the camera rather than where it goes
    w.WriteGeomRef(cameraRef);
    w.WriteGroup();
  });
  scene[m_sign].properties = SceneWriter::Block([](DBLKWriter& w) {
    for (float amplitude : {SignJitter.x, SignJitter.y, SignJitter.z}) w.WriteFloat(amplitude);
    for (int row = 0; row < 3; ++row) w.WriteFloat(SignFlicker);
    w.WriteGroup();
  });
}
