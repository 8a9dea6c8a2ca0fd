// The team trigger box in a loaded scene: ten characters of the watched team and a friendly in the
// tracked list, the box's inside test widened by 10 units, where the messages go, characters the
// tracker skips, a level without a tracker, and the saved state.
#include "LWBackground/checkinsidebytype.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/enginedata/zbasegeom.h"
#include "tests/eventsbase/routinescene.h"
#include "tests/lwbackground/triggertestsupport.h"

namespace {

struct TypeBoxSetup {
  bool toCharacter = false;
  bool alsoNotify = true;
  // Where the guard Guard5 stands when the level starts.
  ZVec3 guardAt = {0.0f, 0.0f, 0.0f};
};

class CheckInsideByTypeTest : public TriggerSceneTest {
 protected:
  static constexpr int Guards = 10;

  // Box (0) watches team 1 and sends "Enter" and "Leave"; Bell (1) is told as well when asked; ten
  // guards of team 1 stand in a row outside the box, but Guard5, and a friendly inside it.
  void LoadBox(const TypeBoxSetup& setup = {}) {
    SceneWriter scene = SceneWithMessages({"Enter", "Leave"});
    AddBox(scene, "Box", {}, "ZGEOM_CheckInsideByType", SceneWriter::Block([setup](DBLKWriter& w) {
             w.WriteLong(1);
             w.WriteMsg(1);
             w.WriteMsg(2);
             w.WriteLong(setup.toCharacter ? 1 : 0);
             w.WriteGeomRef(setup.alsoNotify ? 2 : 0);
             w.WriteGroup();
           }));
    scene.Add("Bell", TestTypeRecorder);
    std::vector<int> tracked;
    for (int i = 0; i < Guards; i++) {
      const ZVec3 at = i == 5 ? setup.guardAt : ZVec3{1000.0f + 100.0f * float(i), 0.0f, 0.0f};
      tracked.push_back(AddCharacter(scene, "Guard" + std::to_string(i), 1, at));
    }
    tracked.push_back(AddCharacter(scene, "Friend", 0, {0.0f, 0.0f, 10.0f}));
    AddTrackList(scene, tracked);
    LoadLevel(scene);
    check = RoutineOf<CheckInsideByType>("Box", "CheckInsideByType");
    ASSERT_NE(check, nullptr) << log.text();
  }
  size_t Received(const char* name, const char* message) {
    return Character(name)->received.Named(message).size();
  }

