/*
 * Tells the player which scene failed to load and leads back to the menu. Starting the window
 * reads the failed scene's file name from the program-wide texts, cuts it down to the part below
 * the scenes folder and formats it into the message text. The menu command replaces the waiting
 * scene requests with one for the loader scene.
 */
#include "LWGui/zwindowsceneerror.h"

#include <cctype>
#include <cstring>

#include "engine/enginedata/zenginedatabase.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/zformatfromdata.h"
#include "engine/zwindows/zcharobj.h"
#include "engine/zwindows/zwingroup.h"

namespace {

constexpr size_t MessageSize = 512;
constexpr const char* HelpSection = "Menu/HelpText";

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool SameInFolder(char a, char b) {
  if (IsSeparator(a) && IsSeparator(b)) return true;
  return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

}  // namespace

// With the folder "D:\scenes", "d:/Scenes/m1/a" gives "m1/a", while "D:\scenes2\a" comes back
// whole because no separator follows the folder part. A name no longer than the folder is also
// returned whole.
std::string ZWINDOW_SceneError::ShownSceneName(const char* file, const char* scenesFolder) {
  if (!file) return {};
  const size_t folder = scenesFolder ? std::strlen(scenesFolder) : 0;
  if (folder == 0 || std::strlen(file) <= folder) return file;
  for (size_t i = 0; i < folder; ++i)
    if (!SameInFolder(file[i], scenesFolder[i])) return file;
  const char* below = file + folder;
  // A folder that ends in a drive (":") or a separator takes the name straight after it.
  const char last = scenesFolder[folder - 1];
  if (!IsSeparator(last) && last != ':') {
    if (!IsSeparator(*below)) return file;
    ++below;
  }
  return below;
}

void ZWINDOW_SceneError::OnStart() {
  ZWINDOW_LinkMenu::OnStart();
  ShowFailedScene();
}

void ZWINDOW_SceneError::ShowFailedScene() {
  ZWINGROUP* overlay = GetOverlay();
  auto* message = dynamic_cast<ZCHAROBJ*>(overlay ? overlay->FindChild(MessageName) : nullptr);
  if (!message) return;
  const char* failed = GlobalCom.GetText(FailedSceneValue);
  const zstring scenes = SysInterface ? SysInterface->GetScenesPath() : zstring();
  const std::string shown = ShownSceneName(failed ? failed : "", scenes.c_str());
  char text[MessageSize];
  ZFormatFromData(text, sizeof text, LocalizedText(HelpSection, MessageKey), {shown.c_str()});
  message->SetText(text);
}

bool ZWINDOW_SceneError::OnCommand(u32 id) {
  // Until the window is open, even the menu command goes to the link menu.
  if (id != CommandMainMenu || GetStatus() != STATUS_OPEN) return ZWINDOW_LinkMenu::OnCommand(id);
  ZEngineDataBase* database = EngineDataBase();
  // Leaving without a database does not set m_leaving, so a later press can try again.
  if (m_leaving || !database) return false;
  m_leaving = true;
  // The error scene is the only scene: the loader takes its place and opens the game menu.
  if (SysInterface) SysInterface->SetLoadBarRect(0.0f, 0.0f, 0.0f, 0.0f);
  // Waiting requests go first, so that the loader's is not queued behind or above them.
  database->ClearSceneRequests();
  database->PushSceneRequest(ZEngineDataBase::LoaderSceneName);
  return false;
}
