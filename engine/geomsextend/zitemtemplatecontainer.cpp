/*
 * Adds a list of accepted templates to the item template, read from the properties or copied from
 * another container template, and checks items against it.
 */
#include "engine/geomsextend/zitemtemplatecontainer.h"

#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsextend/zitem.h"
#include "engine/zstdlib/dblk.h"

ZGEOM_CLASSINFO(ZItemTemplateContainer, "ZItemTemplate", ZItemTemplateContainer::TypeId, 0);

void ZItemTemplateContainer::ReadProperties(DBLK* block) {
  ZItemTemplate::ReadProperties(block);
  m_validItems.Clear();
  // Without a reference table the list stays empty, which accepts everything.
  if (block->GetType() == DBLK_GEOMREFTAB) block->GetRefTab(&m_validItems);
  block->NextGroup();
}

void ZItemTemplateContainer::CopyFrom(ZGEOM* other) {
  ZItemTemplate::CopyFrom(other);
  auto* source = other && other->IsKindOf(TypeId) ? dynamic_cast<ZItemTemplateContainer*>(other) : nullptr;
  if (!source) return;
  m_validItems.Clear();
  for (int i = 0; i < source->m_validItems.GetCount(); ++i) m_validItems.Add(source->m_validItems.GetAt(i));
}

bool ZItemTemplateContainer::IsValidItem(ZItem* item) {
  // This comes before the null check, so an empty list accepts even a null item.
  if (!m_validItems.GetCount()) return true;
  return item && m_validItems.Contains(uword(item->GetTemplateRef()));
}
