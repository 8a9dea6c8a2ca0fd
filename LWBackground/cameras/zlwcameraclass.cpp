/*
 * Carries a camera's flag, object reference and transform through save and load, and lists the
 * camera among the scene's named values.
 */
#include "LWBackground/zlwcameraclass.h"

#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"

ZGEOM_CLASSINFO(ZLWCameraClass, "ZCAMERA", ZLWCameraClass::TypeId, 0);

ZLWCameraClass::ZLWCameraClass(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node)
    : ZCAMERA(info, name, node) {
  m_mat.SetIdentity();
}

bool ZLWCameraClass::Save(ZSaveGame* writer) {
  if (!ZCAMERA::Save(writer)) return false;
  // Load reads these four in the same order, so both must change together.
  writer->Write(m_flag)->Write(s32(m_objectRef))->Write(m_mat)->Write(m_pos);
  return true;
}

bool ZLWCameraClass::Load(ZLoadGame* reader) {
  if (!ZCAMERA::Load(reader)) return false;
  s32 object = 0;
  reader->Read(&m_flag);
  reader->Read(&object);
  reader->Read(&m_mat);
  reader->Read(&m_pos);
  m_objectRef = u32(object);
  // Failure is checked once, after the reads, so a false return can leave members already
  // overwritten.
  return !reader->HasFailed();
}

void ZLWCameraClass::Publish() {
  // Without an engine database nothing is published.
  if (ZEngineDataBase* database = EngineDataBase())
    database->GetSceneCom()->SetLongTyped(PublishedName, s32(RefOf(this)), COMTYPE_GEOMREF);
}
