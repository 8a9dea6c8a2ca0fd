// The bomb damage list.
#include "LWBackground/zbombdamagelist.h"

#include "engine/enginedata/zenginedatabase.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/reftab.h"

ZROUT_CLASSINFO(ZBombDamageList, "ZBombDamageList", "ZGEOM", 0, EVENT_MESSAGE);

void ZBombDamageList::ReadRoutineProperties(ZGEOM*, DBREAD* reader) {
  // CopyFrom looks the id up as well, so a list filled either way can recognise the request.
  m_msgGetList = EngineMessageId("Msg_GetBombDmgList");
  SMALLREFTAB table;
  // Without a table as the next entry the list stays empty.
  if (NextEntryIs(reader, DBLK_GEOMREFTAB)) reader->GetRefTab(&table);
  for (int i = 0; i < table.GetCount(); ++i) m_boxes.push_back(u32(table.GetAt(i)));
}

void ZBombDamageList::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  m_msgGetList = EngineMessageId("Msg_GetBombDmgList");
  // Boxes already held are kept. A box listed twice does not change IsInside, which stops at the
  // first box that holds the point.
  if (auto* list = dynamic_cast<ZBombDamageList*>(other))
    m_boxes.insert(m_boxes.end(), list->m_boxes.begin(), list->m_boxes.end());
}

int ZBombDamageList::OnMessage(u16 message, uword data) {
  if (!IsMessage(message, m_msgGetList)) return 0;
  // Data that carries no record of this type is ignored. The return value is 0 in both cases, so
  // the sender learns the result from its cell.
  if (ZBombDamageList** cell = ZMsgRecord<ZBombDamageList*>::From(data)) *cell = this;
  return 0;
}

bool ZBombDamageList::IsInside(const ZVec3& point) const {
  for (u32 ref : m_boxes) {
    ZGEOM* box = ZGEOM::GeomOf(ref);
    if (box && box->ContainsPoint(box->WorldToLocalPoint(point), 0.0f)) return true;
  }
  return false;
}

ZBombDamageList* ZBombDamageList::Of(ZGEOM* geom) {
  return geom ? dynamic_cast<ZBombDamageList*>(geom->FindEvent("ZBombDamageList")) : nullptr;
}
