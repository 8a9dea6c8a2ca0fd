// The boot menu: the first window of the front end. It is a file window that carries the front
// end's file set-up: each time it opens, and on its command 1, it runs operation 7, which has no
// steps on this platform and so ends at once. It cannot be left with back and ignores every key.
#pragma once

#include "LWGui/cfilewindow.h"

class ZWINDOW_BootMenu : public CFileWindow {
 public:
  static constexpr s32 BootOperation = 7;
  static constexpr u32 CommandBoot = 1;

  // The file window's, then published as "rBootMenu"; it never pops.
  void OnInit() override;
  // Finds the game menu and lays the bars out.
  void OnStart() override;
  bool Open(u32 id, bool show) override;
  bool OnCommand(u32 id) override;
  bool OnKey(u32 key) override { return (void)key, false; }
  // The file window's, and the window's content hidden while a message shows.
  void ShowFileMessage(bool show) override;

  u32 GetGameMenuRef() const { return m_gameMenuRef; }

 private:
  u32 m_gameMenuRef = 0;
};
