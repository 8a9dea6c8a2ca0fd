// The window system's pointer: clamping, warps, picking through its camera and the button's
// presses, releases and clicks; and the camera set-up of the system.
#include <gtest/gtest.h>

#include "engine/camera/zcamera.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/system/zinputactions.h"
#include "engine/zwindows/zwinobj.h"
#include "tests/zwindows/wintestsupport.h"

namespace {

using Log = std::vector<std::string>;

class MouseTest : public WinTest {
 protected:
  MouseTest() {
    pointer = Add("pointer", "WinBox");
    windows = AddSystem("Mouse", nullptr, true, pointer);
    windows->ShowPointer(true);
  }
  // A control with a box of 10 pixels around the point, in the window system.
  ControlProbe* ControlAt(const char* name, float x, float y, ZGEOM* parent = nullptr) {
    ControlProbe* control = AddControl(name, parent ? parent : windows);
    WinBox* box = AddAs<WinBox>((std::string(name) + "Box").c_str(), "WinBox", control);
    box->SetPos({x, y, 1.0f});
    lastBox = box;
    return control;
  }
  std::vector<float> Pointer() {
    float position[2];
    windows->GetMousePos(position);
    return {position[0], position[1]};
  }
  ZGEOM* pointer;
  WinBox* lastBox = nullptr;
};

TEST_F(MouseTest, ThePointerIsClampedToTheScreen) {
  const float far[2] = {-30.0f, 900.0f};
  windows->SetMousePos(far);
  EXPECT_EQ(Pointer(), (std::vector<float>{0.0f, 480.0f}));
  MoveMouse(5000.0f, -5000.0f);
  windows->UpdateMouse();
  EXPECT_EQ(Pointer(), (std::vector<float>{640.0f, 0.0f}));
}

TEST_F(MouseTest, APointerMovesByTheMouseTimesItsSpeedAndPlacesItsObjectOnWholePixels) {
  windows->SetMouseSpeed(0.5f);
  windows->UpdateMouse();  // takes the mouse's place as the start
  MoveMouse(101.0f, 41.0f);
  windows->UpdateMouse();
  EXPECT_EQ(Pointer(), (std::vector<float>{50.5f, 20.5f}));
  ZBaseGeom* node = pointer->GetNode();
  EXPECT_EQ(node->GetPos().x, 51.0f);
  EXPECT_EQ(node->GetPos().y, 21.0f);
}

TEST_F(MouseTest, AWarpFollowedByNoMotionPicksNothingNew) {
  ControlProbe* button = ControlAt("button", 300.0f, 200.0f);
  WinBox* box = lastBox;
  const float target[2] = {300.0f, 200.0f};
  windows->WarpPointer(target);
  const int picks = box->pickTests;
  EXPECT_EQ(picks, 1);
  Frame();
  EXPECT_EQ(Pointer(), (std::vector<float>{300.0f, 200.0f}));
  EXPECT_EQ(box->pickTests, picks);
  EXPECT_EQ(windows->GetPointedControl(), Ref(button));
}

TEST_F(MouseTest, PressAndReleaseOverAControlClickIt) {
  ControlProbe* button = ControlAt("button", 300.0f, 200.0f);
  const float target[2] = {300.0f, 200.0f};
  windows->WarpPointer(target);
  Frame();
  EXPECT_EQ(g_winLog, (Log{"button:focus"}));
  g_winLog.clear();
  SetButton(true);
  Frame();
  EXPECT_EQ(g_winLog, (Log{"button:press"}));
  EXPECT_EQ(windows->GetCapturedControl(), Ref(button));
  g_winLog.clear();
  SetButton(false);
  Frame();
  ASSERT_GE(g_winLog.size(), 4u);
  EXPECT_EQ(g_winLog[0],
            EventText("button", WINEVENT_POINTERMOVE, WinEventFloatBits(300.0f), WinEventFloatBits(200.0f)));
  EXPECT_EQ(g_winLog[1], "button:release");
  EXPECT_EQ(g_winLog[2], "button:focus(click)");
  EXPECT_EQ(g_winLog[3],
            EventText("button", WINEVENT_CLICK, WinEventFloatBits(300.0f), WinEventFloatBits(200.0f)));
  EXPECT_EQ(windows->GetCapturedControl(), 0u);
}

// The pointer starts in the screen's corner, not where the player looks: until the mouse moves
// (or the program places it), its object is not drawn and a window opening over that corner gives
// nothing the focus.
TEST_F(MouseTest, APointerThatNeverMovedIsNotDrawnAndGivesNoFocusByHoveringUntilItMoves) {
  ControlAt("corner", 0.0f, 0.0f);
  windows->PushWindow(AddProbe("page", windows));
  g_winLog.clear();
  Frames(2);
  EXPECT_EQ(g_winLog, Log{});
  EXPECT_EQ(windows->GetPointedControl(), 0u);
  EXPECT_TRUE(pointer->GetNode()->Has(ZBaseGeom::Hidden));
  MoveMouse(2.0f, 2.0f);
  Frame();
  EXPECT_EQ(g_winLog, (Log{"corner:focus"}));
  EXPECT_FALSE(pointer->GetNode()->Has(ZBaseGeom::Hidden));
  windows->ShowPointer(false);
  EXPECT_TRUE(pointer->GetNode()->Has(ZBaseGeom::Hidden));
  windows->ShowPointer(true);
  EXPECT_FALSE(pointer->GetNode()->Has(ZBaseGeom::Hidden));
  windows->Reset();
  EXPECT_TRUE(pointer->GetNode()->Has(ZBaseGeom::Hidden)) << "back in the corner";
}

TEST_F(MouseTest, AControlDeletedByItsClickIsNeverUsedAgain) {
  ControlProbe* button = ControlAt("button", 300.0f, 200.0f);
  button->deleteOnClick = true;
  const u32 ref = Ref(button);
  const float target[2] = {300.0f, 200.0f};
  windows->WarpPointer(target);
  Frame();
  SetButton(true);
  Frame();
  SetButton(false);
  Frame();
  EXPECT_FALSE(Alive(ref));
  EXPECT_EQ(windows->GetPointedControl(), 0u);
  Frames(2);
}

TEST_F(MouseTest, APickLeavesOutGroupsWithTheirOwnLayer) {
  WinProbe* layer = AddProbe("layer", windows);
  layer->ModifyGroupFlags(WINGROUPFLAG_OWNLAYER, 0);
  ControlProbe* covered = ControlAt("covered", 300.0f, 200.0f, layer);
  const float target[2] = {300.0f, 200.0f};
  EXPECT_EQ(windows->SetMousePos(target), 0u);
  layer->ModifyGroupFlags(0, WINGROUPFLAG_OWNLAYER);
  EXPECT_EQ(ZGEOM::GeomOf(windows->SetMousePos(target))->GetParent(), covered);
}

TEST_F(MouseTest, TheSystemsCameraDrawsItsTreeOverTheSceneAndShow2dSwitchesIt) {
  ZCAMERA* camera = windows->GetCamera();
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->GetDrawRoomRef(), Ref(windows));
  EXPECT_EQ(camera->GetCameraFlags() & 0x218000u, 0x218000u);
  EXPECT_EQ(camera->GetLetterboxMode(), 5);
  EXPECT_TRUE(windows->GetGroupFlags() & WINGROUPFLAG_OWNLAYER);
  EXPECT_FALSE(windows->SetCameraOverride(true));
  EXPECT_EQ(camera->GetLetterboxMode(), 0);
  EXPECT_EQ(camera->GetCameraFlags() & 0x8000u, 0u);
  windows->SetBackColorRGB(1, 2, 3);
  EXPECT_EQ(camera->GetBackColor(), 0x010203u);
  windows->GetShow2dCommand()->Execute("0");
  windows->Update();
  EXPECT_FALSE(camera->IsRendering());
  EXPECT_EQ(windows->GetShow2dRequest(), ZWINDOWS::NoShow2dRequest);
  windows->GetShow2dCommand()->Execute("1");
  windows->Update();
  EXPECT_TRUE(camera->IsRendering());
}

