/*
 * Turns a stored file status into a load failure notice: the message handler keeps the status, the
 * end of opening shows it, and the answer closes to the window looked up at start. A status sent
 * after opening has finished is stored but not shown by that message.
 */
#include "LWGui/zwindowloaderror.h"

#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zmsgrecord.h"

void ZWINDOW_LoadError::OnInit() {
  CFileWindow::OnInit();
  PublishWindow("rLoadError");
  SetPopBeforeNext(true);
}

void ZWINDOW_LoadError::OnStart() {
  ShowBackground("Language");
  m_returnWindow = FindNamedRef("rGameMenu");
}

int ZWINDOW_LoadError::OnMessage(u16 message, uword data) {
  if (message != 0 && message == EngineMessageId("Msg_SetFileStatus")) {
    if (const s32* status = ZMsgRecord<s32>::From(data)) m_fileStatus = *status;
    return 0;
  }
  return CFileWindow::OnMessage(message, data);
}

void ZWINDOW_LoadError::SetupOperations() {
  CFileWindow::SetupOperations();
  // Whatever went wrong, the player is told the load failed and may only acknowledge it.
  for (s32 code = 0; code < StatusMessages; ++code) {
    CFileMessage& record = StatusMessage(code);
    // Resetting the whole record first clears whatever the file window's own set-up put there.
    record = CFileMessage();
    record.messageKey = "LoadError";
    record.detailKey = "";
    record.buttonKeys[0] = record.buttonKeys[1] = "";
    record.buttonKeys[2] = "Ok";
    record.duration = StepMessageSeconds;
  }
}

void ZWINDOW_LoadError::OnOpenFinished() {
  CFileWindow::OnOpenFinished();
  ShowStatusMessage(m_fileStatus);
}

void ZWINDOW_LoadError::OnFileEvent(u32 code) {
  // The "Ok" key sits in buttonKeys[2], so its press arrives as CommandButton3.
  if (code == CommandButton3 || GetMessageIndex() == AwaitingAnswer) {
    RequestClose(m_returnWindow);
    return;
  }
  CFileWindow::OnFileEvent(code);
}
