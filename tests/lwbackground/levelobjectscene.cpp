/*
 * Surrounds a scene loaded by the base fixture with a console, a recording HUD and a recording
 * sound module, and removes them when the test ends. The console has to be set before loading,
 * while the HUD and the sound module join afterwards, so their lists hold only later calls. The
 * remaining helpers go through the game data to the level controller, or push a routine's state
 * through an events buffer in memory.
 */
#include "tests/lwbackground/levelobjectscene.h"

#include <gtest/gtest.h>

#include "LWBackground/cprofilestore.h"
#include "LWBackground/zlwcheats.h"
#include "LWBackground/zlwgamedata.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zgeom.h"

LevelObjectSceneTest::LevelObjectSceneTest() {
  // The level controller's console variables register with the console.
  system->SetConsole(&console);
}

LevelObjectSceneTest::~LevelObjectSceneTest() {
  // The HUD, the sound module and the console are members of this fixture and die after this body,
  // so nothing may still point to them by then. The console goes last because the scene's
  // controller registers variables with it.
  if (ZLWGameData* data = ZLWGameData::Get()) data->SetGameOSD(0, nullptr);
  system->InstallSound(nullptr);
  database->UnloadScene();
  system->SetConsole(nullptr);
  ZLWCheats::Invisible() = 0.0f;
  ZLWCheats::GodMode() = 0.0f;
  // The profile store is reached through static calls and outlives the fixture; a value left here
  // would carry over into the next test.
  for (const char* name : {"CompletedGodMode", "CompletedInvisible", "DEMO2A", "DEMO7A", "DEMO9A"})
    CProfileStore::PutLong(name, 0);
  SysInterface->MultiplayerMode = 0;
  *SysInterface->DebugValue() = 0.0f;
}

int LevelObjectSceneTest::AddLevelController(SceneWriter& scene) {
  const int level = scene.Add("Level", TestTypeStdObj);
  scene[level].routines = {{"ZGEOM_ZLWLevelController", 0.0f}};
  return level;
}

void LevelObjectSceneTest::LoadLevel(const SceneWriter& scene, const char* levelSceneName) {
  database->shownSceneName = levelSceneName;
  Load(scene);
  if (ZLWGameData* data = ZLWGameData::Get()) data->SetGameOSD(0, &hud);
  system->InstallSound(&sound);
}

ZLWLevelController* LevelObjectSceneTest::Controller() {
  ZLWGameData* data = ZLWGameData::Get();
  return data ? data->levelController : nullptr;
}

void LevelObjectSceneTest::SetMissionVar(const char* name, s32 value) {
  ZLWLevelController* controller = Controller();
  // A failed assertion returns from this helper only; the calling test runs on.
  ASSERT_NE(controller, nullptr) << log.text();
  controller->SetMissionVar(name, value);
}

s32 LevelObjectSceneTest::MissionVar(const char* name) {
  ZLWLevelController* controller = Controller();
  // Without a controller the answer is -1, so a test that expects 0 does not pass by accident.
  return controller ? controller->GetMissionVar(name) : -1;
}

std::vector<u8> LevelObjectSceneTest::SavedState(ZEventBase* routine) {
  ZSaveGame writer;
  writer.SelectBuffer(SAVEBUFFER_EVENTSDATA);
  EXPECT_TRUE(routine->SaveState(&writer));
  return writer.GetBuffer(SAVEBUFFER_EVENTSDATA);
}

bool LevelObjectSceneTest::LoadState(ZEventBase* routine, const std::vector<u8>& bytes) {
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_EVENTSDATA, bytes);
  reader.SelectBuffer(SAVEBUFFER_EVENTSDATA);
  return routine->LoadState(&reader);
}

void LevelObjectSceneTest::ExpectSaveLoadSaveSame(ZEventBase* routine) {
  const std::vector<u8> saved = SavedState(routine);
  // Bytes that do not load end the check here, before a second save could match by chance.
  ASSERT_TRUE(LoadState(routine, saved));
  EXPECT_EQ(SavedState(routine), saved);
}
