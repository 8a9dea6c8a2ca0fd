/*
 * Specialises the file window so that showing it starts operation 7 at once, with command 1 as a
 * way to run it again when the window is idle.
 */
#include "LWGui/zwindowbootmenu.h"

#include "engine/zwindows/zwingroup.h"

void ZWINDOW_BootMenu::OnInit() {
  CFileWindow::OnInit();
  PublishWindow("rBootMenu");
  SetHelpGroup("HelpGroup4");
  SetPopBeforeNext(true);
  SetCanPop(false);
}

void ZWINDOW_BootMenu::OnStart() {
  m_gameMenuRef = FindNamedRef("rGameMenu");
  LayoutBars();
}

bool ZWINDOW_BootMenu::Open(u32 id, bool show) {
  CFileWindow::Open(id, show);
  StartOperation(BootOperation);
  return false;
}

bool ZWINDOW_BootMenu::OnCommand(u32 id) {
  const bool handled = CFileWindow::OnCommand(id);
  // Tested after the base handler, so the busy state that handler leaves behind decides.
  if (!IsBusy() && id == CommandBoot) StartOperation(BootOperation);
  return handled;
}

void ZWINDOW_BootMenu::ShowFileMessage(bool show) {
  CFileWindow::ShowFileMessage(show);
  ZWINGROUP* overlay = GetOverlay();
  if (ZGEOM* content = overlay ? overlay->FindChild("WindowContent") : nullptr) content->SetHidden(show);
}
