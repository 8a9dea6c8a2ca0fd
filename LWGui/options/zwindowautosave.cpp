/*
 * Switches automatic saving on and off through one button whose text follows the state. A toggle
 * changes the running state at once; OnOpened keeps the earlier state, which OnBack restores,
 * while OnSelect writes the current one to the user configuration. The command and the keys share
 * the toggle in OnKey.
 */
#include "LWGui/zwindowautosave.h"

#include <cstdio>

#include "LWGui/optionwindows.h"
#include "engine/system/cconfiguration.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zwindows/zcontrol.h"
#include "engine/zwindows/zwindows.h"

void ZWINDOW_AutoSave::ReadRoutineProperties(ZGEOM*, DBREAD* reader) { m_buttonRef = u32(reader->GetInt()); }

void ZWINDOW_AutoSave::ShowOptionsBackground() {
  ShowBackground("Options");
  SetHelpGroup("HelpGroup11");
}

void ZWINDOW_AutoSave::OnInit() {
  CBaseWindow::OnInit();
  ShowOptionsBackground();
}

void ZWINDOW_AutoSave::Activate() {
  CBaseWindow::Activate();
  ShowOptionsBackground();
}

bool ZWINDOW_AutoSave::OnCommand(u32 id) {
  // The toggle needs the focus on the button, as OnKey checks; the base still gets the command
  // afterwards.
  if (!IsBusy() && id == CommandToggle) OnKey(WINKEY_RIGHT);
  return CBaseWindow::OnCommand(id);
}

bool ZWINDOW_AutoSave::OnKey(u32 key) {
  if (IsBusy()) return CBaseWindow::OnKey(key);
  ZWINDOWS* system = GetWindowSystem();
  ZCONTROL* focus = AsControl(system ? system->GetFocus() : nullptr);
  // With two states, left and right do the same.
  if (focus && focus->GetValue() == 1 && (key == u32(WINKEY_LEFT) || key == u32(WINKEY_RIGHT))) {
    SetAutoSaveEnabled(!IsAutoSaveEnabled());
    RefreshText();
    return true;
  }
  return CBaseWindow::OnKey(key);
}

bool ZWINDOW_AutoSave::Open(u32 id, bool show) {
  CBaseWindow::Open(id, show);
  RefreshText();
  return false;
}

// The switch lives in the program-wide values, which end with the program: the options file keeps
// the choice, and the option of the same name brings it back at the next start.
void ZWINDOW_AutoSave::OnSelect() {
  if (CConfiguration* configuration = UserConfiguration()) {
    // The option is stored negated: saving enabled writes false.
    configuration->SetBool("AutoSaveDisabled", !IsAutoSaveEnabled());
    SaveUserConfiguration();
  }
  RequestClose(0);
}

void ZWINDOW_AutoSave::OnBack() {
  // The configuration was not touched by the toggles, so restoring the running state is enough.
  SetAutoSaveEnabled(m_keptEnabled);
  RequestClose(0);
}

void ZWINDOW_AutoSave::RefreshText() {
  char text[256];
  snprintf(text, sizeof text, "%s: %s", LocalizedText("Menu/Buttons", "AutoSave"),
           LocalizedText("Menu/HelpText", IsAutoSaveEnabled() ? "Enabled" : "Disabled"));
  SetButtonText(m_buttonRef, text);
}
