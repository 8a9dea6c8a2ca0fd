// Font and picture resources of the window toolkit (outside data in the primitive buffer): whatever
// the bytes hold, a font takes them or refuses them, its glyph and kerning lookups, a text laid out
// with it (any UTF-8, wrapped or not) and a picture made of them stay inside the buffer.
//
// Input: one byte n, n bytes of text, then the resource data, which the buffer holds behind a
// resource record that names it.
#include <cstring>
#include <string>

#include "engine/drawing/_wintel/renderd3d/zrenderd3ddll.h"
#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zmalloc.h"
#include "engine/zwindows/zcharobj.h"
#include "engine/zwindows/zfont.h"
#include "engine/zwindows/zlineobj.h"
#include "engine/zwindows/zwinpic.h"
#include "fuzz/fuzzenvironment.h"
#include "fuzz/fuzzgeomstore.h"

namespace {

void IgnoreFatal() {}

class FuzzSystem : public FuzzSystemBase {
 public:
  void InstallRenderer(ZDllBase* renderer) { m_renderer = renderer; }
};

constexpr u32 Nodes = 32;
constexpr u32 ResourceAt = 8;

struct Scene {
  ZRenderD3DDll* renderer;
  ZTTFONT* font;
  ZCHAROBJ* text;
  ZLINEOBJ* line;
  ZWINPIC* picture;
};

// The objects, made once in a scene of their own with a renderer module and the sprite holder.
Scene& TheScene() {
  static Scene scene = [] {
    FuzzCoreOnce();
    auto* system = new FuzzSystem();
    auto* renderer = new ZRenderD3DDll();
    system->InstallRenderer(renderer);
    GeomBuffer* store = FuzzGeomStore(system, Nodes, 1 << 17);
    auto* anchor = static_cast<ZGROUP*>(
        store->CreateGeomByClassName("anchor", "ZWINGROUP", nullptr, nullptr)->GetOwner());
    store->CreateGeomByClassName("Holder", "ZWINOBJSPRITEHOLDER", nullptr, nullptr);
    auto make = [&](const char* name, const char* className) {
      ZBaseGeom* node = store->CreateGeomByClassName(name, className, nullptr, nullptr);
      anchor->AddChild(node);
      return node->GetOwner();
    };
    Scene made{renderer, static_cast<ZTTFONT*>(make("Font", "ZTTFONT")),
               static_cast<ZCHAROBJ*>(make("Text", "ZCHAROBJ")),
               static_cast<ZLINEOBJ*>(make("Line", "ZLINEOBJ")),
               static_cast<ZWINPIC*>(make("Picture", "ZWINPIC"))};
    made.text->SetFont(made.font);
    made.line->SetFont(made.font);
    return made;
  }();
  return scene;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  if (size < 1 || size > (1u << 16)) return 0;
  Scene& scene = TheScene();
  FatalErrorHook = IgnoreFatal;
  const size_t textLength = data[0] < size - 1 ? data[0] : size - 1;
  const std::string text(reinterpret_cast<const char*>(data + 1), textLength);
  const u8* resource = data + 1 + textLength;
  const size_t resourceSize = size - 1 - textLength;

  const u32 bufferSize = u32(ResourceAt + 8 + resourceSize);
  auto* buffer = static_cast<u8*>(EngineAlloc(bufferSize));
  memset(buffer, 0, ResourceAt);
  const u32 record[2] = {0, 8};
  memcpy(buffer + ResourceAt, record, sizeof record);
  if (resourceSize) memcpy(buffer + ResourceAt + 8, resource, resourceSize);
  scene.renderer->SetPrimBuffer(buffer, bufferSize);

  scene.font->SetFontData(ResourceAt);
  // Damaged data gives any values: they are summed without overflow.
  volatile u32 sum = u32(scene.font->GetHeight()) + u32(scene.font->GetBaseHeight());
  const char* cursor = text.c_str();
  u32 previous = 0;
  for (int i = 0; i < 64 && *cursor; ++i) {
    const ZGlyph glyph = scene.font->GetGlyphAt(&cursor);
    sum = sum + u32(glyph.advance) + u32(scene.font->GetKerning(previous, glyph.code));
    previous = glyph.code;
  }
  scene.text->SetText(text.c_str());
  sum = sum + u32(scene.text->GetTextWidth(100));
  scene.line->SetWrapWidth(textLength ? data[1] : 0);
  scene.line->SetText(text.c_str());
  scene.picture->SetPicture(ResourceAt);
  sum = sum + scene.picture->GetQuadCount();

  // Nothing may keep reading the buffer once it is gone.
  scene.font->SetFontData(0);
  scene.picture->SetPicture(0);
  scene.text->ClearText();
  scene.line->ClearText();
  FatalErrorHook = nullptr;
  scene.renderer->FreeSceneData();
  return 0;
}
