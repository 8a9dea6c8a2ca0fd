/*
 * Owns the single per-scene game data object and connects it to the engine through a table of four
 * static functions. A static initializer publishes that table, after which the engine can create,
 * destroy, save and load the object without knowing its class. Saving and loading select the
 * object's own buffer before handing over to its members.
 */
#include "LWBackground/zlwgamedata.h"

#include "engine/enginedata/zgamedatafactory.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/system/zsyscom.h"

namespace {

ZLWGameData* g_gameData = nullptr;

const ZGameDataFactory Factory = {&ZLWGameData::Create, &ZLWGameData::Destroy, &ZLWGameData::SaveGame,
                                  &ZLWGameData::LoadGame};

// The game's part of the program installs its factory before the program's entry runs.
struct InstallFactory {
  // Only a pointer is stored, so the table must have static lifetime.
  InstallFactory() { GameDataFactory = &Factory; }
} g_install;

}  // namespace

void ZLWGameData::Create() {
  Destroy();
  g_gameData = new ZLWGameData();
  GameData = g_gameData;
}

void ZLWGameData::Destroy() {
  delete g_gameData;
  g_gameData = nullptr;
}

ZLWGameData* ZLWGameData::Get() { return g_gameData; }

void ZLWGameData::SaveGame(ZSaveGame* writer) {
  if (!g_gameData) return;
  writer->SelectBuffer(SAVEBUFFER_GAMEDATA);
  g_gameData->Save(writer);
}

bool ZLWGameData::LoadGame(ZLoadGame* reader) {
  // With no object there is nothing to restore, which counts as success.
  if (!g_gameData) return true;
  if (!reader->HasBuffer(SAVEBUFFER_GAMEDATA)) {
    ZLOG("ERROR: The saved game lacks the game data");
    return false;
  }
  reader->SelectBuffer(SAVEBUFFER_GAMEDATA);
  // The reader's own failure flag is checked as well, since Load may return true after a bad read.
  return g_gameData->Load(reader) && !reader->HasFailed();
}
