#include "tools/samplescene/samplescene.h"

#include <cmath>
#include <filesystem>
#include <initializer_list>

#include "engine/camera/zcamera.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zenvironment.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zlight.h"
#include "engine/geomsextend/zlnkobj.h"
#include "tools/samplescene/samplescenehud.h"
#include "tools/samplescene/samplescenemeshes.h"
#include "tools/samplescene/samplescenepathfinder.h"
#include "tools/samplescene/samplesceneroutines.h"
#include "tools/samplescene/samplescenescript.h"
#include "tools/samplescene/samplescenesound.h"
#include "tools/samplescene/samplescenetextures.h"
#include "tools/scenewriter/animfixtures.h"
#include "tools/scenewriter/collisionwriter.h"
#include "tools/scenewriter/herowriter.h"
#include "tools/scenewriter/lightlistwriter.h"
#include "tools/scenewriter/localewriter.h"
#include "tools/scenewriter/scenewriter.h"

namespace {

// Rooms are 8 m square and 3 m high (a unit is a centimetre), the yard lies behind the hall and
// the gate is the door between them.
constexpr float HalfRoom = 400;
constexpr float RoomHeight = 300;
constexpr float DoorHalfWidth = 100;
constexpr float DoorHeight = 200;
constexpr ZVec3 YardPosition = {0, 0, 2 * HalfRoom};

// The matrix whose rows are the z, y and x axes given.
ZMat3 Axes(ZVec3 z, ZVec3 y, ZVec3 x) { return ZMat3{{z, y, x}}; }

// Everything the scene's objects name, written into one primitive part.
struct SamplePrimitives {
  PrimBufferWriter prims;
  ObjectCollisionWriter collision = ObjectCollisionWriter::ForPart();
  u32 hallShell, yardShell, crate, pyramid, figure, hallGate, yardGate;
  u32 omni, spot, ambient;
};

// A room's shell: floor, ceiling and four walls facing in, the wall at +z (or -z) with the door.
u32 WriteShell(SamplePrimitives& out, bool doorAtFront, u32 tint) {
  const float h = HalfRoom, y = RoomHeight;
  SampleMesh floor;
  floor.Quad({-h, 0, -h}, {2 * h, 0, 0}, {0, 0, 2 * h}, 0xFFFFFFFF, 8, 8);
  SampleMesh walls;
  walls.Quad({h, y, -h}, {-2 * h, 0, 0}, {0, 0, 2 * h}, tint, 4, 4);  // ceiling
  walls.Quad({-h, 0, -h}, {0, 0, 2 * h}, {0, y, 0}, tint, 6, 3);      // left
  walls.Quad({h, 0, h}, {0, 0, -2 * h}, {0, y, 0}, tint, 6, 3);       // right
  const float from = (h - DoorHalfWidth) / (2 * h), to = (h + DoorHalfWidth) / (2 * h), top = DoorHeight / y;
  ZVec3 frontCorner = {-h, 0, h}, frontEdge = {2 * h, 0, 0};
  ZVec3 backCorner = {h, 0, -h}, backEdge = {-2 * h, 0, 0};
  if (doorAtFront) {
    walls.WallWithDoor(frontCorner, frontEdge, {0, y, 0}, tint, from, to, top, 6, 3);
    walls.Quad(backCorner, backEdge, {0, y, 0}, tint, 6, 3);
  } else {
    walls.Quad(frontCorner, frontEdge, {0, y, 0}, tint, 6, 3);
    walls.WallWithDoor(backCorner, backEdge, {0, y, 0}, tint, from, to, top, 6, 3);
  }
  u32 floorMesh = floor.Write(out.prims, SampleTextureFloor, &out.collision);
  u32 wallMesh = walls.Write(out.prims, SampleTextureBricks, &out.collision);
  out.prims.Chain({floorMesh, wallMesh});
  return floorMesh;
}

// The opening of a gate as a hidden quad: it gives the gate its box.
u32 WriteGateQuad(PrimBufferWriter& prims) {
  SampleMesh quad;
  quad.Quad({-DoorHalfWidth, -DoorHeight / 2, 0}, {2 * DoorHalfWidth, 0, 0}, {0, DoorHeight, 0}, 0);
  u32 mesh = quad.Write(prims, 0);
  prims.Set<u32>(mesh, ZPrimRecord::MaterialWordAt, ZPrimRecord::MaterialHidden);
  return mesh;
}

ZLightRecord PointLight(u32 colour, float multiplier, float nearRange, float farRange) {
  ZLightRecord light;
  light.colour = colour;
  light.multiplier = multiplier;
  light.nearRange = nearRange;
  light.farRange = farRange;
  light.inverse = 1.0f / (farRange - nearRange);
  return light;
}

ZLightRecord SpotLight(u32 colour, float farRange, float fallOff, float hotSpot) {
  ZLightRecord light = PointLight(colour, 1.2f, 0, farRange);
  light.fallOff = fallOff;
  light.hotSpot = hotSpot;
  light.cosFallOff = std::cos(fallOff);
  light.cosHotSpot = std::cos(hotSpot);
  light.coneInverse = 1.0f / (light.cosHotSpot - light.cosFallOff);
  return light;
}

SamplePrimitives WritePrimitives() {
  SamplePrimitives out;
  out.hallShell = WriteShell(out, true, 0xFFFFF0E0);
  out.yardShell = WriteShell(out, false, 0xFFE0E8FF);
  SampleMesh crate;
  crate.Box({0, 0, 0}, {40, 80, 40}, 0xFFFFFFFF);
  out.crate = crate.Write(out.prims, SampleTextureSign, &out.collision);
  out.pyramid = WritePyramid(out.prims, 60, 120);
  out.figure = WriteSkinnedFigure(out.prims, 0);
  out.hallGate = WriteGateQuad(out.prims);
  out.yardGate = WriteGateQuad(out.prims);
  out.omni = out.prims.Light(LIGHTKIND_POINT, PointLight(0xFFFFE8C8, 1.0f, 150, 1100));
  out.spot = out.prims.Light(LIGHTKIND_SPOT, SpotLight(0xFFC8D8FF, 900, 0.9f, 0.6f));
  ZLightRecord ambient;
  ambient.colour = 0xFF303038;
  ambient.multiplier = 1.0f;
  ambient.constantWord = 0xFF404858;  // the fog colour
  out.ambient = out.prims.Light(LIGHTKIND_CONSTANT, ambient);
  return out;
}

// Property blocks, in the order the classes read them.
std::vector<u8> CameraProperties() {
  return SceneWriter::Block([](DBLKWriter& w) {
    w.WriteFloat(SampleScene::CameraNear);
    w.WriteFloat(6000);  // far
    for (s32 c : {24, 28, 40}) w.WriteLong(c);
    w.WriteFloat(100);                                 // target length
    w.WriteFloat(70);                                  // field of view, degrees
    for (s32 window : {0, 1, 0}) w.WriteLong(window);  // drawn in render window 1
    w.WriteLong(0);                                    // aspect
    w.WriteLong(1);                                    // fog on
    w.WriteFloat(900);
    w.WriteFloat(2400);
  });
}

std::vector<u8> LightProperties(bool environment) {
  return SceneWriter::Block([environment](DBLKWriter& w) {
    for (s32 value : {0, 0, 1}) w.WriteLong(value);
    w.WriteGroup();
    if (!environment) return;
    w.WriteLong(1);  // ambient
    w.WriteLong(1);  // fog
  });
}

// A gate's corners turn so that its normal points into its own room: the room's portal is built
// from them and is looked through only from the side its normal faces.
std::vector<u8> GateProperties(bool facesMinusZ) {
  const float w = DoorHalfWidth, h = DoorHeight / 2;
  const float plusZ[12] = {-w, -h, 0, w, -h, 0, w, h, 0, -w, h, 0};
  const float minusZ[12] = {w, -h, 0, -w, -h, 0, -w, h, 0, w, h, 0};
  return SceneWriter::Block([&](DBLKWriter& w) {
    w.WriteDouble(0);
    for (int i = 0; i < 3; ++i) w.WriteLong(0);
    for (float value : facesMinusZ ? minusZ : plusZ) w.WriteFloat(value);
    w.WriteLong(0);
  });
}

std::vector<u8> LocalePart() {
  LocaleNode root;
  LocaleNode& sample = root.Node("Sample");
  sample.Leaf("Hall", "The hall");
  sample.Leaf("Title", "LarkspurWarden sample scene");
  sample.Leaf("Yard", "The yard");
  SampleSceneHud::AddLocale(root);
  return root.Bytes();
}

// The figure's animation set: the arm waves about the shoulder over two seconds, looping, while the
// body (the root) stands still.
std::vector<u8> AnimationPart() {
  constexpr s16 One = 0x7FFF;
  const s16 s = s16(std::lround(std::sin(0.4) * One)), c = s16(std::lround(std::cos(0.4) * One));
  const ZVec3 shoulder = SampleFigure::Shoulder;
  AnimFileBuilder file;
  TrackRecord body = StillTrack(file, SampleFigure::BodyBoneId, 60, {0, 0, 0}, {0, 0, 0, One});
  TrackRecord arm = file.AddKeyedTrack({0, 30, 60}, {shoulder, shoulder, shoulder},
                                       {{0, 0, 0, One}, {0, 0, s, c}, {0, 0, 0, One}});
  arm.boneId = SampleFigure::ArmBoneId;
  AnimFileBuilder::SetAnim wave;
  wave.name = SampleFigure::Anim;
  wave.lastFrame = 60;
  wave.framesPerSecond = 30;
  wave.tracks = {{SampleFigure::BodyBone, file.AddTrack(body)}, {SampleFigure::ArmBone, file.AddTrack(arm)}};
  file.AddSetAnimation(wave);
  return AnimDirectory(
      {{SampleFigure::AnimFile, file.Build()}, {HeroWriter::AnimFile, HeroWriter::AnimationSet()}});
}

// The figure's properties: its animation file, then the start routine's: the animation it loops and
// no placement marker.
std::vector<u8> FigureProperties() {
  return SceneWriter::Block([](DBLKWriter& w) {
    w.WriteString(SampleFigure::AnimFile);
    w.WriteString("");
    w.WriteGroup();
    w.WriteString(SampleFigure::Anim);
    w.WriteLong(0);
    w.WriteGroup();
  });
}

// The figure is lit only through its light list (skinned items take no vertex colours of the
// scene), and a light reaches it only when the light has a list too. The lists start empty: the
// engine's light gathering fills them once the scene is up and whenever the figure moves.
void GiveLightLists(SceneWriter& scene, std::initializer_list<int> objects) {
  LightListWriter lists;
  for (int index : objects) {
    scene[index].lightList = lists.AddEmptyList();
    scene[index].nodeFlags |= ZBaseGeom::HasLightList;
  }
  scene.SetLightLists(lists.Block(16, 32));
}

// The static query finds a room's solid objects through volumes: each object's volume is the box of
// its room, a little larger than the shell so that its floor lies inside.
struct SolidObject {
  int index;
  ZVec3 room;  // the room's position
};

std::vector<u8> SolidVolumes(const SceneWriter& scene, const std::vector<SolidObject>& solids) {
  constexpr float Margin = 10;
  std::vector<CollisionVolumeSpec> volumes;
  for (const SolidObject& solid : solids)
    volumes.push_back({scene.StoredRef(solid.index),
                       solid.room + ZVec3{0, RoomHeight / 2, 0},
                       {HalfRoom + Margin, RoomHeight / 2 + Margin, HalfRoom + Margin}});
  return VolumeOctreeBlock(volumes);
}

// Returns the camera's index; the solid objects go to solids.
int Describe(SceneWriter& scene, const SamplePrimitives& p, SampleScene::CameraStart start,
             std::vector<SolidObject>* solids) {
  int hall = scene.Add(SampleScene::HallPath, GEOMTYPE_ZROOM);
  int yard = scene.Add(SampleScene::YardPath, GEOMTYPE_ZROOM);
  scene[yard].position = YardPosition;

  const bool besideBuzz = start == SampleScene::CameraStart::BesideBuzz;
  int camera = scene.Add("Camera", 0x400003, besideBuzz ? yard : hall);
  scene[camera].position =
      besideBuzz ? SampleSceneSound::BuzzPosition + ZVec3{0, 0, -40} : ZVec3{-120, 170, -330};
  scene[camera].properties = CameraProperties();

  auto object = [&](const char* name, int room, u32 primitive, ZVec3 at) {
    int index = scene.Add(name, GEOMTYPE_ZSTDOBJ, room);
    scene[index].primitive = primitive;
    scene[index].position = at;
    scene[index].nodeFlags = SampleSolidClasses;
    solids->push_back({index, room == hall ? ZVec3{0, 0, 0} : YardPosition});
    return index;
  };
  object("Shell", hall, p.hallShell, {0, 0, 0});
  int crate = object("Crate", hall, p.crate, {-180, 0, 120});
  scene[crate].script = SampleSceneScript::Block();
  object("Pyramid", hall, p.pyramid, {170, 0, 60});
  object("Shell", yard, p.yardShell, {0, 0, 0});
  // The figure stands in a group of its own that moves through the rooms, as characters do.
  int figureRoot = scene.Add("FigureRoot", GEOMTYPE_ZGROUP, yard);
  scene[figureRoot].position = {0, 0, 150};
  scene[figureRoot].nodeFlags = ZBaseGeom::Dynamic | ZBaseGeom::RoomAssign;
  int figure = scene.Add("Figure", ZLNKOBJ::TypeId, figureRoot);
  scene[figure].primitive = p.figure;
  scene[figure].properties = FigureProperties();
  scene[figure].routines = {{"StartAnim", 0.0f}};

  int gate = scene.Add("Door", GEOMTYPE_ZGATE, hall);
  scene[gate].primitive = p.hallGate;
  scene[gate].position = {0, DoorHeight / 2, HalfRoom};
  scene[gate].properties = GateProperties(true);  // the hall lies at -z of its door
  scene[gate].nodeFlags = SampleSolidClasses;
  int twin = scene.Add("Door", GEOMTYPE_ZGATE, yard);
  scene[twin].primitive = p.yardGate;
  scene[twin].position = {0, DoorHeight / 2, -HalfRoom};
  scene[twin].properties = GateProperties(false);
  scene[twin].nodeFlags = SampleSolidClasses;

  int omni = scene.Add("Lamp", GEOMTYPE_ZOMNILIGHT, hall);
  scene[omni].primitive = p.omni;
  scene[omni].position = {0, 260, 0};
  scene[omni].properties = LightProperties(false);
  int spot = scene.Add("Spot", GEOMTYPE_ZSPOTLIGHT, yard);
  scene[spot].primitive = p.spot;
  // Shining down on the figure from the door's side, so that the side the camera sees is lit.
  scene[spot].position = {0, 290, -100};
  ZVec3 down{0, -200, 250};
  down.Normalize();
  scene[spot].matrix = Axes(down, {0, down.z, -down.y}, {1, 0, 0});
  scene[spot].properties = LightProperties(false);
  int environment = scene.Add("Environment", GEOMTYPE_ZENVIRONMENT);
  scene[environment].primitive = p.ambient;
  scene[environment].properties = LightProperties(true);
  SampleSceneSound::Describe(scene, yard);
  GiveLightLists(scene, {figure, omni, spot});
  int pathfinder = scene.Add(SampleScenePathfinder::Name, SampleScenePathfinder::TypeId);
  scene[pathfinder].properties = SampleScenePathfinder::Properties();
  return camera;
}

bool WriteScene(const std::string& projectFolder, SampleScene::CameraStart camera, const std::string& name,
                const std::function<void(SceneWriter&)>& addObjects) {
  std::error_code error;
  std::filesystem::path scenes = std::filesystem::path(projectFolder) / "SCENES";
  std::filesystem::create_directories(scenes, error);
  if (error || !SampleSceneScript::Write(projectFolder)) return false;
  SamplePrimitives primitives = WritePrimitives();
  SceneWriter scene;
  std::vector<SolidObject> solids;
  int cameraIndex = Describe(scene, primitives, camera, &solids);
  SampleSceneRoutines routines(scene, primitives.prims, cameraIndex);
  SampleSceneHud hud(scene, primitives.prims, camera);
  scene.SetPart("prm", primitives.prims.Part());
  scene.SetPart("tex", SampleTexturePart());
  scene.SetPart("oct", primitives.collision.Part());
  scene.SetPart("rmc", SolidVolumes(scene, solids));
  scene.SetPart("loc", LocalePart());
  scene.SetPart("anm", AnimationPart());
  routines.Finish(scene);
  hud.Finish(scene);
  if (addObjects) addObjects(scene);
  return scene.Write(scenes.string(), name) && SampleSceneSound::WriteStreamFile(projectFolder);
}

}  // namespace

bool SampleScene::Write(const std::string& projectFolder, CameraStart camera) {
  return WriteScene(projectFolder, camera, Name, {});
}

bool SampleScene::WriteAs(const std::string& projectFolder, const std::string& name,
                          const std::function<void(SceneWriter&)>& addObjects) {
  return WriteScene(projectFolder, CameraStart::Hall, name, addObjects);
}
