/*
 * Lets scripts query a list object and broadcast to its members. Queries read the live list on
 * each call, while broadcasts first copy the member references with MemberSnapshot and walk the
 * copy. Messages go through SendToAll, which sends by reference; visibility and activity go
 * through ForEachMemberGeom, which resolves each reference to a geom first. CallMethod has no
 * other interface to fall back on, so an index the shared table doesn't handle ends in
 * NoSuchMethod.
 */
#include "engine/ScriptInterfaces/zlistif.h"

#include <vector>

#include "engine/ScriptInterfaces/zgeomif.h"
#include "engine/Skein_Engine/zscripteventsender.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"

// The index of a row is the method's index in compiled scripts: never reorder, insert or remove.
const ScriptMethodDef ZListIf::s_methodDefs[] = {
    {"GetRndLocation", ScriptMethod<&ZListIf::GetRndLocation>},                // 0
    {"GetRndLocationEx", ScriptMethod<&ZListIf::GetRndLocationEx>},            // 1
    {"GetCount", ScriptMethod<&ZListIf::GetCount>},                            // 2
    {"GetAt", ScriptMethod<&ZListIf::GetAt>},                                  // 3
    {"SendMessageToAll", ScriptMethod<&ZListIf::SendMessageToAll>},            // 4
    {"SendMessageWithValue", ScriptMethod<&ZListIf::SendMessageWithValue>},    // 5
    {"SendMessageWithValue", ScriptMethod<&ZListIf::SendMessageWithValue>},    // 6
    {"PostScriptEvent", ScriptMethod<&ZListIf::PostScriptEvent>},              // 7
    {"HideAll", ScriptMethod<&ZListIf::HideAll>},                              // 8
    {"ShowAll", ScriptMethod<&ZListIf::ShowAll>},                              // 9
    {"SetAllActive", ScriptMethod<&ZListIf::SetAllActive>},                    // 10
    {"SendMessageWithValues", ScriptMethod<&ZListIf::SendMessageWithValues>},  // 11
};

ScriptInterfaceMethods& ZListIf::Methods() {
  static ScriptInterfaceMethodsOf<MethodCapacity> methods("ZListIf");
  return methods;
}

ZListIf::ZListIf(ZGEOM* geom) : ZSceneRefInterface(geom) { Methods().Ensure(this); }

ZListIf::ZListIf(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer)
    : ZSceneRefInterface(stream, buffer) {
  Methods().Ensure(this);
}

void ZListIf::CallMethod(MethodCall_t* call) {
  if (!Methods().Dispatch(this, call)) NoSuchMethod(ZSRC);
}

void ZListIf::RegisterMethods(OpaqueMethodList_t* list) {
  Methods().Register(list, this, s_methodDefs, std::size(s_methodDefs));
}

// Null covers both an unresolved reference and a geom of another class, so callers test once.
ZLIST* ZListIf::GetList() const { return dynamic_cast<ZLIST*>(GetBoundGeom()); }

int ZListIf::MemberCount() const {
  ZLIST* list = GetList();
  return list ? list->GetMemberCount() : 0;
}

// A draw of 17 with 5 members gives index 2. A count of 0 would divide by zero, which is why both
// callers rule out an empty list first.
int ZListIf::RandomIndex(int count) { return SysInterface->Random(ZSRC) % count; }

// Random members ---------------------------------------------------------------------------------

void ZListIf::GetRndLocation(ScriptCall& c) {
  c.SetInt(0, 0);
  ZLIST* list = GetList();
  if (!list) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: GetRndLocation on no list. Returning 0");
    return;
  }
  int count = list->GetMemberCount();
  // An empty list answers 0 without a word here, whereas GetRndLocationEx warns about it.
  if (count > 0) c.SetInt(0, s32(list->GetMember(RandomIndex(count))));
}

void ZListIf::GetRndLocationEx(ScriptCall& c) {
  c.SetInt(0, 0);
  u32 avoided = u32(c.Int(0));
  ZLIST* list = GetList();
  if (!list) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: GetRndLocationEx on no list. Returning 0");
    return;
  }
  int count = list->GetMemberCount();
  if (count == 0) {
    const char* name = list->GetName();
    SysCom->SetSource(ZSRC)->Printf("WARNING: GetRndLocationEx on an empty list, '%s'. Returning 0",
                                    name ? name : "<NONAME>");
    return;
  }
  // One step on from the avoided member: a one-member list still answers its member.
  int k = RandomIndex(count);
  // With 3 members and the avoided one at index 2, a draw of 2 moves on to (2 + 1) % 3 = 0. The
  // member after the avoided one therefore takes two of the three indices. If the same reference
  // fills two neighbouring places, the step can still land on it.
  if (list->GetMember(k) == avoided) k = (k + 1) % count;
  c.SetInt(0, s32(list->GetMember(k)));
}

