/*
 * Builds the sample scene in memory and writes it with its script and sound stream below the
 * project folder. Meshes and lights go into the primitive buffer first, and their offsets are then
 * handed to the scene objects that draw them. The routines, the HUD and the motion pieces follow
 * in two steps: their constructors add objects and primitives, and their Finish calls fill in what
 * depends on the whole scene. The parts are taken from the writers between those steps.
 */
#include "tools/samplescene/scene/samplescene.h"

#include <filesystem>
#include <initializer_list>

#include "engine/camera/zcamera.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zenvironment.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zlight.h"
#include "engine/geomsextend/zlnkobj.h"
#include "tools/samplescene/common/samplescenehud.h"
#include "tools/samplescene/common/samplescenemeshes.h"
#include "tools/samplescene/common/samplescenepathfinder.h"
#include "tools/samplescene/common/samplescenerooms.h"
#include "tools/samplescene/common/samplescenesound.h"
#include "tools/samplescene/common/samplescenetextures.h"
#include "tools/samplescene/scene/samplescenemotion.h"
#include "tools/samplescene/scene/samplesceneroutines.h"
#include "tools/samplescene/scene/samplescenescript.h"
#include "tools/scenewriter/animfixtures.h"
#include "tools/scenewriter/collisionwriter.h"
#include "tools/scenewriter/herowriter.h"
#include "tools/scenewriter/lightlistwriter.h"
#include "tools/scenewriter/localewriter.h"
#include "tools/scenewriter/scenewriter.h"

