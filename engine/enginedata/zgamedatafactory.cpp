/*
 * Holds the process-wide pointer to the game-data factory, null until one is installed.
 */
#include "engine/enginedata/zgamedatafactory.h"

const ZGameDataFactory* GameDataFactory = nullptr;
