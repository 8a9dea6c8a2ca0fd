// The box trigger of a list: set up at run time with the memory handles of a watched list and a
// receiver list, it tells the receivers when the box stops being empty and when it empties again,
// skips what no longer resolves, and keeps its lists across a saved game.
#include "LWBackground/checkinsidebox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/enginedata/zbasegeom.h"
#include "engine/system/zsysmem.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/dblkwriter.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zmalloc.h"
#include "tests/eventsbase/routinescene.h"
#include "tests/lwbackground/triggertestsupport.h"

namespace {

using Calls = std::vector<std::string>;

class CheckInsideBoxTest : public TriggerSceneTest {
 protected:
  // Box, the crates A and B outside it, Watched (A, B), the recorders Near and Far, Receivers
  // (Near, Far).
  void LoadBox() {
    SceneWriter scene;
    const int box = scene.Add("Box", TriggerBox::TypeId);
    scene[box].routines = {{"MessageLog", 0.0f}};
    const int a = scene.Add("A", TestTypeStdObj), b = scene.Add("B", TestTypeStdObj);
    scene[a].position = {1000.0f, 0.0f, 0.0f};
    scene[b].position = {0.0f, 0.0f, 1000.0f};
    AddList(scene, "Watched", {a, b});
    AddList(scene, "Receivers", {scene.Add("Near", TestTypeRecorder), scene.Add("Far", TestTypeRecorder)});
    LoadLevel(scene);
  }
  // The routine attached to the box at run time and set up with the two handles.
  CheckInsideBox* Attach(REF watched, REF receivers) {
    auto* routine = dynamic_cast<CheckInsideBox*>(Find("Box")->CreateEvent("ZGEOM_CheckInsideBox", 0));
    if (!routine) return nullptr;
    DBLKWriter writer(EngineAlloc(64), 64);
    writer.WriteLong(s32(watched));
    writer.WriteLong(s32(receivers));
    writer.WriteGroup();
    DBLK block(writer.GetBlock());
    DBREAD reader(block);
    routine->ReadProperties(&reader);
    EngineFree(writer.GetBlock());
    // As for a routine made while the scene runs: its first event is its initialisation.
    routine->CallTimed(EVENT_INIT, 0, 0);
    return routine;
  }
  REF Handle(const char* name) { return SysMem->RefOf(Find(name)); }
  CheckInsideBox* AttachToLists() { return Attach(Handle("Watched"), Handle("Receivers")); }
  // One timer tick: a second later.
  Calls Tick() {
    now += 1024;
    FrameAt(now);
    return TakeCalls();
  }
};

Calls ToReceivers(const char* message) { return {Heard("Near", message, 0), Heard("Far", message, 0)}; }

TEST_F(CheckInsideBoxTest, TheFirstEntryTellsInsideAndOnlyTheLastExitTellsEmpty) {
  LoadBox();
  CheckInsideBox* check = AttachToLists();
  ASSERT_NE(check, nullptr) << log.text();
  EXPECT_EQ(check->GetWatched(), Ref(Find("Watched")));
  EXPECT_EQ(check->GetReceivers(), Ref(Find("Receivers")));
  EXPECT_TRUE(Find("Box")->GetNode()->Has(ZBaseGeom::Hidden)) << "the box hides itself";
  EXPECT_EQ(Tick(), Calls{});
  MoveTo("A", {109.0f, 0.0f, 0.0f});
  EXPECT_EQ(Tick(), ToReceivers("CIB_Inside")) << "9 units outside a face counts as inside";
  MoveTo("B", {0.0f, 10.0f, 0.0f});
  EXPECT_EQ(Tick(), Calls{}) << "the second object tells nothing";
  EXPECT_EQ(check->GetInsideCount(), 2);
  MoveTo("A", {2000.0f, 0.0f, 0.0f});
  EXPECT_EQ(Tick(), Calls{});
  MoveTo("B", {0.0f, 0.0f, 2000.0f});
  EXPECT_EQ(Tick(), ToReceivers("CIB_Empty"));
  EXPECT_EQ(Tick(), Calls{});
}

TEST_F(CheckInsideBoxTest, AGameLoadKeepsTheListsAndTheCount) {
  LoadBox();
  CheckInsideBox* check = AttachToLists();
  ASSERT_NE(check, nullptr) << log.text();
  MoveTo("A", {0.0f, 0.0f, 0.0f});
  MoveTo("B", {0.0f, 0.0f, 100.0f});
  EXPECT_EQ(Tick(), ToReceivers("CIB_Inside"));
  const std::vector<u8> saved = SavedState(check);
  const u32 watched = Ref(Find("Watched")), receivers = Ref(Find("Receivers"));
  const u32 words[] = {watched, receivers, watched, receivers, 2};
  ASSERT_EQ(saved.size(), sizeof(words));
  EXPECT_EQ(memcmp(saved.data(), words, sizeof(words)), 0) << "GeomRefs stand in the handles' places";
  ExpectSaveLoadSaveSame(check);

  SaveAndRestore(now);
  check = RoutineOf<CheckInsideBox>("Box", "CheckInsideBox");
  ASSERT_NE(check, nullptr) << log.text();
  EXPECT_EQ(check->GetInsideCount(), 2);
  EXPECT_EQ(CheckInsideBox::SceneGeomOfHandle(check->GetWatchedHandle()), Find("Watched"));
  EXPECT_EQ(CheckInsideBox::SceneGeomOfHandle(check->GetReceiversHandle()), Find("Receivers"));
  EXPECT_EQ(Tick(), Calls{}) << "still occupied";
  MoveTo("A", {0.0f, 900.0f, 0.0f});
  EXPECT_EQ(Tick(), Calls{});
  MoveTo("B", {0.0f, -900.0f, 0.0f});
  EXPECT_EQ(Tick(), ToReceivers("CIB_Empty"));
}

TEST_F(CheckInsideBoxTest, MembersAndHandlesThatNoLongerResolveAreSkipped) {
  LoadBox();
  // A handle of a block that is no geom of the scene names no list.
  void* loose = EngineAlloc(16);
  CheckInsideBox* check = Attach(SysMem->RefOf(loose), Handle("Receivers"));
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(check->GetWatched(), 0u);
  MoveTo("A", {0.0f, 0.0f, 0.0f});
  EXPECT_EQ(Tick(), Calls{}) << "no watched list: empty";
  EngineFree(loose);

  CheckInsideBox* second = AttachToLists();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Tick(), ToReceivers("CIB_Inside"));
  // A deleted member is skipped, and so is a deleted receiver.
  Find("A")->GetNode()->Delete();
  Find("Far")->GetNode()->Delete();
  EXPECT_EQ(Tick(), Calls{Heard("Near", "CIB_Empty", 0)});
}

}  // namespace
