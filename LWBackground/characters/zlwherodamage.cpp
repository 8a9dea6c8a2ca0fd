// The hero's health: damage from projectiles, from damage records and from hard pushes, armour, the
// tutorial's gentler rule, dying, the death sequence and the respawn, and healing wounded squad
// members. Records are read only through ZMsgRecord<T>::From and copied; shooters, owners and
// weapons are GeomRefs that may no longer resolve.
#include <algorithm>

#include "LWBackground/teammember.h"
#include "LWBackground/zlwactor.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwhero.h"
#include "LWBackground/zplayerhud.h"
#include "engine/drawing/zragdollpool.h"
#include "engine/drawing/zrenderbasedll.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/eventsbase/zdamageinfo.h"
#include "engine/eventsbase/zprojectilehit.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsextend/zitemtemplateweapon.h"
#include "engine/geomsextend/zitemweapon.h"
#include "engine/geomsextend/zmovement.h"
#include "engine/geomsextend/zmovemodify.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zcoliline.h"
#include "engine/zstdlib/zmat3.h"

namespace {

// Entries of the hero's sound table (the order of its sound names).
constexpr int SoundDie = 0;
constexpr int SoundPain = 1;
constexpr int SoundColdPain = 2;
constexpr int SoundGiveHealthWords = 3;  // "*_Give_Health"
constexpr int SoundGiveHealth = 4;       // "*_GiveHealth"
constexpr int SoundPunch = 8;

constexpr u32 ZoneMask = 0xFF;
constexpr u32 ZoneArmoured = 1;
// A weapon of this template kind kills with a head or neck hit in multiplayer.
constexpr s32 HeadShotKind = 8;
// A damage record from another hero hitting the head outside multiplayer, when it counts hit zones.
constexpr float HeroHeadFactor = 10.0f;
constexpr float PainChance = 0.5f;
constexpr float ReactionInterval = 0.5f;
constexpr float DamageStampInterval = 0.3f;
constexpr s32 AnnouncerFirstHit = 12;
constexpr const char* BlowReactionAnim = "CC_Hit_Head_Front_01";
// Below this the impact leaves the hero dead.
constexpr float ImpactDeathHealth = 1.0f / 8192.0f;
constexpr float MaxDeathStrength = 250.0f;
constexpr float DeathImpulseScale = 0.02f;
constexpr float TutorialLowScale = 0.45f;
constexpr float TutorialLowBase = 0.05f;
constexpr float TutorialHighScale = 2.0f;
constexpr float PainPerShare = 5.0f;
constexpr float MultiplayerRespawnDelay = 5.0f;
constexpr float SinglePlayerDeadDelay = 3.0f;
// The team of the squad members the hero heals and the team role that earns the other charisma.
constexpr s32 SquadTeam = 2;
constexpr s32 CharismaHeal = 4;
constexpr s32 CharismaHealKeyed = 5;
constexpr s32 CharismaKeyedRole = 1;
constexpr float CharismaRaise = 50.0f;

bool OlderThan(ZTime stamp, float seconds) {
  return ZTimeSub(EngineNow(), stamp) > ZTimeSecondsToTicks(seconds);
}
bool IsBlow(s32 kind) { return kind >= DAMAGE_BLOW_HEAD && kind <= DAMAGE_BLOW_LOW; }

ZRagdollPool* RagdollPool() {
  ZRenderBaseDll* renderer = GetRenderModule();
  return renderer ? renderer->GetRagdollPool() : nullptr;
}

}  // namespace

// Health -----------------------------------------------------------------------------------------------

float ZLWHERO::ChangeHealth(float amount, u32 source, bool force) {
  if (m_tutorial && amount < 0.0f)
    amount *= m_health < m_maxHealth * 0.5f ? HealthFraction() * TutorialLowScale + TutorialLowBase
                                            : TutorialHighScale;
  return ChangeHealthAsGiven(amount, source, force);
}

