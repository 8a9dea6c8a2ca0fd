/*
 * Keeps one reference to each recording object it hands the renderer, so a test can still read an
 * object's log after the renderer has let go of it. ReleaseRecordingObjects drops those references
 * at the end of a test. The other functions read a presented frame back and bring the small font's
 * glyphs down to single texels.
 */
#include "tests/renderd3d/d3ddevices.h"

#include <cstring>

#include "engine/drawing/_wintel/renderd3d/zrenderd3d.h"
#include "engine/drawing/_wintel/renderd3d/ztexturemanagerd3d.h"
#include "tools/scenewriter/fontwriter.h"
#include "tools/scenewriter/texturepackwriter.h"

std::vector<d3d8::RecordingObject*> g_objects;
std::function<void(d3d8::RecordingObject*)> g_configure;

d3d8::Object* MakeRecordingObject() {
  d3d8::RecordingObject* object = d3d8::RecordingObject::Create();
  if (g_configure) g_configure(object);
  // The list needs a reference besides the caller's, or the pointer kept here would dangle once
  // the renderer released the object.
  object->AddRef();
  g_objects.push_back(object);
  return object;
}

void ReleaseRecordingObjects() {
  for (d3d8::RecordingObject* object : g_objects) object->Release();
  g_objects.clear();
  // The callback may hold references into the test that set it, so it must not outlive that test.
  g_configure = nullptr;
}

std::vector<u32> ReadFrontBuffer(ZRenderD3D* d3d, int width, int height) {
  std::vector<u32> pixels(size_t(width) * size_t(height), 0xDEADBEEF);
  d3d8::Surface* image = nullptr;
  d3d8::Device* device = d3d->GetDevice();
  if (d3d8::Failed(device->CreateImageSurface(u32(width), u32(height), d3d8::Format::A8R8G8B8, &image)))
    return pixels;
  d3d8::LockedRect locked{};
  if (d3d8::Succeeded(device->GetFrontBuffer(image)) &&
      d3d8::Succeeded(image->LockRect(&locked, nullptr, d3d8::Lock::ReadOnly))) {
    // Rows are copied one at a time because the locked surface's pitch may be wider than width * 4
    // bytes.
    for (int y = 0; y < height; ++y)
      memcpy(&pixels[size_t(y) * size_t(width)], static_cast<u8*>(locked.bits) + y * locked.pitch,
             size_t(width) * 4);
    image->UnlockRect();
  }
  image->Release();
  return pixels;
}

void LoadSmallFontTexture(ZRenderD3D* d3d, u32 id) {
  TexturePackWriter pack;
  SmallBitmapFont::AddTexture(pack, id);
  const std::vector<u8> part = pack.Part();
  d3d->GetTextureManager()->LoadTexture(part.data(), part.size());
}

std::vector<std::pair<int, int>> SmallFontLetterPixels(u32 code, int left, int top) {
  using Font = SmallBitmapFont;
  const std::vector<u32> texture = Font::Pixels();
  // Glyph places count in 128ths of the texture's side: with a side of 64 the unit would be 2, and
  // a glyph at 32 would start at texel 16.
  const int unit = 128 / Font::TextureSide;
  std::vector<std::pair<int, int>> out;
  for (const FontGlyph& glyph : Font::Glyphs(0)) {
    if (glyph.code != code) continue;
    for (int y = 0; y < glyph.height; ++y) {
      for (int x = 0; x < glyph.width; ++x) {
        const size_t texel = size_t(glyph.top / unit + y) * Font::TextureSide + size_t(glyph.left / unit + x);
        if (texture[texel] != 0) out.push_back({left + x, top + y});
      }
    }
  }
  return out;
}
