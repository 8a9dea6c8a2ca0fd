// The missing-controller dialog: it watches the game controllers the players use and, when one is
// no longer connected, pops up over everything and pauses the game until the player it belongs to
// answers from a connected controller (the window coordinator turns that into Msg_CloseAllWindows
// with the player's number).
//
// In a multiplayer level player i uses controller i when "MP_Player<i>Active" is set; in single
// player the one player uses the chosen controller. Only a controller seen connected can go missing,
// so a player on the keyboard alone is never stopped. A controller found missing stays flagged
// until its player answers, even when it comes back. While the round is over or the sewer menu is
// up nothing is shown; the flag waits until both are clear.
//
// Watching runs in the routine's frame update, from the level's start on, and the dialog's own
// Close switches it on again after the base Close switched it off, so it runs while no window is
// up. The dialog opens and closes at once, without the base window's transition.
#pragma once

#include "LWGui/cbasewindow.h"

class ZCHAROBJ;

class ZWINDOW_ZLWMissingControllerDialog : public CBaseWindow {
 public:
  static constexpr int Players = 4;
  static constexpr s32 NotWatched = -1;
  static constexpr int LineSize = 256;

  // The base set-up; the overlay's "BlackSquare" is sized and placed to cover the screen wherever
  // the overlay sits.
  void OnInit() override;
  // Which controller each player uses, from the level's kind; watching starts.
  void OnStart() override;
  // The base activation; registers with the window coordinator and finds the text "Message".
  void Activate() override;
  // Watching only: the dialog has no transition to step.
  void OnFrameUpdate() override;
  // Msg_CloseAllWindows is the dismissal (data: a player number 1-4 in a ZMsgRecord<s32>; anything
  // else does nothing) and never reaches the base; other messages do.
  int OnMessage(u16 message, uword data) override;
  // Open at once at full alpha; pauses the engine and the sound.
  bool Open(u32 id, bool show) override;
  // The base Close, then watching goes on.
  bool Close(u32 id, bool hide) override;

  s32 GetExpected(int player) const { return ValidIndex(player) ? m_expected[player] : NotWatched; }
  bool IsMissing(int player) const { return ValidIndex(player) && m_missing[player]; }
  bool IsChanged() const { return m_changed; }
  ZCHAROBJ* GetMessage() const;

 private:
  static bool ValidIndex(int player) { return player >= 0 && player < Players; }
  void Register();
  void Dismiss(s32 player);
  // One paragraph per missing player.
  void RebuildText();

  u32 m_messageRef = 0;
  s32 m_expected[Players] = {NotWatched, NotWatched, NotWatched, NotWatched};
  bool m_missing[Players] = {};
  // The player's controller was connected since watching (re)started for it.
  bool m_seen[Players] = {};
  bool m_changed = false;
};
