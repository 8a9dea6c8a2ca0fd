#include "engine/enginedata/zenginedatabase.h"

#include <cstdio>
#include <string>

#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"

ZEngineDataBase::ZEngineDataBase(const char* sceneName) : m_sceneName(sceneName ? sceneName : "") {
  ResolveClassInfos();
}

ZEngineDataBase::~ZEngineDataBase() {}

void ZEngineDataBase::Frame(int) { CheckAutoExit(); }

void ZEngineDataBase::CloseScene() { m_sceneOpen = false; }

void ZEngineDataBase::RequestScene(const char* name) {
  // Scene names in requests use backslashes, whatever the caller wrote.
  std::string path = name ? name : "";
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  m_requestedScene = path.c_str();
}

void ZEngineDataBase::LoadScene(int) {
  if (m_requestedScene.length()) m_sceneName = m_requestedScene;
  m_requestedScene = "";
  m_sceneOpen = true;
  // A load starts the scene's time from zero, so it never becomes one long frame.
  if (SysInterface) SysInterface->ResetTime();
}

void ZEngineDataBase::CheckAutoExit() {
  float seconds = SysInterface ? SysInterface->GetAutoExitTime() : 0.0f;
  if (seconds == 0.0f || SysInterface->GetGameTicks() <= s32(seconds * 1024.0f)) return;
  SysCom->SetSource(ZSRC)->Printf("\nAutoExit OK!\n");
  printf("\nAutoExit OK!\n");
  fflush(stdout);
  SysInterface->SetAutoExitTime(0.0f);
  SysInterface->RequestQuit();
}
