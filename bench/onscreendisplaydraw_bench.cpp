// One frame of a full single-player HUD: every widget shown, 12 projected icons of each kind and 256
// item icons, drawn by the display's draw pass into a view that records the sprite draws (the quads
// copied out, as the device takes them). Static: nothing changed since the last frame; dirty: a new
// field of view, set up as the view sets it up before the display draws, moves every widget and
// every projected icon on the plane. The references write the same number of quads into an array:
// the static one copies them, one block per sprite draw; the dirty one does what a new projection
// asks of any HUD, by hand: it projects every icon with the camera's frame and projection read once
// and builds its quad from the pixel it lands on, carries the other quads on the plane onto the
// moved plane, and copies the quads drawn in the view's pixels. The ratios, the sprite draws per
// frame and each side's static frame as a share of its dirty one are printed.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "LWBackground/zonscreendisplay.h"
#include "bench/benchratio.h"
#include "bench/benchwindowscene.h"
#include "engine/camera/zcamera.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/drawing/zviewbase.h"
#include "engine/system/_wintel/zsyscomwintel.h"
#include "engine/system/_wintel/zsysmemwintel.h"

namespace {

// A view that keeps what the device would get: every sprite draw's quads, and whether it was drawn
// on the camera's plane.
class RecordingView : public ZViewBase {
 public:
  using ZViewBase::ZViewBase;
  void DrawSprite(u32, const ZSpriteRecord& record, const ZSpriteQuad* quads, const ZMat3&, const ZVec3&,
                  u8) override {
    Record(record, quads, false);
  }
  void DrawSpriteOnPlane(u32, const ZSpriteRecord& record, const ZSpriteQuad* quads, const ZVec3&,
                         u8) override {
    Record(record, quads, true);
  }
  void Clear() {
    quads.clear();
    draws.clear();
    onPlane.clear();
  }
  std::vector<ZSpriteQuad> quads;
  std::vector<u32> draws;     // quads per draw
  std::vector<bool> onPlane;  // per draw

 private:
  void Record(const ZSpriteRecord& record, const ZSpriteQuad* first, bool plane) {
    quads.insert(quads.end(), first + record.firstQuad, first + record.firstQuad + record.quadCount);
    draws.push_back(record.quadCount);
    onPlane.push_back(plane);
  }
};

// A display with every texture 128 x 32 and every widget showing something.
class FullHud {
 public:
  FullHud()
      : m_scene(std::make_unique<BenchWindowScene>(64, 16384)), m_window(std::make_unique<ZRenderDraw>()) {
    m_window->SetSize(640, 480);
    view = std::make_unique<RecordingView>(m_window.get(), nullptr, 0, 0);
    camera = m_scene->camera;
    display = static_cast<ZOnScreenDisplay*>(m_scene->Make("Hud", "ZOnScreenDisplay", nullptr));
    for (int i = 0; i < ZOnScreenDisplay::TextureCount; ++i) display->SetTexture(i, {i + 1, 128, 32});
    display->MakeWidgets();
    display->SetHealthBar(0.75f);
    display->SetCharismaBar(40);
    for (int i = 0; i < ZOnScreenDisplay::SquadIcons; ++i) display->AddSquadBarIcon(i % 5);
    display->ShowActionProgress(0.5f);
    display->SetFadeValue(0.5f);
    display->InventoryAdd("GunBeretta92");
    s32 counts[ZOnScreenDisplay::InventoryCountValues] = {1, 1, 1, 1, 1, 1, 0, 0, 1, 1};
    display->SetInventoryCounts(counts);
    display->SetWheelOpen(1);
    for (s32 kind = 1; kind < ZOnScreenDisplay::ProjectedIconKinds; ++kind) {
      const int count = kind == ZOnScreenDisplay::ItemIconKind ? ZOnScreenDisplay::ItemIcons
                                                               : ZOnScreenDisplay::IconsPerKind;
      for (int i = 0; i < count; ++i)
        display->AddProjectedIcon({float(i % 16) * 10.0f - 80.0f, float(i / 16) * 10.0f - 80.0f, 500.0f},
                                  kind, 1.0f, 0xFFFFFFFFu);
    }
    view->SetCamera(camera);
    SetFov(70.0f);
  }
  // As the view does before it draws what is attached to its camera.
  void SetFov(float degrees) {
    camera->SetFov(degrees);
    camera->SetupProjection(camera->GetFov(), camera->GetNear(), camera->GetFar(),
                            float(m_window->GetWidth()), float(m_window->GetHeight()), 1.0f);
  }
  ~FullHud() {
    view.reset();
    m_window.reset();
  }

 private:
  std::unique_ptr<BenchWindowScene> m_scene;  // outlives the window and the view
  std::unique_ptr<ZRenderDraw> m_window;

