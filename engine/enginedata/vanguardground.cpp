/*
 * Builds the scene value name for a player index, reads its reference and resolves it through the
 * engine database.
 */
#include "engine/enginedata/vanguardground.h"

#include <cstdio>

#include "engine/enginedata/sceneref.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"

u32 VanguardGroundRef(int player) {
  ZEngineDataBase* database = EngineDataBase();
  if (!database || player < 0 || player >= VanguardPlayerCount) return 0;
  char name[32] = "VanguardGround";
  // Numbers in the names run one ahead of the index: player 1 reads VanguardGround2, player 0 the
  // bare name.
  if (player > 0) std::snprintf(name, sizeof name, "VanguardGround%d", player + 1);
  return SceneRef(name);
}

ZGEOM* VanguardGround(int player) {
  u32 ref = VanguardGroundRef(player);
  ZEngineDataBase* database = EngineDataBase();
  return ref && database ? database->GeomFromRef(s32(ref)) : nullptr;
}
