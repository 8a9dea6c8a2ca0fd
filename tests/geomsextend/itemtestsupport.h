// Items in a small scene: a template group "Items" with templates, state geoms that carry a probe
// item-state routine, and characters whose hand bone the tests place.
#pragma once

#include <string>
#include <vector>

#include "engine/geomsextend/zitem.h"
#include "engine/geomsextend/zitemstateroutine.h"
#include "engine/geomsextend/zitemtemplate.h"
#include "engine/geomsextend/zlnkobj.h"
#include "tests/geomsbase/geomtestsupport.h"

// The item-state routine of the tests ("ItemStateProbe"): it notes what it is asked, schedules its
// activation `delay` seconds ahead when asked for its animation and, when activated, makes a copy of
// its geom in the item as a state routine does.
class ItemStateProbe : public ZItemStateRoutine {
 public:
  int OnMessage(u16 message, uword data) override;
  bool IsMainStateGeom() override { return main; }

  // "anim <geom>" and "set <geom>", in order, from every probe.
  static std::vector<std::string> s_heard;
  float delay = 0.0f;
  bool main = false;
};

// A character whose hand bone stands where the test puts it (in the character's frame).
class HandCarrier : public ZLNKOBJ {
 public:
  HandCarrier(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZLNKOBJ(info, name, node) {}
  bool ForwardBone5(ZBaseGeom* geom, ZMat3* mat, ZVec3* pos) override;
  void* OnMessage(u32 message, uword data) override;

  ZMatPos hand = {{{{0, 0, 1}, {0, 1, 0}, {1, 0, 0}}}, {}};
  // The inventory notices it got: "add <item>" and "remove <item>".
  std::vector<std::string> notices;
  // Deletes the item named in the next add notice.
  bool deleteOnAdd = false;
};

class ItemTest : public GeomTest {
 protected:
  ItemTest();


  // A template below "Items", inactive as level data keeps it.
  ZItemTemplate* Template(const char* name, ZItemHands hands = IH_ONEHANDED, const char* className = "ZItemTemplate");
  // A child of the template carrying a probe, registered for the states of the mask.
  ZGEOM* StateGeom(ZItemTemplate* itemTemplate, const char* name, u32 mask, float delay = 0.0f);
  ZItem* Make(ZItemTemplate* itemTemplate) {
    return itemTemplate->CreateItem(root, ZItemTemplate::ItemTag);
  }
  HandCarrier* Carrier(const char* name);
  // The frame clock stands at the seconds (in ticks of 1/1024 s).
  void ClockAt(float seconds) { system->SetClockTime(s32(seconds * 1024.0f)); }
  std::vector<std::string> Heard();
  int FatalCalls() const { return fatal.calls(); }

  ScopedFatalHook fatal{ScopedFatalHook::Count};
  ZGROUP* items;
};

bool Near(const ZVec3& a, const ZVec3& b, float tolerance = 1e-3f);
