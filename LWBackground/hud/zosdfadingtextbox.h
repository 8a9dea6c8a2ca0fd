// The hint box: a text box of rows of 3 objects that fades in, holds for 10 seconds (with the hold
// flag; otherwise stays until closed) and fades out. A fade time of 0 or less fades at once.
#pragma once

#include "LWBackground/zosdtextbox.h"

class ZOSDFadingTextBox : public ZOSDTextBox {
 public:
  enum : s32 { STATE_FADING_IN = 0, STATE_FADING_OUT = 1, STATE_HOLDING = 2, STATE_SHOWN = 3 };
  static constexpr float HoldSeconds = 10.0f;

  ZOSDFadingTextBox() : ZOSDTextBox(3) {}

  bool Load(ZLoadGame* reader) override;
  void Save(ZSaveGame* writer) override;
  // Shows the text alone and starts fading it in.
  void AddText(const char* text, u32 colour) override { Show(text, colour); }
  void Show(const char* text, u32 colour);
  void Update() override;
  void Close() { m_state = STATE_FADING_OUT; }
  void SetFadeTimes(float fadeIn, float fadeOut) { m_fadeIn = fadeIn, m_fadeOut = fadeOut; }
  void SetHold(bool hold) { m_hold = hold ? 1 : 0; }

  float GetAlpha() const { return m_alpha; }
  s32 GetState() const { return m_state; }

 private:
  float m_alpha = 0.0f;
  float m_fadeIn = 1.0f;
  float m_fadeOut = 3.0f;
  float m_holdTimer = 5.0f;
  s32 m_state = STATE_FADING_IN;
  u8 m_hold = 1;
};
