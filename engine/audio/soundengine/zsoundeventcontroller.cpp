/*
 * Hands queued sound events to listening geoms, at most one listener per side in each Update.
 * Update drops listeners whose geom is gone, moves both cursors and lets DeliverEvents run the
 * chain: gather by time and reach, filter by hearing area or room test, merge repeats, hand over.
 * Then it discards the events no listener still waits for, judged by the oldest service time. The
 * gathered list points into the event vector, so nothing may add or erase events between gathering
 * and filtering; the delivered list holds copies.
 */
#include "engine/audio/soundengine/zsoundeventcontroller.h"

#include <algorithm>

#include "engine/audio/soundengine/zdllsound.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zactor.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/reftab.h"

namespace {

constexpr int TableBlock = 32;
constexpr u32 SideOneFlag = 0x1000;
constexpr u32 SideZeroFlag = 0x800;
// The graph's room test mode for events of type 1 and of other types.
constexpr int FarTestMode = 3;
constexpr int NearTestMode = 0;
constexpr u32 FarEventType = 1;

// Whether a is later than b on the wrapping engine clock.
bool IsAfter(ZTime a, ZTime b) { return s32(u32(a) - u32(b)) > 0; }

}  // namespace

ZSoundEventController::ZSoundEventController(ZDllSound* module) : m_module(module) {
  if (ZEngineDataBase* database = EngineDataBase())
    m_messageId = database->RegisterMessageName("Msg_SoundEvent", 0, ZSRC);
}

// Listeners ----------------------------------------------------------------------------------------

void ZSoundEventController::AddListener(ZGEOM* geom) {
  const u32 ref = ZGEOM::RefOf(geom);
  if (!ref || IndexOf(ref) >= 0) return;
  m_listeners.push_back(
      {ref, geom->IsKindOf(ActorType) ? u32(LISTENER_ACTOR) : u32(LISTENER_GEOM), EngineNow()});
}

void ZSoundEventController::RemoveListener(ZGEOM* geom) {
  const int index = IndexOf(ZGEOM::RefOf(geom));
  if (index >= 0) Unregister(size_t(index));
}

void ZSoundEventController::Unregister(size_t index) {
  const u32 ref = m_listeners[index].ref;
  // A cursor on it moves to its successor in registration order, else to the first listener.
  const u32 successor = index + 1 < m_listeners.size() ? m_listeners[index + 1].ref : m_listeners[0].ref;
  // Cursors are redirected before the erase, while the index still fits. With listeners A, B, C,
  // removing C sends its cursor to A; a lone listener is its own successor, so its cursor becomes
  // 0.
  for (u32& cursor : m_cursors) {
    if (cursor == ref) cursor = successor == ref ? 0 : successor;
  }
  m_listeners.erase(m_listeners.begin() + long(index));
}

int ZSoundEventController::IndexOf(u32 ref) const {
  for (size_t i = 0; i < m_listeners.size(); ++i) {
    if (m_listeners[i].ref == ref) return int(i);
  }
  return -1;
}

void ZSoundEventController::RemoveGoneListeners() {
  // Taken off by reference: a geom that is gone is never touched.
  for (size_t i = 0; i < m_listeners.size();) {
    // After a removal the next listener slides into slot i, so i advances only past one that
    // stays.
    if (ZGEOM::GeomOf(m_listeners[i].ref))
      ++i;
    else
      Unregister(i);
  }
}

int ZSoundEventController::SideOf(const Listener& listener) {
  ZGEOM* geom = ZGEOM::GeomOf(listener.ref);
  ZBaseGeom* node = geom ? geom->GetNode() : nullptr;
  const u32 flags = node ? node->GetFlags() : 0;
  // With both flags set, or without a node, the side is 0. The flags are read on each call, so a
  // listener can change sides between frames.
  return (flags & SideOneFlag) && !(flags & SideZeroFlag) ? 1 : 0;
}

u32 ZSoundEventController::FindNextListener(u32 after, int side) {
  const int count = int(m_listeners.size());
  if (count == 0) return 0;
  int start = after ? IndexOf(after) : 0;
  if (start < 0) start = 0;
  for (int step = 1; step <= count; ++step) {
    // With 3 listeners and start 2 the steps visit 0, 1, 2, so a side's only listener is found
    // again each frame.
    Listener& listener = m_listeners[size_t((start + step) % count)];
    if (SideOf(listener) == side) return listener.ref;
  }
  return 0;
}

// Events -------------------------------------------------------------------------------------------

ZSoundEventController::Event* ZSoundEventController::AllocEvent() {
  // The caller gets a pointer into the vector, which a later call may move: fill the event at once
  // and don't keep the pointer.
  m_events.push_back(Event{});
  m_events.back().time = EngineNow();
  return &m_events.back();
}

