// The game actor's hits, damage, death and revival. A hit (a projectile's "ProjectileHit" or a
// "DamageInfo" record) becomes damage weighted by the zone it struck, a corpse push, a hit reaction
// and an "SE_ProjectileHit" report that the actor hands itself; its script lowers the hit points and
// starts the death. Records are read only through ZMsgRecord<T>::From and copied; the owner, the
// shooter and the weapon are GeomRefs that may no longer resolve, and then count as none.
#include <strings.h>

#include <cmath>
#include <limits>

#include "LWBackground/effectspawn.h"
#include "LWBackground/se_projectilehit.h"
#include "LWBackground/zlwactor.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zplayerhud.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/eventsbase/zdamageinfo.h"
#include "engine/eventsbase/zprojectilehit.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zitemtemplateammo.h"
#include "engine/geomsextend/zitemtemplateweapon.h"
#include "engine/geomsextend/zitemweapon.h"
#include "engine/geomsextend/zplayer.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zcoliline.h"
#include "engine/zstdlib/zmat3.h"

namespace {

// Voice categories of the speech table.
constexpr s32 VoicePain = 1;
constexpr s32 VoiceDie = 2;
constexpr s32 VoicePunch = 3;
constexpr float PainChance = 0.91f;
// Corpse pushes by damage kind.
constexpr float ExplosionPush = 4.0f;
constexpr float ShotPush = 0.6f;
constexpr float OtherPush = 0.2f;
constexpr int RagdollMode = 1;
// The effect table's close-combat hit; it shows 20 below the bone struck.
constexpr u32 BlowEffectKey = 220;
constexpr float BlowEffectDrop = 20.0f;
// The fitted-animation test's distances.
constexpr float FitAhead = 50.0f;
constexpr float FitBelow = -130.0f;
constexpr u32 ZoneMask = 0xFF;
// The multiplayer head shot: a rifle firing this ammunition kills outright.
constexpr s32 HeadShotAmmoType = 5;
constexpr s32 AnnouncerFirstHit = 12;

bool IsMultiplayer() { return SysInterface && SysInterface->MultiplayerMode != 0; }
bool IsBlow(s32 kind) { return kind >= DAMAGE_BLOW_HEAD && kind <= DAMAGE_BLOW_LOW; }

// Toward zero, held to 32 bits (NaN gives 0): damage from outside may be any float.
s32 SaturatingInt(float value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483648.0f) return std::numeric_limits<s32>::max();
  if (value <= -2147483648.0f) return std::numeric_limits<s32>::min();
  return s32(value);
}

s32 ReactionOfZone(u32 zone) {
  switch (zone) {
    case 1:
      return HITREACTION_TORSO;
    case 2:
      return HITREACTION_HEAD;
    case 5:
      return HITREACTION_LEFTARM;
    case 6:
      return HITREACTION_LEFTLEG;
    case 8:
      return HITREACTION_RIGHTARM;
    case 9:
      return HITREACTION_RIGHTLEG;
    default:
      return HITREACTION_NONE;
  }
}

float CorpsePush(s32 kind) {
  if (kind == DAMAGE_EXPLOSION) return ExplosionPush;
  return kind == DAMAGE_WEAPON_SHOT ? ShotPush : OtherPush;
}

// The fourteen hit animations of a set, in the set's order: the shoulder and leg pairs (front, then
// back), then the torso pair three times.
constexpr const char* HitAnimNames[ZLWHitAnimSet::AnimCount] = {
    "Hit_Shoulder_Front_Left", "Hit_Shoulder_Back_Left", "Hit_Shoulder_Front_Right",
    "Hit_Shoulder_Back_Right", "Hit_Leg_Front_Left",     "Hit_Leg_Back_Left",
    "Hit_Leg_Front_Right",     "Hit_Leg_Back_Right",     "Hit_Torso_Front",
    "Hit_Torso_Back",          "Hit_Torso_Front",        "Hit_Torso_Back",
    "Hit_Torso_Front",         "Hit_Torso_Back"};
