// The HUD's icon placement each frame: the projected icon lists full (11 kinds of 12 and 256 item
// icons, a third of them behind the camera) placed through a turned and moved camera, and the 24 map
// icons placed again after a change. The reference is a plain loop doing the same maths with the
// camera's frame and projection read once, writing into an array reserved beforehand; both place the
// same icons at the same pixels.
#include <cmath>
#include <vector>

#include "LWBackground/zonscreendisplay.h"
#include "bench/benchratio.h"
#include "bench/benchsystem.h"
#include "engine/camera/zcamera.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/system/_wintel/zsyscomwintel.h"
#include "engine/system/_wintel/zsysmemwintel.h"

extern "C" ZGEOMCLASSINFO ZCAMERA_ClassInfo;

namespace {

constexpr float Width = 640.0f;
constexpr float Height = 480.0f;

// A point of a scattered cloud around the origin; every third lies behind the camera.
ZVec3 CloudPoint(int i) {
  const float u = std::fmod(float(i) * 0.618034f, 1.0f), v = std::fmod(float(i) * 0.414214f, 1.0f);
  return {(u - 0.5f) * 2000.0f, (v - 0.5f) * 600.0f, i % 3 ? 500.0f + 2000.0f * v : -800.0f};
}

// A camera below a root node, turned about y and moved, with a 70 degree projection.
class Scene {
 public:
  Scene() {
    m_cameraNode.SetParent(&m_rootNode);
    ZMat3 turned;
    Mat3FromAxisAngle(turned, {0.0f, 1.0f, 0.0f}, 0.3f);
    m_cameraNode.SetMat(turned);
    m_cameraNode.SetPos({40.0f, 100.0f, -300.0f});
    camera = new ZCAMERA(&ZCAMERA_ClassInfo, "camera", &m_cameraNode);
    camera->SetupProjection(70.0f * ZCAMERA::DegreesToRadians, 1.0f, 10000.0f, Width, Height, 1.0f);
    for (s32 kind = 1; kind < ZOnScreenDisplay::ProjectedIconKinds; ++kind) {
      const int count = kind == ZOnScreenDisplay::ItemIconKind ? ZOnScreenDisplay::ItemIcons
                                                               : ZOnScreenDisplay::IconsPerKind;
      for (int i = 0; i < count; ++i)
        display.AddProjectedIcon(CloudPoint(kind * 1000 + i), kind, 1.5f, 0x80FFFFFFu);
    }
    for (s32 kind = 1; kind < ZOnScreenDisplay::ProjectedIconKinds; ++kind)
      for (const ZOnScreenDisplay::ProjectedIcon& icon : display.GetProjectedIcons(kind))
        icons.push_back(icon);
    placed.reserve(icons.size());
  }
  ~Scene() { delete camera; }
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // The reference: the camera's frame and projection read once, then one pass over the icons.
  void PlaceByHand() {
    placed.clear();
    const ZMat3 mat = m_cameraNode.GetMat();
    const ZVec3 pos = m_cameraNode.GetPos();
    const float focal = camera->GetFocalFactor(), stretch = camera->GetScaleY();
    for (const ZOnScreenDisplay::ProjectedIcon& icon : icons) {
      const ZVec3 view = mat.ParentToLocal(icon.position - pos);
      if (view.z <= 0.0f) continue;
      const float k = focal / view.z;
      placed.push_back(
          {Width * (view.x * k + 0.5f), Height * (0.5f - view.y * k * stretch), icon.scale, icon.colour});
    }
  }

  // Whether the display's lists hold what the reference placed, in the same order.
  bool SamePlaces() {
    display.ProjectIconLists(camera, Width, Height);
    PlaceByHand();
    size_t at = 0;
    for (s32 kind = 1; kind < ZOnScreenDisplay::ProjectedIconKinds; ++kind) {
      for (const ZOnScreenDisplay::ScreenIcon& icon : display.GetScreenIcons(kind)) {
        if (at >= placed.size() || std::fabs(icon.x - placed[at].x) > 1e-2f ||
            std::fabs(icon.y - placed[at].y) > 1e-2f)
          return false;
        ++at;
      }
    }
    return at == placed.size() && !placed.empty();
  }

  ZCAMERA* camera = nullptr;
  ZOnScreenDisplay display;
  std::vector<ZOnScreenDisplay::ProjectedIcon> icons;
  std::vector<ZOnScreenDisplay::ScreenIcon> placed;

 private:
  ZBaseGeom m_rootNode, m_cameraNode;
};

void ProjectedIcons_engine(benchmark::State& state) {
  Scene scene;
  if (!scene.SamePlaces()) state.SkipWithError("the places differ");
  for (auto _ : state) {
    scene.display.ProjectIconLists(scene.camera, Width, Height);
    benchmark::DoNotOptimize(scene.display.GetScreenIcons(1).data());
  }
}

void ProjectedIcons_reference(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    scene.PlaceByHand();
    benchmark::DoNotOptimize(scene.placed.data());
  }
}

// The map icons are placed again only after a change: each round makes one (the map windows add
// their 24 icons anew) and places all 24, half of them through the camera.
void AddMapIcons(ZOnScreenDisplay* display) {
  display->ClearMapIcons();
  for (int i = 0; i < ZOnScreenDisplay::MapIcons; ++i)
    display->AddMapIcon(CloudPoint(3 * i + 1), i % ZOnScreenDisplay::MapIconKinds, u8(i % 2), 0);
}

void MapIcons_engine(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    AddMapIcons(&scene.display);
    scene.display.ProjectMapIcons(scene.camera, Width, Height);
    benchmark::DoNotOptimize(&scene.display.GetMapIconPlacement(0));
  }
}

void MapIcons_reference(benchmark::State& state) {
  Scene scene;
  ZOnScreenDisplay::MapIconPlacement placements[ZOnScreenDisplay::MapIcons] = {};
  const ZMat3 mat = scene.camera->GetNode()->GetMat();
  const ZVec3 pos = scene.camera->GetNode()->GetPos();
  for (auto _ : state) {
    AddMapIcons(&scene.display);
    const float focal = scene.camera->GetFocalFactor(), stretch = scene.camera->GetScaleY();
    for (int i = 0; i < scene.display.GetMapIconCount(); ++i) {
      const ZOnScreenDisplay::MapIcon& icon = scene.display.GetMapIcon(i);
      ZVec3 point = icon.position;
      if (icon.project) {
        const ZVec3 view = mat.ParentToLocal(icon.position - pos);
        const float k = focal / std::fmax(view.z, 0.001f);
        point = {Width * (view.x * k + 0.5f), Height * (0.5f - view.y * k * stretch), 0.0f};
      }
      placements[i] = {point.x - 20.0f, point.y - 20.0f, ZOnScreenDisplay::MapIconTexture(icon.kind), true};
    }
    benchmark::DoNotOptimize(placements);
  }
}

}  // namespace

BENCHMARK(ProjectedIcons_engine)->Name("ProjectedIcons388/engine");
BENCHMARK(ProjectedIcons_reference)->Name("ProjectedIcons388/reference");
BENCHMARK(MapIcons_engine)->Name("MapIcons24/engine");
BENCHMARK(MapIcons_reference)->Name("MapIcons24/reference");

int main(int argc, char** argv) {
  ZSysComWintel log;
  ZSysMemWintel memory(nullptr, -1, 0);
  BenchSystem system;
  return RunWithRatios(argc, argv);
}
