#include "LWBackground/zlwgamedata.h"

#include "engine/enginedata/zgamedatafactory.h"

namespace {

ZLWGameData* g_gameData = nullptr;

const ZGameDataFactory Factory = {&ZLWGameData::Create, &ZLWGameData::Destroy};

// The game's part of the program installs its factory before the program's entry runs.
struct InstallFactory {
  InstallFactory() { GameDataFactory = &Factory; }
} g_install;

}  // namespace

void ZLWGameData::Create() {
  Destroy();
  g_gameData = new ZLWGameData();
}

void ZLWGameData::Destroy() {
  delete g_gameData;
  g_gameData = nullptr;
}

ZLWGameData* ZLWGameData::Get() { return g_gameData; }
