/*
 * Follows a fixed order of nodes, each pressed and then released, and records when the last one is
 * done. Build turns the names into steps and binds each node; OnStep then advances on the events
 * of those nodes, and TakeCompleted hands the result over once. The next event at a later tick
 * drops a completion, so it has to be asked for before then.
 */
#include "engine/system/zinputactionsequence.h"

#include "engine/system/zinputactions.h"
#include "engine/system/zsyscom.h"

ZInputActionSequence::ZInputActionSequence(const char* name, ZActionMap* map, ZInputActions* owner)
    : ZInputActionBase(ACTIONKIND_SEQUENCE, name, map), m_owner(owner) {}

ZInputActionSequence::~ZInputActionSequence() { m_owner->RemoveBindings(this); }

void ZInputActionSequence::Build(const char* text) {
  for (const std::string& name : SplitActionList(text, '>')) {
    int node = m_owner->NodeIndexFromName(name.c_str());
    if (node < 0) {
      SysCom->SetSource(ZSRC)->Printf(
          "WARNING: ActionSequence couldnt locate input node %s in known list of nodes", name.c_str());
      continue;
    }
    // A step whose node cannot be bound would never be seen, and the sequence never completed.
    if (!m_owner->AddBinding(this, node, 1)) continue;
    m_steps.push_back({node, 0});
  }
}

void ZInputActionSequence::Restart() {
  // The step given up loses its mark, so the next attempt finds it as new.
  m_steps[size_t(m_current)].pressed = 0;
  m_current = 0;
}

void ZInputActionSequence::OnStep(int node, bool down, s32 now) {
  if (m_steps.empty()) return;
  if (m_current >= s32(m_steps.size())) {
    m_current = 0;
    return;
  }
  if (s64(now) == m_lastEvent) return;
  m_completed = 0;
  if (s64(now) - m_lastEvent > ResetTicks) Restart();
  Step& step = m_steps[size_t(m_current)];
  if (step.node != node) {
    Restart();
    return;
  }
  // Each step takes two events: with steps A and B, A down, A up moves on to B, and B down, B up
  // completes. A down or up out of turn starts over.
  if (!step.pressed) {
    if (down) {
      step.pressed = 1;
    } else {
      m_current = 0;
    }
  } else if (down) {
    step.pressed = 0;
    m_current = 0;
  } else {
    step.pressed = 0;
    if (++m_current == s32(m_steps.size())) {
      m_completed = 1;
      m_current = 0;
    }
  }
  m_lastEvent = now;
}

bool ZInputActionSequence::TakeCompleted() {
  bool completed = m_completed != 0;
  m_completed = 0;
  return completed;
}
