// The automatic-saving window: one button turns automatic saving on or off (the global value
// "AutoSaveDisabled", negated) by its command or by the left and right keys while it has the focus;
// the change takes effect at once, accepting keeps it (and writes it to the player's options, which
// give it back at the next start) and backing out restores the state kept at the open. The button is named by
// the window's properties (one GeomRef) and its text says the state.
#pragma once

#include "LWGui/cbasewindow.h"

class ZWINDOW_AutoSave : public CBaseWindow {
 public:
  // The button's command, handled as the right key on the focused control.
  static constexpr u32 CommandToggle = 1;

  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void OnInit() override;
  void Activate() override;
  bool OnCommand(u32 id) override;
  // Left or right on a focused control of value 1 toggles automatic saving.
  bool OnKey(u32 key) override;
  bool Open(u32 id, bool show) override;
  void BuildHelpText(zstring* text) override { BuildHelpTextWithCancel(text); }
  void OnSelect() override;
  void OnBack() override;
  void OnOpened() override { m_keptEnabled = IsAutoSaveEnabled(); }
  // The button's text: "<AutoSave>: <Enabled or Disabled>".
  virtual void RefreshText();

  u32 GetButtonRef() const { return m_buttonRef; }

 private:
  void ShowOptionsBackground();

  u32 m_buttonRef = 0;
  bool m_keptEnabled = true;
};