TEST_F(MouseTest, InputHoldsAreTakenAndGivenBackOnce) {
  ZInputActions* actions = system->GetInputActions();
  const s32 before = actions->GetSuspendCount();
  windows->DisableInput();
  windows->DisableInput();
  EXPECT_EQ(actions->GetSuspendCount(), before + 1);
  windows->EnableInput();
  windows->EnableInput();
  EXPECT_EQ(actions->GetSuspendCount(), before);
}

// A mixed tree picked at a table of points: groups and window objects of several classes side by
// side and nested, overlapping looks at two depths, a hidden control, a group with its own layer and
// a plain geom among the children. Each row names the look the pick must find ("" for none).
struct PickRow {
  float x, y;
  const char* hit;
};

class PickTreeTest : public MouseTest, public testing::WithParamInterface<PickRow> {
 protected:
  PickTreeTest() {
    ControlAt("a", 100.0f, 100.0f);
    WinProbe* group = AddProbe("g", windows);
    group->SetPos({200.0f, 100.0f, 0.0f});
    ControlAt("ga", 10.0f, 0.0f, group);
    AddAs<WinBox>("gBox", "WinBox", group)->SetPos({0.0f, 0.0f, 2.0f});
    Add("listener", "ListenerProbe", group);
    ControlAt("hidden", 300.0f, 100.0f)->SetHidden(true);
    WinProbe* layer = AddProbe("layer", windows);
    layer->ModifyGroupFlags(WINGROUPFLAG_OWNLAYER, 0);
    ControlAt("layered", 400.0f, 100.0f, layer);
    ZGEOM* plain = Add("plain", "ZWINGROUP", windows);
    plain->SetPos({0.0f, 200.0f, 0.0f});
    for (int i = 0; i < 3; ++i) {
      const std::string name = "button" + std::to_string(i);
      ZGEOM* button = Add(name.c_str(), "ZBUTTON", plain);
      auto* look = AddAs<ZWINOBJ>((name + "Look").c_str(), "ZWINOBJ", button);
      look->SetType(1);
      look->SetPos({100.0f + 100.0f * float(i), 0.0f, 0.0f});
      look->GetNode()->SetBoundSize({6.0f, 6.0f, 1.0f});
      ControlAt((name + "Probe").c_str(), 100.0f * float(i), 0.0f, button);
    }
  }
};