float ZLWHERO::ChangeHealthAsGiven(float amount, u32 source, bool force) {
  const bool wasAlive = m_health > 0.0f;
  if (force || GodMode() == 0.0f) m_health += amount;
  m_health = std::min(m_health, m_maxHealth);
  ZPlayerHud* osd = GetPlayerHud();
  if (m_blood && amount < 0.0f && m_maxHealth > 0.0f) {
    m_pain += -amount / m_maxHealth * PainPerShare;
    if (osd) osd->SetFadeValue(m_pain);
  }
  // A kill is reported once: more damage to a body already dead scores nothing.
  if (wasAlive && m_health <= 0.0f && m_multiplayer && source) ReportKill(source);
  if (osd) osd->SetHealthFraction(HealthFraction());
  return m_health;
}

bool ZLWHERO::IsOwnTeamCharacter(ZGEOM* geom) const {
  auto* character = dynamic_cast<ZLNKOBJ*>(geom);
  TeamMember* theirs = character ? character->GetTeamMember() : nullptr;
  return theirs && GetTeam() && theirs->GetTeamId() == GetTeamId();
}

// The zone with its from-behind bit; the zone alone is the low byte.
u32 ZLWHERO::HitZone(const ZVec3& point, const ZVec3& direction) {
  u32 zone = 0;
  GetHitZone(&zone, point, direction);
  return zone;
}

float ZLWHERO::ZoneFactor(u32 zone) { return zone < u32(HitZoneCount) ? GetHitZoneFactor(int(zone)) : 1.0f; }

void ZLWHERO::PlaySound(int entry) {
  if (const u32 sound = m_sounds[size_t(entry)]) StartHeadSoundAtPos(sound);
}

void ZLWHERO::PlayPainSound(bool cold) {
  if (GodMode() != 0.0f || EngineRandomUnit() >= PainChance) return;
  PlaySound(cold ? SoundColdPain : SoundPain);
}

bool ZLWHERO::StampHitReaction() {
  if (!OlderThan(ZTime(m_timeStamps[1]), ReactionInterval)) return false;
  m_timeStamps[1] = u32(EngineNow());
  m_hitReactionPending = 1;
  return true;
}

void ZLWHERO::AnnounceFirstHit() {
  ZPlayerHud* osd = GetPlayerHud();
  if (!osd || osd->IsHitAnnounced()) return;
  osd->SetHitAnnounced(true);
  if (m_multiplayer) osd->PlayAnnouncer(AnnouncerFirstHit);
}

// Projectile hits --------------------------------------------------------------------------------------

void ZLWHERO::OnProjectileHit(uword payload) {
  const ZProjectileHitRecord* record = ZMsgRecord<ZProjectileHitRecord>::From(payload);
  if (!record || IsDead()) return;
  const ZProjectileHitRecord hit = *record;
  ZGEOM* shooter = GeomOf(hit.shooter);
  if (!shooter) {
    SysCom->SetSource(ZSRC)->Printf("Unable to locate shooting person!");
    return;
  }
  if (shooter == this || IsOwnTeamCharacter(shooter)) return;
  if (auto* hero = dynamic_cast<ZLWHERO*>(shooter)) hero->WatchAttacker(this);
  const u32 self = RefOf(this);
  TellFollowersOfDamage(hit.shooter);
  if (GeomOf(self) != this || IsDead()) return;  // a follower's script may have ended the hero
  auto* weapon = dynamic_cast<ZItemWeapon*>(GeomOf(hit.weapon));
  if (!weapon) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: Weapon no longer exists!");
    return;
  }
  ZItemTemplateWeapon* weaponTemplate = weapon->GetWeaponTemplate();
  if (!weaponTemplate) return;
  DragStart(nullptr);
  const ZVec3 point = hit.query ? hit.query->hitPoint : ZVec3{};
  const ZVec3 direction = hit.query ? hit.query->delta : ZVec3{};
  const u32 rawZone = HitZone(point, direction);
  const u32 zone = rawZone & ZoneMask;
  const ZVec3 apart = WorldPositionOf(shooter) - WorldPositionOf(this);
  // The squared distance goes where the weapon takes a distance, on purpose: other targets are hit
  // at the distance the shot travelled, the hero at its square, so beyond close range the hero
  // takes the ammunition's far damage. That keeps the hero alive in a fire fight as the game is
  // balanced; a plain distance would make every distant shooter far deadlier.
  float damage = weaponTemplate->GetDamage(weapon, apart.x * apart.x + apart.y * apart.y + apart.z * apart.z);
  if (zone == ZoneArmoured) {
    const float absorbed = std::min(damage, float(std::max(m_armour, 0)));
    m_armour -= s32(absorbed);
    damage -= absorbed;
  }
  float factor = ZoneFactor(zone);
  if (m_multiplayer && (zone == 2 || zone == 3) && weaponTemplate->GetType() == HeadShotKind) {
    damage = m_health;
    factor = 1.0f;
  }
  ChangeHealth(-(damage * factor), hit.shooter, false);
  if (m_health > 0.0f) {
    PlayZoneHitAnim(rawZone, false);
    StampHitReaction();
  } else {
    Die(point, direction, damage * factor);
    PlayZoneHitAnim(rawZone, true);
  }
  PlayPainSound(false);
  if (OlderThan(m_lastDamageTime, DamageStampInterval)) m_lastDamageTime = EngineNow();
  AnnounceFirstHit();
}

