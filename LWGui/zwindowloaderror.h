// The load-error window: a file window that shows the file status another window sets with
// "Msg_SetFileStatus" once it has opened, and goes back to the game menu when the player answers.
// Every status shows the load error with an "Ok" button; a status outside the table shows the file
// window's unknown-status record.
#pragma once

#include "LWGui/cfilewindow.h"

class ZWINDOW_LoadError : public CFileWindow {
 public:
  // The file window's, then published as "rLoadError".
  void OnInit() override;
  // The language background; the game menu is where the window returns to.
  void OnStart() override;
  // "Msg_SetFileStatus" (data a ZMsgRecord<s32>; anything else is ignored), then the file window's.
  int OnMessage(u16 message, uword data) override;
  void SetupOperations() override;
  // The base's, then the status message.
  void OnOpenFinished() override;
  // Button 3 of any message, and the end of a message that waited, go back.
  void OnFileEvent(u32 code) override;

  s32 GetFileStatus() const { return m_fileStatus; }
  u32 GetReturnWindow() const { return m_returnWindow; }

 private:
  s32 m_fileStatus = 0;
  u32 m_returnWindow = 0;
};
