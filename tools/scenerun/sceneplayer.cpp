#include "tools/scenerun/sceneplayer.h"

#include "engine/audio/soundengine/_wintel/zdllsoundwintel.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/system/_wintel/zsyscomwintel.h"
#include "engine/system/zsysinterface.h"
#include "game_entry/gameentry.h"

namespace {

constexpr unsigned SoundThreadPeriod = 1;  // milliseconds

// Starts the sound thread again at the player's pace.
void QuickenSoundThread() {
  auto* sound = dynamic_cast<ZDllSoundWintel*>(EngineSoundModule());
  if (!sound || !sound->GetSynth()) return;
  sound->SetSoundThreadPeriod(SoundThreadPeriod);
  sound->ReloadSynth();
}

}  // namespace

ScenePlayer::ScenePlayer(const std::string& projectFolder, Sink sink) : m_project(projectFolder) {
  ZSysComWintel::SetSink(sink);
  m_broughtUp = EngineBringUp(nullptr, nullptr);
}

ScenePlayer::~ScenePlayer() {
  if (SysInterface && SysInterface->IsEngineInitialised()) {
    SysInterface->RequestQuit();
    SysInterface->EngineStep(1, 1);
  }
  EngineTeardown();
  ZSysComWintel::SetSink(nullptr);
}

bool ScenePlayer::Play(const std::string& scene, int frames) {
  if (!m_broughtUp || !SysInterface) return false;
  const bool starting = !SysInterface->IsEngineInitialised();
  if (starting) {
    // The engine starts with the scene: its first step loads the default scene.
    const std::string options = "-o \"RawProjectPath " + m_project + "/\" -o \"StreamIdxPath " + m_project +
                                "/\" -o \"DefaultScene " + scene +
                                "\" -o \"Resolution 64x48\" -o Window -o \"FixedFrameStep 0.02\"";
    SysInterface->SetCommandLine(options.c_str());
    if (!SysInterface->IsRestartPending()) SysInterface->RestartEngine();
  } else if (ZEngineDataBase* engine = EngineDataBase()) {
    engine->ClearSceneRequests();
    engine->PushSceneRequest(scene.c_str());
  }
  // The scene loads at the end of the first step, in which a starting engine installs its sound.
  if (!Run(1)) return false;
  if (starting) QuickenSoundThread();
  return Run(frames);
}

bool ScenePlayer::Run(int frames) {
  for (int frame = 0; frame < frames; ++frame) {
    if (!SysInterface || !SysInterface->EngineStep(1, 1)) return false;
  }
  return true;
}