// Damage records ---------------------------------------------------------------------------------------

void ZLWHERO::OnDamageInfo(uword payload) {
  const DamageInfo* record = ZMsgRecord<DamageInfo>::From(payload);
  if (!record || IsDead()) return;
  const DamageInfo damage = *record;
  ZGEOM* owner = GeomOf(damage.rOwner);
  if (owner != this && IsOwnTeamCharacter(owner)) return;
  // A hit interrupts whatever action the hero is running.
  ClearActionTime();
  const bool blow = IsBlow(damage.iKind);
  if (blow) {
    PlaySound(SoundPunch);
    SpawnBlowEffect(damage.iKind);
  }
  const u32 rawZone = HitZone(damage.vPosition, damage.vDirection);
  const u32 zone = rawZone & ZoneMask;
  float factor = 1.0f;
  if (damage.bUseHitZones) {
    factor = zone == 2 && dynamic_cast<ZLWHERO*>(owner) && !m_multiplayer ? HeroHeadFactor : ZoneFactor(zone);
  }
  ChangeHealth(-(factor * damage.fAmount), damage.rOwner, false);
  // Only a hero whose health is gone dies: a record of no damage leaves it as it was.
  if (m_health <= 0.0f) {
    Die(damage.vPosition, damage.vDirection, damage.fAmount);
    return;
  }
  if (blow) {
    m_reactionAnim = BlowReactionAnim;
    m_hitReaction = 0.0f;
  } else {
    PlayPainSound(damage.iSource == 1);
    m_reactionAnim = ZoneHitAnim(rawZone);
  }
  // In the tutorial a blow visibly rocks the hero; elsewhere the reaction is only noted as pending.
  if (m_reactionAnim && StampHitReaction() && blow && m_tutorial)
    PlayAnimNamed(m_reactionAnim, LNKANIM_STARTNOW);
}

// Impacts ----------------------------------------------------------------------------------------------

void ZLWHERO::OnPushedByMover(ZMoveModify* record) {
  if (!record || record->strength <= ImpactMinStrength) return;
  const float seconds = SysInterface ? SysInterface->GetTimeDelta() : 0.0f;
  const ZVec3 moved = record->endPos - record->startPos;
  float speed = seconds > 0.0f ? moved.Length() / seconds : 0.0f;
  if (speed < ImpactMinSpeed) speed = 0.0f;
  ChangeHealth(-(speed * record->strength * ImpactDamageScale), RefOf(record->mover), true);
  if (m_health < ImpactDeathHealth) Die(WorldPositionOf(this), moved, speed);
}

// Dying and respawning ----------------------------------------------------------------------------------

