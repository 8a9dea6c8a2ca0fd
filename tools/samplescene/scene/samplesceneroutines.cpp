#include "tools/samplescene/scene/samplesceneroutines.h"

#include <cmath>

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zboxprimitive.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zlight.h"
#include "tools/samplescene/common/samplenames.h"
#include "tools/samplescene/common/samplescenemeshes.h"
#include "tools/samplescene/common/samplescenerooms.h"
#include "tools/samplescene/common/samplescenetextures.h"
#include "tools/scenewriter/matposkeys.h"
#include "tools/scenewriter/scenewriter.h"

namespace {

// A unit is a centimetre; the hall spans -400 to 400 on x and z.
constexpr ZVec3 FanAt = {60, 272, 60};
constexpr ZVec3 BeaconAt = {-60, 230, 60};
constexpr ZVec3 DoorAt = {250, 0, 270};
// The volume reaches 2 m out from the door on every side and up to the ceiling.
constexpr ZVec3 ZoneAt = {250, 150, 270};
constexpr ZVec3 ZoneHalf = {200, 150, 200};

constexpr u32 MovingNodeFlags = ZBaseGeom::Dynamic | ZBaseGeom::RoomAssign;

// The fan turns once every two seconds: a key a frame at 30 frames per second.
constexpr float FanFramesPerSecond = 30;
constexpr u32 FanTurnFrames = 60;
// The door turns 90 degrees a second (1.5 degrees per 1/60 s) about its upright axis.
constexpr float DoorDegreesPerTick = 1.5f;
// The strip's texture moves a quarter of its width a second.
constexpr float TickerSpeed = 0.25f;

u32 WriteFan(PrimBufferWriter& prims) {
  SampleMesh blades;
  blades.Box({0, 0, 0}, {110, 2, 10}, 0xFF8890A0);
  blades.Box({0, 0, 0}, {10, 2, 110}, 0xFF8890A0);
  blades.Box({0, 0, 0}, {14, 8, 14}, 0xFF404048);  // the hub
  return blades.Write(prims, 0);
}

// Two panels crossed at right angles, as a revolving door's wings.
u32 WriteDoor(PrimBufferWriter& prims) {
  SampleMesh wings;
  wings.Box({0, 0, 0}, {80, 95, 3}, 0xFFB07840);
  wings.Box({0, 0, 0}, {3, 95, 80}, 0xFFB07840);
  return wings.Write(prims, 0);
}

// A strip on the right wall, facing into the hall, its stripes repeated four times along it. It lies
// beside the camera's first view, whose picture then does not depend on how far the strip has
// scrolled.
u32 WriteTicker(PrimBufferWriter& prims) {
  SampleMesh strip;
  strip.Quad({398, 200, 50}, {0, 0, -400}, {0, 40, 0}, 0xFFFFFFFF, 4, 1);
  return strip.Write(prims, SampleTextureStripes);
}

u32 WriteBeaconLight(PrimBufferWriter& prims) {
  ZLightRecord light;
  light.colour = 0xFFFF5030;
  light.multiplier = 1.5f;
  light.nearRange = 40;
  light.farRange = 420;
  light.inverse = 1.0f / (light.farRange - light.nearRange);
  return prims.Light(LIGHTKIND_POINT, light);
}

// Properties: the geom's own section comes first, the routines' sections follow in the order they
// are attached.
std::vector<u8> FanProperties() {
  return SceneWriter::Block([](DBLKWriter& w) {
    w.WriteBool(true);  // run off screen
    w.WriteBool(true);  // loop
    w.WriteFloat(FanFramesPerSecond);
    for (int axis = 0; axis < 3; ++axis) w.WriteDouble(0);  // offset
    w.WriteBool(false);                                     // delete at the end
    w.WriteBool(false);                                     // delete an empty parent
    w.WriteBool(false);                                     // placed at the first key at init
    w.WriteBool(true);                                      // relative to its placement
    w.WriteMsg(0);                                          // no activation message
    w.WriteBool(false);                                     // deactivate at the end
    w.WriteBool(true);                                      // starts by itself
    w.WriteLong(0);                                         // first and last frame: the keys'
    w.WriteLong(0);
    w.WriteFloat(50);  // key distance, for cameras only
    w.WriteLong(0);    // bounds as the mesh's
    w.WriteGroup();
  });
}

std::vector<u8> TickerProperties() {
  return SceneWriter::Block([](DBLKWriter& w) {
    w.WriteString("stripes");
    w.WriteFloat(TickerSpeed);
    for (int i = 0; i < 5; ++i) w.WriteFloat(0);  // v speed, then the starts and ends
    w.WriteGroup();
  });
}

// A small red lamp on a stem; the light hangs just below it.
u32 WriteBulb(PrimBufferWriter& prims) {
  SampleMesh bulb;
  bulb.Box({0, 0, 0}, {8, 8, 8}, 0xFFFF3020);
  bulb.Box({0, 16, 0}, {1, 12, 1}, 0xFF303030);
  return bulb.Write(prims, 0);
}

std::vector<u8> BeaconLightProperties() {
  return SceneWriter::Block([](DBLKWriter& w) {
    for (s32 value : {0, 0, 1}) w.WriteLong(value);
    w.WriteGroup();
  });
}

// The group's own section is empty; switching the group off switches off the bulb and the light in
// it.
std::vector<u8> BeaconProperties() {
  return SceneWriter::Block([](DBLKWriter& w) {
    w.WriteGroup();
    w.WriteFloat(SampleSceneRoutines::BeaconSeconds);
    w.WriteLong(0);  // no message restarts the count-down
    w.WriteLong(0);  // switch the owner off
    w.WriteLong(1);  // count down from the start
    w.WriteGroup();
  });
}

std::vector<u8> DoorProperties() {
  return SceneWriter::Block([](DBLKWriter& w) {
    w.WriteFloat(0);
    w.WriteFloat(DoorDegreesPerTick);
    w.WriteFloat(0);
    w.WriteLong(0);  // waits for the start message
    w.WriteGroup();
  });
}

std::vector<u8> ZoneProperties(u32 camera, u32 door, u32 enter, u32 leave) {
  return SceneWriter::Block([=](DBLKWriter& w) {
    for (float half : {ZoneHalf.x, ZoneHalf.y, ZoneHalf.z}) w.WriteFloat(half);
    w.WriteGroup();
    w.WriteGeomRef(camera);  // tracked
    w.WriteGeomRef(door);    // told
    w.WriteMsg(enter);
    w.WriteMsg(leave);
    for (int flag = 0; flag < 4; ++flag) w.WriteLong(0);  // shown, no camera follow, one target, its ref
    w.WriteGroup();
  });
}

// One turn about the upright axis, back to the start at the last key.
MatPosKeys FanKeys() {
  MatPosKeys keys{{}, {}, {}, 0, s32(FanTurnFrames)};
  for (u32 frame = 0; frame <= FanTurnFrames; ++frame) {
    float half = float(frame) / float(FanTurnFrames) * 3.14159265f;
    keys.frames.push_back(frame);
    keys.positions.push_back({0, 0, 0});
    keys.rotations.push_back({0, std::sin(half), 0, std::cos(half)});
  }
  return keys;
}

}  // namespace