TEST_P(PickTreeTest, ThePickFindsTheNearestShownLook) {
  const PickRow& row = GetParam();
  EXPECT_EQ(PickedName(row.x, row.y), row.hit);
}

INSTANTIATE_TEST_SUITE_P(
    Points, PickTreeTest,
    testing::Values(PickRow{100.0f, 100.0f, "aBox"}, PickRow{91.0f, 109.0f, "aBox"},
                    PickRow{89.0f, 100.0f, ""}, PickRow{195.0f, 100.0f, "gBox"},
                    PickRow{205.0f, 100.0f, "gaBox"}, PickRow{215.0f, 100.0f, "gaBox"},
                    PickRow{300.0f, 100.0f, ""}, PickRow{400.0f, 100.0f, ""},
                    PickRow{100.0f, 200.0f, "button1ProbeBox"}, PickRow{105.0f, 205.0f, "button1ProbeBox"},
                    PickRow{200.0f, 200.0f, "button2ProbeBox"}, PickRow{300.0f, 200.0f, "button2Look"},
                    PickRow{0.0f, 200.0f, "button0ProbeBox"}, PickRow{500.0f, 300.0f, ""}));

// A pick tests what it gathered from the tree when anything in it last changed: a first pick
// gathers, one change follows, and the next pick must see it. Each row names the change, the point
// and the look the second pick must find ("" for none).
struct ChangeRow {
  const char* change;
  float x, y;
  const char* hit;
};

class PickChangeTest : public MouseTest, public testing::WithParamInterface<ChangeRow> {
 protected:
  PickChangeTest() {
    group = Add("group", "ZWINGROUP", windows);
    group->SetPos({0.0f, 200.0f, 0.0f});
    button = AddLook("button", 100.0f, 0.0f);
    look = static_cast<ZWINOBJ*>(ZGEOM::GeomOf(lastLook));
    AddLook("other", 200.0f, 0.0f);
  }
  // A button with a look of 6 pixels around the point (depth z) in the group.
  ZGEOM* AddLook(const std::string& name, float x, float z) {
    ZGEOM* added = Add(name.c_str(), "ZBUTTON", group);
    auto* shown = AddAs<ZWINOBJ>((name + "Look").c_str(), "ZWINOBJ", added);
    shown->SetType(1);
    shown->SetPos({x, 0.0f, z});
    shown->GetNode()->SetBoundSize({6.0f, 6.0f, 1.0f});
    lastLook = Ref(shown);
    return added;
  }
  void Change(const std::string& change) {
    if (change == "look moved") look->SetPos({150.0f, 0.0f, 0.0f});
    if (change == "group moved") group->SetPos({0.0f, 300.0f, 0.0f});
    if (change == "box grown") look->GetNode()->SetBoundSize({12.0f, 12.0f, 1.0f});
    if (change == "button hidden") button->SetHidden(true);
    if (change == "button switched off") button->GetNode()->Deactivate();
    if (change == "look only shown") look->SetType(ZWINOBJ::AlwaysShownType);
    if (change == "button deleted") button->GetNode()->Delete();
    if (change == "nearer look added") AddLook("cover", 100.0f, -1.0f);
    if (change == "group on its own layer") AsWinGroup(group)->ModifyGroupFlags(WINGROUPFLAG_OWNLAYER, 0);
  }
  ZGEOM* group = nullptr;
  ZGEOM* button = nullptr;
  ZWINOBJ* look = nullptr;
  u32 lastLook = 0;
};

