#include "engine/enginedata/zgamedata.h"

ZGameData* GameData = nullptr;

// Clears the pointer when the object that goes is the current one, so nothing reaches a deleted one.
ZGameData::~ZGameData() {
  if (GameData == this) GameData = nullptr;
}
