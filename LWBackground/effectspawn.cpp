/*
 * Spawns an effect by looking its key up as a group name, finding that group under the root and
 * duplicating it there with the given matrix and position.
 */
#include "LWBackground/effectspawn.h"

#include <string>

#include "engine/enginedata/zeffecttable.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/zsysinterface.h"

ZGEOM* SpawnEffectGroup(u32 key, const ZMat3& mat, const ZVec3& pos) {
  ZEngineDataBase* database = EngineDataBase();
  const std::string* effect = database ? database->GetEffectTable().FindGroup(key) : nullptr;
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  if (!effect || effect->empty() || !root) return nullptr;
  // A missing child and one that is not a group both give null here.
  auto* group = dynamic_cast<ZGROUP*>(root->FindChild(effect->c_str()));
  if (!group) return nullptr;
  return group->DuplicateAndInit(root, &mat, &pos, nullptr, nullptr, nullptr, true);
}
