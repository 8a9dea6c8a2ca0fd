/*
 * Damages listed objects that stay in a volume, at a rate set by the level data. Each frame walks
 * the list and passes every object that still resolves to Update, which moves the timers and calls
 * Hit when a hit is due. Because the timers are shared, they advance once per object: two objects
 * inside during a 0.05 s frame add 0.1 s to the inside time.
 */
#include "LWBackground/zdamagebox2.h"

#include "LWBackground/levelobjectaids.h"
#include "LWBackground/triggervolume.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/reftab.h"

// The level data names the class by its owner and short name.
using ZGEOM_ZDamageBox2 = ZDamageBox2;
ZROUT_CLASSINFO(ZGEOM_ZDamageBox2, "ZDamageBox2", "ZGEOM", 0, EVENT_FRAME);

void ZDamageBox2::ApplyMode() {
  m_msgDamage = LevelObjects::Message("DamageInfo");
  m_damage = DamageInfo{};
  m_damage.iSource = m_mode == ColdMode ? 1u : 0u;
}

void ZDamageBox2::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  (void)owner;
  SMALLREFTAB table;
  // Without a table the victim list stays empty and reading goes on with the mode.
  if (NextEntryIs(reader, DBLK_GEOMREFTAB)) reader->GetRefTab(&table);
  for (int i = 0; i < table.GetCount(); ++i) m_victims.push_back(u32(table.GetAt(i)));
  m_mode = reader->GetInt();
  m_enterDelay = float(reader->GetFloat());
  m_enabled = reader->GetBool();
  m_message = reader->GetWord();
  m_leaveGrace = float(reader->GetFloat());
  m_hitAmount = float(reader->GetFloat());
  m_rate = float(reader->GetFloat());
  // Must follow the reading of m_mode, which decides the damage source.
  ApplyMode();
}

void ZDamageBox2::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  auto* source = dynamic_cast<ZDamageBox2*>(other);
  if (!source) return;
  m_mode = source->m_mode;
  m_enterDelay = source->m_enterDelay;
  m_enabled = source->m_enabled;
  m_message = source->m_message;
  m_leaveGrace = source->m_leaveGrace;
  m_hitAmount = source->m_hitAmount;
  m_rate = source->m_rate;
  m_victims.insert(m_victims.end(), source->m_victims.begin(), source->m_victims.end());
  ApplyMode();
}

void ZDamageBox2::Hit(ZGEOM* box, ZGEOM* victim) {
  // ApplyMode resets the whole DamageInfo, so the amount is filled in at each hit.
  m_damage.fAmount = m_hitAmount;
  DamageInfo sent = m_damage;
  ZMsgRecord<DamageInfo> record(&sent);
  victim->ReceiveMessage(m_msgDamage, record.Data(), box);
}

void ZDamageBox2::Update(ZGEOM* box, ZGEOM* victim, float frameTime) {
  if (!TriggerVolume::Holds(box, victim)) {
    m_outside += frameTime;
    // Coming back inside does not clear the outside time; only this line or a hit does. With a
    // grace of 0.5 s, two exits of 0.3 s and no hit between them add up to 0.6 s and forget the
    // inside time.
    if (m_outside > m_leaveGrace) m_inside = m_outside = 0.0f;
    return;
  }
  m_inside += frameTime;
  if (m_inside <= m_enterDelay) return;
  m_sinceHit += frameTime;
  // Without a positive rate the box never hurts.
  if (m_rate <= 0.0f || m_sinceHit <= 1.0f / m_rate) return;
  m_sinceHit = 0.0f;
  m_outside = 0.0f;
  // The timers are written before the hit, since the victim's script may delete this routine.
  Hit(box, victim);
}

void ZDamageBox2::OnFrameUpdate() {
  if (!m_enabled || m_victims.empty()) return;
  const float frameTime = SysInterface ? SysInterface->GetTimeDelta() : 0.0f;
  ZGEOM* box = GetAttachedGeom();
  // Taken before any hit, so that the loop can ask whether the box is alive without touching its
  // pointer.
  const u32 own = ZGEOM::RefOf(box);
  // A hurt victim's script may delete the box, and this routine and its list with it: walk a copy
  // and stop once the box is gone.
  const std::vector<u32> victims = m_victims;
  for (u32 ref : victims) {
    if (ZGEOM* victim = ZGEOM::GeomOf(ref)) Update(box, victim, frameTime);
    if (!ZGEOM::RefAlive(own)) return;
  }
}
