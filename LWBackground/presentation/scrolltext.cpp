/*
 * Moves the attached geom along x each frame by speed times frame time, which makes the pace
 * independent of the frame rate.
 */
#include "LWBackground/scrolltext.h"

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dbread.h"

// The level data names the class by its owner and short name.
using ZGEOM_ScrollText = ScrollText;
ZROUT_CLASSINFO(ZGEOM_ScrollText, "ScrollText", "ZGEOM", 0, 0x14);

void ScrollText::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  (void)owner;
  m_speed = float(reader->GetFloat());
}

void ScrollText::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  if (auto* source = dynamic_cast<ScrollText*>(other)) m_speed = source->m_speed;
}

void ScrollText::OnFrameUpdate() {
  ZGEOM* geom = GetAttachedGeom();
  if (!geom || !geom->GetNode()) return;
  ZVec3 pos = geom->GetNode()->GetPos();
  // At a speed of 60, a frame of 0.05 s takes 3 off x; a negative speed moves the geom the other
  // way.
  pos.x -= (SysInterface ? SysInterface->GetTimeDelta() : 0.0f) * m_speed;
  geom->SetPos(pos);
}
