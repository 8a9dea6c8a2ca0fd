/*
 * Hurts the characters inside a volume in timed steps instead of every frame. OnInit finds the
 * character list, and OnStart builds the tracked entries from it, so the list reference must be
 * set first. Each frame adds to an accumulator; once that reaches the interval, one step picks the
 * victims and then sends each of them the damage message. Characters are resolved from their
 * references at each step.
 */
#include "LWBackground/zdamagebox.h"

#include "LWBackground/levelobjectaids.h"
#include "LWBackground/triggervolume.h"
#include "LWBackground/zlwhero.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsextend/zctrliklnkobj.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dbread.h"

// The level data names the class by its owner and short name.
using ZGEOM_ZDamageBox = ZDamageBox;
ZROUT_CLASSINFO(ZGEOM_ZDamageBox, "ZDamageBox", "ZGEOM", 0, EVENT_INIT | EVENT_START | EVENT_FRAME);

namespace {

bool HasTeam(ZGEOM* geom) {
  auto* character = dynamic_cast<ZLNKOBJ*>(geom);
  return character && character->GetTeamMember();
}

bool IsDead(ZGEOM* geom) {
  auto* character = dynamic_cast<ZCTRLIKLNKOBJ*>(geom);
  return character && character->IsDead();
}

}  // namespace

void ZDamageBox::SetCold(bool cold) {
  m_cold = cold;
  // Starting from a default DamageInfo leaves nothing behind from an earlier setting.
  m_damage = DamageInfo{};
  m_damage.fAmount = Amount;
  m_damage.iSource = cold ? 1u : 0u;
}

void ZDamageBox::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  (void)owner;
  SetCold(reader->GetBool());
}

void ZDamageBox::OnInit() {
  m_msgDamage = LevelObjects::Message("DamageInfo");
  ZLIST* list = TriggerVolume::TrackedCharacterList();
  m_list = list ? ZGEOM::RefOf(list) : 0;
}

void ZDamageBox::OnStart() { BuildTracked(); }

ZDamageBox::Tracked ZDamageBox::Entry(u32 ref, float countdown) {
  Tracked entry;
  entry.ref = ref;
  entry.geom = ZGEOM::GeomOf(ref);
  // The hero flag is fixed when the entry is made; the frame step uses it to skip the death test.
  entry.hero = entry.geom && entry.geom->IsKindOf(ZLWHERO::TypeId);
  entry.countdown = countdown;
  return entry;
}

void ZDamageBox::BuildTracked() {
  m_tracked.clear();
  auto* list = dynamic_cast<ZLIST*>(ZGEOM::GeomOf(m_list));
  if (!list) return;
  for (int i = 0; i < list->GetMemberCount(); i++) {
    const u32 ref = list->GetMember(i);
    // A reference that no longer resolves fails the team test too, so it gets no entry.
    if (HasTeam(ZGEOM::GeomOf(ref))) m_tracked.push_back(Entry(ref, 0.0f));
  }
}

void ZDamageBox::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  auto* source = dynamic_cast<ZDamageBox*>(other);
  if (!source) return;
  m_msgDamage = LevelObjects::Message("DamageInfo");
  m_list = source->m_list;
  m_accumulator = source->m_accumulator;
  m_interval = source->m_interval;
  m_damage = source->m_damage;
  m_cold = source->m_cold;
  // The entries are built from the list instead of copied, so every countdown starts again at 0.
  // This needs m_list, which is set above.
  BuildTracked();
}

void ZDamageBox::OnFrameUpdate() {
  m_accumulator += SysInterface ? SysInterface->GetTimeDelta() : 0.0f;
  // With frames of 0.07 s the sum goes 0.07, 0.14, 0.21, and the third frame runs the step.
  if (m_accumulator < m_interval) return;
  ZGEOM* box = GetAttachedGeom();
  // Work on a copy: a hurt character's script may delete this routine or other characters.
  std::vector<u32> victims;
  for (Tracked& entry : m_tracked) {
    ZGEOM* character = ZGEOM::GeomOf(entry.ref);
    if (!character || (!entry.hero && IsDead(character))) continue;
    // A fresh entry starts at 0, so its first step of 0.21 s takes it to -0.21 and it qualifies at
    // once. Nothing in this step raises a countdown again.
    entry.countdown -= m_accumulator;
    if (entry.countdown < 0.0f && TriggerVolume::Holds(box, character)) victims.push_back(entry.ref);
  }
  // The excess over the interval is dropped, not carried on: after 0.21 the next step again needs
  // a full 0.2 s.
  m_accumulator = 0.0f;
  const DamageInfo damage = m_damage;
  for (u32 ref : victims) {
    // Each receiver gets its own copy, so a change it makes to the record does not reach the next
    // victim.
    DamageInfo sent = damage;
    ZMsgRecord<DamageInfo> record(&sent);
    if (ZGEOM* character = ZGEOM::GeomOf(ref)) character->ReceiveMessage(m_msgDamage, record.Data(), box);
  }
}

bool ZDamageBox::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  writer->Write(m_list);
  writer->Write(m_accumulator);
  writer->Write(m_interval);
  // The count goes ahead of the entries because LoadState checks it before reading any of them.
  writer->Write(s32(m_tracked.size()));
  for (const Tracked& entry : m_tracked) {
    writer->Write(entry.countdown);
    writer->Write(entry.ref);
  }
  return true;
}

bool ZDamageBox::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  m_msgDamage = LevelObjects::Message("DamageInfo");
  s32 count = 0;
  reader->Read(&m_list);
  reader->Read(&m_accumulator);
  reader->Read(&m_interval);
  reader->Read(&count);
  m_tracked.clear();
  auto* list = dynamic_cast<ZLIST*>(ZGEOM::GeomOf(m_list));
  const s32 members = list ? list->GetMemberCount() : 0;
  // The count has to fit the list as it is now: 12 entries against 10 members fail, and without a
  // list only 0 passes. The tracked entries are already cleared by then.
  if (count < 0 || count > members || reader->HasFailed()) {
    reader->SetFailed();
    return false;
  }
  for (s32 i = 0; i < count; i++) {
    float countdown = 0.0f;
    u32 ref = 0;
    reader->Read(&countdown);
    reader->Read(&ref);
    Tracked entry = Entry(ref, countdown);
    // Both fields are read before an entry is dropped, so the reader stays in step with the next
    // one.
    if (entry.geom) m_tracked.push_back(entry);
  }
  return !reader->HasFailed();
}