constexpr int TorsoFallback = 12;

// The set's slot of the zone's front animation (the back one follows it).
int HitAnimSlot(u32 zone) {
  switch (zone) {
    case 0:
    case 4:
    case 5:
      return 0;
    case 7:
    case 8:
      return 2;
    case 6:
      return 4;
    case 9:
      return 6;
    case 1:
      return 8;
    default:
      return TorsoFallback;
  }
}

bool SameName(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b ? b : "") == 0; }

}  // namespace

// Hits -------------------------------------------------------------------------------------------------

void ZLWActor::OnProjectileHit(uword payload) {
  const ZProjectileHitRecord* hit = ZMsgRecord<ZProjectileHitRecord>::From(payload);
  if (!hit || !hit->query) return;
  const ZVec3 point = hit->query->hitPoint;
  const ZVec3 direction = hit->query->delta;
  u32 zone = 0;
  GetHitZone(&zone, point, direction);
  ZGEOM* weapon = GeomOf(hit->weapon);
  if (!weapon) return;
  // The damage is the firing weapon's template's: a geom that is no weapon deals none.
  auto* weaponItem = dynamic_cast<ZItemWeapon*>(weapon);
  ZItemTemplateWeapon* weaponTemplate = weaponItem ? weaponItem->GetWeaponTemplate() : nullptr;
  if (!weaponTemplate) return;
  float amount = GetHitZoneFactor(int(zone & ZoneMask)) * weaponTemplate->GetDamage(weapon, hit->travelled);
  const u32 z = zone & ZoneMask;
  if (IsMultiplayer() && (z == 2 || z == 3) && weaponTemplate->GetType() == ZItemTemplateWeapon::Rifle) {
    ZItemTemplateAmmo* ammo = weaponTemplate->GetAmmoTemplate(0);
    if (ammo && ammo->GetType() == HeadShotAmmoType) amount = float(m_hitPoints);
  }
  DamageInfo damage;
  damage.rOwner = hit->shooter;
  damage.bUseHitZones = 0;
  const s32 kind = weaponTemplate->GetType();
  damage.iKind = kind == ZItemTemplateWeapon::PumpGun || kind == ZItemTemplateWeapon::ShotGun
                     ? DAMAGE_WEAPON_SHOT
                     : DAMAGE_PLAIN;
  damage.iSource = hit->weapon;
  damage.vPosition = point;
  damage.vDirection = direction;
  damage.fAmount = amount;
  TakeDamage(damage);
}

void ZLWActor::OnDamageInfo(uword payload) {
  const DamageInfo* damage = ZMsgRecord<DamageInfo>::From(payload);
  if (!damage) return;
  const DamageInfo copy = *damage;
  TakeDamage(copy);
}

void ZLWActor::TakeDamage(const DamageInfo& damage) {
  if (NoDamage() || (NoDamageFriendly() && GetTeamId() == 0)) return;
  PushCorpse(damage);
  ZGEOM* owner = GeomOf(damage.rOwner);
  if (!owner) SysCom->SetSource(ZSRC)->Printf("WARNING: No damage owner. Score will not be given");
  if (IsBlow(damage.iKind) && !TakeBlow(damage)) return;
  const u32 zone = WeightedZone(damage, owner);
  const u32 z = zone & ZoneMask;
  const float amount = damage.bUseHitZones ? damage.fAmount * GetHitZoneFactor(int(z)) : damage.fAmount;
  SE_ProjectileHit report;
  report.vPosition = damage.vPosition;
  report.vDirection = damage.vDirection;
  report.iDamage = SaturatingInt(amount);
  report.rOwner = damage.rOwner;
  report.iKind = damage.iKind;
  report.iReaction = ReactionOfZone(z);
  report.iHitAnim = AnimToOffset(ChooseHitAnim(damage, zone));
  {
    ZMsgRecord<SE_ProjectileHit> sent(&report);
    const u32 self = RefOf(this);
    ReceiveMessage(Ids().seProjectileHit, sent.Data(), this);
    // The report's receivers may have deleted the actor.
    if (!RefAlive(self)) return;
  }
  VoiceDamage(damage.iKind);
  AnnounceHit();
}

