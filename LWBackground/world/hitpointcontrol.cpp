// The hit-point controller.
#include "LWBackground/hitpointcontrol.h"

#include <algorithm>
#include <cmath>

#include "LWBackground/zlwgamedata.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/eventsbase/zdamageinfo.h"
#include "engine/eventsbase/zprojectilehit.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsextend/zitemtemplateweapon.h"
#include "engine/geomsextend/zitemweapon.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dbread.h"

ZROUT_CLASSINFO(HitpointControl, "HitpointControl", "ZSTDOBJ", 0,
                EVENT_INIT | EVENT_DEINIT | EVENT_MESSAGE | EVENT_KEEPDATA);

namespace {

// Whether an optional trailing entry follows.
bool AnyEntryFollows(DBREAD* reader) {
  // The entry is only peeked at and stays in the reader for the caller to read.
  const int type = reader->PeekType();
  return type != DBLK_NONE && type != DBLK_END;
}

float FrameStepSeconds() {
  // Without the system interface the step is 0, so a running break delay stands still.
  return SysInterface
             ? ZTimeToSeconds(ZTimeSub(SysInterface->GetEngineTime(), SysInterface->GetPreviousEngineTime()))
             : 0.0f;
}

}  // namespace

// The safe-point list holds raw pointers, so a destroyed controller must not stay in it.
HitpointControl::~HitpointControl() { LeaveSafePoints(); }

// Properties and lists ----------------------------------------------------------------------------

void HitpointControl::RegisterMessages() {
  m_msgProjectileHit = EngineMessageId("ProjectileHit");
  m_msgDamage = EngineMessageId("DamageInfo");
  m_msgSafePointInfo = EngineMessageId("Msg_GetSafePointInfo");
  m_msgDisable = EngineMessageId("DisableHitpointController");
}

void HitpointControl::ReadRoutineProperties(ZGEOM*, DBREAD* reader) {
  RegisterMessages();
  m_hitPoints = float(reader->GetFloat());
  m_minDamage = float(reader->GetFloat());
  m_target = u32(reader->GetInt());
  m_breakMessage = reader->GetWord();
  m_hideAtStart = reader->GetBool();
  // This flag is read from whatever entry comes next, while the later ones are tested for their
  // own type; an absent delay therefore leaves the geom reference for the next test.
  if (AnyEntryFollows(reader)) m_safePoint = reader->GetBool();
  if (NextEntryIs(reader, DBLK_FLOAT)) m_breakDelay = float(reader->GetFloat());
  m_safePointGeom = NextEntryIs(reader, DBLK_GEOMREF) ? u32(reader->GetInt()) : 0;
  if (NextEntryIs(reader, DBLK_FLOAT)) m_safePointValue = float(reader->GetFloat());
}

void HitpointControl::JoinSafePoints() {
  ZLWGameData* data = ZLWGameData::Get();
  // JoinLists runs at initialise, activation and load, so a controller that is already listed must
  // be passed over here.
  if (!m_safePoint || !data || data->hitpointObjects.Contains(this)) return;
  data->hitpointObjects.AppendOrWarn(this, "safe-point list");
}

void HitpointControl::LeaveSafePoints() {
  ZLWGameData* data = ZLWGameData::Get();
  if (!data) return;
  // The later entries move down: the hero's placement takes the first box that fits.
  auto& list = data->hitpointObjects;
  // With A, this and B listed, remove moves B to the second place and returns the third, which is
  // cleared, and the count becomes 2. When this controller is not listed, nothing changes.
  ZEventBase** end = std::remove(list.begin(), list.end(), static_cast<ZEventBase*>(this));
  for (ZEventBase** entry = end; entry != list.end(); ++entry) *entry = nullptr;
  list.count = s32(end - list.begin());
}

void HitpointControl::JoinLists() {
  JoinSafePoints();
  const u32 own = ZGEOM::RefOf(GetAttachedGeom());
  // Listed twice, the object would take every explosion and fire twice.
  if (GameData && own &&
      std::find(GameData->damageables.begin(), GameData->damageables.end(), own) ==
          GameData->damageables.end())
    GameData->damageables.push_back(own);
}

void HitpointControl::OnInit() {
  JoinLists();
  // Only initialising refills the hit points; activation and PostLoad join the lists and leave the
  // current value alone.
  m_current = m_hitPoints;
  if (m_hideAtStart) GetAttachedGeom()->SetHidden(true);
}

void HitpointControl::PostLoad(int pass) {
  if (pass == 0) JoinLists();
}

void HitpointControl::OnFlag(bool value) {
  if (value) JoinLists();
}

void HitpointControl::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  auto* source = dynamic_cast<HitpointControl*>(other);
  if (!source) return;
  // The message ids are looked up here as well, so a copy can answer messages without having read
  // properties itself.
  RegisterMessages();
  m_hitPoints = source->m_hitPoints;
  m_minDamage = source->m_minDamage;
  m_target = source->m_target;
  m_breakMessage = source->m_breakMessage;
  m_hideAtStart = source->m_hideAtStart;
  m_breakDelay = source->m_breakDelay;
  m_safePointGeom = source->m_safePointGeom;
  m_safePointValue = source->m_safePointValue;
  m_current = source->m_current;
}

