// Whether a single action is active: the debug-key rules, locks, and the result bits computed
// from its press, release and click times, read through its activation mode.
#include "engine/enginedata/zenginedatabase.h"
#include "engine/system/zinputactions.h"
#include "engine/system/zsysinterface.h"

namespace {

// Upper limit, in seconds, for a short press and for the gaps that may still join presses into a
// click or double click.
constexpr float TapSeconds = 0.15f;
// The TapSeconds limit in whole clock ticks: 0.15 * 1024 = 153.6, cut to 153.
constexpr s32 ClickHoldTicks = 153;
constexpr float TooSmall = 1.0f / 8192.0f;
constexpr float ClockGuardSeconds = 1048575.0f;

float Seconds(s32 later, s32 earlier) { return float(s32(u32(later) - u32(earlier))) / 1024.0f; }

}  // namespace

// While the engine's debug keys are on, debug actions pass and ordinary ones are refused. With
// just the toggle on, a debug action also needs nonzero debug options, and an ordinary one needs
// STATE_DEBUGUSABLE.
bool ZInputActions::DebugKeysAllow(ZInputAction* action) {
  if (!SysInterface) return !action->m_debugKey;
  ZEngineDataBase* engine = EngineDataBase();
  bool engineDebugKeys = engine && engine->DebugKeysEnabled();
  bool toggle = SysInterface->GetDebugKeysToggle();
  if (!action->m_debugKey) {
    if (toggle && !(action->m_state & ZInputAction::STATE_DEBUGUSABLE)) return false;
    return !engineDebugKeys;
  }
  return engineDebugKeys || (SysInterface->GetDebugOptions() != 0.0f && toggle);
}

// Asking changes the action: EvaluateResult rewrites its state and result bits before the mode is
// read, so for ACTIVATION_PRESS a second call during the same press gets false. The refusals come
// first, so a refused action keeps its bits as they were.
bool ZInputActions::IsActionActive(ZInputAction* action) {
  if (!action || m_suspended != 0) return false;
  if (action->m_state & ZInputAction::STATE_UNBOUND) return false;
  if (!DebugKeysAllow(action)) return false;
  if ((action->m_lockBits & 1) || !action->m_enabled || action->IsWithdrawn()) return false;
  EvaluateResult(action, SysInterface ? SysInterface->GetClockTime() : 0);
  if (!ModeSatisfied(action)) return false;
  action->m_evaluating = 1;
  bool ok = action->DependOK();
  action->m_evaluating = 0;
  return ok;
}

bool ZInputActions::ModeSatisfied(ZInputAction* action) {
  u8 result = action->m_result;
  switch (action->m_mode) {
    case ACTIVATION_PRESS:
      return result & ZInputAction::RESULT_PRESSREPORTED;
    case ACTIVATION_TAP:
      // Set by the first evaluation in the frame of the press and kept for further ones in that
      // frame, unlike the press bit, which goes at the second evaluation.
      return action->m_state & ZInputAction::STATE_PRESSED;
    case ACTIVATION_FASTTAP:
      return result & ZInputAction::RESULT_CLICK;
    case ACTIVATION_RELEASE:
      return result & ZInputAction::RESULT_RELEASED;
    case ACTIVATION_DOUBLETAP:
      return result & ZInputAction::RESULT_DOUBLECLICK;
    case ACTIVATION_HOLDDOWN:
      return result & ZInputAction::RESULT_HELDDOWN;
    case ACTIVATION_CLICKHOLD:
      if (result & ZInputAction::RESULT_CLICKHOLD) return true;
      break;
    case ACTIVATION_HOLD:
      if (result & ZInputAction::RESULT_HELD) return true;
      break;
    default:
      break;
  }
  // Without its bit: an action bound to no node is decided by its dependencies alone; otherwise
  // only the plain mode counts, while down.
  if (action->m_nodes.empty()) return true;
  return action->m_mode == ACTIVATION_NONE && action->IsDown();
}

