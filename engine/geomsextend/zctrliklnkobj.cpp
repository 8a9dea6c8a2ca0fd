/*
 * Registers the character class and saves and restores its own state after the base object's.
 */
#include "engine/geomsextend/zctrliklnkobj.h"

#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/zstdlib/dblk.h"

ZGEOM_CLASSINFO(ZCTRLIKLNKOBJ, "ZIKLNKOBJ", ZCTRLIKLNKOBJ::TypeId, 0);

void ZCTRLIKLNKOBJ::ReadProperties(DBLK* block) {
  ZIKLNKOBJ::ReadProperties(block);
  block->NextGroup();
}

bool ZCTRLIKLNKOBJ::Save(ZSaveGame* writer) {
  if (!ZIKLNKOBJ::Save(writer)) return false;
  // Load reads these fields in the same order, so a change here needs the same change there.
  writer->Write(m_controlMode);
  writer->Write(m_groundRef);
  writer->Write(m_lightLevel);
  return true;
}

bool ZCTRLIKLNKOBJ::Load(ZLoadGame* reader) {
  if (!ZIKLNKOBJ::Load(reader)) return false;
  reader->Read(&m_controlMode);
  reader->Read(&m_groundRef);
  reader->Read(&m_lightLevel);
  return !reader->HasFailed();
}

void ZCTRLIKLNKOBJ::ReleaseFromBlast() {
  // Cleared before the early return, so it is forgotten even without fire references.
  m_burningMolotov = 0;
  if (!m_fireRefs) return;
  m_fireRefs->ClearLive();
  m_fireRefs = nullptr;
}
