/*
 * Adds one 32-bit value to a group and carries it through level data, saved games and copies. Each
 * override lets ZGROUP handle its part first, so Save and Load have to keep the same order.
 */
#include "engine/geomsbase/zinstance.h"

#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/zstdlib/dblk.h"

ZGEOM_CLASSINFO(ZInstance, "ZGROUP", GEOMTYPE_ZINSTANCE, 0);

void ZInstance::ReadProperties(DBLK* block) {
  ZGROUP::ReadProperties(block);
  s32 value = 0;
  block->GetInts(&value, 1);
  m_instanceValue = u32(value);
  block->NextGroup();
}

bool ZInstance::Save(ZSaveGame* writer) {
  if (!ZGROUP::Save(writer)) return false;
  writer->Write(m_instanceValue);
  return true;
}

bool ZInstance::Load(ZLoadGame* reader) {
  if (!ZGROUP::Load(reader)) return false;
  reader->Read(&m_instanceValue);
  return true;
}

void ZInstance::CopyFrom(ZGEOM* other) {
  ZGROUP::CopyFrom(other);
  // A source of another kind leaves the value as it was; the test also makes the cast valid.
  if (other && other->IsKindOf(GEOMTYPE_ZINSTANCE))
    m_instanceValue = static_cast<ZInstance*>(other)->m_instanceValue;
}