void ZLWActor::PushCorpse(const DamageInfo& damage) {
  if (m_hitPoints != 0 || IsAlive() || !ActivateRagdoll(true, RagdollMode)) return;
  ApplyRagdollImpulse(damage.vPosition, damage.vDirection, CorpsePush(damage.iKind));
}

bool ZLWActor::TakeBlow(const DamageInfo& damage) {
  if (const u32 punch = GetSpeechSound(VoicePunch)) StartHeadSoundAtPos(punch);
  if (m_flags & FlagCloseCombatImmune) return false;
  SpawnBlowEffect(damage.iKind);
  return true;
}

// The hit effect shows at the head for a blow at the head, at the pelvis for one aimed low; the
// third kind of blow names no bone and shows none.
void ZLWActor::SpawnBlowEffect(s32 kind) {
  int bone = -1;
  if (kind == DAMAGE_BLOW_HEAD) bone = GetHeadBone();
  if (kind == DAMAGE_BLOW_LOW) bone = GetPelvisBone();
  if (bone < 0) return;
  ZMat3 boneMat;
  ZVec3 bonePos{};
  GetBoneMatrix(bone, &boneMat, &bonePos);
  bonePos.z -= BlowEffectDrop;
  ZMat3 mat;
  ZVec3 pos{};
  GetWorldMatPos(&mat, &pos);
  const ZVec3 worldPos = LocalToWorldPoint(bonePos);
  ZMat3 worldMat;
  Mat3MultiplyTo(worldMat, boneMat, mat);
  SpawnEffectGroup(BlowEffectKey, worldMat, worldPos);
}

// Only players score head zones: anyone else's hit there counts as the torso.
u32 ZLWActor::WeightedZone(const DamageInfo& damage, ZGEOM* owner) {
  u32 zone = 0;
  GetHitZone(&zone, damage.vPosition, damage.vDirection);
  const u32 z = zone & ZoneMask;
  if ((z == 2 || z == 3) && owner && !owner->IsKindOf(ZPlayer::TypeId)) zone = (zone & ~ZoneMask) | 1;
  return zone;
}

// A blow first tries the head hit facing the blow, where its movement fits.
const ZAnimRecord* ZLWActor::ChooseHitAnim(const DamageInfo& damage, u32 zone) {
  const ZAnimRecord* anim = nullptr;
  if (damage.iKind == DAMAGE_BLOW_HEAD || damage.iKind == DAMAGE_BLOW_LOW) {
    if (const ZAnimRecord* blow = FindAnim("CC_Hit_Head_Front_01")) {
      ZMat3 mat;
      ZVec3 pos{};
      GetTransform(&mat, &pos);
      Mat3FromDirection(mat, &damage.vDirection, nullptr);
      PlaceAt(mat, pos);
      if (CanPlayMovingAnim(blow, 0.0f, 0.0f, mat, pos, FitAhead, FitBelow)) anim = blow;
    }
  }
  if (!anim) anim = GetHitAnim(zone);
  return m_mannedGun ? nullptr : anim;
}

void ZLWActor::VoiceDamage(s32 kind) {
  if (m_hitPoints > 0 && IsAlive()) {
    const bool pain = EngineRandomUnit() > PainChance;
    if (pain || IsBlow(kind)) PlayVoice(VoicePain);
    return;
  }
  if (IsSpeechEnabled()) PlayVoice(EngineRandomUnit() > 0.5f ? VoiceDie : VoicePain);
  StopSpeech();
}

void ZLWActor::AnnounceHit() {
  if (!IsMultiplayer()) return;
  ZPlayerHud* osd = GetPlayerHud();
  if (!osd || osd->IsHitAnnounced()) return;
  osd->SetHitAnnounced(true);
  osd->PlayAnnouncer(AnnouncerFirstHit);
}

// Hit animations -----------------------------------------------------------------------------------------

