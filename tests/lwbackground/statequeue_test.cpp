// Goal stacks: pushing in priority order with duplicates refused, the announcement to the actor's
// script with ageing and expiry, the pops and range removals, and the saved form's bounds.
#include "LWBackground/statequeue.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/Skein_Engine/ppofile.h"
#include "engine/Skein_Engine/process.h"
#include "engine/Skein_Engine/skeineventids.h"
#include "engine/Skein_Engine/vmimageinfo.h"
#include "engine/Skein_Shared/serialinfo.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "tests/lwbackground/gamedatatestsupport.h"
#include "tests/lwbackground/lwactortestsupport.h"
#include "tools/scriptasm/ppoassembler.h"

namespace {

// The values only need to be distinct and nonzero. The tests using them attach no script, so these
// goals have no state names and the warnings print <N/A>.
constexpr s32 Patrol = 0x100, Attack = 0x200, Flee = 0x300, Hide = 0x400;
constexpr s32 Target = 12;

// Lists the stack from the bottom up: index 0 is the lowest goal and the last index is the active
// one.
std::vector<u32> Priorities(const StateQueue& queue) {
  std::vector<u32> found;
  for (u32 i = 0; i < queue.GetCount(); i++) found.push_back(queue.At(i).priority);
  return found;
}

// Ordering and removal on the stack alone -----------------------------------------------------------

enum class Op { PopAbove, PopAtOrAbove, RemoveInRange, RemoveBetween };
// The two pops take their level from high alone, so low stays 0 in those cases.
struct RemovalCase {
  Op op;
  std::vector<u32> before;
  s32 high, low;
  std::vector<u32> after;
};

class GoalRemovalTest : public testing::TestWithParam<RemovalCase> {};

TEST_P(GoalRemovalTest, LeavesTheEntriesOutsideTheLevels) {
  const RemovalCase& c = GetParam();
  StateQueue queue;
  s32 goal = 1;
  // Each entry gets its own goal id, because a repeated one could be refused as a duplicate and
  // leave the stack shorter than the case lists.
  for (u32 priority : c.before) queue.Add(GoalEntry::Make(priority, goal++, 0, 0), nullptr);
  switch (c.op) {
    case Op::PopAbove:
      queue.PopAbove(c.high);
      break;
    case Op::PopAtOrAbove:
      queue.PopAtOrAbove(c.high);
      break;
    case Op::RemoveInRange:
      queue.RemoveInRange(c.high, c.low);
      break;
    case Op::RemoveBetween:
      queue.RemoveBetween(c.high, c.low);
      break;
  }
  EXPECT_EQ(Priorities(queue), c.after);
}

// The bounds differ by operation. On {1, 3, 4, 6, 8} with high 6 and low 3, RemoveInRange takes
// both ends and drops 3, 4 and 6, while RemoveBetween drops only 4. Likewise PopAbove(5) keeps the
// 5 that PopAtOrAbove(5) removes. In the last case insertion still ranks 0x80000000 above 2, and
// only the pop compares it as a signed number.
INSTANTIATE_TEST_SUITE_P(Levels, GoalRemovalTest,
                         testing::Values(RemovalCase{Op::PopAbove, {2, 5, 9}, 5, 0, {2, 5}},
                                         RemovalCase{Op::PopAtOrAbove, {2, 5, 9}, 5, 0, {2}},
                                         RemovalCase{Op::PopAbove, {}, 5, 0, {}},
                                         RemovalCase{Op::RemoveInRange, {1, 3, 4, 6, 8}, 6, 3, {1, 8}},
                                         RemovalCase{Op::RemoveBetween, {1, 3, 4, 6, 8}, 6, 3, {1, 3, 6, 8}},
                                         RemovalCase{Op::RemoveInRange, {1, 2}, 6, 3, {1, 2}},
                                         RemovalCase{Op::RemoveInRange, {4, 5, 6}, 6, 3, {}},
                                         // Priorities above 2^31 count as negative levels.
                                         RemovalCase{
                                             Op::PopAbove, {2, 0x80000000u}, 5, 0, {2, 0x80000000u}}));

TEST(StateQueueTest, NewerEntriesOfOnePriorityGoAboveAndAFullStackRefusesWithAWarning) {
  CoreEnvironment core;
  LogCapture log;
  StateQueue queue;
  u32 index = 99;
  ASSERT_EQ(queue.Add(GoalEntry::Make(5, Patrol, 0, 0), &index), StateQueue::Insert::Done);
  // Equal priority does not make a duplicate. The second 5 lands above the first, hence index 1.
  ASSERT_EQ(queue.Add(GoalEntry::Make(5, Attack, 0, 0), &index), StateQueue::Insert::Done);
  EXPECT_EQ(index, 1u);
  ASSERT_EQ(queue.Add(GoalEntry::Make(1, Flee, 0, 0), &index), StateQueue::Insert::Done);
  EXPECT_EQ(index, 0u);
  // A push at 9 walks past the entries at 1, 5 and 5 and meets Patrol on the way, so it is refused
  // although Patrol was stored with another priority.
  EXPECT_EQ(queue.Add(GoalEntry::Make(9, Patrol, 0, 0), &index), StateQueue::Insert::Duplicate);
  // The walk stops below the first higher entry: a duplicate above it is not seen.
  EXPECT_EQ(queue.Add(GoalEntry::Make(2, Attack, 0, 0), &index), StateQueue::Insert::Done);
  EXPECT_EQ(Priorities(queue), (std::vector<u32>{1, 2, 5, 5}));

  // Four entries are present at this point. Ids from 0x1000 up match none of them nor each other,
  // so each pass adds one entry and the loop is sure to end.
  for (s32 goal = 0; queue.GetCount() < StateQueue::Capacity; goal++)
    queue.Add(GoalEntry::Make(7, 0x1000 + goal, 0, 0), nullptr);
  // Filling the stack exactly to Capacity is still silent; the warning belongs to the first push
  // beyond it.
  EXPECT_FALSE(log.Contains("Goal stack full"));
  EXPECT_EQ(queue.Add(GoalEntry::Make(8, Hide, 0, 0), &index), StateQueue::Insert::Full);
  EXPECT_TRUE(log.Contains("WARNING: Goal stack full"));
  EXPECT_EQ(queue.GetCount(), StateQueue::Capacity);
}

// Saved form --------------------------------------------------------------------------------------------

std::vector<u8> SavedQueue(const StateQueue& queue) {
  // The buffer has to be selected before saving, as that is where the queue's bytes go and where
  // they are fetched from afterwards.
  ZSaveGame writer;
  writer.SelectBuffer(SAVEBUFFER_GEOMSDATA);
  queue.Save(&writer);
  return writer.GetBuffer(SAVEBUFFER_GEOMSDATA);
}

// Passes on the verdict of Load, so that tests can tell a refused stack from an accepted one.
bool LoadQueue(StateQueue* queue, const std::vector<u8>& bytes) {
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_GEOMSDATA, bytes);
  reader.SelectBuffer(SAVEBUFFER_GEOMSDATA);
  return queue->Load(&reader);
}

