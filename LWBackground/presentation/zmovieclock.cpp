/*
 * Switches the engine between fixed frame steps and normal time for a film, and carries out the
 * change to the following scene. The held flag ties the calls together: Hold sets it, Release acts
 * only while it is set, and a save carries it into a second flag that ResumeAfterLoad turns back
 * into a Hold. The volume and scene-name helpers are static and touch none of this state.
 */
#include "LWBackground/zmovieclock.h"

#include <cstring>

#include "LWBackground/cprofilestore.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/system/cconfiguration.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"

namespace {

constexpr int MaxVolume = 100;

bool IsVolume(s32 value) { return value >= 0 && value <= MaxVolume; }

}  // namespace

void ZMovieClock::Hold() {
  if (SysInterface) SysInterface->SetFixedTimeStep(true);
  m_held = true;
}

void ZMovieClock::Release() {
  if (!m_held) return;
  // Cleared before the engine is touched, so a second call, such as the destructor's after
  // EndFilm, returns at once.
  m_held = false;
  if (!SysInterface) return;
  SysInterface->SetFixedTimeStep(false);
  SysInterface->SetTimeMultiplier(1.0f);
}

void ZMovieClock::Save(ZSaveGame* writer) const { writer->Write(u8(m_held ? 1 : 0)); }

void ZMovieClock::Load(ZLoadGame* reader) {
  u8 held = 0;
  reader->Read(&held);
  m_heldAtSave = held != 0;
}

void ZMovieClock::ResumeAfterLoad() {
  if (m_heldAtSave) Hold();
  m_heldAtSave = false;
}

void ZMovieClock::EndFilm(const char* nextScene) {
  // Given back even when it was never held here: the film's scene ran on the plain clock.
  m_held = true;
  Release();
  ZEngineDataBase* database = EngineDataBase();
  if (ZRenderDraw* window = FirstRenderWindow()) window->ClearRootGeoms();
  if (SysInterface) SysInterface->SetLoadBarRect(0.0f, 0.0f, 0.0f, 0.0f);
  if (!database) return;
  // Old requests go first; in the other order the new scene's request would be cleared with them.
  database->ClearSceneRequests();
  if (nextScene && *nextScene) database->PushSceneRequest(nextScene);
}

void ZMovieClock::ApplyEffectsVolume() {
  CConfiguration* configuration = SysInterface ? SysInterface->GetConfiguration() : nullptr;
  if (!configuration) return;
  if (CProfileStore::GetLong("SoundReadFromMem") != 0) {
    const s32 stored = CProfileStore::GetLong("SfxV");
    // A stored 0 is a valid volume and is kept, while -1 or 101 becomes 100.
    configuration->SetSoundEffectsVolume(IsVolume(stored) ? stored : MaxVolume);
  } else if (!IsVolume(configuration->GetSoundEffectsVolume())) {
    configuration->SetSoundEffectsVolume(MaxVolume);
  }
}

void ZMovieClock::ReadSceneName(const char* text, char (&field)[SceneNameCapacity]) {
  if (!text) text = "";
  size_t length = std::strlen(text);
  if (length >= size_t(SceneNameCapacity)) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: Next scene name of %zu characters is too long", length);
    CallFatalErrorHook();
    // A name of 99 characters fits with its terminator; one of 100 loses its last character if the
    // hook returns.
    length = SceneNameCapacity - 1;
  }
  std::memcpy(field, text, length);
  field[length] = '\0';
}
