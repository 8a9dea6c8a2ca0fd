// The lines the window system logs as a person moves through its windows: a window shown names its
// controls a person can reach, in tree order, with where each arrow leads from each; a window
// closed and a focus moved say so.
#include <gtest/gtest.h>

#include <string>

#include "engine/zwindows/zslider.h"
#include "tests/common/lwtest.h"
#include "tests/zwindows/buttontestsupport.h"

namespace {

class WindowReportTest : public ButtonTest {};

TEST_F(WindowReportTest, AWindowShownNamesItsReachableControlsAndTheirArrows) {
  ZBUTTON* yes = AddButton("Yes");
  ZBUTTON* no = AddButton("No");
  ButtonSpec off;
  off.disabled = true;
  AddButton("Off", off);
  AddButton("Gone")->SetHidden(true);
  auto* volume = AddAs<ZSlider>("Volume", "ZSlider", window);
  yes->SetNeighbour(no, ZCONTROL::NEIGHBOUR_RIGHT);
  no->SetNeighbour(yes, ZCONTROL::NEIGHBOUR_LEFT);
  no->SetNeighbour(volume, ZCONTROL::NEIGHBOUR_DOWN);
  LogCapture log;
  windows->PushWindow(window);
  EXPECT_TRUE(
      log.Contains("Window window shows: Yes (right No), No (left Yes, down Volume), Volume [slider]\n"))
      << log.text();
  EXPECT_EQ(log.Count("Window window shows"), 1) << log.text();
}

TEST_F(WindowReportTest, AWindowWithoutControlsSaysSo) {
  LogCapture log;
  windows->PushWindow(window);
  EXPECT_TRUE(log.Contains("Window window shows: no buttons\n")) << log.text();
}

TEST_F(WindowReportTest, TheFocusMovedAndTheWindowClosedAreSaid) {
  ZBUTTON* yes = AddButton("Yes");
  windows->PushWindow(window);
  LogCapture log;
  windows->SetFocus(yes);
  windows->ReleaseFocus(yes, false);
  windows->PopWindow();
  const size_t gained = log.text().find("Window window focus: Yes\n");
  const size_t lost = log.text().find("Window window focus: none\n");
  const size_t closed = log.text().find("Window window closes\n");
  ASSERT_NE(gained, std::string::npos) << log.text();
  ASSERT_NE(lost, std::string::npos) << log.text();
  ASSERT_NE(closed, std::string::npos) << log.text();
  EXPECT_LT(gained, lost);
  EXPECT_LT(lost, closed);
}

}  // namespace
