// What a light node asks of the scene's light lists. The light-list store does the work; until it
// finds lights itself, these hand the requests to it.
#include "engine/enginedata/listuser.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/system/zsysinterface.h"

void ZBaseGeom::UpdateLitNodes() {
  ZEngineDataBase* database = EngineDataBase();
  if (ListUser* lists = database ? database->GetListUser() : nullptr) lists->UpdateLitNodes(this);
  m_lightByte = 0;
}

void ZBaseGeom::UpdateLightList() {
  ZEngineDataBase* database = EngineDataBase();
  if (ListUser* lists = database ? database->GetListUser() : nullptr) lists->UpdateLightList(this);
  ChangeFlags(0, LightListDirty);
}

void ZBaseGeom::CalcLightList() {
  ZEngineDataBase* database = EngineDataBase();
  if (ListUser* lists = database ? database->GetListUser() : nullptr) lists->CalcLightList(this);
  ChangeFlags(0, LightListDirty);
}
