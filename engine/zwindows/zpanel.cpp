/*
 * Forwards messages to the parent with the panel as sender; without a parent they are dropped.
 */
#include "engine/zwindows/zpanel.h"

#include "engine/geomsbase/zclassinfo.h"

ZGEOM_CLASSINFO(ZPANEL, "ZWINGROUP", WINTYPE_ZPANEL, 0);

void* ZPANEL::OnMessage(u32 message, uword data) {
  if (ZGEOM* parent = GetParent()) parent->ReceiveMessage(message, data, this);
  return nullptr;
}
