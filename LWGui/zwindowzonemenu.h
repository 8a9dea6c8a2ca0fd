// The zone menu: starts a new single-player game at a chosen zone. Each button's command names a
// zone (2-9 the hubs of areas 2 to 9, 10 the last area's level); choosing one starts the profile
// afresh at that zone and loads its level. Zones before the "StartZone" option are locked. The
// hidden entry "HiddenLevel" (the last zone) is offered only when another part of the front end
// enabled it for this opening; it then joins the up/down key chain.
#pragma once

#include "LWGui/cbasewindow.h"
#include "engine/system/zoptionnumber.h"

class ZWINDOW_ZoneMenu : public CBaseWindow {
 public:
  static constexpr u32 FirstZoneCommand = 2;
  static constexpr u32 LastZoneCommand = 10;
  // The user configuration value that remembers auto-save was turned off for the jump.
  static constexpr const char* AutoSaveOffKey = "AutoSaveDisableForZoneMenu";
  static const ZOptionNumber AutoSaveOffOption;

  // The level a zone command loads; null for another command.
  static const char* LevelOfCommand(u32 id);

  // Hidden, background, locked buttons, and auto-save back on when a jump turned it off.
  void OnInit() override;
  // "Msg_EnableLastLevel" offers the hidden entry until the next Close.
  int OnMessage(u16 message, uword data) override;
  // True when the base handled it or a zone was chosen.
  bool OnCommand(u32 id) override;
  bool Open(u32 id, bool show) override;
  bool Close(u32 id, bool hide) override;
  // Links the hidden entry into the vertical key chain and shows it, or takes it out and hides it.
  void ShowHiddenLevel(bool on);

  bool IsLastLevelEnabled() const { return m_lastLevelEnabled; }

 private:
  void StartProfileAt(const char* level);

  bool m_lastLevelEnabled = false;
};