SampleSceneRoutines::SampleSceneRoutines(SceneWriter& scene, PrimBufferWriter& prims, int camera)
    : m_camera(camera) {
  m_hall = scene.Find(SampleSceneNames::HallPath);
  // The camera's control flies it as the free camera (K), so that the door can be reached.
  scene[m_camera].routines.push_back({"MainCameraControl", 0.0f});
  m_startMessage = scene.AddMessage("MSG_StartAnimation");
  m_stopMessage = scene.AddMessage("MSG_StopAnimation");
  auto add = [&](const char* name, u32 typeId, u32 primitive, ZVec3 at, const char* routine) {
    int index = scene.Add(name, typeId, m_hall);
    scene[index].primitive = primitive;
    scene[index].position = at;
    if (routine) scene[index].routines = {{routine, 0.0f}};
    return index;
  };
  m_fan = add("Fan", GEOMTYPE_ZSTDOBJ, WriteFan(prims), FanAt, "MatPosAnim");
  scene[m_fan].properties = FanProperties();
  // Objects that routines move are dynamic: the renderer keeps the placement of a static object
  // from when it first drew it.
  scene[m_fan].nodeFlags = MovingNodeFlags;
  int ticker = add("Ticker", GEOMTYPE_ZSTDOBJ, WriteTicker(prims), {0, 0, 0}, "ScrollTexture");
  scene[ticker].properties = TickerProperties();
  int beacon = add("Beacon", GEOMTYPE_ZGROUP, 0, BeaconAt, "TimeOutDelete");
  scene[beacon].properties = BeaconProperties();
  scene[scene.Add("Bulb", GEOMTYPE_ZSTDOBJ, beacon)].primitive = WriteBulb(prims);
  int light = scene.Add("Light", GEOMTYPE_ZOMNILIGHT, beacon);
  scene[light].primitive = WriteBeaconLight(prims);
  scene[light].position = {0, -12, 0};
  scene[light].properties = BeaconLightProperties();
  m_door = add("Revolver", GEOMTYPE_ZSTDOBJ, WriteDoor(prims), DoorAt, "Spin");
  scene[m_door].properties = DoorProperties();
  scene[m_door].nodeFlags = MovingNodeFlags;
  m_zone = add("RevolverZone", ZBoxPrimitive::TypeId, 0, ZoneAt, "CheckInside");
}

void SampleSceneRoutines::Finish(SceneWriter& scene) const {
  SampleRooms::SetCameraDefines(scene, m_camera, SampleSceneNames::CameraNear);
  GiveKeys(scene, m_fan, FanKeys());
  scene[m_zone].properties =
      ZoneProperties(scene.GeomRef(m_camera), scene.GeomRef(m_door), m_startMessage, m_stopMessage);
}
