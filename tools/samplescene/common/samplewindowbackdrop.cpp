#include "tools/samplescene/common/samplewindowbackdrop.h"

#include <vector>

#include "LWGui/cbasewindow.h"
#include "engine/drawing/_wintel/renderd3d/ztexturebase.h"
#include "engine/enginedata/zbasegeom.h"
#include "tools/samplescene/common/samplewindowscene.h"
#include "tools/scenewriter/fontwriter.h"
#include "tools/scenewriter/texturepackwriter.h"

namespace {

// Below the texts (the font's layer is 8).
constexpr s32 ShadeLayer = 1;
// The window objects' draw mode that always blends: the texture's alpha is the shade's, whatever
// alpha the object is given.
constexpr s32 DrawBlended = 3;
// Window object alignments by number: the picture's middle, or its top left corner, at its place.
constexpr s32 AlignMiddle = 8;
constexpr s32 AlignTopLeft = 0;
// The side of the dialog's cover, which the dialog scales by the screen's size over it.
constexpr float CoverSide = 16;

// A picture of one quad of the size in the shade, at the place within its parent. It is of the look
// that is always shown, which picking passes over: a click goes through it to the window's controls.
int ShadePicture(SampleWindowScene& s, const char* name, int parent, ZVec3 at, float width, float height,
                 s32 align, u32 texture) {
  const u32 resource = WriteSpriteResource(
      s.prims(), PictureResourceData({{0, 0, 0, 0, 1, 1, 0, width, height, 0xFFFFFFFF}}, {{texture, 1, 0}}));
  return s.Add(name, WINTYPE_ZWINPIC, parent, at, [resource, align](DBLKWriter& w) {
    for (s32 v : {s32(SampleWindowScene::Look::Track), DrawBlended, 255, align, ShadeLayer}) w.WriteLong(v);
    w.WriteGroup();
    w.WriteLong(s32(resource));
    w.WriteGroup();
  });
}

}  // namespace

void SampleWindowBackdrop::AddPictures(SampleWindowScene& s, int system, u32 texture) {
  const int pictures = s.Group("BackGroundPictures", system);
  // Each window sizes and places its picture as it sets up, and shows it only while it is open.
  for (const char* name : {Name, "SinglePlayer", "Options"}) {
    const int picture = ShadePicture(s, name, pictures, {}, CBaseWindow::LayoutWidth,
                                     CBaseWindow::LayoutHeight, AlignMiddle, texture);
    s.scene()[picture].nodeFlags = ZBaseGeom::Hidden;
  }
}

int SampleWindowBackdrop::AddPanel(SampleWindowScene& s, int overlay, u32 texture) {
  const ZVec3 middle = {CBaseWindow::LayoutWidth / 2, CBaseWindow::LayoutHeight / 2, 0};
  return ShadePicture(s, "Backdrop", overlay, middle, CBaseWindow::LayoutWidth, CBaseWindow::LayoutHeight,
                      AlignMiddle, texture);
}

int SampleWindowBackdrop::AddCover(SampleWindowScene& s, int overlay, u32 texture) {
  return ShadePicture(s, "BlackSquare", overlay, {}, CoverSide, CoverSide, AlignTopLeft, texture);
}

void SampleWindowBackdrop::AddTexture(TexturePackWriter& pack, u32 id) {
  constexpr int Side = 4;
  std::vector<u32> pixels(size_t(Side) * Side, ShadeAlpha << 24);
  ZTextureRGBA texture(pixels.data(), Side, Side, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, false);
  texture.SetIndex(id);
  texture.SetName("Shade");
  pack.Add(texture);
}
