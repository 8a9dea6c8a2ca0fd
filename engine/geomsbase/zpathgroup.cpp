/*
 * Keeps a table of geom references that die with the group and sends a lone child's transform to
 * the debug query as a marker.
 */
#include "engine/geomsbase/zpathgroup.h"

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/zstdlib/reftab.h"

ZGEOM_CLASSINFO(ZPATHGROUP, "ZGROUP", 0x1000DE, 0);

ZPATHGROUP::ZPATHGROUP(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node)
    : ZGROUP(info, name, node), m_owned(new REFTAB(OwnedRecords, 0)) {}

ZPATHGROUP::~ZPATHGROUP() {
  DeleteOwnedGeoms();
  delete m_owned;
  m_owned = nullptr;
}

void ZPATHGROUP::DrawPathMarker() {
  if (GetChildCount() != 1) return;
  ZMat3 mat;
  ZVec3 pos;
  GetFirstChild()->GetWorldMatPos(&mat, &pos);
  ZVec3 size = {100.0f, 0.0f, 100.0f};
  DebugQuery5(uword(&mat), uword(&pos), uword(&size), MarkerColour, uword(GetName()));
}

void ZPATHGROUP::DeleteOwnedGeoms() {
  if (!m_owned) return;
  // The references are taken first: a deleted geom may take others with it.
  SMALLREFTAB owned;
  REFTABITER it;
  m_owned->StartLoop(&it);
  while (uword* record = m_owned->GetNextRecordNoCheck(&it)) owned.Add(record[0]);
  // Emptying the table before the first delete means that a nested or repeated call finds nothing
  // left to delete.
  m_owned->Clear();
  owned.StartLoop(&it);
  while (uword* record = owned.GetNextRecordNoCheck(&it)) {
    // Each reference is looked up just before its delete, so a geom that went with an earlier one
    // is skipped.
    if (ZGEOM* geom = GeomOf(u32(record[0]))) delete geom;
  }
}