TEST_P(PickChangeTest, APickAfterAChangeSeesIt) {
  const ChangeRow& row = GetParam();
  ASSERT_EQ(PickedName(100.0f, 200.0f), "buttonLook");
  Change(row.change);
  EXPECT_EQ(PickedName(row.x, row.y), row.hit) << row.change;
}

INSTANTIATE_TEST_SUITE_P(Changes, PickChangeTest,
                         testing::Values(ChangeRow{"nothing", 100.0f, 200.0f, "buttonLook"},
                                         ChangeRow{"look moved", 100.0f, 200.0f, ""},
                                         ChangeRow{"look moved", 150.0f, 200.0f, "buttonLook"},
                                         ChangeRow{"group moved", 100.0f, 200.0f, ""},
                                         ChangeRow{"group moved", 100.0f, 300.0f, "buttonLook"},
                                         ChangeRow{"box grown", 110.0f, 200.0f, "buttonLook"},
                                         ChangeRow{"button hidden", 100.0f, 200.0f, ""},
                                         ChangeRow{"button switched off", 100.0f, 200.0f, ""},
                                         ChangeRow{"look only shown", 100.0f, 200.0f, ""},
                                         ChangeRow{"button deleted", 100.0f, 200.0f, ""},
                                         ChangeRow{"nearer look added", 100.0f, 200.0f, "coverLook"},
                                         ChangeRow{"group on its own layer", 200.0f, 200.0f, ""}));

// The pointer's look moves with the pointer at every pick. One that is always shown is never
// picked and leaves the gathered list as it was; one that can be picked is found where it now
// stands, and a change beside the pointer's move is seen as well.
class PointerLookTest : public WinTest {
 protected:
  PointerLookTest() {
    arrow = AddAs<ZWINOBJ>("arrow", "ZWINOBJ", nullptr);
    arrow->GetNode()->SetBoundSize({6.0f, 6.0f, 1.0f});
    windows = AddSystem("Pointing", nullptr, true, arrow);
    windows->AddChildGeom(arrow, false, false);
    arrow->SetPos({0.0f, 0.0f, -1.0f});  // nearer than the button's look
    windows->ShowPointer(true);
    const float start[2] = {1.0f, 1.0f};
    windows->WarpPointer(start);
    ZGEOM* button = Add("button", "ZBUTTON", windows);
    look = AddAs<ZWINOBJ>("buttonLook", "ZWINOBJ", button);
    look->SetType(1);
    look->SetPos({300.0f, 200.0f, 0.0f});
    look->GetNode()->SetBoundSize({6.0f, 6.0f, 1.0f});
  }
  ZWINOBJ* arrow = nullptr;
  ZWINOBJ* look = nullptr;
};

TEST_F(PointerLookTest, APickSeesThePointersLookWhereItMovedUnlessItIsAlwaysShown) {
  EXPECT_EQ(PickedName(300.0f, 200.0f), "buttonLook") << "an always-shown arrow is passed over";
  EXPECT_EQ(PickedName(100.0f, 100.0f), "");
  look->SetPos({100.0f, 100.0f, 0.0f});
  EXPECT_EQ(PickedName(100.0f, 100.0f), "buttonLook") << "a change where the pointer stands";
  look->SetPos({50.0f, 50.0f, 0.0f});
  EXPECT_EQ(PickedName(50.0f, 50.0f), "buttonLook") << "a change beside the pointer's move";
  arrow->SetType(1);
  EXPECT_EQ(PickedName(50.0f, 50.0f), "arrow");
  EXPECT_EQ(PickedName(200.0f, 200.0f), "arrow") << "found where it moved";
  EXPECT_EQ(PickedName(50.0f, 50.0f), "arrow");
}

}  // namespace
