// The control-setting window of one player (index 0-3): left and right step the setting between 0
// and 1 (a stored 2, the auto-strafe setting, is kept and shown until stepped), which is stored as
// "ControlSettingP<index>" and becomes the control mode of the player's camera helper at once.
// Backing out applies the setting kept at the open again. Nothing changes while the configuration
// uses the mouse. In a multiplayer level the player arrives with "DataSelected" (an s32 inside a
// ZMsgRecord).
//
// The button shows the setting's name; the texts of a group describe it, each looked up under its
// own name in the section of the setting's letter.
#pragma once

#include "LWGui/cbasewindow.h"

class CConsoleCommandFloat;
class DBREAD;

class CController : public CBaseWindow {
 public:
  // The button's command.
  static constexpr u32 CommandStep = 1;
  static constexpr int SettingCount = 2;

  CController();
  // Unregisters and deletes the console variable.
  ~CController() override;

  // Button, text group, player index.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void OnInit() override;
  // Applies the stored setting of every player (multiplayer) or of player 0, and registers with the
  // window coordinator.
  void OnStart() override;
  void Activate() override;
  int OnMessage(u16 message, uword data) override;
  bool OnCommand(u32 id) override;
  bool OnKey(u32 key) override;
  bool Open(u32 id, bool show) override;
  void OnSelect() override;
  void OnBack() override;
  void OnOpened() override;
  void BuildHelpText(zstring* text) override { BuildHelpTextWithCancel(text); }

  // Stores the setting of the window's player and sets the camera helper of the player's hero
  // (VanguardGround of the index) to its control mode: 1 for setting 0, 0 for 1, 2 for 2; another
  // setting is logged and changes no mode. Nothing while the configuration uses the mouse, and
  // nothing for an index outside 0-3.
  void OnKeyPress(s32 setting);
  // "B" for setting 0, "A" for 1, "C" for 2, "X" for another.
  static char SettingLetter(s32 setting);

  int GetPlayerIndex() const { return m_playerIndex; }
  u32 GetButtonRef() const { return m_buttonRef; }

 private:
  void Setup();
  void RefreshTexts();
  void RegisterWithCoordinator();

  u32 m_buttonRef = 0;
  u32 m_textGroupRef = 0;
  int m_playerIndex = 0;
  u16 m_msgDataSelected = 0;
  CConsoleCommandFloat* m_consoleCommand = nullptr;
  // Registered for the console; nothing reads it.
  float m_consoleValue = -1.0f;
  s32 m_kept = 0;
};
