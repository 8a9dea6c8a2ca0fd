/*
 * Runs the hint box's fade as a small state machine that moves on once per Update. Show replaces
 * the text and starts the fade in, Close starts the fade out, and Update hides the box once its
 * opacity is back at zero. Save and Load carry the fade's progress, so a box saved halfway through
 * a fade goes on from there.
 */
#include "LWBackground/zosdfadingtextbox.h"

#include <algorithm>

#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/system/zsysinterface.h"

namespace {

constexpr float ShowHoldSeconds = 3.0f;

// The step of a fade taking the time; a time of 0 or less completes the fade at once.
float FadeStep(float dt, float time) { return time > 0.0f ? dt / time : 1.0f; }

}  // namespace

// The base AddText is called by its qualified name because this class's override calls Show, and a
// virtual call would recurse without end. The opacity is kept, so a text shown during a fade out
// brightens from the current level.
void ZOSDFadingTextBox::Show(const char* text, u32 colour) {
  m_usedRows = 0;
  ZOSDTextBox::AddText(text, colour);
  m_holdTimer = ShowHoldSeconds;
  m_state = STATE_FADING_IN;
  SetAlpha(m_alpha);
}

void ZOSDFadingTextBox::Update() {
  if (!m_visible) return;
  // Without a system interface no time passes: timed fades and the hold stand still.
  const float dt = SysInterface ? SysInterface->GetTimeDelta() : 0.0f;
  switch (m_state) {
    case STATE_FADING_IN:
      if (m_alpha < 1.0f) {
        m_alpha = std::min(1.0f, m_alpha + FadeStep(dt, m_fadeIn));
        SetAlpha(m_alpha);
      }
      if (m_alpha >= 1.0f) {
        if (m_hold) {
          m_holdTimer = HoldSeconds;
          m_state = STATE_HOLDING;
        } else {
          m_state = STATE_SHOWN;
        }
      }
      break;
    case STATE_HOLDING:
      // The timer is tested before it is lowered, so the fade out starts one update after it runs
      // below zero: with steps of 4 seconds it goes 10, 6, 2, -2 and the fourth update changes the
      // state.
      if (m_holdTimer < 0.0f) m_state = STATE_FADING_OUT;
      m_holdTimer -= dt;
      break;
    case STATE_FADING_OUT:
      if (m_alpha > 0.0f) {
        m_alpha = std::max(0.0f, m_alpha - FadeStep(dt, m_fadeOut));
        SetAlpha(m_alpha);
      }
      if (m_alpha <= 0.0f) m_visible = 0;
      break;
    default:
      break;
  }
}

void ZOSDFadingTextBox::Save(ZSaveGame* writer) {
  ZOSDTextBox::Save(writer);
  writer->Write(m_alpha)
      ->Write(m_fadeIn)
      ->Write(m_fadeOut)
      ->Write(m_holdTimer)
      ->Write(m_state)
      ->Write(m_hold);
}

bool ZOSDFadingTextBox::Load(ZLoadGame* reader) {
  if (!ZOSDTextBox::Load(reader)) return false;
  // The fields must be read in the order Save writes them, after the base class's part.
  reader->ReadRecord(&m_alpha, &m_fadeIn, &m_fadeOut, &m_holdTimer, &m_state, &m_hold);
  return !reader->HasFailed();
}
