// The loading screen: a routine on the loading scene's toolkit group that shows the loading
// picture and its progress bar, and swaps its own scene for the scene to load. The engine and the
// sound are held from its start; on its first frame the engine's loading bar is placed over the
// picture's bar, and on its third frame it asks for the scene, once. The scene change itself comes
// at the end of that frame.
#pragma once

#include "engine/geomsbase/zroutinebase.h"
#include "engine/zstdlib/zstring.h"

class ZWINGROUP_LoadScreen : public ZRoutineBase {
 public:
  // The picture is laid out for this frame, centred on the screen.
  static constexpr float LayoutWidth = 640.0f;
  static constexpr float LayoutHeight = 448.0f;
  static constexpr float DefaultBarX = 64.0f;
  static constexpr float DefaultBarY = 139.0f;
  static constexpr float BarWidth = 214.0f;
  static constexpr float BarHeight = 7.0f;
  static constexpr int RequestFrame = 3;

  // The scene to load (a text).
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  // Holds the engine and the sound, places the picture and works out the bar's rectangle.
  void OnStart() override;
  void OnFrameUpdate() override;

  // x, y, width and height as fractions of the screen.
  const float* GetLoadBarRect() const { return m_loadBarRect; }
  int GetFrameCount() const { return m_frameCount; }
  const char* GetSceneName() const { return m_sceneName.c_str(); }

 private:
  // The group of the loading picture ("LoadObjects"): a child of the owner, else found by name.
  ZGEOM* FindLoadObjects() const;
  // Line feeds become blanks and a blank after a blank is dropped.
  void CleanText(const char* name) const;

  zstring m_sceneName;
  bool m_firstFrame = true;
  int m_frameCount = 0;
  float m_loadBarRect[4] = {};
};
