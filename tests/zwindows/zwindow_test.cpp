// Window groups and windows: finding the window system, windows without one, the stack's show and
// hide with the focus, the layer routine and the layout routine.
#include <gtest/gtest.h>

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dblkwriter.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zmalloc.h"
#include "engine/zwindows/zwingroupautolayout.h"
#include "tests/zwindows/wintestsupport.h"
#include "tools/scenewriter/scenewriter.h"

namespace {

using Log = std::vector<std::string>;

// Adds nothing to WinTest; it only gives these tests a suite of their own.
class WindowTest : public WinTest {};

TEST_F(WindowTest, AGroupUnderAPlainGroupFindsNoSystemUntilMovedUnderOne) {
  ZGROUP* plain = AddGroup("plain");
  WinProbe* group = AddProbe("group", plain);
  WinProbe* child = AddProbe("child", group);
  EXPECT_EQ(group->GetSystem(), nullptr);
  EXPECT_EQ(child->GetSystem(), nullptr);
  // Only the group is moved, yet the child finds the system too, since the search goes up through
  // the parents.
  windows->AddChild(group->GetNode());
  EXPECT_EQ(child->GetSystem(), windows);
  EXPECT_EQ(windows->GetSystem(), windows);
}

TEST_F(WindowTest, AWindowWithoutSystemIsLoggedAndDeleted) {
  // A window with no system above it falls back on the one published under this name, so that
  // entry has to go before the error can occur.
  database->GetSceneCom()->Remove("rWindows", 0);
  ZWINDOW* window = AddWindow(nullptr, nullptr);
  // Taken before Initialise, because the window deletes itself there and the pointer must not be
  // used afterwards.
  const u32 ref = Ref(window);
  window->Initialise();
  EXPECT_TRUE(log.Contains("ERROR: ZWINDOW <NONAME> - No GetSystem()"));
  EXPECT_FALSE(Alive(ref));
}

TEST_F(WindowTest, AWindowOutsideTheToolkitMovesUnderItsSystemAndFocusesItsDefault) {
  ZGROUP* plain = AddGroup("plain");
  ControlProbe* button = AddControl("button", nullptr);
  ZWINDOW* window = AddWindow("menu", plain, button);
  windows->AddChild(button->GetNode());
  window->AddChild(button->GetNode());
  // No window system stands above the plain group, so Initialise takes the published one, moves
  // the window under it and then gives the focus to the window's default control.
  window->Initialise();
  EXPECT_EQ(window->GetParent(), windows);
  EXPECT_EQ(windows->GetFocus(), button);
}

TEST_F(WindowTest, AWindowNamedToAnotherSystemBelongsToThatOne) {
  ZWINDOWS* other = AddSystem("Other");
  ZWINDOW* window = AddWindow("menu", other, nullptr, other);
  EXPECT_EQ(window->GetSystem(), other);
  ZWINDOW* published = AddWindow("plain", other);
  // This window names no system. Although its parent is the other system, it is expected to belong
  // to the one whose reference rWindows holds at this moment; that value is read as a signed
  // integer and cast back before the lookup.
  EXPECT_EQ(published->GetSystem(), AsWinSystem(ZGEOM::GeomOf(u32([&] {
              s32 ref = 0;
              database->GetSceneCom()->GetLongValue("rWindows", &ref);
              return ref;
            }()))));
}

TEST_F(WindowTest, TheStackShowsAWindowWithItsFocusAndHidingPassesTheFocusOn) {
  ZWINDOW* first = AddWindow("first", windows);
  ZWINDOW* second = AddWindow("second", windows);
  ControlProbe* ok = AddControl("ok", second);
  ControlProbe* cancel = AddControl("cancel", first);
  second->SetDefaultFocus(ok);
  first->SetDefaultFocus(cancel);
  // Both windows start hidden, so it is the push that shows them and sets the focus.
  first->SetHidden(true);
  second->SetHidden(true);
  windows->PushWindow(first);
  EXPECT_FALSE(first->GetNode()->Has(ZBaseGeom::Hidden));
  EXPECT_EQ(windows->GetFocus(), cancel);
  windows->PushWindow(second);
  // Pushing the second window hides the first, and the focus moves from the first one's default
  // control to that of the second.
  EXPECT_TRUE(first->GetNode()->Has(ZBaseGeom::Hidden));
  EXPECT_FALSE(second->GetNode()->Has(ZBaseGeom::Hidden));
  EXPECT_EQ(windows->GetFocus(), ok);
  // Hiding the window with the focus passes it to the control's neighbour, or leaves none.
  ControlProbe* other = AddControl("other", windows);
  // The neighbour lies outside the window about to be hidden, so it can still hold the focus
  // afterwards.
  ok->neighbour = Ref(other);
  second->SetHidden(true);
  EXPECT_EQ(windows->GetFocus(), other);
  // Without a default, showing the window again does not choose a focus, so the test sets it by
  // hand and then clears the neighbour to reach the case where nothing can take over.
  second->SetDefaultFocus(nullptr);
  second->SetHidden(false);
  windows->SetFocus(ok);
  ok->neighbour = 0;
  second->SetHidden(true);
  EXPECT_EQ(windows->GetFocus(), nullptr);
}

// The layer routine turns each event type into its handler; handled ones mark the event.
TEST_F(WindowTest, ALayerRoutineDispatchesEachEventTypeToItsHandler) {
  WinProbe* layer = AddProbe("layer", windows);
  ZCAMERA* camera = AddCamera("LayerCamera");
  camera->SetWindowListPriority(7000.0f);
  DBLKWriter writer(nullptr, 0);
  // The routine's properties here are just the reference of the layer's camera.
  writer.WriteGeomRef(Ref(camera));
  writer.WriteGroup();
  auto* routine = static_cast<ZWINGROUP_LayerProbe*>(layer->CreateEvent("ZWINGROUP_LayerProbe", 1));
  ASSERT_NE(routine, nullptr);
  DBLK block(writer.GetBlock());
  DBREAD reader(block);
  routine->ReadProperties(&reader);
  EngineFree(writer.GetBlock());
  // The checks on the camera and on the layer's flag below follow this init event, which comes
  // after the properties so that the routine already knows its camera.
  layer->CallEvent(EVENT_INIT, 0, 0, nullptr);
  // The mask leaves out flags the camera may have for other reasons.
  EXPECT_EQ(camera->GetCameraFlags() & ZWINGROUP_MouseGroup::LayerCameraFlags,
            ZWINGROUP_MouseGroup::LayerCameraFlags);
  EXPECT_EQ(camera->GetDrawRoomRef(), Ref(layer));
  EXPECT_TRUE(screen->ContainsRootGeom(camera));
  EXPECT_EQ(camera->GetWindowListPriority(), 7000);
  EXPECT_TRUE(layer->GetGroupFlags() & WINGROUPFLAG_OWNLAYER);
  g_winLog.clear();
  EXPECT_TRUE(windows->SendEvent(WINEVENT_COMMAND, 42, 0, layer));
  EXPECT_TRUE(windows->SendEvent(WINEVENT_KEYDOWN, 260, 0, layer));
  // The show handler does run, as the log proves, but it does not mark the event, so SendEvent
  // returns false.
  EXPECT_FALSE(windows->SendEvent(WINEVENT_SHOW, 3, 1, layer));
  // The layer logs the raw event before the routine calls the handler. The bare 1, 4 and 256 are
  // the type numbers of the command, key down and show events sent above, and a key down reaches
  // two handlers, keydown and then key.
  EXPECT_EQ(g_winLog,
            (Log{EventText("layer", 1, 42, 0), "layer:command:42", EventText("layer", 4, 260, 0),
                 "layer:keydown:260", "layer:key:260", EventText("layer", 256, 3, 1), "layer:show:3:1"}));
}

TEST_F(WindowTest, AutoLayoutWithFixedStepPlacesAtMultiplesOfTheSpacing) {
  WinProbe* list = AddProbe("list", windows);
  std::vector<ZGEOM*> items;
  for (const char* name : {"a", "b", "c"}) {
    items.push_back(Add(name, "WinBox", list));
    // The 50s are half sizes: each item is 100 high, which the step of 120 below depends on.
    items.back()->GetNode()->SetBox({0, 0, 0}, {50, 50, 1});
    // The odd starting place shows which axis is written: y is replaced, the first item going from
    // 9 to 0, while x must stay 3.
    items.back()->SetPos({3.0f, 9.0f, 1.0f});
  }
  for (bool fixed : {true, false}) {
    DBLKWriter writer(nullptr, 0);
    std::vector<u32> refs;
    for (ZGEOM* item : items) refs.push_back(Ref(item));
    // The table's length is given in bytes, four for each reference.
    writer.WritePayload(DBLK_GEOMREFTAB, refs.data(), u32(refs.size() * 4));
    writer.WriteLong(20);
    writer.WriteLong(0);  // vertical
    writer.WriteLong(fixed ? 1 : 0);
    writer.WriteGroup();
    auto* layout = static_cast<ZWINGROUP_AutoLayout*>(list->CreateEvent("ZWINGROUP_AutoLayout", 10));
    ASSERT_NE(layout, nullptr);
    DBLK block(writer.GetBlock());
    DBREAD reader(block);
    layout->ReadProperties(&reader);
    EngineFree(writer.GetBlock());
    layout->Layout();
    // With a fixed step the spacing alone counts, giving 0, 20 and 40. Otherwise the item's height
    // is added, 100 + 20, giving 0, 120 and 240. The second pass starts from the places the first
    // one left, so the result must not depend on them.
    const float step = fixed ? 20.0f : 120.0f;
    for (size_t i = 0; i < items.size(); ++i) {
      EXPECT_FLOAT_EQ(items[i]->GetNode()->GetPos().y, step * float(i)) << "fixed " << fixed << " item " << i;
      EXPECT_FLOAT_EQ(items[i]->GetNode()->GetPos().x, 3.0f);
    }
  }
}

// A screen as a scene's data places it: the window system with its camera, a window and its button.
TEST_F(WindowTest, AWindowSystemFromSceneDataSetsUpItsCameraAndItsWindowsFocus) {
  // With the fixture's system no longer published, the loaded window cannot fall back on it.
  database->GetSceneCom()->Remove("rWindows", 0);
  SceneWriter scene;
  const int menu = scene.Add("Menu", WINTYPE_ZWINDOWS);
  const int main = scene.Add("Main", WINTYPE_ZWINDOW, menu);
  const int ok = scene.Add("Ok", TestTypeControlProbe, main);
  // The camera comes after the window system that names it.
  const int camera = scene.Add("Camera2D", 0x400003);
  scene[camera].properties = SceneWriter::Block([](DBLKWriter& w) {
    w.WriteDouble(1.0);
    w.WriteDouble(3000.0);
    for (s32 c : {0, 0, 0}) w.WriteLong(c);
    w.WriteDouble(400.0);
    w.WriteDouble(70.0);
    w.WriteLong(0);
    w.WriteLong(0);
    w.WriteLong(9000);
    w.WriteGroup();
  });
  scene[menu].properties = SceneWriter::Block([&](DBLKWriter& w) {
    w.WriteGroup();  // the group's section
    w.WriteGeomRef(scene.GeomRef(camera));
    w.WriteGeomRef(0);
    w.WriteGeomRef(0);
    w.WriteLong(1);
    w.WriteGroup();
  });
  scene[main].properties = SceneWriter::Block([&](DBLKWriter& w) {
    w.WriteGroup();
    // The window's own section names the button as its default focus, which the focus check at the
    // end relies on.
    w.WriteGeomRef(scene.GeomRef(ok));
    w.WriteGroup();
  });
  std::vector<u8> packed = scene.PackedGeoms();
  const std::vector<u8> names = scene.Buf();
  // The extra byte keeps the allocation from being empty when there are no names, and the test
  // before memcpy avoids copying from an empty vector.
  auto* buf = static_cast<u8*>(EngineAlloc(names.size() + 1));
  if (!names.empty()) memcpy(buf, names.data(), names.size());
  database->SetBufData(buf, u32(names.size()));
  system->ClearBusyFlag();
  REFTAB created(16, 0);
  ZDynamicNodeList dynamic;
  database->CreateGeoms(&created, &dynamic, packed.data(), u32(packed.size()), buf, u32(names.size()));
  // Creating and initialising are separate passes: the first makes the geoms and collects their
  // references in created, the second sets them up. The window system can therefore find a camera
  // that stands later in the data.
  database->InitialiseScene(&created);
  auto* system2d = AsWinSystem(root->FindChild("Menu"));
  ASSERT_NE(system2d, nullptr);
  ZCAMERA* camera2d = system2d->GetCamera();
  ASSERT_NE(camera2d, nullptr);
  EXPECT_EQ(camera2d, root->FindChild("Camera2D"));
  EXPECT_EQ(camera2d->GetDrawRoomRef(), Ref(system2d));
  EXPECT_EQ(camera2d->GetCameraFlags() & 0x218000u, 0x218000u);
  EXPECT_EQ(system2d->GetMouseCameras(), std::vector<u32>{Ref(camera2d)});
  EXPECT_EQ(system2d->GetFocus(), system2d->FindChild("Main\\Ok"));
  // The comparison above would also hold if both sides were null, so the focus is checked on its
  // own.
  EXPECT_NE(system2d->GetFocus(), nullptr);
}

}  // namespace
