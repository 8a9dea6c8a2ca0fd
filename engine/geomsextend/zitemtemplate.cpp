#include "engine/geomsextend/zitemtemplate.h"

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsextend/zitem.h"

ZGEOM_CLASSINFO(ZItemTemplate, "ZGROUP", ZItemTemplate::TypeId, 0);

ZItem* ZItemTemplate::CreateItem(ZGROUP* parent, u32 tag) {
  (void)tag;
  if (!parent) return nullptr;
  ZGEOM* made = parent->CreateChild(GetShownName(), GetItemClassName(), false, true);
  ZItem* item = dynamic_cast<ZItem*>(made);
  if (!item) {
    // A class of that name that makes no item is no item class.
    delete made;
    return nullptr;
  }
  u32 ref = RefOf(item);
  item->SetTemplate(RefOf(this));
  // The initialisation a scene load gives its objects: reset, the initialised mark, then the
  // post-initialisation, which may remove an item that does not fit its template.
  item->PreInit();
  if (!RefAlive(ref)) return nullptr;
  item->GetNode()->ModifyFlags(ZBaseGeom::Initialised, 0);
  item->PostInit();
  return RefAlive(ref) ? item : nullptr;
}
