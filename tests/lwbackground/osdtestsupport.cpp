/*
 * Lets HUD widget tests check drawing and saving without looking at pixels. The fixture builds a
 * window and a recording view on it; a widget drawn through that view leaves one record for each
 * sprite call, which the test then reads. A separate helper passes a widget's saved bytes through
 * a second widget.
 */
#include "tests/lwbackground/osdtestsupport.h"

#include "LWBackground/zosdwidget.h"
#include "tests/common/savedrecord.h"

void OSDRecordingView::DrawSprite(u32 sprite, const ZSpriteRecord& record, const ZSpriteQuad* quads,
                                  const ZMat3&, const ZVec3& pos, u8 layer) {
  // The quads are copied, so the record does not depend on the caller's array. With firstQuad 4
  // and quadCount 2, quads 4 and 5 are kept.
  draws.push_back(
      {false, sprite, record.quadCount, layer,
       std::vector<ZSpriteQuad>(quads + record.firstQuad, quads + record.firstQuad + record.quadCount), pos});
}

void OSDRecordingView::DrawSpriteOnPlane(u32 sprite, const ZSpriteRecord& record, const ZSpriteQuad* quads,
                                         const ZVec3& origin, u8 layer) {
  draws.push_back(
      {true, sprite, record.quadCount, layer,
       std::vector<ZSpriteQuad>(quads + record.firstQuad, quads + record.firstQuad + record.quadCount),
       origin});
}

OSDTest::OSDTest(u32 nodes, u32 objectBytes)
    : GeomTest(nodes, objectBytes), window(std::make_unique<ZRenderDraw>()) {
  window->SetSize(640, 480);
  view = std::make_unique<OSDRecordingView>(window.get(), nullptr, 0, 0);
}

OSDTest::~OSDTest() {
  // The view was built on the window's raw pointer, so it goes first.
  view.reset();
  window.reset();
}

void OSDTest::ExpectSavesAndLoadsBackEqual(ZOSDWidget& saved, ZOSDWidget& loaded) {
  // A loaded widget lays itself out anew: the saved one is compared as changed.
  saved.Invalidate();
  const std::vector<u8> record = SavedRecord(saved);
  EXPECT_TRUE(ReadBack(record, [&](ZLoadGame* reader) { return loaded.Load(reader); }));
  EXPECT_EQ(SavedRecord(loaded), record);
}
