// Films in a running scene: a stage of recorder objects (cuts, companions, sound streams, a dialogue
// receiver) written with the cut-sequence stage's writer, keys released through a synthetic keyboard
// and the real input actions, a clock the tests set, and a render window that notes the device
// calls a film makes on it.
#pragma once

#include <string>
#include <vector>

#include "engine/drawing/zrenderdraw.h"
#include "tests/eventsbase/cutsequencestage.h"

class ZSysInputWintel;

// Notes viewport, clear and present calls ("viewport 0 0 640 480", "clear 3 0", "present").
class DeviceNotes : public ZRenderDraw {
 public:
  void SetViewport(float x, float y, float width, float height) override;
  void Clear(u32 flags, u32 colour) override;
  void Present() override;
  std::vector<std::string> notes;
};

// A film's properties by the staged names ("" names nothing).
struct FilmProps {
  std::string cuts = "Cuts";
  std::string companions = "Companions";
  std::string nextScene = "Next";
  std::string dialog = "Dialog";
};

StagedRoutine Film(const FilmProps& props);
StagedRoutine SingleCut(const std::string& nextScene, const std::string& keepRunning = "");

class MovieTest : public RoutineSceneTest {
 protected:
  static constexpr unsigned EscapeKey = 0x01;

  MovieTest();
  ~MovieTest() override;

  // A stage with the cuts "Cut0".."Cut<n-1>", their companions "Comp0".., the lists "Cuts" and
  // "Companions", the streams "Stream1" and "Stream2", the receiver "Dialog" and the film "Film".
  static void StageFilm(CutStage& stage, int cuts, const FilmProps& props = {});
  // Writes the stage as the scene of that name and loads it at time 0, the intro streams published.
  void LoadScene(const SceneWriter& scene, const std::string& name);
  // Writes an empty scene of that name, for the film to go to.
  void WriteEmptyScene(const std::string& name);
  // One frame at the time: the keyboard, the input actions, the scene.
  void Tick(ZTime time);
  // Escape goes down in a frame at the time and comes up in the next (time + 1).
  void ReleaseEscape(ZTime time);
  // What the named object heard since the scene was loaded.
  std::vector<std::string> HeardBy(const std::string& name);
  bool Hears(const std::string& name, const char* message, uword data);
  u32 RefOf(const std::string& name) { return Ref(Find(name.c_str())); }

  DeviceNotes* device = nullptr;
  ZSysInputWintel* input = nullptr;
  std::vector<std::string> heard;
};