TEST(StateQueueTest, TheSavedEntriesComeBackBehindThosePresentAndTooManyFailTheLoad) {
  CoreEnvironment core;
  LogCapture log;
  StateQueue queue;
  queue.Add(GoalEntry::Make(3, Patrol, Target, -2), nullptr);
  queue.Add(GoalEntry::Make(6, Attack, 0, 4), nullptr);
  const std::vector<u8> saved = SavedQueue(queue);
  // The form is a four-byte count and three entry-sized blocks, although only two entries are
  // queued.
  ASSERT_EQ(saved.size(), 4u + 3 * StateQueue::EntryBytes);
  // The negative maximum age carries its sign in the entry's last byte.
  EXPECT_EQ(saved[4 + 14], 0xFE);
  // Taken low byte first, 0xFE and 0xFF make 0xFFFE, which is -2 in sixteen bits.
  EXPECT_EQ(saved[4 + 15], 0xFF);

  StateQueue loaded;
  ASSERT_TRUE(LoadQueue(&loaded, saved));
  // Saving the loaded queue again and comparing bytes checks the whole saved form without naming
  // each field.
  EXPECT_EQ(SavedQueue(loaded), saved);
  EXPECT_EQ(loaded.At(0).maxAgeSign, -1);

  // A second load appends; a third would not fit behind the sixteen... the count is checked first.
  StateQueue full;
  // Fifteen entries and the two saved ones would make seventeen. The count still being 15
  // afterwards shows that the load refuses before adding anything, instead of taking the one entry
  // that would fit.
  for (s32 goal = 0; goal < 15; goal++) full.Add(GoalEntry::Make(1, goal + 1, 0, 0), nullptr);
  EXPECT_FALSE(LoadQueue(&full, saved));
  EXPECT_EQ(full.GetCount(), 15u);

  // Only the low byte of the count changes, from 2 to 17. The stack is empty this time, so the
  // count alone is too large, and the logged text shows that capacity was the ground for refusal.
  std::vector<u8> seventeen = saved;
  seventeen[0] = 17;
  StateQueue fresh;
  EXPECT_FALSE(LoadQueue(&fresh, seventeen));
  EXPECT_EQ(fresh.GetCount(), 0u);
  EXPECT_TRUE(log.Contains("does not fit"));
}

// Announcements through the actor -------------------------------------------------------------------------

