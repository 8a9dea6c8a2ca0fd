/*
 * Small helpers that turn references and message words into live geoms and treat null as ordinary
 * input: lookups return 0, null or false, and the actions do nothing. They hold no state of their
 * own, so callers can use them in any order.
 */
#include "LWBackground/zlwcaretakeraids.h"

#include "LWBackground/levelobjectaids.h"
#include "LWBackground/zlwitembomb.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsextend/zitem.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dbread.h"

namespace CareTakers {

void PublishAsItemNotify(ZGEOM* geom) {
  ZEngineDataBase* database = EngineDataBase();
  if (database && geom)
    database->GetSceneCom()->SetLongTyped(NotifyValue, s32(ZGEOM::RefOf(geom)), COMTYPE_LONG);
}

u32 ReadRef(DBREAD* reader) { return reader ? u32(reader->GetInt()) : 0u; }

ZGEOM* NotifiedCharge(uword data) {
  const ItemNotifyRecord* record = ZMsgRecord<ItemNotifyRecord>::From(data);
  return record ? ZGEOM::GeomOf(record->ref) : nullptr;
}

bool Nearer(ZGEOM* a, ZGEOM* b, float reach) {
  if (!a || !b) return false;
  const ZVec3 d = WorldPositionOf(a) - WorldPositionOf(b);
  // Squares are compared, which avoids a root: with a reach of 1000, an offset of (600, 0, 800)
  // gives 1000000 and is not nearer, while (600, 0, 799) gives 998401 and is.
  return d.x * d.x + d.y * d.y + d.z * d.z < reach * reach;
}

void RemoveChargeItem(u32 chargeRef) {
  ZGEOM* charge = ZGEOM::GeomOf(chargeRef);
  auto* item = charge ? dynamic_cast<ZItem*>(charge->GetParent()) : nullptr;
  if (!item) return;
  // The item's reference is noted while the pointer is still good, because detaching can lead to
  // the item's deletion.
  const u32 itemRef = ZGEOM::RefOf(item);
  item->AttachToOwner(0, nullptr, true);
  // The owner hearing of the removal may have taken the item already.
  if (ZGEOM* still = ZGEOM::GeomOf(itemRef)) delete still;
}

const char* TextOrMissing(const char* key) {
  const char* text = LevelObjects::LocaleTextOrNull(key);
  // The result is never null, so callers can hand it straight to the display.
  return text ? text : "N/A";
}

void Tell(ZGEOM* sender, u32 targetRef, u16 message, uword data) {
  ZGEOM* target = ZGEOM::GeomOf(targetRef);
  if (sender && target) sender->SendMessage(target, message, data);
}

}  // namespace CareTakers