 public:
  std::unique_ptr<RecordingView> view;
  ZCAMERA* camera;
  ZOnScreenDisplay* display;
};

void Hud_engine(benchmark::State& state, bool dirty) {
  FullHud hud;
  int frame = 0;
  for (auto _ : state) {
    if (dirty) hud.SetFov(++frame & 1 ? 71.0f : 70.0f);
    hud.view->Clear();
    hud.display->DrawPass(hud.view.get(), hud.camera);
    benchmark::DoNotOptimize(hud.view->quads.data());
  }
  state.counters["sprite_draws"] = double(hud.view->draws.size());
  state.counters["quads"] = double(hud.view->quads.size());
}

// A camera's frame and projection, read once per frame.
struct PlainCamera {
  explicit PlainCamera(ZCAMERA* camera) : focal(camera->GetFocalFactor()), scaleY(camera->GetScaleY()) {
    camera->GetWorldMatPos(&mat, &pos);
  }
  ZMat3 mat;
  ZVec3 pos;
  float focal, scaleY;
};

// The quads of one engine frame, split as a new projection treats them: those drawn in the view's
// pixels (kept), those of the widgets on the plane (held in pixels, carried onto the plane), and
// the projected icons (world positions; their quads made anew).
struct PlainHud {
  explicit PlainHud(FullHud& hud) {
    hud.display->DrawPass(hud.view.get(), hud.camera);
    const float step = Step(PlainCamera(hud.camera));
    const ZSpriteQuad* at = hud.view->quads.data();
    for (size_t draw = 0; draw < hud.view->draws.size(); ++draw) {
      const u32 count = hud.view->draws[draw];
      for (const ZSpriteQuad* quad = at; quad < at + count; ++quad) {
        if (!hud.view->onPlane[draw]) {
          screen.push_back(*quad);
          continue;
        }
        ZSpriteQuad pixels = *quad;
        pixels.x /= step, pixels.y /= step, pixels.width /= step, pixels.height /= step;
        plane.push_back(pixels);
      }
      at += count;
    }
    for (s32 kind = 1; kind < ZOnScreenDisplay::ProjectedIconKinds; ++kind) {
      const int capacity = kind == ZOnScreenDisplay::ItemIconKind ? ZOnScreenDisplay::ItemIcons
                                                                  : ZOnScreenDisplay::IconsPerKind;
      const auto& given = hud.display->GetProjectedIcons(kind);
      icons.insert(icons.end(), given.begin(),
                   given.begin() + std::min<size_t>(given.size(), size_t(capacity)));
    }
    // The projected icons' quads are made, not carried.
    plane.resize(plane.size() - icons.size());
    blocks = hud.view->draws;
  }

  // The plane's step per pixel at the HUD's depth, for a 640 x 480 view.
  static float Step(const PlainCamera& camera) { return ZOSDIcon::PlaneDepth / camera.focal / 480.0f; }

  void Frame(ZCAMERA* camera, std::vector<ZSpriteQuad>* out) const {
    const PlainCamera frame(camera);
    const float step = Step(frame);
    out->insert(out->end(), screen.begin(), screen.end());
    for (ZSpriteQuad quad : plane) {
      quad.x *= step, quad.y *= step, quad.width *= step, quad.height *= step;
      out->push_back(quad);
    }
    for (const ZOnScreenDisplay::ProjectedIcon& icon : icons) {
      const ZVec3 view = frame.mat.ParentToLocal(icon.position - frame.pos);
      if (view.z <= 0.0f) continue;
      const float k = frame.focal / view.z;
      const float x = float(int(640.0f * (view.x * k + 0.5f))),
                  y = float(int(480.0f * (0.5f - view.y * k * frame.scaleY)));
      const float width = 128.0f * icon.scale, height = 32.0f * icon.scale;
      out->push_back({(x + width * 0.5f - 0.5f) * step, (y + height * 0.5f - 0.5f) * -step, 0.0f, 0.0f, 1.0f,
                      1.0f, 0.0f, width * step, height * step, icon.colour});
    }
  }

  std::vector<ZSpriteQuad> screen, plane;
  std::vector<ZOnScreenDisplay::ProjectedIcon> icons;
  std::vector<u32> blocks;
};

// The quads of one frame, written block by block into an array: copied when nothing changed, made as
// a new projection asks when it changed.
void Hud_reference(benchmark::State& state, bool dirty) {
  FullHud hud;
  const PlainHud plain(hud);
  const std::vector<ZSpriteQuad> source = hud.view->quads;
  std::vector<ZSpriteQuad> out;
  int frame = 0;
  for (auto _ : state) {
    out.clear();
    if (dirty) {
      hud.SetFov(++frame & 1 ? 71.0f : 70.0f);
      plain.Frame(hud.camera, &out);
    } else {
      const ZSpriteQuad* at = source.data();
      for (u32 count : plain.blocks) {
        out.insert(out.end(), at, at + count);
        at += count;
      }
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["sprite_draws"] = double(plain.blocks.size());
  state.counters["quads"] = double(out.size());
}

}  // namespace

int main(int argc, char** argv) {
  ZSysComWintel log;
  ZSysMemWintel memory(nullptr, -1, 0);
  for (bool dirty : {false, true}) {
    const char* name = dirty ? "HudDirty" : "HudStatic";
    benchmark::RegisterBenchmark((std::string(name) + "/engine").c_str(), Hud_engine, dirty)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((std::string(name) + "/reference").c_str(), Hud_reference, dirty)
        ->Unit(benchmark::kMicrosecond);
  }
  return RunWithRatios(argc, argv, [](const RatioReporter& reporter) {
    FullHud hud;
    hud.display->DrawPass(hud.view.get(), hud.camera);
    printf("Hud: sprite draws per frame = %zu (one per shown widget), quads = %zu\n", hud.view->draws.size(),
           hud.view->quads.size());
    // What a frame with nothing changed costs against a dirty one, for the engine and the reference.
    for (const char* side : {"engine", "reference"}) {
      const double still = reporter.Median(std::string("HudStatic/") + side),
                   dirty = reporter.Median(std::string("HudDirty/") + side);
      if (dirty > 0) printf("Hud: %-9s static / dirty frame = %.1f %%\n", side, 100.0 * still / dirty);
    }
  });
}