class ActorGoalTest : public GameDataTest {
 protected:
  // The name Guard matters: the warnings matched further down begin with it.
  ActorGoalTest() { actor = MakeAt<RecordingActor>("Guard", "RecordingActor", {}); }
  std::vector<RecordedMessage> Announced() const { return actor->received.Named("Msg_NewGoal"); }
  // Goal ids from the bottom up, so the active goal comes last.
  std::vector<s32> Goals() const {
    std::vector<s32> goals;
    for (u32 i = 0; i < actor->GetGoals().GetCount(); i++) goals.push_back(actor->GetGoals().At(i).goal);
    return goals;
  }

  RecordingActor* actor = nullptr;
};

TEST_F(ActorGoalTest, AnEqualPriorityWithNotifyGoesOnTopAndIsAnnouncedOnce) {
  ASSERT_NE(actor, nullptr);
  // The result tells whether the goal was announced, not whether it was stored: Patrol goes in
  // here and the answer is false.
  EXPECT_FALSE(actor->PushGoal(5, Patrol, Target, false, 0));
  EXPECT_TRUE(actor->PushGoal(5, Attack, Target, true, 0));
  EXPECT_EQ(Goals(), (std::vector<s32>{Patrol, Attack}));
  std::vector<RecordedMessage> announced = Announced();
  ASSERT_EQ(announced.size(), 1u);
  const GoalEntry sent = announced[0].As<GoalEntry>();
  EXPECT_EQ(sent.goal, Attack);
  EXPECT_EQ(sent.target, Target);
  // The message carries the entry with age 0, while the stored entry reads 1 afterwards. An
  // announcement therefore ages the goal only after the script has been given its copy.
  EXPECT_EQ(sent.age, 0);
  EXPECT_EQ(actor->GetGoals().GetActive().goal, Attack);
  EXPECT_EQ(actor->GetGoals().GetActive().age, 1);

  // A refused duplicate is not lifted to the top either, and the script hears nothing.
  EXPECT_FALSE(actor->PushGoal(5, Patrol, Target, true, 0));
  EXPECT_EQ(actor->GetGoals().GetCount(), 2u);
  EXPECT_FALSE(actor->PushGoal(0, Hide, Target, true, 0));
  EXPECT_EQ(Announced().size(), 1u);
}

TEST_F(ActorGoalTest, ALowerGoalGoesUnderTheTopUnannounced) {
  EXPECT_TRUE(actor->PushGoal(7, Attack, 0, true, 0));
  // Asking for notification is not enough: a goal that lands below the active one stays
  // unannounced.
  EXPECT_FALSE(actor->PushGoal(3, Patrol, 0, true, 0));
  EXPECT_EQ(Goals(), (std::vector<s32>{Patrol, Attack}));
  EXPECT_EQ(actor->GetGoals().GetActive().goal, Attack);
  EXPECT_EQ(Announced().size(), 1u);
  // Only a higher one is pushed by the conditional push, and it is announced.
  EXPECT_FALSE(actor->PushGoalIfHigher(7, Flee, 0, 0));
  // The equal 7 was refused just before, although a plain PushGoal puts an equal priority on top.
  EXPECT_TRUE(actor->PushGoalIfHigher(8, Flee, 0, 0));
  EXPECT_EQ(actor->GetGoals().GetActive().goal, Flee);
  EXPECT_EQ(Announced().size(), 2u);
}

// The first ActivateTopGoal removes Flee and brings Patrol to age 1. The second brings Patrol to
// 2, its maximum, and removes it.
TEST_F(ActorGoalTest, OldGoalsBelowTheTopExpireAtTheirMaximumAgeButTheTopNever) {
  actor->PushGoal(9, Attack, 0, true, 0);
  actor->PushGoal(3, Patrol, 0, false, 2);  // ages at the next two announcements
  actor->PushGoal(2, Flee, 0, false, -1);   // a negative age runs out at the next one
  actor->ActivateTopGoal();
  EXPECT_EQ(Goals(), (std::vector<s32>{Patrol, Attack}));
  actor->ActivateTopGoal();
  EXPECT_EQ(Goals(), (std::vector<s32>{Attack}));

  actor->PopGoal(Attack);
  // The push announces Hide and makes its age 1; five more announcements make it 6. That is far
  // past its maximum of 1, yet it stays because it is the top goal.
  actor->PushGoal(4, Hide, 0, true, 1);
  for (int i = 0; i < 5; i++) actor->ActivateTopGoal();
  EXPECT_EQ(Goals(), (std::vector<s32>{Hide}));
  EXPECT_EQ(actor->GetGoals().GetActive().age, 6);
}