namespace {

using namespace SampleRooms;

// The yard lies one RoomPitch along z from the hall, which stays at the origin. Positions of
// objects below a room are relative to that room.
constexpr ZVec3 YardPosition = {0, 0, RoomPitch};

// Everything the scene's objects name, written into one primitive part.
struct SamplePrimitives {
  // Still open after WritePrimitives returns: the routines, the HUD and the motion pieces append
  // to it, so its part is taken only after them.
  PrimBufferWriter prims;
  ObjectCollisionWriter collision = ObjectCollisionWriter::ForPart();
  u32 hallShell, yardShell, crate, pyramid, figure, hallGate, yardGate;
  u32 omni, spot, ambient;
};

// The u32 results are kept because the scene's objects refer to their primitives by them. Only the
// shells and the crate are given the collision writer; the pyramid, the figure and the gates add
// nothing to the octree data here.
SamplePrimitives WritePrimitives() {
  SamplePrimitives out;
  out.hallShell = WriteShell(out.prims, out.collision, true, false, 0xFFFFF0E0);
  out.yardShell = WriteShell(out.prims, out.collision, false, true, 0xFFE0E8FF);
  SampleMesh crate;
  crate.Box({0, 0, 0}, {40, 80, 40}, 0xFFFFFFFF);
  out.crate = crate.Write(out.prims, SampleTextureSign, &out.collision);
  out.pyramid = WritePyramid(out.prims, 60, 120);
  out.figure = WriteSkinnedFigure(out.prims, 0);
  out.hallGate = WriteGateQuad(out.prims);
  out.yardGate = WriteGateQuad(out.prims);
  out.omni = out.prims.Light(LIGHTKIND_POINT, PrimBufferWriter::PointLight(0xFFFFE8C8, 1.0f, 150, 1100));
  out.spot = out.prims.Light(LIGHTKIND_SPOT, SpotLight(0xFFC8D8FF, 900, 0.9f, 0.6f));
  out.ambient = WriteAmbientLight(out.prims);
  return out;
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

// The animations the scene's characters play: the figure's and the hero's.
std::vector<u8> AnimationPart() {
  return AnimDirectory({{SampleFigure::AnimFile, SampleFigure::AnimationFile()},
                        {HeroWriter::AnimFile, HeroWriter::AnimationSet()}});
}

// Returns the camera's index; the solid objects go to solids.
int Describe(SceneWriter& scene, const SamplePrimitives& p, SampleScene::CameraStart start,
             std::vector<SolidObject>* solids) {
  int hall = scene.Add(SampleScene::HallPath, GEOMTYPE_ZROOM);
  int yard = scene.Add(SampleScene::YardPath, GEOMTYPE_ZROOM);
  scene[yard].position = YardPosition;

  const bool besideBuzz = start == SampleScene::CameraStart::BesideBuzz;
  int camera = scene.Add("Camera", 0x400003, besideBuzz ? yard : hall);
  // Relative to the parent chosen above, so the two choices are in different rooms' coordinates.
  // Beside the buzz, the camera stands 40 units short of the source on z, in the yard.
  scene[camera].position =
      besideBuzz ? SampleSceneSound::BuzzPosition + ZVec3{0, 0, -40} : ZVec3{-120, 170, -330};
  scene[camera].properties = CameraProperties(SampleScene::CameraNear);

  // Each object added here also enters solids with its room's offset, since its own position is
  // only local: zero for the hall, YardPosition for the yard. Use it only for pieces that should
  // get a solid volume; the figure, the gates and the lights bypass it.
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
  scene[figure].properties = SampleFigure::Properties();
  scene[figure].routines = {{"StartAnim", 0.0f}};

  AddGatePair(scene, "Door", hall, yard, p.hallGate, p.yardGate);

  int omni = scene.Add("Lamp", GEOMTYPE_ZOMNILIGHT, hall);
  scene[omni].primitive = p.omni;
  scene[omni].position = {0, 260, 0};
  scene[omni].properties = LightProperties(false);
  int spot = scene.Add("Spot", GEOMTYPE_ZSPOTLIGHT, yard);
  scene[spot].primitive = p.spot;
  // Shining down on the figure from the door's side, so that the side the camera sees is lit.
  scene[spot].position = {0, 290, -100};
  // From the lamp at (0, 290, -100) this direction reaches (0, 90, 150), which is 90 units above
  // the figure root's origin. Normalized it is about (0, -0.62, 0.78); swapping y and z and
  // negating one gives (0, 0.78, 0.62), at right angles to it, and x completes the axes.
  ZVec3 down{0, -200, 250};
  down.Normalize();
  scene[spot].matrix = Axes(down, {0, down.z, -down.y}, {1, 0, 0});
  scene[spot].properties = LightProperties(false);
  int environment = scene.Add("Environment", GEOMTYPE_ZENVIRONMENT);
  scene[environment].primitive = p.ambient;
  scene[environment].properties = LightProperties(true);
  SampleSceneSound::Describe(scene, yard);
  // The figure is lit only through its light list (skinned items take no vertex colours of the
  // scene), and a light reaches it only when the light has a list too.
  GiveLightLists(scene, {figure, omni, spot});
  int pathfinder = scene.Add(SampleScenePathfinder::Name, SampleScenePathfinder::TypeId);
  scene[pathfinder].properties = SampleScenePathfinder::Properties();
  return camera;
}

}  // namespace

bool SampleScene::Write(const std::string& projectFolder, CameraStart camera) {
  std::error_code error;
  std::filesystem::path scenes = std::filesystem::path(projectFolder) / "SCENES";
  std::filesystem::create_directories(scenes, error);
  // Folders that already exist are no error. The script is written before the scene is built, so a
  // failure here leaves no scene parts behind.
  if (error || !SampleSceneScript::Write(projectFolder)) return false;
  SamplePrimitives primitives = WritePrimitives();
  SceneWriter scene;
  std::vector<SolidObject> solids;
  int cameraIndex = Describe(scene, primitives, camera, &solids);
  // These constructors need Describe to have run: they take the camera's index or look up the hall
  // by its path. They also have to come before the primitive part is taken, or their meshes would
  // be missing from it.
  SampleSceneRoutines routines(scene, primitives.prims, cameraIndex);
  SampleSceneHud hud(scene, primitives.prims, camera);
  SampleSceneMotion motion(scene, primitives.prims, scene.Find(HallPath));
  scene.SetPart("prm", primitives.prims.Part());
  scene.SetPart("tex", SampleTexturePart());
  scene.SetPart("oct", primitives.collision.Part());
  // The volumes cover just the objects Describe collected: the two shells, the crate and the
  // pyramid. Pieces added by the constructors above are not among them.
  scene.SetPart("rmc", SolidVolumes(scene, solids));
  scene.SetPart("loc", LocalePart());
  scene.SetPart("anm", AnimationPart());
  // Finish comes once every object has been added, because the properties it writes refer to other
  // objects, such as the camera. It must still precede the scene's Write.
  routines.Finish(scene);
  hud.Finish(scene);
  motion.Finish(scene, cameraIndex);
  // The stream file is written only if the scene was. A false answer can therefore leave the
  // script or some scene files on disk.
  return scene.Write(scenes.string(), Name) && SampleSceneSound::WriteStreamFile(projectFolder);
}
