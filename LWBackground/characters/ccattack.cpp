/*
 * A close-combat blow whose move starts at once and whose damage follows at a set frame. Start
 * resolves m_target, plays the punch or kick, turns the attacker and prepares the DamageInfo;
 * Update waits for m_hitTime, checks the reach again and sends the damage. m_blowPending limits
 * each start to one blow, and m_running lets End report the finish once. Save and Load carry a
 * blow still under way, with its damage already worked out.
 */
#include "LWBackground/ccattack.h"

#include "LWBackground/zlwactor.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/system/zengineclock.h"
#include "engine/zstdlib/zmat3.h"

namespace {

constexpr const char* AttackMessage = "CCAttack";
constexpr const char* DamageMessage = "DamageInfo";
constexpr const char* FinishedMessage = "CloseCombatFinished";

// The vector between the two positions with its vertical part dropped.
ZVec3 Flat(const ZVec3& from, const ZVec3& to) {
  // The result points from the second position towards the first, so Start gets a vector from the
  // victim to the attacker.
  ZVec3 d = from - to;
  d.y = 0.0f;
  return d;
}

}  // namespace

CCAttack::CCAttack(ZLWActor* attacker, const ZAnimRecord* kick, const ZAnimRecord* punch)
    : CCAction(ZLWActor::HandActionCloseCombat, attacker), m_kick(kick), m_punch(punch) {
  for (const char* name : {AttackMessage, DamageMessage, FinishedMessage}) EngineMessageId(name);
}

bool CCAttack::SetKind(s32 kind) {
  // An unknown kind is refused and the previous one stays.
  if (kind != Punch && kind != Kick) return false;
  m_kind = kind;
  return true;
}

ZVec3 CCAttack::PositionOf(ZGEOM* geom) {
  ZMat3 mat;
  ZVec3 pos{};
  // Actors are asked for their own transform and other geoms for their world position; null leaves
  // the initial value.
  if (auto* actor = dynamic_cast<ZActor*>(geom)) {
    actor->GetTransform(&mat, &pos);
  } else if (geom) {
    geom->GetWorldMatPos(&mat, &pos);
  }
  return pos;
}

bool CCAttack::Start() {
  ZGEOM* victim = ZGEOM::GeomOf(m_target);
  if (!victim) return false;
  ZMat3 mat;
  ZVec3 own{};
  m_actor->GetTransform(&mat, &own);
  ZVec3 a = Flat(own, PositionOf(victim));
  // The length must be read before the vector is normalised, because PrepareDamage needs both.
  const float distance = a.Length();
  a.NormalizeUnlessZero();
  // The attacker turns to face the victim while the move plays.
  ZMat3 facing;
  Mat3FromDirection(facing, &a, nullptr);
  const bool kick = m_kind == Kick;
  const ZAnimRecord* move = kick ? m_kick : m_punch;
  const float frames = kick ? KickFrames : PunchFrames;
  // A move that cannot play returns before any state is set, so a later End reports nothing for
  // this attempt.
  if (!PlayOnce(move)) return false;
  m_actor->BlendRootTo(facing, own, frames);
  // With the hit at frame 12 of a move running at 24 frames a second, the blow is due 0.5 seconds
  // from now; a rate that is not positive makes it due at once.
  m_hitTime = EngineSeconds() + FramesToSeconds(move, frames);
  PrepareDamage(own, a, distance);
  m_blowPending = true;
  m_running = true;
  m_actor->SetCloseCombatAttacking(true);
  // Sent last because the victim's answer may delete the attacker and this action with it; no
  // member may be touched afterwards.
  Tell(victim, AttackMessage, uword(m_kind));
  return true;
}

// With the attacker at x 0 and the victim at x -100, a is (1, 0, 0) and the distance 100, so
// vPosition lies at x 100 and vDirection points away from the victim.
void CCAttack::PrepareDamage(const ZVec3& attackerPos, const ZVec3& a, float distance) {
  m_damage = DamageInfo{};
  m_damage.rOwner = ZGEOM::RefOf(m_actor);
  m_damage.bUseHitZones = 0;
  m_damage.iKind = m_kind == Kick ? DAMAGE_BLOW_LOW : DAMAGE_BLOW_HEAD;
  // The victim's position mirrored through the attacker, at the attacker's height.
  m_damage.vPosition = attackerPos + a * distance;
  m_damage.vDirection = a;
  m_damage.fAmount = float(m_actor->GetCloseCombatDamage());
}

bool CCAttack::InReach(ZGEOM* victim) {
  ZMat3 mat;
  ZVec3 own{};
  m_actor->GetTransform(&mat, &own);
  // Height is left out, so only the horizontal distance counts, and a victim at exactly Reach is
  // missed.
  return Flat(own, PositionOf(victim)).LengthSq() < Reach * Reach;
}

bool CCAttack::Update(uword) {
  if (!m_blowPending || EngineSeconds() < m_hitTime) return true;
  // Cleared before the checks, so a blow that finds its victim gone or out of reach is spent too.
  m_blowPending = false;
  ZGEOM* victim = ZGEOM::GeomOf(m_target);
  if (!victim) return false;
  if (!InReach(victim)) return true;
  // The message refers to a local copy, which stays valid through the send even if the victim's
  // answer deletes this action.
  DamageInfo damage = m_damage;
  ZMsgRecord<DamageInfo> record(&damage);
  Tell(victim, DamageMessage, record.Data());
  return true;
}

bool CCAttack::Callback(uword) { return false; }

void CCAttack::End(uword) {
  if (!m_running) return;
  // Cleared before the message goes out, so an End called again during the answer returns at once.
  m_running = false;
  m_blowPending = false;
  m_actor->SetCloseCombatAttacking(false);
  Tell(m_actor, FinishedMessage, 0);
}

void CCAttack::Save(ZSaveGame* writer) {
  writer->Write(ZGEOM::RefOf(m_actor))->Write(m_target);
  // Animations are stored as ids, since their pointers mean nothing in another session.
  writer->Write(ZLNKOBJ::AnimToId(m_kick))->Write(ZLNKOBJ::AnimToId(m_punch));
  writer->Write(m_kind)->Write(m_hitTime)->Write(u8(m_blowPending ? 1 : 0));
  const DamageInfo& d = m_damage;
  writer->Write(d.rOwner)->Write(d.bUseHitZones)->Write(d.iKind)->Write(d.iSource);
  writer->Write(d.vPosition)->Write(d.vDirection)->Write(d.fAmount)->Write(d.iReserved);
}

void CCAttack::Load(ZLoadGame* reader) {
  // The attacker is the character loading the action.
  u32 attacker = 0;
  s32 kick = 0, punch = 0;
  u8 pending = 0;
  // The attacker's reference is read only to keep the stream in step with Save; m_actor stays as
  // constructed.
  reader->ReadRecord(&attacker, &m_target, &kick, &punch, &m_kind, &m_hitTime, &pending);
  DamageInfo& d = m_damage;
  reader->ReadRecord(&d.rOwner, &d.bUseHitZones, &d.iKind, &d.iSource);
  reader->Read(&d.vPosition);
  reader->Read(&d.vDirection);
  reader->ReadRecord(&d.fAmount, &d.iReserved);
  m_kick = ZLNKOBJ::AnimFromId(kick);
  m_punch = ZLNKOBJ::AnimFromId(punch);
  // Any stored kind other than Kick becomes Punch, which keeps m_kind within the values SetKind
  // accepts.
  if (m_kind != Kick) m_kind = Punch;
  m_blowPending = pending != 0;
  m_running = true;
}
