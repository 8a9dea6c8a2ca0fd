// The per-player control options in the global value store, where they outlive the scene and the
// player statistics mirror player 0's into the profile: inverted vertical and horizontal look,
// camera levelling, rumble and the control setting, each under its name and the player index
// ("InvertVertical0" ... "ControlSettingP3"). An absent value reads as false or 0; one given among
// the options is read through its range (a switch 0 or 1, the control setting 0 to 2), or said. Applying a
// value stores it and hands it to the player's hero, found at each use; a missing hero or camera helper only
// skips that step. Every operation takes a player index 0-3 and does nothing for another.
#pragma once

#include "engine/zstdlib/ztypes.h"

class ZCamHelper;
class ZGEOM;

class CControllerSettings {
 public:
  static constexpr int Players = 4;
  enum Switch : int {
    SWITCH_INVERTVERTICAL,
    SWITCH_INVERTHORIZONTAL,
    SWITCH_RUMBLE,
    SWITCH_AUTOLEVEL,
    SwitchCount
  };
  // Set to 1 once the switches were filled with their defaults.
  static constexpr const char* ControlsReadKey = "ControlsRead";

  static bool IsPlayer(int player) { return player >= 0 && player < Players; }
  // The stored switch; byDefault when absent, false for another index.
  static bool GetSwitch(Switch which, int player, bool byDefault = false);
  // Stores the switch and applies it: inverted vertical also becomes the configuration's
  // InvertMouse and goes to the hero, inverted horizontal goes to the hero, auto level to the
  // hero's camera helper; rumble is only stored.
  static void ApplySwitch(Switch which, int player, bool on);
  // The stored control setting; 0 when absent or for another index.
  static s32 GetControlSetting(int player);
  // The player's hero of the game data's hero table; null when there is none.
  static ZGEOM* Hero(int player);
  // The camera helper among the hero's routines; null when it has none.
  static ZCamHelper* CamHelperOf(ZGEOM* hero);
  // The value's name of the player ("InvertVertical2"); out holds at least 32 bytes.
  static void KeyOf(char* out, unsigned size, const char* prefix, int player);
  static const char* SwitchPrefix(Switch which);
  // The overlay's child "HeaderText" shows the localized ("Menu/Headers", key) as a format of the
  // player's number (index + 1); a text that does not fit one number shows as it is.
  static void ShowPlayerHeader(ZGEOM* overlay, const char* key, int player);

 private:
  static void SendToHero(int player, const char* message, bool on);
};
