#include "engine/geomsextend/zlnkobjstartanim.h"

#include <cstring>

#include "engine/eventsbase/zanimroutine.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsextend/zlnkobj.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/dbread.h"

ZROUT_CLASSINFO(ZLNKOBJ_StartAnim, "StartAnim", "ZLNKOBJ", 0, EVENT_INIT);

void ZLNKOBJ_StartAnim::ReadRoutineProperties(ZGEOM*, DBREAD* reader) {
  m_animName[0] = 0;
  if (NextEntryIs(reader, DBLK_STRING)) {
    const char* name = reader->GetString();
    if (strlen(name) > NameCapacity - 1)
      SysCom->SetSource(ZSRC)->Printf("ERROR: Startanim name must be max 128 chars (%s)", name);
    strncpy(m_animName, name, NameCapacity);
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
