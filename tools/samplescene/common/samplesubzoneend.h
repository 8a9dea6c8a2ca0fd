// The end of the sample level played as a sub-zone of the hub: the level known by the sub-zone's
// code ("C02A", from its scene's name), whose met objective sets the sub-zone's flag, its mission
// variable, and opens the sub-zone completed screen in place of the plain end window. The screen
// shows the level's statistics for the hero and his squad; its "Continue" keeps them in the
// profile with the charisma and leaves for the area's hub, where the sub-zone's map shows it done.
#pragma once

#include <memory>
#include <string>

#include "engine/zstdlib/ztypes.h"
#include "tools/samplescene/common/samplenames.h"

class LocaleNode;
class PrimBufferWriter;
class SampleWindowScene;
class SceneWriter;

class SampleSubZoneEnd {
 public:
  // The sub-zone the sample level stands for, its flag and the scene the sub-zone's loader loads.
  static constexpr const char* Code = SampleHubNames::Store.code;
  static constexpr const char* Flag = "C02A_Flag";
  static constexpr const char* Scene = SampleHubNames::Store.scene;
  static constexpr const char* WindowName = "SubzoneCompleted";

  // Adds the screen to the level's window system (its font drawn with the texture id). The screen
  // opened by the level's script sets the sub-zone's flag given; with none, the level sets its flag
  // itself and the screen only shows.
  SampleSubZoneEnd(SceneWriter& scene, PrimBufferWriter& prims, u32 fontTexture, int system,
                   const char* flag = Flag);
  ~SampleSubZoneEnd();
  // The window the level's script opens once the objective is met.
  int Window() const { return m_window; }
  // Fills the objects' properties: call once the scene holds every object.
  void Finish();
  // The screen's texts, below the level locale's root.
  static void AddLocale(LocaleNode& root);
  // Has the window of the index (in s's scene) set the sub-zone's flag and show the notice of the
  // locale key the first time it is sent "Msg_OpenWindow".
  static void SetsFlagAsItOpens(SampleWindowScene& s, int window, const char* flag,
                                const std::string& noticeKey);

 private:
  std::unique_ptr<SampleWindowScene> m_windows;
  int m_window = -1;
  int m_continue = -1;
};
