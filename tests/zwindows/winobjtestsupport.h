// Shared set-up of the window-object tests: the toolkit's scene with a renderer module whose
// primitive control carries the sprite system, a primitive buffer holding the resources the tests
// write (a font from the small bitmap font, with kerning), the scene's sprite holder, and a view
// outside any draw base whose sprite queue the objects fill.
#pragma once

#include <vector>

#include "engine/drawing/_wintel/renderd3d/zrenderd3ddll.h"
#include "engine/drawing/_wintel/zprimcontrolwintel.h"
#include "engine/drawing/zviewbase.h"
#include "engine/zwindows/zcharobj.h"
#include "engine/zwindows/zeditcontrol.h"
#include "engine/zwindows/zfont.h"
#include "engine/zwindows/zframe.h"
#include "engine/zwindows/zlineobj.h"
#include "engine/zwindows/zwinobjspriteholder.h"
#include "engine/zwindows/zwinpic.h"
#include "tests/zwindows/wintestsupport.h"
#include "tools/scenewriter/fontwriter.h"
#include "tools/scenewriter/primbufferwriter.h"

class WinObjTest : public WinTest {
 protected:
  static constexpr u32 FontTexture = 7;
  static constexpr s32 FontHeight = 10;
  // The test font's kerning of (A, V) and of (V, A); '~' advances 70 pixels.
  static constexpr s32 KerningAV = 2;
  static constexpr s32 KerningVA = 5;
  static constexpr s8 WideAdvance = 70;
  // The kept value and caret colour of the edit controls AddEdit makes.
  static constexpr s32 EditKeptValue = 7;
  static constexpr u32 EditCaretColour = 0x123456;

  explicit WinObjTest(u32 nodes = 128, u32 objectBytes = 1 << 17);
  ~WinObjTest() override;

  // The test font's glyphs (printable ASCII and the code 0xC4, A with umlaut) and kerning pairs.
  static std::vector<FontGlyph> TestGlyphs();
  static std::vector<FontKerning> TestKerning();
  // Appends a resource to the primitive buffer; answers its handle.
  u32 AddResource(const std::vector<u8>& data);
  // A font of the resource (the test font's by default).
  ZTTFONT* AddFont(const char* name, u32 handle = 0);
  // A text object of the class below the parent (the window system by default), initialised.
  template <class T = ZCHAROBJ>
  T* AddText(const char* name, const char* source, const char* className = "ZCHAROBJ",
             ZGEOM* parent = nullptr) {
    auto* text = static_cast<T*>(Add(name, className, parent ? parent : windows));
    text->SetFont(font);
    text->SetSourceText(source);
    text->PreInit();
    return text;
  }
  // An edit control below the parent with one text object, read from its properties (the test font,
  // or none without a font; EditKeptValue, EditCaretColour, the maximum width) and initialised.
  ZEditControl* AddEdit(const char* name, ZGEOM* parent, s32 maxWidth, bool withFont = true);
  // What the object queues in the view for the window system's camera, as the view's walk of that
  // camera has it draw.
  void Draw(ZWINOBJ* object) {
    view.SetCamera(windows->GetCamera());
    object->CustomDraw(view.GetDrawContext(), windows->GetCamera());
  }
  // The camera-space corners of a queued quad on the screen, in pixels: left, top, right, bottom.
  // On a view of another size than the window's, in that view's pixels.
  std::vector<float> ScreenRect(const ZSpriteDraw& draw, const ZSpriteQuad& quad, float width = WinTestWidth,
                                float height = WinTestHeight);
  // Every queued sprite with its quads.
  std::vector<std::pair<ZSpriteDraw, std::vector<ZSpriteQuad>>> Queued();

  ZRenderD3DDll* renderer = new ZRenderD3DDll();
  ZPrimControlBase* prims = new ZPrimControlWintel();
  PrimBufferWriter buffer;
  u32 fontHandle = 0;
  ZTTFONT* font = nullptr;
  ZWINOBJSPRITEHOLDER* holder = nullptr;
  ZViewBase view;
};

// Pictures and nine-piece frames made from resources the tests write.
class PictureTest : public WinObjTest {
 protected:
  static constexpr float PieceSide = 8.0f;

  // A square quad of the side around the point, white.
  static ZSpriteQuad Quad(float x, float y, float side) {
    return {x, y, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, side, side, 0xFFFFFFFF};
  }
  // A picture of one square quad of the side drawn with the texture.
  u32 SquareResource(u32 texture, float side = PieceSide) {
    return AddResource(PictureResourceData({Quad(0.0f, 0.0f, side)}, {{texture, 1, 0}}));
  }
  ZWINPIC* AddPicture(const char* name, u32 handle);
  // A frame of the pieces, width and height, below the parent (the window system by default).
  ZFRAME* AddFrame(std::vector<ZGEOM*> pieces, s32 width, s32 height, const char* name = "Frame",
                   ZGEOM* parent = nullptr);
  // The texture each quad of the object draws with, in quad order.
  static std::vector<u32> QuadTextures(ZWINOBJ* object);
};

// The resolved sprites of an object: the texture and draw mode of each.
std::vector<std::pair<u32, u32>> SpritesOf(ZWINOBJ* object);