// Members by index --------------------------------------------------------------------------------

void ZListIf::GetCount(ScriptCall& c) { c.SetInt(0, MemberCount()); }

// An index below 0 or past the end answers 0 without a warning, the same answer as for a missing
// list.
void ZListIf::GetAt(ScriptCall& c) {
  c.SetInt(0, 0);
  s32 index = c.Int(0);
  ZLIST* list = GetList();
  if (list && index >= 0 && index < list->GetMemberCount()) c.SetInt(0, s32(list->GetMember(index)));
}

// Broadcasts --------------------------------------------------------------------------------------

namespace {

// The members as they are when the broadcast starts: a receiver may change the list.
std::vector<u32> MemberSnapshot(ZLIST* list) {
  // Holds references, not pointers, so a member deleted during the broadcast can be noticed when
  // its turn comes. Members added meanwhile are not reached; members taken off the list still are.
  std::vector<u32> members;
  int count = list ? list->GetMemberCount() : 0;
  for (int i = 0; i < count; ++i) members.push_back(list->GetMember(i));
  return members;
}

}  // namespace

template <class Step>
void ZListIf::ForEachMemberGeom(Step step) {
  // Each reference is resolved just before its step, so a geom that an earlier step removed is
  // skipped. Without a list the snapshot is empty and the loop does nothing.
  for (u32 ref : MemberSnapshot(GetList())) {
    if (ZGEOM* member = ZGEOM::GeomOf(ref)) step(member);
  }
}

void ZListIf::SendToAll(ScriptCall& c, uword data) {
  ZLIST* list = GetList();
  if (!list) return;
  // Id 0 counts as no message, and nothing is sent.
  u16 message = EngineMessageId(c.Text(0));
  if (!message) return;
  for (u32 ref : MemberSnapshot(list)) list->SendMessageToRef(ref, message, data);
}

void ZListIf::SendMessageToAll(ScriptCall& c) { SendToAll(c, 0); }

// The value itself travels as the data, not a pointer to it. The cast to u32 keeps a negative
// number from being sign-extended where uword is wider: -1 goes out as 0xFFFFFFFF.
void ZListIf::SendMessageWithValue(ScriptCall& c) { SendToAll(c, u32(c.CheckedInt(1))); }

void ZListIf::SendMessageWithValues(ScriptCall& c) {
  ScriptMessageRecord record;
  record.words[0] = u32(c.CheckedInt(1));
  record.words[1] = u32(c.CheckedInt(2));
  // Wraps a record on this stack frame, so the data holds just until SendToAll returns; a receiver
  // has to copy what it wants to keep.
  ZMsgRecord<ScriptMessageRecord> sent(&record);
  SendToAll(c, sent.Data());
}

void ZListIf::PostScriptEvent(ScriptCall& c) {
  ZLIST* list = GetList();
  const char* eventName = c.Text(0);
  if (!list || !eventName) return;
  // One event is built and reused for the whole broadcast, so the members get the same name and
  // the same payload from argument 1.
  ZScriptEventSender event(eventName, {c.Payload(1)});
  for (u32 ref : MemberSnapshot(list)) event.SendTo(ZGEOM::GeomOf(ref), list);
}

void ZListIf::HideAll(ScriptCall&) {
  ForEachMemberGeom([](ZGEOM* member) { member->SetHidden(true); });
}

void ZListIf::ShowAll(ScriptCall&) {
  ForEachMemberGeom([](ZGEOM* member) { member->SetHidden(false); });
}

void ZListIf::SetAllActive(ScriptCall& c) {
  // Any nonzero argument activates. It is read once, before the loop, so all members get the same
  // treatment.
  bool active = c.Int(0) != 0;
  ForEachMemberGeom([active](ZGEOM* member) {
    if (active) {
      member->Activate();
    } else {
      member->Deactivate();
    }
  });
}