// Damage -----------------------------------------------------------------------------------------

int HitpointControl::OnMessage(u16 message, uword data) {
  if (IsMessage(message, m_msgProjectileHit)) {
    OnProjectileHit(data);
  } else if (IsMessage(message, m_msgDamage)) {
    OnDamage(data);
  } else if (IsMessage(message, m_msgSafePointInfo)) {
    if (SafePointInfo* reply = ZMsgRecord<SafePointInfo>::From(data)) {
      // The answer goes into the sender's own record, and it is given whether or not this
      // controller is flagged as a safe point.
      reply->geom = ZGEOM::GeomOf(m_safePointGeom);
      reply->value = m_safePointValue;
    }
  } else if (IsMessage(message, m_msgDisable)) {
    // This only ends the listing as a safe point: damage is still taken, and a later activation
    // lists the controller again.
    LeaveSafePoints();
  }
  return 0;
}

void HitpointControl::OnProjectileHit(uword data) {
  const ZProjectileHitRecord* hit = ZMsgRecord<ZProjectileHitRecord>::From(data);
  ZGEOM* geom = hit ? ZGEOM::GeomOf(hit->weapon) : nullptr;
  auto* weapon = geom && geom->IsKindOf(ZItemWeapon::TypeId) ? dynamic_cast<ZItemWeapon*>(geom) : nullptr;
  ZItemTemplateWeapon* weaponTemplate = weapon ? weapon->GetWeaponTemplate() : nullptr;
  // A hit whose weapon or template does not resolve is dropped before the last attacker changes.
  if (!weaponTemplate) return;
  const float damage = weaponTemplate->GetDamage(weapon, hit->travelled);
  if (!std::isfinite(damage)) return;
  // The attacker is noted before the minimum is tested, so a healing hit or one too weak to hurt
  // also replaces it.
  m_lastAttacker = hit->shooter;
  if (damage <= 0.0f) {
    // Subtracting a negative damage heals: 20 points and a damage of -5 give 25.
    m_current -= damage;
  } else if (m_current > 0.0f && damage >= m_minDamage) {
    // With 30 points and a minimum of 10, a hit of 8 changes nothing and a hit of 12 leaves 18.
    // Weapon hits pass false, so they break the object without the delay.
    TakeDamage(damage, false);
  }
}

void HitpointControl::OnDamage(uword data) {
  const DamageInfo* info = ZMsgRecord<DamageInfo>::From(data);
  // Unlike a weapon hit, a damage message cannot heal a broken object, because it is turned away
  // here before its sign is looked at.
  if (!info || !std::isfinite(info->fAmount) || m_current <= 0.0f) return;
  m_lastAttacker = info->rOwner;
  if (info->fAmount <= 0.0f) {
    m_current -= info->fAmount;
  } else if (info->fAmount >= m_minDamage) {
    TakeDamage(info->fAmount, true);
  }
}

void HitpointControl::TakeDamage(float amount, bool delayed) {
  // Both callers make sure the hit points are above 0, so only the blow that crosses the line gets
  // past the next test: 10 points hit for 25 end at -15 and break.
  m_current -= amount;
  if (m_current > 0.0f) return;
  if (delayed && m_breakDelay > 0.0f) {
    StartBreakDelay();
  } else {
    SendBreakMessage();
  }
}

// The class does not register for EVENT_FRAME, so frame updates are asked for only once a
// countdown begins.
void HitpointControl::StartBreakDelay() { UpdateTimer(EVENT_FRAME); }

void HitpointControl::OnFrameUpdate() {
  // The property itself is counted down: 0.5 s at 0.2 s a frame goes to 0.3, 0.1 and -0.1, and the
  // third frame sends the message. The delay is then used up, so a healed object that breaks again
  // does so at once.
  m_breakDelay -= FrameStepSeconds();
  if (m_breakDelay > 0.0f) return;
  // Left on, the frame event would send the break message again on the following frames.
  ClearTimerFlags(EVENT_FRAME, false);
  SendBreakMessage();
}

void HitpointControl::SendBreakMessage() {
  ZGEOM* geom = GetAttachedGeom();
  if (!geom || !m_breakMessage) return;
  // A target of 0 is replaced by the own geom for good, not just for this message.
  if (!m_target) m_target = ZGEOM::RefOf(geom);
  HitpointBreakRecord record{m_lastAttacker, 0};
  // The record is a local, so a receiver must copy what it wants to keep.
  ZMsgRecord<HitpointBreakRecord> sent(&record);
  geom->SendMessageToRef(m_target, m_breakMessage, sent.Data());
}

// Saved state ------------------------------------------------------------------------------------

bool HitpointControl::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  // LoadState reads these in the same order; the other settings are not part of the record.
  writer->Write(m_current)->Write(m_breakDelay)->Write(m_lastAttacker);
  return true;
}

bool HitpointControl::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  reader->Read(&m_current);
  reader->Read(&m_breakDelay);
  reader->Read(&m_lastAttacker);
  // Hit points that are not numbers would never break again.
  if (!std::isfinite(m_current) || !std::isfinite(m_breakDelay)) {
    // Zero hit points leave the object broken, and the load is reported as failed.
    m_current = m_breakDelay = 0.0f;
    reader->SetFailed();
  }
  return !reader->HasFailed();
}