void ZLWActor::SetupHitAnims() {
  ZLWGameData* data = ZLWGameData::Get();
  if (!data) return;
  const char* first = GetAnimSet1Name();
  const char* second = GetAnimSet2Name();
  std::vector<ZLWHitAnimSet>& sets = data->hitAnimSets;
  for (size_t i = 0; i < sets.size(); i++) {
    if (SameName(sets[i].setNames[0], first) && SameName(sets[i].setNames[1], second)) {
      m_hitAnimSet = s32(i);
      return;
    }
  }
  ZLWHitAnimSet set;
  set.setNames[0] = first ? first : "";
  set.setNames[1] = second ? second : "";
  for (int i = 0; i < ZLWHitAnimSet::AnimCount; i++) set.anims[i] = FindAnim(HitAnimNames[i]);
  sets.push_back(set);
  m_hitAnimSet = s32(sets.size() - 1);
}

const ZAnimRecord* ZLWActor::GetHitAnim(u32 zone) {
  ZLWGameData* data = ZLWGameData::Get();
  if (!data || m_hitAnimSet < 0 || size_t(m_hitAnimSet) >= data->hitAnimSets.size()) return nullptr;
  const ZLWHitAnimSet& set = data->hitAnimSets[size_t(m_hitAnimSet)];
  // From behind the front animation, else the back one.
  const int side = (zone & ZIKLNKOBJ::HitFromBehind) ? 0 : 1;
  const ZAnimRecord* anim = set.anims[HitAnimSlot(zone & ZoneMask) + side];
  return anim ? anim : set.anims[TorsoFallback + side];
}

// Death and revival ------------------------------------------------------------------------------------

void ZLWActor::OnDieMessage(const ZVec3& hitPos, const ZVec3& hitDir, s32 value, u32 killerRef) {
  if (!IsAlive()) return;
  CountDeath(killerRef);
  ZActor::OnDieMessage(hitPos, hitDir, value, killerRef);
  SetGameFlag(false);
  DropWeapons();
  if (ActivateRagdoll(true, RagdollMode)) {
    ApplyRagdollImpulse(hitPos, hitDir, 2.0f * float(value));
    return;
  }
  PlayDieAnim(hitDir);
}

// A killer that is gone counts as none.
void ZLWActor::CountDeath(u32 killerRef) {
  ZPlayerHud* hud = GetPlayerHud();
  if (!hud) return;
  ZGEOM* killer = killerRef ? GeomOf(killerRef) : nullptr;
  auto* actor = dynamic_cast<ZLWActor*>(killer);
  if (!killer) {
    hud->CountDeathStat3();
  } else if (!actor) {
    hud->CountDeathStat1();
  } else if (actor->GetTeamId() == 0) {
    hud->CountDeathStat2();
  }
}

// Pushed along its facing the actor falls backwards, against it forwards.
void ZLWActor::PlayDieAnim(const ZVec3& hitDir) {
  ZMat3 mat;
  ZVec3 pos{};
  GetTransform(&mat, &pos);
  const bool backwards = Vec3Dot(hitDir, mat.r[0]) > 0.0f;
  const bool first = EngineRandomUnit() > 0.5f;
  // The die animations are kept as Die_Forward, Die_Forward_01, Die_Backwards, Die_Backwards_01,
  // Die_On_Spot.
  const ZAnimRecord* anim = OffsetToAnim(m_dieAnims[(backwards ? 2 : 0) + (first ? 0 : 1)]);
  if (!anim) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: Unable to play die anim for %s", GetShownName());
    return;
  }
  if (!CanPlayMovingAnim(anim, 0.0f, 0.0f, mat, pos, FitAhead, FitBelow)) anim = OffsetToAnim(m_dieAnims[4]);
  PlayAnimSimple(anim, LNKANIM_STARTNOW);
}

void ZLWActor::Revive() {
  ZActor::Revive();
  ActivateRagdoll(false, RagdollMode);
  SetGameFlag(true);
  CreateWeapons();
}
