// The per-player switches window: inverted vertical and horizontal look, rumble and camera
// levelling of one player (index 0-3), each a button that left and right negate. A change is stored
// and applied at once (CControllerSettings); backing out applies the values kept at the open again.
// In a multiplayer level the player arrives with "DataSelected" (an s32 inside a ZMsgRecord), and
// the window hands it on to the window it opens next.
//
// The first such window initialised fills every player's switches from the configuration (in the
// start-up menu scene; elsewhere only its own player's), marked by "ControlsRead"; after that the
// stored values are only applied again. The console variables InvertV, InvertH and CamAutoLevel
// set player 0's switch once when typed (their float goes back to -1).
#pragma once

#include <initializer_list>

#include "LWGui/cbasewindow.h"
#include "LWGui/ccontrollersettings.h"

class CConsoleCommandFloat;
class DBREAD;

class ZWINDOW_ControllerA : public CBaseWindow {
 public:
  // The command of the button that opens the next window.
  static constexpr u32 CommandNext = 1;
  static constexpr float NoConsoleValue = -1.0f;

  ZWINDOW_ControllerA();
  // Unregisters and deletes the console variables.
  ~ZWINDOW_ControllerA() override;

  // InvertV button, InvertH button, Rumble button, player index, next window, AutoLevel button.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void OnInit() override;
  // Fills the defaults once, applies the stored switches and registers with the window coordinator.
  void OnStart() override;
  void OnTimer() override { ApplyConsoleValues(); }
  void OnFrameUpdate() override;
  void Activate() override;
  int OnMessage(u16 message, uword data) override;
  bool OnCommand(u32 id) override;
  // Left and right negate the focused switch.
  bool OnKey(u32 key) override;
  bool Open(u32 id, bool show) override;
  void OnSelect() override;
  // The switches kept at the open are applied again.
  void OnBack() override;
  void OnOpened() override;
  void BuildHelpText(zstring* text) override { BuildHelpTextWithCancel(text); }

  int GetPlayerIndex() const { return m_playerIndex; }
  u32 GetButtonRef(CControllerSettings::Switch which) const { return m_buttonRefs[which]; }
  float GetConsoleValue(CControllerSettings::Switch which) const;

 private:
  void Setup();
  // Every switch of the player from the configuration: inverted look as configured, levelling and
  // rumble on.
  void FillDefaults(int player);
  // The player's stored switches applied again, in the order given.
  void Reapply(int player, std::initializer_list<CControllerSettings::Switch> order);
  void ApplyConsoleValues();
  void RefreshTexts();

  u32 m_buttonRefs[CControllerSettings::SwitchCount] = {};
  int m_playerIndex = 0;
  u32 m_nextWindowRef = 0;
  u16 m_msgDataSelected = 0;
  CConsoleCommandFloat* m_consoleCommands[3] = {};
  // InvertV, InvertH, CamAutoLevel.
  float m_consoleValues[3] = {NoConsoleValue, NoConsoleValue, NoConsoleValue};
  bool m_kept[CControllerSettings::SwitchCount] = {};
};