void ZLWHERO::Die(const ZVec3& hitPoint, const ZVec3& direction, float strength) {
  if (IsDead()) return;
  m_deathPoint = hitPoint;
  m_deathDirection = direction;
  m_deathImpulse = std::min(strength, MaxDeathStrength) * DeathImpulseScale;
  CancelAction();  // the engine's dying step: the hand action and the movement state let go
  SetFlag(FlagDead, true);
  m_dyingPending = 1;
  CancelHandAction();
  StopAllAnimJobs();
  LockControl();
}

void ZLWHERO::StartDeath() {
  m_dyingPending = 0;
  SysCom->SetSource(ZSRC)->Printf("Hero died");
  PlaySound(SoundDie);
  SendToGeom(GeomOf(m_propertyRef), EngineMessageId("coolioOUT"), 0);
  DisableCollision();  // the body no longer blocks anyone until the respawn
  SetDeathTime(EngineSeconds(), 0.0f);
  DropDeathItem();
  if (m_multiplayer) {
    ReceiveMessage(EngineMessageId("MSG_REMOVEALLFROMINVENTORY"), 0, this);
    m_respawnDelay = MultiplayerRespawnDelay;
  } else {
    SendToGeom(ZLWGameData::FindNamed("LevelController"), EngineMessageId("Msg_Music_HeroDead"), 0);
    m_respawnDelay = SinglePlayerDeadDelay;
  }
}

void ZLWHERO::Respawn() {
  if (!IsDead()) return;
  // The death start raised the collision block; a hero brought back before it ran has none to lower.
  const bool deathStarted = m_dyingPending == 0;
  const u32 self = RefOf(this);
  ReceiveMessage(EngineMessageId("Msg_ResetControls"), 0, this);
  if (GeomOf(self) != this) return;  // its script may end the hero
  ActivateRagdoll(false, 0);
  if (ZRagdollPool* ragdolls = RagdollPool()) {
    ragdolls->SetFlymo(ZRagdollPool::DefaultFlymo);
    ragdolls->SetExtraControl(0, 0.0f);
  }
  if (m_multiplayer) {
    GiveMultiplayerInventory();
    if (ZLWGameData::Get())
      for (int player = 0; player < MaxPlayers; player++)
        if (ZPlayerHud* osd = ZPlayerHud::OfPlayer(player)) osd->RemoveSquadIcon(this);
  }
  SetControlFlags(0);
  m_dyingPending = 0;
  m_deathTime = 0.0f;
  m_reactionAnim = nullptr;
  m_health = m_maxHealth;
  if (ZPlayerHud* osd = GetPlayerHud()) osd->SetHealthFraction(1.0f);
  SetMovement(ZMovement::TypeStand);
  if (deathStarted && GetCollisionDisableCount() > 0) EnableCollision();
  if (GetControlLockCount() > 0) UnlockControl();
  CloseDeadMenu();
}

// Healing ----------------------------------------------------------------------------------------------

void ZLWHERO::HealWounded(ZGEOM* geom) {
  auto* actor = dynamic_cast<ZLWActor*>(geom);
  if (!actor) {
    const char* name = geom ? geom->GetName() : nullptr;
    SysCom->SetSource(ZSRC)->Printf("WARNING: ZLWHERO::HealWounded %s is not a class ZLWActor",
                                    name ? name : "<none>");
    return;
  }
  actor->SetHitPoints(actor->GetMaxHitPoints());
  PlaySound(SoundGiveHealth);
  PlaySound(SoundGiveHealthWords);
  TeamMember* team = actor->GetTeam();
  ZPlayerHud* osd = GetPlayerHud();
  if (team && team->GetTeamId() == SquadTeam && osd) {
    ZVec3 position = WorldPositionOf(actor);
    position.y += CharismaRaise;
    const bool keyed = team->GetRole() == CharismaKeyedRole;
    osd->CharismaAddExperience(keyed ? CharismaHealKeyed : CharismaHeal, position, 1, -1);
  }
  actor->SetSquadStatus(0, true, this, 0.0f);
}