  CheckInsideByType* check = nullptr;
};

using Calls = std::vector<std::string>;

class CheckInsideByTypeReceiverTest : public CheckInsideByTypeTest,
                                      public testing::WithParamInterface<bool> {};

TEST_P(CheckInsideByTypeReceiverTest, AGuardStandingInsideEntersOnceWithinTenFramesAndLeavesOnce) {
  const bool toCharacter = GetParam();
  LoadBox({.toCharacter = toCharacter});
  EXPECT_FALSE(log.Contains("No EntityTracker"));
  const uword box = Ref(Find("Box")), guard = Ref(Find("Guard5"));
  Frames(Guards);
  // The box hears its own messages only when they do not go to the character.
  const Calls entered = toCharacter ? Calls{Heard("Bell", "Enter", guard)}
                                    : Calls{Heard("Box", "Enter", guard), Heard("Bell", "Enter", guard)};
  EXPECT_EQ(TakeCalls(), entered);
  const std::vector<RecordedMessage> told = Character("Guard5")->received.Named("Enter");
  ASSERT_EQ(told.size(), toCharacter ? 1u : 0u);
  if (toCharacter) EXPECT_EQ(told[0].data, box);
  Frames(3 * Guards);
  EXPECT_EQ(TakeCalls(), Calls{}) << "still inside: nothing more";
  MoveTo("Guard5", {0.0f, 500.0f, 0.0f});
  Frames(Guards + 1);
  const Calls left = toCharacter ? Calls{Heard("Bell", "Leave", guard)}
                                 : Calls{Heard("Box", "Leave", guard), Heard("Bell", "Leave", guard)};
  EXPECT_EQ(TakeCalls(), left);
  EXPECT_EQ(Received("Guard5", "Leave"), toCharacter ? 1u : 0u);
  EXPECT_EQ(Received("Friend", "Enter"), 0u) << "another team";
}

INSTANTIATE_TEST_SUITE_P(ToBoxOrCharacter, CheckInsideByTypeReceiverTest, testing::Bool());

struct MarginCase {
  const char* what;
  ZVec3 at;
  bool inside;
};

class CheckInsideByTypeMarginTest : public CheckInsideByTypeTest,
                                    public testing::WithParamInterface<MarginCase> {};

TEST_P(CheckInsideByTypeMarginTest, TheBoxIsWidenedByTenUnitsOnEveryFace) {
  const MarginCase& c = GetParam();
  LoadBox({.alsoNotify = false, .guardAt = c.at});
  Frames(Guards + 1);
  EXPECT_EQ(TakeCalls().size(), c.inside ? 1u : 0u) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Faces, CheckInsideByTypeMarginTest,
                         testing::Values(MarginCase{"9 outside +x", {109.0f, 0.0f, 0.0f}, true},
                                         MarginCase{"11 outside +x", {111.0f, 0.0f, 0.0f}, false},
                                         MarginCase{"9 outside -y", {0.0f, -59.0f, 0.0f}, true},
                                         MarginCase{"11 outside -y", {0.0f, -61.0f, 0.0f}, false},
                                         MarginCase{"9 outside +z", {0.0f, 0.0f, 209.0f}, true},
                                         MarginCase{"11 outside -z", {0.0f, 0.0f, -211.0f}, false}));

TEST_F(CheckInsideByTypeTest, ADeactivatedGuardSendsNoLeaveUntilItIsActiveAgain) {
  LoadBox({.alsoNotify = false});
  Frames(Guards);
  EXPECT_EQ(TakeCalls().size(), 1u);
  Find("Guard5")->GetNode()->Deactivate();
  MoveTo("Guard5", {0.0f, 500.0f, 0.0f});
  Frames(3 * Guards);
  EXPECT_EQ(TakeCalls(), Calls{}) << "the tracker skips it";
  EXPECT_TRUE(check->IsInside(5));
  Find("Guard5")->GetNode()->Activate();
  Frames(Guards + 1);
  EXPECT_EQ(TakeCalls(), Calls{Heard("Box", "Leave", Ref(Find("Guard5")))});
  EXPECT_FALSE(check->IsInside(5));
}

TEST_F(CheckInsideByTypeTest, WithoutATrackerItWarnsAndNeverUpdates) {
  // Characters bring a tracker with them: this level's list holds recorder objects only.
  SceneWriter scene = SceneWithMessages({"Enter", "Leave"});
  AddBox(scene, "Box", {}, "ZGEOM_CheckInsideByType", SceneWriter::Block([](DBLKWriter& w) {
           w.WriteLong(1);
           w.WriteMsg(1);
           w.WriteMsg(2);
           w.WriteGroup();
         }));
  AddTrackList(scene, {scene.Add("Crate", TestTypeRecorder)}, false);
  LoadLevel(scene);
  check = RoutineOf<CheckInsideByType>("Box", "CheckInsideByType");
  ASSERT_NE(check, nullptr) << log.text();
  EXPECT_TRUE(log.Contains("Warning: No EntityTracker"));
  EXPECT_EQ(check->GetEventMask() & EVENT_FRAME, 0u);
  EXPECT_FALSE(check->IsInFrameList());
  Frames(5);
  EXPECT_EQ(TakeCalls(), Calls{});
  EXPECT_EQ(check->GetIterator(), -1);
}

TEST_F(CheckInsideByTypeTest, TrackerIndicesBeyondTheFlagsAreIgnoredWithOneWarning) {
  // 288 friendlies take the indices that have flags; the two guards after them have none.
  SceneWriter scene = SceneWithMessages({"Enter", "Leave"});
  AddBox(scene, "Box", {}, "ZGEOM_CheckInsideByType", SceneWriter::Block([](DBLKWriter& w) {
           w.WriteLong(1);
           w.WriteMsg(1);
           w.WriteMsg(2);
           w.WriteGroup();
         }));
  std::vector<int> tracked;
  for (int i = 0; i < CheckInsideByType::MaxTracked; i++)
    tracked.push_back(AddCharacter(scene, "Friend" + std::to_string(i), 0, {5000.0f, 0.0f, float(i)}));
  tracked.push_back(AddCharacter(scene, "Late1", 1, {}));
  tracked.push_back(AddCharacter(scene, "Late2", 1, {}));
  AddTrackList(scene, tracked);
  LoadLevel(scene);
  Frames(9);
  EXPECT_EQ(TakeCalls(), Calls{});
  EXPECT_EQ(Occurrences(log.text(), "has no inside flag"), 1);
}

TEST_F(CheckInsideByTypeTest, TheStateSavesLoadsAndSavesTheSameAndAGameLoadRepeatsNoEnter) {
  LoadBox({.alsoNotify = false});
  EXPECT_EQ(check->GetTrackedCount(), Guards + 1);
  EXPECT_EQ(check->GetTeamMask(), 2u);
  Frames(Guards);
  ASSERT_TRUE(check->IsInside(5));
  const std::vector<u8> saved = SavedState(check);
  // Tracked count, iterator, the flags, the messages, the team mask and the switch.
  ASSERT_EQ(saved.size(), 4u + 4u + 36u + 2u + 2u + 4u + 1u);
  EXPECT_EQ(saved[8], 0x20) << "flag 5";
  ExpectSaveLoadSaveSame(check);
  SaveAndRestore(now);
  check = RoutineOf<CheckInsideByType>("Box", "CheckInsideByType");
  ASSERT_NE(check, nullptr);
  EXPECT_TRUE(check->IsInside(5));
  TakeCalls();
  Frames(3 * Guards);
  EXPECT_EQ(TakeCalls(), Calls{});
}

}  // namespace
