// The inventory binding routine.
#include "LWBackground/zgeom_inventorybinding.h"

#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsextend/zitem.h"
#include "engine/zstdlib/dbread.h"

ZROUT_CLASSINFO(ZGEOM_InventoryBinding, "InventoryBinding", "ZGEOM", 1,
                EVENT_INIT | EVENT_MESSAGE | EVENT_KEEPDATA);

ZItemTemplate* CInventoryBinding::GetTemplate() const { return ZItem::TemplateOf(templateRef); }

void ZGEOM_InventoryBinding::ReadRoutineProperties(ZGEOM*, DBREAD* reader) {
  m_binding.amount = reader->GetInt();
  // One entry fills both fields, so the block holds five values for the record's six fields.
  m_binding.pickup = m_binding.amount;
  m_binding.templateRef = u32(reader->GetInt());
  m_binding.kind = reader->GetInt();
  m_binding.groupValue = reader->GetInt();
  m_binding.maximum = reader->GetInt();
}

void ZGEOM_InventoryBinding::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  // The whole record is copied, so both routines refer to the same template. A source of another
  // class leaves the binding unchanged.
  if (auto* binding = dynamic_cast<ZGEOM_InventoryBinding*>(other)) m_binding = binding->m_binding;
}
