/*
 * Builds one room in memory and writes it out as a scene. Meshes, the skinned figure and the light
 * go into one primitive buffer first, since each hands back the number that an object then stores
 * as its primitive. The objects are added under the room and refer to each other by the index that
 * Add returns. At the end the finished buffers are attached as named parts and the scene writer
 * puts everything on disk.
 */
#include "tools/samplescene/scene/samplesmallscene.h"

#include <filesystem>
#include <vector>

#include "engine/drawing/_wintel/renderd3d/ztexturebase.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zlight.h"
#include "engine/geomsextend/zlnkobj.h"
#include "tools/samplescene/common/samplescenemeshes.h"
#include "tools/samplescene/common/samplescenerooms.h"
#include "tools/samplescene/scene/samplescene.h"
#include "tools/scenewriter/animfixtures.h"
#include "tools/scenewriter/collisionwriter.h"
#include "tools/scenewriter/localewriter.h"
#include "tools/scenewriter/primbufferwriter.h"
#include "tools/scenewriter/scenewriter.h"
#include "tools/scenewriter/texturepackwriter.h"

namespace {

using namespace SampleRooms;

// Ties mesh to texture: the crate's mesh is written with this number and TexturePart gives the
// packed texture the same index, so the two must change together.
constexpr u16 CrateTexture = 1;
// Small enough that expanding it costs next to nothing, large enough to have mip levels.
constexpr int TextureSide = 8;

// A chequer of two colours, the crate's texture.
std::vector<u8> TexturePart() {
  std::vector<u32> pixels(size_t(TextureSide) * TextureSide);
  for (int y = 0; y < TextureSide; ++y) {
    // Odd x + y takes the light colour, even the dark one: (0, 0) is 0xFF402010 and (1, 0) is
    // 0xFFC08040.
    for (int x = 0; x < TextureSide; ++x)
      pixels[size_t(y) * TextureSide + size_t(x)] = (x + y) % 2 ? 0xFFC08040 : 0xFF402010;
  }
  ZTextureRGBA texture(pixels.data(), TextureSide, TextureSide, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, false);
  texture.SetIndex(CrateTexture);
  texture.SetName("crate");
  TexturePackWriter pack;
  pack.Add(texture);
  return pack.Part();
}

std::vector<u8> LocalePart() {
  LocaleNode root;
  root.Node("Small").Leaf("Title", "The small scene");
  return root.Bytes();
}

}  // namespace

bool SampleSmallScene::Write(const std::string& projectFolder) {
  const std::filesystem::path scenes = std::filesystem::path(projectFolder) / "SCENES";
  std::error_code error;
  // With the error code a failure comes back as false instead of an exception; folders that
  // already exist are no error.
  std::filesystem::create_directories(scenes, error);
  if (error) return false;

  PrimBufferWriter prims;
  ObjectCollisionWriter collision = ObjectCollisionWriter::ForPart();
  SampleMesh crateMesh;
  crateMesh.Box({0, 0, 0}, {40, 80, 40}, 0xFFFFFFFF);
  // Only the crate's mesh is handed the collision writer, so the pyramid and the figure add
  // nothing to the "oct" part.
  const u32 crate = crateMesh.Write(prims, CrateTexture, &collision);
  const u32 pyramid = WritePyramid(prims, 60, 120);
  const u32 figure = WriteSkinnedFigure(prims, 0);
  const u32 lamp = prims.Light(LIGHTKIND_POINT, PrimBufferWriter::PointLight(0xFFFFE8C8, 1.0f, 150, 1100));

  SceneWriter scene;
  const int room = scene.Add("Room", GEOMTYPE_ZROOM);
  const int camera = scene.Add("Camera", 0x400003, room);
  scene[camera].position = {0, 150, -400};
  scene[camera].properties = CameraProperties(SampleScene::CameraNear);
  const int crateObject = scene.Add("Crate", GEOMTYPE_ZSTDOBJ, room);
  scene[crateObject].primitive = crate;
  scene[crateObject].position = {-120, 0, 0};
  scene[crateObject].nodeFlags = SampleSolidClasses;
  const int pyramidObject = scene.Add("Pyramid", GEOMTYPE_ZSTDOBJ, room);
  scene[pyramidObject].primitive = pyramid;
  scene[pyramidObject].position = {120, 0, 0};
  const int figureRoot = scene.Add("FigureRoot", GEOMTYPE_ZGROUP, room);
  // These flags let the scene keep the group in the room it stands in; without that no room would
  // draw the figure below it.
  scene[figureRoot].nodeFlags = ZBaseGeom::Dynamic | ZBaseGeom::RoomAssign;
  const int figureObject = scene.Add("Figure", ZLNKOBJ::TypeId, figureRoot);
  scene[figureObject].primitive = figure;
  scene[figureObject].properties = SampleFigure::Properties();
  scene[figureObject].routines = {{"StartAnim", 0.0f}};
  const int lampObject = scene.Add("Lamp", GEOMTYPE_ZOMNILIGHT, room);
  scene[lampObject].primitive = lamp;
  scene[lampObject].position = {0, 260, -100};
  scene[lampObject].properties = LightProperties(false);
  // Takes object indices, so it has to follow the Add calls of both the figure and the lamp.
  GiveLightLists(scene, {figureObject, lampObject});

  // The buffers are turned into parts only now, when every mesh, the light and the crate's
  // collision have been written into them.
  scene.SetPart("prm", prims.Part());
  scene.SetPart("tex", TexturePart());
  scene.SetPart("oct", collision.Part());
  scene.SetPart("loc", LocalePart());
  scene.SetPart("anm", AnimDirectory({{SampleFigure::AnimFile, SampleFigure::AnimationFile()}}));
  return scene.Write(scenes.string(), Name);
}
