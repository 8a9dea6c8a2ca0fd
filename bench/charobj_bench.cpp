// A menu frame of text objects: 100, 1,000 and 10,000 texts of 40 characters each change their text
// and are drawn (laid out with the font, their sprites recycled through the holder, queued in the
// view's 2D pass and turned into the device's user vertices), against a reference that writes the
// same glyph quads of the same texts straight into one vertex array. The ratio per size and its
// growth from 100 to 10,000 texts are printed.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/benchratio.h"
#include "bench/benchwindowscene.h"
#include "engine/camera/zcamera.h"
#include "engine/drawing/_wintel/renderd3d/zrenderd3d.h"
#include "engine/drawing/_wintel/renderd3d/zrenderd3ddll.h"
#include "engine/drawing/zviewbase.h"
#include "engine/system/_wintel/zsyscomwintel.h"
#include "engine/system/_wintel/zsysmemwintel.h"
#include "engine/zwindows/zcharobj.h"
#include "engine/zwindows/zfont.h"
#include "engine/zwindows/zwindows.h"
#include "tools/scenewriter/fontwriter.h"
#include "tools/scenewriter/primbufferwriter.h"

namespace {

constexpr u32 FontTexture = 7;
const char* const Texts[2] = {"The quick brown fox jumps over a lazy dog",
                              "Pack my box with five dozen liquor jugs!"};

// A window scene with a font and the texts, and a renderer module whose primitive buffer holds the
// font.
class Menu {
 public:
  explicit Menu(int count) : m_renderer(std::make_unique<ZRenderD3DDll>()) {
    PrimBufferWriter buffer;
    const u32 handle =
        WriteSpriteResource(buffer, FontResourceData(10, 10, SmallBitmapFont::Glyphs(FontTexture), {}));
    buffer.Install(m_renderer.get(), buffer.Size() + 0x1000);
    m_scene = std::make_unique<BenchWindowScene>(u32(count), 4096, m_renderer.get());
    windows = m_scene->windows;
    camera = m_scene->camera;
    font = static_cast<ZTTFONT*>(m_scene->Make("Font", "ZTTFONT", windows));
    font->SetFontData(handle);
    for (int i = 0; i < count; ++i) {
      auto* text = static_cast<ZCHAROBJ*>(m_scene->Make("Text", "ZCHAROBJ", windows));
      text->SetFont(font);
      text->SetPos({float(i % 10) * 60.0f, float(i / 10 % 40) * 12.0f, 0.0f});
      text->SetText(Texts[0]);
      texts.push_back(text);
    }
  }

  ZWINDOWS* windows;
  ZCAMERA* camera;
  ZTTFONT* font;
  std::vector<ZCHAROBJ*> texts;

 private:
  std::unique_ptr<ZRenderD3DDll> m_renderer;  // outlives the scene
  std::unique_ptr<BenchWindowScene> m_scene;
};

void Texts_engine(benchmark::State& state, int count) {
  Menu menu(count);
  ZViewBase view;
  // The walk of the window system's camera makes it the view's current camera.
  view.SetCamera(menu.camera);
  std::vector<ZUserVertex> vertices;
  int frame = 0;
  for (auto _ : state) {
    const char* shown = Texts[++frame & 1];
    for (ZCHAROBJ* text : menu.texts) {
      text->SetText(shown);
      text->CustomDraw(view.GetDrawContext(), menu.camera);
    }
    vertices.clear();
    view.GetSpriteQueue().ForEach([&](const ZSpriteDraw& draw, const ZSpriteQuad* quads) {
      for (u32 q = 0; q < draw.quadCount; ++q) {
        vertices.resize(vertices.size() + 4);
        ZRenderD3D::SpriteVertices(draw, quads[q], &vertices[vertices.size() - 4]);
      }
    });
    view.AfterPasses();
    benchmark::DoNotOptimize(vertices.data());
  }
  state.counters["quads"] = double(vertices.size() / 4);
}

// The same glyphs from a table by character code, placed by each text's pixel position.
void Texts_reference(benchmark::State& state, int count) {
  FontGlyph table[128] = {};
  for (const FontGlyph& glyph : SmallBitmapFont::Glyphs(FontTexture)) table[glyph.code] = glyph;
  std::vector<ZUserVertex> vertices;
  int frame = 0;
  for (auto _ : state) {
    const char* shown = Texts[++frame & 1];
    vertices.clear();
    for (int i = 0; i < count; ++i) {
      const float left = float(i % 10) * 60.0f, top = float(i / 10 % 40) * 12.0f;
      float pen = 0.0f;
      for (const char* c = shown; *c; ++c) {
        const FontGlyph& glyph = table[u8(*c) & 127];
        pen += float(glyph.advance);
        if (*c == ' ') continue;
        const float x0 = left + pen, y0 = top, x1 = x0 + glyph.width, y1 = y0 + glyph.height;
        const float u0 = glyph.left / 128.0f, u1 = glyph.right / 128.0f;
        const float v0 = glyph.top / 128.0f, v1 = glyph.bottom / 128.0f;
        const ZUserVertex quad[4] = {{x0, y1, 6.0f, {}, 0xFFFFFFFF, u0, v1},
                                     {x0, y0, 6.0f, {}, 0xFFFFFFFF, u0, v0},
                                     {x1, y0, 6.0f, {}, 0xFFFFFFFF, u1, v0},
                                     {x1, y1, 6.0f, {}, 0xFFFFFFFF, u1, v1}};
        vertices.insert(vertices.end(), quad, quad + 4);
      }
    }
    benchmark::DoNotOptimize(vertices.data());
  }
  state.counters["quads"] = double(vertices.size() / 4);
}

}  // namespace

int main(int argc, char** argv) {
  ZSysComWintel log;
  ZSysMemWintel memory(nullptr, -1, 0);
  for (int count : {100, 1000, 10000}) {
    const std::string name = "Texts" + std::to_string(count);
    benchmark::RegisterBenchmark((name + "/engine").c_str(), Texts_engine, count)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((name + "/reference").c_str(), Texts_reference, count)
        ->Unit(benchmark::kMicrosecond);
  }
  return RunWithRatios(argc, argv, [](const RatioReporter& reporter) {
    auto ratio = [&](int n) {
      const std::string name = "Texts" + std::to_string(n);
      const double reference = reporter.Median(name + "/reference");
      return reference > 0 ? reporter.Median(name + "/engine") / reference : 0.0;
    };
    const double small = ratio(100), large = ratio(10000);
    if (small > 0) printf("Texts: ratio growth from 100 to 10000 texts = %.2f\n", large / small);
  });
}
