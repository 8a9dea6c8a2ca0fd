// The icon panel: its parts placed beside each other from the right and top edges, hidden until
// shown, and its saved record.
#include "LWBackground/zosdiconpanel.h"

#include "tests/lwbackground/osdtestsupport.h"

namespace {

constexpr ZOSDTexture IconTexture = {4, 128, 64};
constexpr ZOSDTexture BorderTexture = {7, 128, 32};

class OSDIconPanelTest : public OSDTest {
 protected:
  OSDIconPanelTest() { panel.Create(&IconTexture, &BorderTexture, Ref(AddGroup("Hud")), 0); }
  ZOSDIconPanel panel;
};

TEST_F(OSDIconPanelTest, APanelFromTheRightAndTopPutsItsTextBesideTheFrame) {
  panel.SetAnchor(2, 1, 48, 34);
  EXPECT_EQ(panel.Draw(view.get(), nullptr), 0) << "hidden until shown";
  panel.SetVisible(true);
  EXPECT_EQ(panel.Draw(view.get(), nullptr), 1);
  // 640 - 102 - 48 = 490: the view's width less the frame's width and the offset from the right
  // edge.
  EXPECT_EQ(panel.GetFrame()->GetX(), 490.0f);
  EXPECT_EQ(panel.GetFrame()->GetY(), 34.0f);
  EXPECT_EQ(panel.GetIcon()->GetPlacement(0).horizontalAnchor, 2);
  EXPECT_EQ(panel.GetIcon()->GetPlacement(0).horizontalOffset, 48);
  // The text is also measured from the right edge, so its offset has to clear the frame: 102 + 48
  // - 8 = 142. Downwards it is 64 + 34 - 15 = 83.
  EXPECT_EQ(panel.GetText()->GetXOffset(), 102 + 48 - 8);
  EXPECT_EQ(panel.GetText()->GetYOffset(), 64 + 34 - 15);
  // The view has collected since the start of the test, so this count also shows that the hidden
  // draw added nothing.
  EXPECT_EQ(view->draws.size(), 2u) << "the icon and the frame";
}

TEST_F(OSDIconPanelTest, APanelSavesAndLoadsBackEqual) {
  panel.SetAnchor(2, 1, 10, 12);
  panel.SetVisible(true);
  // Drawing first puts computed positions into the panel, so the record is compared with these in
  // place and not only with the values set above.
  panel.Draw(view.get(), nullptr);
  ZOSDIconPanel back;
  ExpectSavesAndLoadsBackEqual(panel, back);
  EXPECT_TRUE(back.IsVisible());
}

}  // namespace
