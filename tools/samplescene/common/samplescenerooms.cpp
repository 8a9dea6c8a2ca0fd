/*
 * Builds rooms as mesh records, light records, property blocks and scene objects from one set of
 * room and door measures, which is what makes shells, gates and volumes fit each other. The mesh
 * writers answer record offsets for the caller to hand on, as AddGatePair takes those of the gate
 * quads. Values go into a property block without names, so the order of the writes is the format.
 * Helpers that take object indices need those objects in the scene beforehand.
 */
#include "tools/samplescene/common/samplescenerooms.h"

#include <cmath>
#include <string>

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zgroup.h"
#include "tools/samplescene/common/samplescenemeshes.h"
#include "tools/samplescene/common/samplescenetextures.h"
#include "tools/scenewriter/collisionwriter.h"
#include "tools/scenewriter/lightlistwriter.h"
#include "tools/scenewriter/primbufferwriter.h"
#include "tools/scenewriter/scenewriter.h"

namespace SampleRooms {

u32 WriteShell(PrimBufferWriter& prims, ObjectCollisionWriter& collision, bool doorAtFront, bool doorAtBack,
               u32 tint) {
  const float h = HalfRoom, y = RoomHeight;
  SampleMesh floor;
  floor.Quad({-h, 0, -h}, {2 * h, 0, 0}, {0, 0, 2 * h}, 0xFFFFFFFF, 8, 8);
  SampleMesh walls;
  // For each quad e2 x e1 points into the room: here +z x -x gives -y, so the ceiling faces down.
  // Reversing an edge would turn the face outwards.
  walls.Quad({h, y, -h}, {-2 * h, 0, 0}, {0, 0, 2 * h}, tint, 4, 4);  // ceiling
  walls.Quad({-h, 0, -h}, {0, 0, 2 * h}, {0, y, 0}, tint, 6, 3);      // left
  walls.Quad({h, 0, h}, {0, 0, -2 * h}, {0, y, 0}, tint, 6, 3);       // right
  // The door as fractions of the wall: (400 - 100) / 800 = 0.375 to 0.625 along it, and 200 / 300
  // = 0.667 up. The door is centred, so the same fractions serve the back wall, whose edge runs
  // the other way.
  const float from = (h - DoorHalfWidth) / (2 * h), to = (h + DoorHalfWidth) / (2 * h), top = DoorHeight / y;
  auto wall = [&](ZVec3 corner, ZVec3 edge, bool door) {
    if (door) {
      walls.WallWithDoor(corner, edge, {0, y, 0}, tint, from, to, top, 6, 3);
    } else {
      walls.Quad(corner, edge, {0, y, 0}, tint, 6, 3);
    }
  };
  wall({-h, 0, h}, {2 * h, 0, 0}, doorAtFront);
  wall({h, 0, -h}, {-2 * h, 0, 0}, doorAtBack);
  return SampleMesh::WriteSolid(prims, collision,
                                {{&floor, SampleTextureFloor}, {&walls, SampleTextureBricks}});
}

u32 WriteGateQuad(PrimBufferWriter& prims) {
  SampleMesh quad;
  // Centred on its own origin, with y from -100 to 100; AddGatePair therefore places the gates at
  // half the door's height, which sets the lower edge on the floor.
  quad.Quad({-DoorHalfWidth, -DoorHeight / 2, 0}, {2 * DoorHalfWidth, 0, 0}, {0, DoorHeight, 0}, 0);
  u32 mesh = quad.Write(prims, 0);
  prims.Set<u32>(mesh, ZPrimRecord::MaterialWordAt, ZPrimRecord::MaterialHidden);
  return mesh;
}

// Both angles are in radians and their cosines are taken as they stand, not of half the angle.
// hotSpot must be smaller than fallOff, or the difference of the cosines is zero or negative. With
// fallOff pi/3 and hotSpot 0, coneInverse is 1 / (1 - 0.5) = 2.
ZLightRecord SpotLight(u32 colour, float farRange, float fallOff, float hotSpot) {
  ZLightRecord light = PrimBufferWriter::PointLight(colour, 1.2f, 0, farRange);
  light.fallOff = fallOff;
  light.hotSpot = hotSpot;
  light.cosFallOff = std::cos(fallOff);
  light.cosHotSpot = std::cos(hotSpot);
  light.coneInverse = 1.0f / (light.cosHotSpot - light.cosFallOff);
  return light;
}

u32 WriteAmbientLight(PrimBufferWriter& prims) {
  ZLightRecord ambient;
  ambient.colour = 0xFF303038;
  ambient.multiplier = 1.0f;
  ambient.constantWord = 0xFF404858;  // the fog colour
  return prims.Light(LIGHTKIND_CONSTANT, ambient);
}

void WriteCameraSection(DBLKWriter& w, float nearPlane, const CameraSky& sky, s32 window) {
  w.WriteFloat(nearPlane);
  // This distance and the target length below are repeated as literals in SetCameraDefines; change
  // them in both places, or the scene values disagree with the camera's own properties.
  w.WriteFloat(6000);  // far
  for (s32 c : sky.back) w.WriteLong(c);
  w.WriteFloat(100);                                    // target length
  w.WriteFloat(70);                                     // field of view, degrees
  for (s32 value : {0, window, 0}) w.WriteLong(value);  // the render window it draws in
  w.WriteLong(0);                                       // aspect
  w.WriteLong(1);                                       // fog on
  w.WriteFloat(sky.fogBegin);
  w.WriteFloat(sky.fogFull);
}

std::vector<u8> CameraProperties(float nearPlane) {
  return SceneWriter::Block([nearPlane](DBLKWriter& w) { WriteCameraSection(w, nearPlane); });
}

std::vector<u8> LightProperties(bool environment, bool inBounds) {
  return SceneWriter::Block([environment, inBounds](DBLKWriter& w) {
    for (s32 value : {0, 0, inBounds ? 1 : 0}) w.WriteLong(value);
    w.WriteGroup();
    // Only an environment light's block goes on after the group, with its two switches.
    if (!environment) return;
    w.WriteLong(1);  // ambient
    w.WriteLong(1);  // fog
  });
}

std::vector<u8> GateProperties(bool roomAtMinusZ) {
  const float w = DoorHalfWidth, h = DoorHeight / 2;
  // The corners' order sets the normal, first edge x second edge: here +x x +y gives +z, while
  // minusZ starts at the other side, and -x x +y gives -z.
  const float plusZ[12] = {-w, -h, 0, w, -h, 0, w, h, 0, -w, h, 0};
  const float minusZ[12] = {w, -h, 0, -w, -h, 0, -w, h, 0, w, h, 0};
  return SceneWriter::Block([&](DBLKWriter& w) {
    w.WriteDouble(0);
    for (int i = 0; i < 3; ++i) w.WriteLong(0);
    for (float value : roomAtMinusZ ? minusZ : plusZ) w.WriteFloat(value);
    w.WriteLong(0);
  });
}

// The front room's gate stands at its +z wall and the twin at the back room's -z wall. With the
// rooms 800 apart both land on the same spot: 400 in front equals 800 - 400 behind. Each gate's
// own room lies on the opposite side, hence the differing flags to GateProperties.
void AddGatePair(SceneWriter& scene, const char* name, int front, int back, u32 frontQuad, u32 backQuad) {
  int gate = scene.Add(name, GEOMTYPE_ZGATE, front);
  scene[gate].primitive = frontQuad;
  scene[gate].position = {0, DoorHeight / 2, HalfRoom};
  scene[gate].properties = GateProperties(true);
  scene[gate].nodeFlags = SampleSolidClasses;
  int twin = scene.Add(name, GEOMTYPE_ZGATE, back);
  scene[twin].primitive = backQuad;
  scene[twin].position = {0, DoorHeight / 2, -HalfRoom};
  scene[twin].properties = GateProperties(false);
  scene[twin].nodeFlags = SampleSolidClasses;
}

namespace {

// A reference among the defines is turned into the live object only when marked as one.
constexpr u32 DefineRefMark = 0x80000000;
// Names pair with values by position, so this order must match that of the writes in
// SetCameraDefines.
constexpr const char* CameraDefineNames =
    "CameraNear,CameraFar,CameraTargetLen,CameraFogBegin,CameraFogFull,CameraBackColor,MainCamera";

}  // namespace

void SetCameraDefines(SceneWriter& scene, int camera, float nearPlane, const CameraSky& sky) {
  SetCameraDefines(scene, std::vector<int>{camera}, nearPlane, sky);
}

// cameras must hold at least one index: the fixed names already include MainCamera, and without a
// camera the first object's reference would take its place.
void SetCameraDefines(SceneWriter& scene, const std::vector<int>& cameras, float nearPlane,
                      const CameraSky& sky, const std::vector<SceneValueObject>& objects) {
  std::string names = CameraDefineNames;
  // The first camera has its name already, so index 1 appends "MainCamera2".
  for (size_t n = 1; n < cameras.size(); ++n) names += ",MainCamera" + std::to_string(n + 1);
  for (const SceneValueObject& object : objects) names += std::string(",") + object.name;
  scene.SetDefines(names, SceneWriter::Block([&](DBLKWriter& w) {
                     for (float value : {nearPlane, 6000.0f, 100.0f, sky.fogBegin, sky.fogFull})
                       w.WriteFloat(value);
                     // One array, not three numbers, because the three colour parts share the
                     // single name CameraBackColor.
                     w.WriteLongArray(sky.back, 3);
                     for (int camera : cameras) w.WriteGeomRef(scene.GeomRef(camera) | DefineRefMark);
                     for (const SceneValueObject& object : objects)
                       w.WriteGeomRef(scene.GeomRef(object.index) | DefineRefMark);
                   }));
}

void GiveLightLists(SceneWriter& scene, const std::vector<int>& objects, LightListRoom room) {
  LightListWriter lists;
  for (int index : objects) {
    scene[index].lightList = lists.AddEmptyList();
    // Added to the flags, so collision classes set earlier stay. A plain assignment to nodeFlags
    // after this call would drop the mark again.
    scene[index].nodeFlags |= ZBaseGeom::HasLightList;
  }
  // The block is made once, after the loop, so that it holds the list of every object given.
  scene.SetLightLists(lists.Block(room.runtimeLists, room.chunks));
}

// Each volume is centred at half the room's height. The margin makes its half size 410 x 160 x
// 410, so it spans y from -10 to 310 about a room at y = 0, and a floor at 0 is not on its
// boundary.
std::vector<u8> SolidVolumes(const SceneWriter& scene, const std::vector<SolidObject>& solids) {
  constexpr float Margin = 10;
  std::vector<CollisionVolumeSpec> volumes;
  for (const SolidObject& solid : solids)
    volumes.push_back({scene.StoredRef(solid.index),
                       solid.room + ZVec3{0, RoomHeight / 2, 0},
                       {HalfRoom + Margin, RoomHeight / 2 + Margin, HalfRoom + Margin}});
  return VolumeOctreeBlock(volumes);
}

std::vector<u8> BoxProperties(ZVec3 half) {
  return SceneWriter::Block([half](DBLKWriter& w) {
    for (float value : {half.x, half.y, half.z}) w.WriteFloat(value);
    w.WriteGroup();
  });
}

}  // namespace SampleRooms
