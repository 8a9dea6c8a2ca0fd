// The error scene the engine loads in place of a scene that could not be loaded: one window, which
// opens itself as the scene starts, says which scene that was (ZWINDOW_SceneError) and whose one
// button leads back to the game menu through the loader scene. Written below the project's scenes
// folder as the engine asks for it.
#pragma once

#include <string>

struct SampleErrorScene {
  // The folder below the scenes folder and the scene's name in it, as the engine asks for the scene.
  static constexpr const char* Folder = "AllLevels";
  static constexpr const char* Base = "ScratchedDisc";
  static constexpr const char* WindowName = "SceneError";
  static constexpr const char* TitleKey = "Menu/Sample/SceneErrorTitle";
  static constexpr const char* TitleEn = "Something went wrong";
  // The window formats it with the failed scene's file, below the scenes folder.
  static constexpr const char* MessageEn =
      "The scene %s could not be loaded. Its files may be missing or damaged.";

  // False when a file could not be written.
  static bool Write(const std::string& projectFolder);
};
