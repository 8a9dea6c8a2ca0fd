// The window of the error scene, which the engine loads in place of a scene that could not be
// loaded: a link menu that says which scene it was (the program-wide text "strErrorScene", shown
// below the scenes folder) in its text "Message", formatted by the localized "SceneNotLoaded" of
// "Menu/HelpText", and whose "back to the menu" command leads to the loader scene, and from there
// to the game menu. The error scene holds no level controller, whose level would be taken for a
// zone of the player's profile: the window asks for the loader scene itself.
#pragma once

#include <string>

#include "LWGui/zwindowlinkmenu.h"

class ZWINDOW_SceneError : public ZWINDOW_LinkMenu {
 public:
  static constexpr const char* MessageName = "Message";
  static constexpr const char* MessageKey = "SceneNotLoaded";
  static constexpr const char* FailedSceneValue = "strErrorScene";

  // The link menu's, then the message.
  void OnStart() override;
  // The link menu's commands; "back to the menu" asks for the loader scene.
  bool OnCommand(u32 id) override;

  // The failed scene's file as the player knows it: the part below the scenes folder (either
  // separator, any case), or the whole name when it lies elsewhere.
  static std::string ShownSceneName(const char* file, const char* scenesFolder);

 private:
  void ShowFailedScene();
  bool m_leaving = false;
};
