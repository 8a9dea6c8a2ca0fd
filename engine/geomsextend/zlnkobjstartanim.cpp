/*
 * Both routines read their settings from a property block first and act later, on the geom that
 * owns them. The start routine keeps a reference to its marker and looks it up at init, while the
 * toggle routine turns its markers into stored placements during the read, so its frame update
 * needs no marker geom. Each optional entry is tested by type before it is read, which keeps the
 * reader in step when one is left out.
 */
#include "engine/geomsextend/zlnkobjstartanim.h"

#include <cstring>

#include "engine/eventsbase/zanimroutine.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsextend/ziklnkobj.h"
#include "engine/geomsextend/zlnkobj.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/reftab.h"

ZROUT_CLASSINFO(ZLNKOBJ_StartAnim, "StartAnim", "ZLNKOBJ", 0, EVENT_INIT);
// Init is taken and answered with nothing (the base's OnInit).
ZROUT_CLASSINFO(ZPlayer_ToggleStart, "ToggleStart", "ZPlayer", 0, EVENT_INIT | EVENT_DEINIT | EVENT_FRAME);

namespace {

constexpr int MarkerRecords = 32;

}  // namespace

void ZLNKOBJ_StartAnim::ReadRoutineProperties(ZGEOM*, DBREAD* reader) {
  m_animName[0] = 0;
  if (NextEntryIs(reader, DBLK_STRING)) {
    const char* name = reader->GetString();
    if (strlen(name) > NameCapacity - 1)
      SysCom->SetSource(ZSRC)->Printf("ERROR: Startanim name must be max 128 chars (%s)", name);
    strncpy(m_animName, name, NameCapacity);
    // strncpy writes no terminator when the name fills all 128 places, so the spare last byte of
    // the array is set by hand.
    m_animName[NameCapacity] = 0;
  }
  m_marker = NextEntryIs(reader, DBLK_LONG) ? reader->GetInt() : 0;
}

void ZLNKOBJ_StartAnim::OnInit() {
  ZLNKOBJ* link = GetOwnerAs<ZLNKOBJ>();
  if (!link) return;
  ZGEOM* marker = GeomOfRef(m_marker);
  ZGEOM* parent = link->GetParent();
  if (marker && parent) {
    ZMat3 mat;
    ZVec3 pos;
    marker->GetWorldMatPos(&mat, &pos);
    parent->SetRootTM(mat, pos);
  }
  link->PlayAnimNamed(m_animName, LNKANIM_STARTNOW | LNKANIM_LOOP);
  MarkForRemoval();
}

void ZPlayer_ToggleStart::ReadRoutineProperties(ZGEOM*, DBREAD* reader) {
  REFTAB markers(MarkerRecords, 0);
  if (NextEntryIs(reader, DBLK_GEOMREFTAB)) reader->GetRefTab(&markers);
  m_key = NextEntryIs(reader, DBLK_LONG) ? reader->GetInt() : 0;
  m_next = 0;
  m_placements.clear();
  REFTABITER it;
  markers.StartLoop(&it);
  for (uword ref = markers.GetNext(&it); it.block; ref = markers.GetNext(&it)) {
    ZGEOM* marker = GeomOfRef(s32(ref));
    if (!marker) continue;
    ZMatPos placement;
    marker->GetWorldMatPos(&placement.mat, &placement.pos);
    m_placements.push_back(placement);
    delete marker;
  }
}

void ZPlayer_ToggleStart::OnFrameUpdate() {
  if (!SysInterface || !SysInterface->DebugKeyPressed(m_key)) return;
  if (m_next >= 0 && size_t(m_next) < m_placements.size()) {
    if (auto* player = GetOwnerAs<ZIKLNKOBJ>()) {
      const ZMatPos& placement = m_placements[size_t(m_next)];
      player->PlaceAt(placement.mat, placement.pos);
    }
  }
  // The index moves on even if the owner is no ZIKLNKOBJ. With three placements it runs 0, 1, 2,
  // 0; with none, 1 is already past the end and it stays 0.
  if (++m_next >= s32(m_placements.size())) m_next = 0;
}

void ZPlayer_ToggleStart::OnDeinit() { m_placements.clear(); }
