// The actor's goal operations: the stack's changes (StateQueue) with the announcements to the
// actor's script and the warnings that name the goals.
#include "LWBackground/zlwactor.h"
#include "engine/Skein_Engine/process.h"
#include "engine/Skein_Engine/vmimageinfo.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zgeomextradata.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/system/zsyscom.h"

namespace {

// The image of the geom's running script; null without one.
VMImageInfo_t* ScriptImageOf(const ZGEOM* geom) {
  // Each link may be missing, so the chain is tested step by step and any gap gives null.
  const ZGeomExtraData* extra = geom->PeekExtraData();
  const ZGeomScriptInfo* info = extra && extra->script ? extra->script->info : nullptr;
  return info && info->process ? info->process->GetImage() : nullptr;
}

}  // namespace

// The script hears the top goal (a copy: its handler may change the stack), then the stack ages.
void ZLWActor::AnnounceTop() {
  if (m_goals.IsEmpty()) return;
  GoalEntry announced = m_goals.Top();
  {
    ZMsgRecord<GoalEntry> record(&announced);
    SendMessage(this, EngineMessageId("Msg_NewGoal"), record.Data());
  }
  // Runs after the handler returns, so it ages the stack as the handler left it.
  m_goals.Announced();
}

// True means the goal landed on top and was announced. False doesn't mean it was rejected: it may
// lie lower down, or on top with notify off.
bool ZLWActor::PushGoal(u32 priority, s32 goal, s32 target, bool notify, s8 maxAge) {
  if (priority == 0) return false;
  u32 index = 0;
  if (m_goals.Add(GoalEntry::Make(priority, goal, target, maxAge), &index) != StateQueue::Insert::Done)
    return false;
  // The top is the last index: with three goals after the insertion, only index 2 is announced.
  if (index + 1 != m_goals.GetCount() || !notify) return false;
  AnnounceTop();
  return true;
}

// Equal priority isn't enough: over a top of 5, another 5 returns false and a 6 is added. True
// means only that no top goal stood in the way, even if the insertion failed.
bool ZLWActor::PushGoalIfHigher(u32 priority, s32 goal, s32 target, s8 maxAge) {
  if (!m_goals.IsEmpty() && m_goals.Top().priority >= priority) return false;
  // Priority 0 gets here only with an empty stack, and then adds nothing.
  if (priority == 0) return true;
  u32 index = 0;
  if (m_goals.Add(GoalEntry::Make(priority, goal, target, maxAge), &index) == StateQueue::Insert::Done &&
      index + 1 == m_goals.GetCount())
    AnnounceTop();
  return true;
}

void ZLWActor::ActivateTopGoal() { AnnounceTop(); }

// The warnings don't stop the removal. The new top isn't announced here; RemoveGoal does that
// itself.
void ZLWActor::PopGoal(s32 goal) {
  const s32 active = m_goals.GetActive().goal;
  if (active && active != goal) {
    // The second name is copied: both may come from one buffer.
    zstring asked = GetGoalName(goal);
    ZLOG("WARNING: %s tried to pop a non-active goal (will pop: %s -- is active: %s)", GetShownName(),
         asked.c_str(), GetGoalName(active));
  }
  if (m_goals.IsEmpty())
    ZLOG("WARNING: %s tried to pop empty goal stack (wants to pop %s).", GetShownName(), GetGoalName(goal));
  if (!m_goals.IsEmpty() && m_goals.Top().goal == goal) return m_goals.PopTop();
  // Below the top, one entry goes per call, the lowest match, so duplicates higher up stay.
  const int lowest = m_goals.FindLowest(goal);
  if (lowest >= 0) return m_goals.RemoveAt(u32(lowest));
  ZLOG("WARNING: %s trying to pop goal (%s) not in stack", GetShownName(), GetGoalName(goal));
}

// Removing the active goal announces the next top; removing a waiting one is silent.
void ZLWActor::RemoveGoal(s32 goal, s32 target) {
  const GoalEntry& active = m_goals.GetActive();
  if (active.goal && active.Is(goal, target)) {
    PopGoal(goal);
    AnnounceTop();
    return;
  }
  const int lowest = m_goals.FindLowest(goal, target);
  if (lowest >= 0) m_goals.RemoveAt(u32(lowest));
}

// The active goal is preferred to a lower duplicate. The result is no copy, so don't keep it
// across stack changes.
const GoalEntry* ZLWActor::FindGoal(s32 goal, s32 target) const {
  if (m_goals.GetActive().Is(goal, target)) return &m_goals.GetActive();
  const int lowest = m_goals.FindLowest(goal, target);
  return lowest >= 0 ? &m_goals.At(u32(lowest)) : nullptr;
}

const char* ZLWActor::GetGoalName(s32 goal) {
  VMImageInfo_t* image = ScriptImageOf(this);
  return image ? image->GetStateName(u32(goal)) : "<N/A>";
}

// The reverse of GetGoalName: a goal's number is its state's address in the script image. 0 stands
// for no script or no name.
s32 ZLWActor::GetGoalId(const char* name) {
  VMImageInfo_t* image = ScriptImageOf(this);
  return image && name ? s32(image->GetStateAddrFromName(name)) : 0;
}
