/*
 * Supports item tests with a state routine and a character that write down the messages they get.
 * A probe asked for its animation schedules its own activation on the item; when that activation
 * arrives, it adds a copy of its geom to the item. What the probes hear collects in one static
 * list, which the fixture clears at the start and Heard empties.
 */
#include "tests/geomsextend/itemtestsupport.h"

#include <cmath>

#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/zstdlib/ccom.h"

ZROUT_CLASSINFO(ItemStateProbe, "ItemStateProbe", "ZGEOM", 0, EVENT_MESSAGE);
ZGEOM_CLASSINFO(HandCarrier, "ZLNKOBJ", 0x2F0C11, 0);

std::vector<std::string> ItemStateProbe::s_heard;

int ItemStateProbe::OnMessage(u16 message, uword data) {
  ZGEOM* geom = GetAttachedGeom();
  const std::string name = geom ? geom->GetShownName() : "?";
  if (message == EngineMessageId("MSG_ITEMGETANIMNAME")) {
    CCom* values = ZMsgRecord<CCom>::From(data);
    s32 itemRef = 0;
    if (values) values->GetLongValue("rItem", &itemRef);
    // A ref that names no geom, or a geom that is no item, gives null: the question is still
    // noted, but nothing is scheduled.
    auto* item = dynamic_cast<ZItem*>(ZGEOM::GeomOf(u32(itemRef)));
    s_heard.push_back("anim " + name);
    // The time is absolute, so the delay is added to the current frame time.
    if (item) item->ScheduleActivation(this, ZItem::FrameSeconds() + delay);
  } else if (message == EngineMessageId("MSG_ITEMSETSTATE")) {
    auto* item = dynamic_cast<ZItem*>(ZGEOM::GeomOf(u32(data)));
    s_heard.push_back("set " + name);
    // The child's name marks the state as already built, so a repeated activation adds no second
    // copy.
    if (item && !item->FindChild(name.c_str())) {
      ZGEOM* copy = item->CreateChild(name.c_str(), "ZSTDOBJ", false, true);
      if (copy) item->GetStateCopies()->Add(ZGEOM::RefOf(copy));
    }
  }
  return 0;
}

bool HandCarrier::ForwardBone5(ZBaseGeom*, ZMat3* mat, ZVec3* pos) {
  *mat = hand.mat;
  *pos = hand.pos;
  return true;
}

void* HandCarrier::OnMessage(u32 message, uword data) {
  if (message == EngineMessageId("MSG_ADDITEMTOINVENTORY")) {
    // The name is taken before the item may be deleted below, since the ref would not lead to it
    // afterwards.
    notices.push_back(std::string("add ") + (GeomOf(u32(data)) ? GeomOf(u32(data))->GetShownName() : "?"));
    // Lets a test have the item vanish while its add notice is still being handled.
    if (deleteOnAdd) delete GeomOf(u32(data));
  } else if (message == EngineMessageId("MSG_REMOVEITEMFROMINVENTORY")) {
    notices.push_back(std::string("remove ") + (GeomOf(u32(data)) ? GeomOf(u32(data))->GetShownName() : "?"));
  }
  return ZLNKOBJ::OnMessage(message, data);
}

ItemTest::ItemTest() : GeomTest(128, 65536) {
  ItemStateProbe::s_heard.clear();
  items = AddGroup("Items");
  ClockAt(0);
}



ZItemTemplate* ItemTest::Template(const char* name, ZItemHands hands, const char* className) {
  auto* itemTemplate = static_cast<ZItemTemplate*>(Add(name, className, items));
  itemTemplate->GetNode()->ModifyFlags(ZBaseGeom::Inactive, 0);
  itemTemplate->SetHands(hands);
  return itemTemplate;
}

ZGEOM* ItemTest::StateGeom(ZItemTemplate* itemTemplate, const char* name, u32 mask, float delay) {
  ZGEOM* geom = Add(name, "ZSTDOBJ", itemTemplate);
  auto* probe = static_cast<ItemStateProbe*>(geom->CreateEvent("ItemStateProbe", 0));
  probe->delay = delay;
  itemTemplate->AddStateGeom(geom, mask);
  return geom;
}

HandCarrier* ItemTest::Carrier(const char* name) { return static_cast<HandCarrier*>(Add(name, "HandCarrier")); }

std::vector<std::string> ItemTest::Heard() {
  std::vector<std::string> heard;
  // Swapping empties the shared list, so the next call returns just what was heard since.
  heard.swap(ItemStateProbe::s_heard);
  return heard;
}

bool Near(const ZVec3& a, const ZVec3& b, float tolerance) {
  // Each axis is compared by itself and the limit counts as near: at tolerance 1, offsets of
  // (1,1,1) pass although the distance is about 1.73.
  return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}