void ZInputActions::EvaluateResult(ZInputAction* action, s32 now) {
  u8& state = action->m_state;
  u8& result = action->m_result;
  bool down = (state & ZInputAction::STATE_DOWN) != 0;
  // A clock that ran backwards (a restarted clock) leaves only the click-hold bit.
  if (2.0f * Seconds(now, action->m_lastPress) > ClockGuardSeconds &&
      Seconds(now, action->m_lastRelease) + TooSmall < 0.0f) {
    state &= u8(~ZInputAction::STATE_PRESSED);
    result &= ZInputAction::RESULT_CLICKHOLD;
    return;
  }
  // Past 0.15 s a press becomes one of two holds, and setting one clears the other. With a click
  // at tick 1000, a press at 1100 is 100 ticks later and turns into a click-hold; a press at 1200
  // is 200 ticks later and turns into a plain hold-down.
  if (down && Seconds(now, action->m_lastPress) > TapSeconds) {
    bool afterClick = s32(u32(action->m_lastPress) - u32(action->m_lastClick)) < ClickHoldTicks;
    result |= afterClick ? ZInputAction::RESULT_CLICKHOLD : ZInputAction::RESULT_HELDDOWN;
    result &= u8(~(afterClick ? ZInputAction::RESULT_HELDDOWN : ZInputAction::RESULT_CLICKHOLD));
  } else {
    result &= u8(~ZInputAction::RESULT_CLICKHOLD);
    if (!down) result &= u8(~ZInputAction::RESULT_HELDDOWN);
  }
  // PRESSSEEN remembers that this press was reported, so the report lasts for one evaluation;
  // coming up clears both bits and arms the next press.
  if (!down) {
    result &= u8(~(ZInputAction::RESULT_PRESSREPORTED | ZInputAction::RESULT_PRESSSEEN));
  } else if (result & ZInputAction::RESULT_PRESSSEEN) {
    result &= u8(~ZInputAction::RESULT_PRESSREPORTED);
  } else {
    result |= ZInputAction::RESULT_PRESSREPORTED | ZInputAction::RESULT_PRESSSEEN;
  }
  if (down) {
    result |= ZInputAction::RESULT_HELD;
  } else {
    result &= u8(~ZInputAction::RESULT_HELD);
  }
  if (!(state & ZInputAction::STATE_EVALUATED)) {
    EvaluateFirstAfterChange(action, now);
  } else {
    // A click and a double click are reported in one frame only.
    if ((result & ZInputAction::RESULT_CLICK) && now != action->m_lastClick)
      result &= u8(~ZInputAction::RESULT_CLICK);
    if ((result & ZInputAction::RESULT_DOUBLECLICK) && now != action->m_lastDoubleClick)
      result &= u8(~ZInputAction::RESULT_DOUBLECLICK);
  }
}

// Runs once after STATE_EVALUATED is cleared, which Update does at a transition and again in the
// frame after it. That second run finds WASDOWN equal to DOWN and so takes back the pressed and
// released bits.
void ZInputActions::EvaluateFirstAfterChange(ZInputAction* action, s32 now) {
  u8& state = action->m_state;
  u8& result = action->m_result;
  bool down = (state & ZInputAction::STATE_DOWN) != 0;
  bool wasDown = (state & ZInputAction::STATE_WASDOWN) != 0;
  state |= ZInputAction::STATE_EVALUATED;
  if (down && !wasDown) {
    state |= ZInputAction::STATE_PRESSED;
  } else {
    state &= u8(~ZInputAction::STATE_PRESSED);
  }
  float held = Seconds(action->m_lastRelease, action->m_lastPress);
  float sinceRelease = Seconds(now, action->m_lastRelease);
  // A click is a press under 0.15 s whose release is also under 0.15 s old: press at 1000, release
  // and now at 1100 give 100 / 1024 = 0.098 s. A click bit already set is dropped, so the run in
  // the next frame does not report the same click again.
  if (down || held >= TapSeconds || sinceRelease >= TapSeconds || (result & ZInputAction::RESULT_CLICK)) {
    result &= u8(~ZInputAction::RESULT_CLICK);
  } else {
    result |= ZInputAction::RESULT_CLICK;
    action->m_lastClick = now;
  }
  // Both presses and the gap between them must be short: presses at 1000 and 1160 with releases at
  // 1080 and 1240 give three spans of 80 ticks, 0.078 s each.
  bool doubleClick = !down && !(result & ZInputAction::RESULT_DOUBLECLICK) && held < TapSeconds &&
                     Seconds(action->m_lastPress, action->m_previousRelease) < TapSeconds &&
                     Seconds(action->m_previousRelease, action->m_previousPress) < TapSeconds &&
                     sinceRelease < TapSeconds;
  if (doubleClick) {
    result |= ZInputAction::RESULT_DOUBLECLICK;
    action->m_lastDoubleClick = now;
  } else {
    result &= u8(~ZInputAction::RESULT_DOUBLECLICK);
  }
  if (!down && wasDown) {
    result |= ZInputAction::RESULT_RELEASED;
  } else {
    result &= u8(~ZInputAction::RESULT_RELEASED);
  }
  if (m_debugDisplay != 0.0f) ShowEvaluation(action);
}

void ZInputActions::ShowEvaluation(const ZInputAction* action) {
  if (!SysInterface) return;
  struct Line {
    bool set;
    const char* text;
  };
  const u8 state = action->m_state, result = action->m_result;
  const Line lines[] = {
      {(state & ZInputAction::STATE_PRESSED) != 0, "Tap"},
      {(result & ZInputAction::RESULT_CLICK) != 0, "Click"},
      {(result & ZInputAction::RESULT_RELEASED) != 0, "Release"},
      {(result & ZInputAction::RESULT_DOUBLECLICK) != 0, "DoubleClick"},
      {(result & ZInputAction::RESULT_CLICKHOLD) != 0, "ClickHold"},
      {(result & ZInputAction::RESULT_HELD) != 0, "Hold"},
      {(result & ZInputAction::RESULT_HELDDOWN) != 0, "HoldDown"},
  };
  int row = 20;
  for (const Line& line : lines) SysInterface->DebugText(20, row++, "%s", line.set ? line.text : "");
}
