#include "engine/geomsextend/zhandaction.h"

ZHandActionRunner::~ZHandActionRunner() { delete m_current; }

bool ZHandActionRunner::Start(ZHandAction* action) {
  SetCurrent(action);
  if (m_current && m_current->Start()) return true;
  Stop(0);
  return false;
}

void ZHandActionRunner::Update(uword value) {
  if (m_current && !m_current->Update(value)) Stop(value);
}

void ZHandActionRunner::Callback(uword value) {
  if (m_current && !m_current->Callback(value)) Stop(value);
}

void ZHandActionRunner::SetCurrent(ZHandAction* action) {
  // An action replaced without being stopped would be lost: it ends first.
  if (m_current && m_current != action) Stop(0);
  m_current = action;
}

void ZHandActionRunner::Stop(uword value) {
  ZHandAction* action = m_current;
  if (!action) return;
  // The action's end may start another one: it is no longer current while it ends.
  m_current = nullptr;
  action->End(value);
  delete action;
}