void ZSoundEventController::Update() {
  RemoveGoneListeners();
  m_cursors[1] = FindNextListener(m_cursors[1], 1);
  m_cursors[0] = FindNextListener(m_cursors[0], 0);
  m_frameCounter = 0;
  DeliverEvents(m_cursors[0]);
  DeliverEvents(m_cursors[1]);
  ++m_frameCounter;
  const ZTime oldest = GetOldestListenerTime();
  // Equal times mean that there are no listeners or that all were served at this clock value. With
  // three listeners on one side each waits three updates for its turn, and an event stays until
  // the last has had it.
  if (oldest == EngineNow()) {
    m_events.clear();
    return;
  }
  std::erase_if(m_events, [oldest](const Event& event) { return IsAfter(oldest, event.time); });
}

ZTime ZSoundEventController::GetOldestListenerTime() const {
  ZTime oldest = EngineNow();
  for (const Listener& listener : m_listeners) {
    if (IsAfter(oldest, listener.lastServed)) oldest = listener.lastServed;
  }
  return oldest;
}

void ZSoundEventController::DeliverEvents(u32 ref) {
  const int index = ref ? IndexOf(ref) : -1;
  ZGEOM* geom = index >= 0 ? ZGEOM::GeomOf(ref) : nullptr;
  if (!geom || !m_module->GetSoundGraph()) return;
  Listener& listener = m_listeners[size_t(index)];
  auto* actor = listener.kind == LISTENER_ACTOR ? dynamic_cast<ZActor*>(geom) : nullptr;
  ZGEOM* room = actor ? ZGEOM::GeomOf(actor->GetRoomRef()) : ZDllSound::GetGeomRoom(geom);
  ZVec3 point = geom->LocalToWorldPoint(ZVec3{});
  if (actor) actor->GetEyePosition(&point);
  GatherEvents(&listener, point);
  // Stamped even when the room is missing, so this listener is not offered those events again. The
  // return for a missing graph comes earlier and leaves the time alone, which keeps them waiting.
  listener.lastServed = EngineNow();
  if (m_gathered.empty() || !room) return;
  {
    ZProfileScope timed("NPC Room Test");
    FilterEvents(geom, point);
  }
  if (m_delivered.empty()) return;
  ZProfileScope timed("ActorNotify");
  Deliver(geom, actor != nullptr);
}

void ZSoundEventController::GatherEvents(Listener* listener, const ZVec3& point) {
  m_gathered.clear();
  for (Event& event : m_events) {
    // An event whose first value is the listener's own GeomRef is skipped.
    if (!IsAfter(event.time, listener->lastServed) || event.first == listener->ref) continue;
    event.distance = (event.position - point).Length();
    // At 4000 units an event of type 1 is gathered and one of another type is not; a distance
    // equal to the reach is already too far.
    const float reach = event.type == FarEventType ? FarReach : NearReach;
    if (event.distance < reach) m_gathered.push_back(&event);
  }
}

void ZSoundEventController::FilterEvents(ZGEOM* geom, const ZVec3& point) {
  m_delivered.clear();
  for (const Event* event : m_gathered) {
    if (!ZGEOM::GeomOf(event->source)) continue;
    if (Hears(geom, *event, point)) Merge(*event);
  }
}

bool ZSoundEventController::Hears(ZGEOM* geom, const Event& event, const ZVec3& point) {
  auto* actor = dynamic_cast<ZActor*>(geom);
  REFTAB* areas = actor ? actor->GetRefTable() : nullptr;
  // Hearing areas replace the room test: an actor with entries in its table misses an event
  // outside them, however near.
  if (areas && areas->GetCount() > 0) return InHearingArea(areas, event.position);
  const int mode = event.type == FarEventType ? FarTestMode : NearTestMode;
  float distance = 0.0f;
  return m_module->GetSoundGraph()->RoomTest(point, event.position, -1, -1, mode, &distance);
}

bool ZSoundEventController::InHearingArea(REFTAB* areas, const ZVec3& position) {
  for (int i = 0; i < areas->GetCount(); i++) {
    if (ZActor::AreaHolds(ZGEOM::GeomOf(u32(areas->GetAt(i))), position, HearingMargin)) return true;
  }
  return false;
}

void ZSoundEventController::Merge(const Event& event) {
  for (ZHeardSoundEvent& entry : m_delivered) {
    if (entry.type != event.type || entry.first != event.first) continue;
    // One entry remains per type and first value, the nearest: distances 400 then 250 leave 250,
    // with that event's position and second value. On a tie the earlier event stays.
    if (event.distance < entry.distance)
      entry = {event.position, event.type, event.distance, event.first, 0, event.second};
    return;
  }
  m_delivered.push_back({event.position, event.type, event.distance, event.first, 0, event.second});
}

void ZSoundEventController::Deliver(ZGEOM* geom, bool actor) {
  // The list is built on the storage of m_delivered, which the next served listener overwrites.
  ZHeardSoundEvents heard{m_delivered.data(), int(m_delivered.size())};
  if (actor) {
    static_cast<ZActor*>(geom)->HandleSoundEvent(heard);
    return;
  }
  ZMsgRecord<ZHeardSoundEvents> sent(&heard);
  geom->ReceiveMessage(m_messageId, sent.Data(), nullptr);
}

void ZSoundEventController::Save(ZSaveGame* writer) {
  REFTAB refs(TableBlock, 0);
  for (const Listener& listener : m_listeners) refs.AddOnce(listener.ref);
  writer->WriteRefTabRecords(&refs);
}
