// HUD widgets drawn into a 640 x 480 render window through a view that records the sprite draws
// they make, and their records carried through a save buffer.
#pragma once

#include <memory>
#include <vector>

#include "engine/drawing/zrenderdraw.h"
#include "engine/drawing/zviewbase.h"
#include "tests/geomsbase/geomtestsupport.h"

class ZOSDWidget;

// One sprite draw a widget made: which call, its texture, quad count, layer and the quads, and where
// (DrawSprite's position or the plane's origin).
struct OSDSpriteDraw {
  bool onPlane;
  u32 texture;
  u32 quadCount;
  u8 layer;
  std::vector<ZSpriteQuad> quads;
  ZVec3 at;
};

class OSDRecordingView : public ZViewBase {
 public:
  using ZViewBase::ZViewBase;
  void DrawSprite(u32 sprite, const ZSpriteRecord& record, const ZSpriteQuad* quads, const ZMat3& mat,
                  const ZVec3& pos, u8 layer) override;
  void DrawSpriteOnPlane(u32 sprite, const ZSpriteRecord& record, const ZSpriteQuad* quads,
                         const ZVec3& origin, u8 layer) override;
  std::vector<OSDSpriteDraw> draws;
};

class OSDTest : public GeomTest {
 protected:
  // The scene's node pool and object bytes as GeomTest takes them.
  explicit OSDTest(u32 nodes = NodeCount, u32 objectBytes = ObjectBytes);
  ~OSDTest() override;

  // The widget's record (after an Invalidate) loads into the other widget, which saves it again
  // byte for byte.
  static void ExpectSavesAndLoadsBackEqual(ZOSDWidget& saved, ZOSDWidget& loaded);

  std::unique_ptr<ZRenderDraw> window;
  std::unique_ptr<OSDRecordingView> view;
};
