#include "engine/geomsextend/zlnkwhands.h"

#include <memory>

#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsextend/zitem.h"
#include "engine/zstdlib/ccom.h"

ZGEOM_CLASSINFO(ZLNKWHANDS, "ZCTRLIKLNKOBJ", ZLNKWHANDS::TypeId, 0);

ZItem* ZLNKWHANDS::ItemOf(u32 ref) { return dynamic_cast<ZItem*>(GeomOf(ref)); }

ZItem* ZLNKWHANDS::GetFirstHandItem() { return ItemOf(m_firstHandRef); }

ZItem* ZLNKWHANDS::GetSecondHandItem() { return ItemOf(m_secondHandRef); }

void ZLNKWHANDS::SetHandItem(ZItem* item, bool immediate) {
  (void)immediate;  // both ways end the same while the hand is idle
  m_firstHandRef = RefOf(item);
}

void ZLNKWHANDS::SetOtherHandItem(ZItem* item, bool immediate) {
  (void)immediate;
  m_secondHandRef = RefOf(item);
}

void ZLNKWHANDS::PickUpItem(ZGEOM* item) {
  auto values = std::make_unique<CCom>();
  values->SetLongTyped("rItem", s32(RefOf(item)), COMTYPE_GEOMREF);
  ZMsgRecord<CCom> sent(values.get());
  SendMessage(this, EngineMessageId("MSG_PICKUPITEM"), sent.Data());
}
