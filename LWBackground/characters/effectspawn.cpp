/*
 * Turns an effect number into a copy of a template group in two steps: the effect table gives the
 * group's name, and a search below the root group gives the group. The test and the spawn share
 * that lookup, so they agree on which numbers have an effect.
 */
#include "LWBackground/effectspawn.h"

#include <string>

#include "engine/enginedata/zeffecttable.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/zsysinterface.h"

namespace {

ZGROUP* EffectGroup(u32 key) {
  ZEngineDataBase* database = EngineDataBase();
  const std::string* effect = database ? database->GetEffectTable().FindGroup(key) : nullptr;
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  // An empty name ends the lookup here, before FindChild.
  if (!effect || effect->empty() || !root) return nullptr;
  return dynamic_cast<ZGROUP*>(root->FindChild(effect->c_str()));
}

}  // namespace

bool HasEffectGroup(u32 key) { return EffectGroup(key) != nullptr; }

ZGEOM* SpawnEffectGroup(u32 key, const ZMat3& mat, const ZVec3& pos) {
  ZGROUP* group = EffectGroup(key);
  ZEngineDataBase* database = EngineDataBase();
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  if (!group || !root) return nullptr;
  return group->DuplicateAndInit(root, &mat, &pos, nullptr, nullptr, nullptr, true);
}
