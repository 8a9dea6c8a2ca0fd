// The draw base's side of the shadows: the per-frame caster budget and range, and which nodes may
// receive a shadow.
#include <gtest/gtest.h>

#include "tests/drawing/drawbasetestsupport.h"

namespace {

class DrawBaseShadowTest : public DrawBaseTest {
 protected:
  // A drawn node the only view holds, at the given distance from its camera.
  ZBaseGeom* Drawn(const char* name, float distance) {
    ZGEOM* geom = Add(name);
    geom->SetPos({distance, 0, 0});
    drawBase->AcquireLight(geom->GetNode());
    View(1)->entries[geom->GetNode()->GetDrawId()] = 0;
    return geom->GetNode();
  }
  void SetUp() override {
    drawBase->CreateView(window.get(), 1);
    View(1)->SetCameraPosition({0, 0, 0});
  }
};

TEST_F(DrawBaseShadowTest, TenCastersPerFrameWithinRange) {
  drawBase->SetShadowBudget(ZDrawBase::ShadowCasterLimit);
  ZBaseGeom* far = Drawn("far", 1000.5f);
  EXPECT_FALSE(drawBase->CanCastShadow(far));
  EXPECT_EQ(drawBase->GetShadowBudget(), 10) << "a refused caster takes nothing";
  ZBaseGeom* edge = Drawn("edge", 1000.0f);
  EXPECT_TRUE(drawBase->CanCastShadow(edge));
  for (int i = 1; i < 10; ++i) EXPECT_TRUE(drawBase->CanCastShadow(Drawn("near", 10.0f * float(i)))) << i;
  EXPECT_EQ(drawBase->GetShadowBudget(), 0);
  EXPECT_FALSE(drawBase->CanCastShadow(Drawn("eleventh", 5.0f)));
}

TEST_F(DrawBaseShadowTest, ReceiversAndCastersNeedADrawIdAndRoomLists) {
  drawBase->SetShadowBudget(5);
  ZBaseGeom* undrawn = Add("undrawn")->GetNode();
  ZBaseGeom* unlisted = Drawn("unlisted", 1.0f);
  unlisted->SetNoRoomLists(true);
  ZBaseGeom* drawn = Drawn("drawn", 1.0f);
  EXPECT_FALSE(drawBase->IsShadowReceiver(undrawn));
  EXPECT_FALSE(drawBase->IsShadowReceiver(unlisted));
  EXPECT_TRUE(drawBase->IsShadowReceiver(drawn));
  EXPECT_FALSE(drawBase->CanCastShadow(undrawn));
  EXPECT_FALSE(drawBase->CanCastShadow(unlisted));
  EXPECT_EQ(drawBase->GetShadowBudget(), 5);
}

}  // namespace