TEST_F(ActorGoalTest, PopsOfWhatIsNotActiveOrNotThereWarnAndRemovingTheActiveGoalAnnouncesTheNext) {
  actor->PushGoal(3, Patrol, 0, true, 0);
  actor->PushGoal(6, Attack, Target, true, 0);
  // Patrol lies under Attack. The pop warns but still takes Patrol out, leaving Attack active.
  actor->PopGoal(Patrol);
  EXPECT_TRUE(
      log.Contains("WARNING: Guard tried to pop a non-active goal (will pop: <N/A> -- is active: <N/A>)"));
  EXPECT_EQ(Goals(), (std::vector<s32>{Attack}));
  actor->PopGoal(Hide);
  EXPECT_TRUE(log.Contains("WARNING: Guard trying to pop goal (<N/A>) not in stack"));

  actor->PushGoal(2, Patrol, 0, false, 0);
  // FindGoal answers the stack's own entry and not a copy, so addresses can be compared. Goal and
  // target must both match: Patrol was stored with target 0, so asking for it with Target gives
  // null.
  EXPECT_EQ(actor->FindGoal(Attack, Target), &actor->GetGoals().GetActive());
  EXPECT_EQ(actor->FindGoal(Patrol, 0), &actor->GetGoals().At(0));
  EXPECT_EQ(actor->FindGoal(Patrol, Target), nullptr);
  actor->RemoveGoal(Attack, Target);
  EXPECT_EQ(Goals(), (std::vector<s32>{Patrol}));
  EXPECT_EQ(actor->GetGoals().GetActive().goal, Patrol);
  // Patrol was pushed without notification, so this message can only come from the removal that
  // made it active.
  EXPECT_EQ(Announced().back().As<GoalEntry>().goal, Patrol);

  actor->PopGoal(Patrol);
  // The pop before this one emptied the stack, so this one meets the empty case.
  actor->PopGoal(Patrol);
  EXPECT_TRUE(log.Contains("WARNING: Guard tried to pop empty goal stack (wants to pop <N/A>)."));
}

// A script image "Guard" with the states "Patrol" and "Attack", loaded as the image cache loads it.
std::unique_ptr<VMImageInfo_t> GuardImage(u32* patrol, u32* attack) {
  // The state addresses handed back serve as goal ids, which is how a goal gets the name of its
  // state.
  PpoAssembler script("Guard");
  script.SetCurrentEventSlot(script.DataWord());
  script.SetControlWordSlot(script.DataWord());
  // No state at address 0: that goal means none.
  script.Op(0).Op(0);
  PpoAssembler::Label patrolBody = script.Here();
  script.Op(0).Op(0);
  PpoAssembler::Label attackBody = script.Here();
  script.Op(0).Op(0);
  script.SetEntry(patrolBody);
  script.Function(patrolBody);
  script.State("Patrol", patrolBody);
  script.State("Attack", attackBody);
  *patrol = script.Address(patrolBody);
  *attack = script.Address(attackBody);
  std::string file = script.File();
  SerialInfo_t stream;
  stream.Attach(file.data(), s32(file.size()));
  PpoFile_t container;
  // A failed read or load gives a null image, which the test reports together with the log text.
  if (!container.Read(&stream, "Guard.ppo")) return nullptr;
  auto image = std::make_unique<VMImageInfo_t>();
  if (!image->Load(container.GetBody(), false, nullptr)) return nullptr;
  return image;
}

TEST_F(ActorGoalTest, GoalsAreNamedAfterTheStatesOfTheActorsScript) {
  SKEINEventIds eventNames;
  u32 patrol = 0, attack = 0;
  std::unique_ptr<VMImageInfo_t> image = GuardImage(&patrol, &attack);
  ASSERT_NE(image, nullptr) << log.text();
  // Without a script process names come out as <N/A> and ids as 0.
  EXPECT_STREQ(actor->GetGoalName(s32(patrol)), "<N/A>");
  EXPECT_EQ(actor->GetGoalId("Patrol"), 0);

  Process_t process(image.get(), nullptr, true);
  actor->AttachScriptProcess(&process);
  EXPECT_STREQ(actor->GetGoalName(s32(patrol)), "Patrol");
  EXPECT_STREQ(actor->GetGoalName(s32(attack)), "Attack");
  EXPECT_STREQ(actor->GetGoalName(12345), "<unknown>");
  // The lookup ignores case, as "attack" finds the state "Attack". An unknown name answers 0,
  // which no state can have because the image keeps address 0 free.
  EXPECT_EQ(actor->GetGoalId("attack"), s32(attack));
  EXPECT_EQ(actor->GetGoalId("Sleep"), 0);

  actor->PushGoal(5, s32(patrol), 0, true, 0);
  actor->PopGoal(s32(attack));
  // Attack was never pushed, yet the non-active warning still appears, now with state names in
  // place of <N/A>.
  EXPECT_TRUE(log.Contains("tried to pop a non-active goal (will pop: Attack -- is active: Patrol)"));
  // The process is local to this test while the actor belongs to the fixture, so the two are
  // parted before the process is destroyed.
  EXPECT_TRUE(actor->DetachScriptProcess(&process));
}

}  // namespace
