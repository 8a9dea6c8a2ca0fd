/*
 * Drives the process's one engine through the global SysInterface. The constructor brings it up,
 * the first Play starts it with a command line naming the scene, and later calls queue a scene
 * request instead. Both ways then step frames through Run.
 */
#include "tools/scenerun/sceneplayer.h"

#include "engine/enginedata/zenginedatabase.h"
#include "engine/system/_wintel/zsyscomwintel.h"
#include "engine/system/zsysinterface.h"
#include "game_entry/gameentry.h"

ScenePlayer::ScenePlayer(const std::string& projectFolder, Sink sink) : m_project(projectFolder) {
  // Set before the bring-up and cleared after the teardown, so the sink also gets the lines logged
  // during both.
  ZSysComWintel::SetSink(sink);
  m_broughtUp = EngineBringUp(nullptr, nullptr);
}

ScenePlayer::~ScenePlayer() {
  if (SysInterface && SysInterface->IsEngineInitialised()) {
    // The quit is only a request; the step after it lets the engine act on it before the teardown.
    SysInterface->RequestQuit();
    SysInterface->EngineStep(1, 1);
  }
  EngineTeardown();
  ZSysComWintel::SetSink(nullptr);
}

bool ScenePlayer::Play(const std::string& scene, int frames) {
  if (!m_broughtUp || !SysInterface) return false;
  if (!SysInterface->IsEngineInitialised()) {
    // The engine starts with the scene: its first step loads the default scene.
    const std::string options = "-o \"RawProjectPath " + m_project + "/\" -o \"StreamIdxPath " + m_project +
                                "/\" -o \"DefaultScene " + scene +
                                "\" -o \"Resolution 64x48\" -o Window -o \"FixedFrameStep 0.02\"";
    SysInterface->SetCommandLine(options.c_str());
    if (!SysInterface->IsRestartPending()) SysInterface->RestartEngine();
  } else if (ZEngineDataBase* engine = EngineDataBase()) {
    // Drops requests still waiting, so this scene is the only one queued.
    engine->ClearSceneRequests();
    engine->PushSceneRequest(scene.c_str());
  }
  // The scene loads at the end of the first step.
  return Run(frames + 1);
}

bool ScenePlayer::Run(int frames) {
  for (int frame = 0; frame < frames; ++frame) {
    if (!SysInterface || !SysInterface->EngineStep(1, 1)) return false;
  }
  return true;
}
