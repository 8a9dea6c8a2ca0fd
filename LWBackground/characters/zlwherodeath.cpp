// The hero's side of being hurt that is not arithmetic: hit reactions and the close-combat effect, the
// news of damage and kills, the dead frames with the ragdoll, what a death drops and a respawn gives
// back, the dead menu's closing, the attacker watch, the fire button's use of throwables, knives and
// first-aid kits, and first aid given to wounded squad members. Every object reached is found again
// by GeomRef at its use.
#include <cstring>

#include "LWBackground/effectspawn.h"
#include "LWBackground/teammember.h"
#include "LWBackground/zlwactor.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwhero.h"
#include "LWBackground/zlwinventorycontroller.h"
#include "LWBackground/zplayerhud.h"
#include "engine/Skein_Engine/zscripteventsender.h"
#include "engine/drawing/zbonemodifybase.h"
#include "engine/drawing/zragdollpool.h"
#include "engine/drawing/zrenderbasedll.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/eventsbase/zdamageinfo.h"
#include "engine/eventsbase/zgeominventory.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zhandaction.h"
#include "engine/geomsextend/zitem.h"
#include "engine/geomsextend/zitemtemplate.h"
#include "engine/geomsextend/zitemtemplateweapon.h"
#include "engine/geomsextend/zitemweapon.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zcoliline.h"
#include "engine/zwindows/zwindows.h"

namespace {

// The bones the close-combat effect shows at, by blow kind, and how far below them.
constexpr int BlowHeadBone = 23;
constexpr int BlowThirdBone = 1;
constexpr int BlowLowBone = 2;
constexpr float BlowEffectDrop = 20.0f;
constexpr u32 BlowEffectKey = 220;
// The ground line of the dead frame: from above the hero straight down.
constexpr float GroundLineRaise = 200.0f;
constexpr float GroundLineLength = 2000.0f;
constexpr uword GroundClassMask = 1;
constexpr uword GroundSurfaces = uword(-1);
constexpr u8 GroundMarked = 1;
constexpr int RagdollMode = 1;
constexpr const char* FallAnim = "Die_Forward";
constexpr float AnimFrameSeconds = 0.04f;
// The attacker watch: the time after which a victim still alive is announced, and the announcement.
constexpr float AttackerWatchSeconds = 1.0f;
constexpr s32 AnnouncerVictimAlive = 17;
// Hold kinds of weapon templates.
constexpr s32 HoldKnife = 8;
constexpr s32 HoldGrenade = 11;
constexpr s32 HoldMolotov = 12;
// The first-aid kits the fire button uses, in the order of their hand actions.
constexpr const char* KitNames[] = {"FirstAid_Small", "FirstAid_Medium", "FirstAid_Large"};
constexpr const char* LargeKitName = "FirstAid_Large";
constexpr size_t LargeKitCompared = 15;
constexpr const char* DeadMenuName = "rDEADMENU";

ZRagdollPool* RagdollPool() {
  ZRenderBaseDll* renderer = GetRenderModule();
  return renderer ? renderer->GetRagdollPool() : nullptr;
}

const char* TemplateName(ZItem* item) {
  ZItemTemplate* itemTemplate = item ? item->GetTemplate() : nullptr;
  return itemTemplate ? itemTemplate->GetName() : nullptr;
}

// The kit's index in KitNames; -1 for any other item.
int KitIndex(ZItem* item) {
  const char* name = TemplateName(item);
  for (int i = 0; name && i < int(std::size(KitNames)); i++)
    if (std::strcmp(name, KitNames[i]) == 0) return i;
  return -1;
}

bool IsLargeKit(ZItem* item) {
  const char* name = TemplateName(item);
  return name && std::strncmp(name, LargeKitName, LargeKitCompared) == 0;
}

// Released from any owner and deleted.
void DeleteItem(ZItem* item) {
  const u32 ref = ZGEOM::RefOf(item);
  item->AttachToOwner(0, nullptr, true);
  if (ZGEOM::RefAlive(ref)) item->GetNode()->Delete();
}

}  // namespace

// Reactions ----------------------------------------------------------------------------------------------

const char* ZLWHERO::ZoneHitAnim(u32 rawZone) {
  return HitAnimName({u8(rawZone & 0xFF), u8((rawZone & HitFromBehind) ? 0 : 1)});
}

void ZLWHERO::PlayZoneHitAnim(u32 rawZone, bool death) {
  const char* name = ZoneHitAnim(rawZone);
  if (!name) return;
  if (!death) m_reactionAnim = name;
  PlayAnimNamed(name, LNKANIM_STARTNOW);
}

void ZLWHERO::SpawnBlowEffect(s32 kind) {
  const int bone = kind == DAMAGE_BLOW_HEAD  ? BlowHeadBone
                   : kind == DAMAGE_BLOW_LOW ? BlowLowBone
                                             : BlowThirdBone;
  ZMat3 boneMat;
  ZVec3 bonePos{};
  GetBoneMatrix(bone, &boneMat, &bonePos);
  ZMat3 mat;
  ZVec3 pos{};
  GetWorldMatPos(&mat, &pos);
  ZVec3 worldPos = LocalToWorldPoint(bonePos);
  worldPos.y -= BlowEffectDrop;
  ZMat3 worldMat;
  Mat3MultiplyTo(worldMat, boneMat, mat);
  SpawnEffectGroup(BlowEffectKey, worldMat, worldPos);
}

// News of damage ------------------------------------------------------------------------------------------

void ZLWHERO::TellFollowersOfDamage(u32 shooter) {
  ZScriptEventSender event("HeroTakingDamage", {RefOf(this), shooter}, ZScriptEventSender::Name::Own);
  for (int i = 0; i < m_followerCount; i++)
    if (ZLWActor* follower = GetFollower(i)) event.SendTo(follower, this);
}

void ZLWHERO::ReportKill(u32 source) {
  ZGEOM* controller = ZLWGameData::FindNamed("GameController");
  if (!controller) return;
  ZScriptEventSender("MSG_MP_KILL", {source, RefOf(this), 0u}, ZScriptEventSender::Name::Own)
      .SendTo(controller, this);
}

// Dead frames ---------------------------------------------------------------------------------------------

// The ragdoll holds the body, has handed it back at rest, or the fall animation carries it.
bool ZLWHERO::IsRagdollRunning() {
  ZBoneModifyBase* bones = GetBoneModifier();
  if (bones && (bones->IsRagdollActive() || bones->IsRagdollDone())) return true;
  return IsPlayingAnim(FallAnim, 0);
}

// The extra ragdoll's particles rest on the ground found below the hero.
void ZLWHERO::MarkRagdollGround() {
  ZRagdollPool* ragdolls = RagdollPool();
  ZEngineDataBase* database = EngineDataBase();
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  if (!ragdolls || !root) return;
  ZColiLine line;
  line.start = WorldPositionOf(this);
  line.start.y += GroundLineRaise;
  line.delta = {0.0f, -GroundLineLength, 0.0f};
  if (root->CollideQueryWithRenderer(&line, 0, GroundClassMask, GroundSurfaces, 1, 1))
    ragdolls->SetExtraControl(GroundMarked, line.hitPoint.y);
}

void ZLWHERO::DeadFrame() {
  if (IsRagdollRunning()) return;
  MarkRagdollGround();
  if (ZRagdollPool* ragdolls = RagdollPool()) ragdolls->SetFlymo(DeadFlymo);
  if (!ActivateRagdoll(true, RagdollMode) && m_multiplayer) {
    // Without a ragdoll the body falls by animation, and the respawn waits for it to end.
    if (const ZAnimRecord* fall = FindAnim(FallAnim))
      m_respawnDelay = float(fall->LastFrame() - fall->FirstFrame()) * AnimFrameSeconds;
    PlayAnimNamed(FallAnim, LNKANIM_STARTNOW);
  }
  ApplyRagdollImpulse(m_deathPoint, m_deathDirection, m_deathImpulse);
}

void ZLWHERO::DropDeathItem() {
  ZItem* held = GetFirstHandItem();
  if (!held) return;
  const u32 ref = RefOf(held);
  ThrowItem(held);
  ZLWGameData* data = ZLWGameData::Get();
  if (m_multiplayer && data && GeomOf(ref)) data->AddLooseWeapon(GeomOf(ref));
}

// Respawning ---------------------------------------------------------------------------------------------

void ZLWHERO::CloseDeadMenu() {
  ZWINDOWS* windows = GetWindowSystem();
  ZGEOM* menu = ZLWGameData::FindNamed(DeadMenuName);
  if (!windows || !menu) return;
  const std::vector<u32>& stack = windows->GetWindowStack();
  if (!stack.empty() && stack.back() == RefOf(menu)) windows->PopWindow();
}

// Attacker watch ----------------------------------------------------------------------------------------

void ZLWHERO::WatchAttackerStep() {
  if (!m_attacker || ZTimeSub(EngineNow(), m_attackerTime) <= ZTimeSecondsToTicks(AttackerWatchSeconds))
    return;
  auto* victim = dynamic_cast<ZCTRLIKLNKOBJ*>(GeomOf(m_attacker));
  m_attacker = 0;
  ZPlayerHud* osd = GetPlayerHud();
  if (victim && !victim->IsDead() && osd) osd->PlayAnnouncer(AnnouncerVictimAlive);
}

// The fire button's items ----------------------------------------------------------------------------------

bool ZLWHERO::FirstAidStep() {
  ZItem* item = GetFirstHandItem();
  if (!IsFirePressed() || !item) return false;
  if (auto* weapon = dynamic_cast<ZItemWeapon*>(item)) {
    ZItemTemplateWeapon* weaponTemplate = weapon->GetWeaponTemplate();
    const s32 hold = weaponTemplate ? weaponTemplate->GetType() : -1;
    if ((hold == HoldGrenade || hold == HoldMolotov) && weapon->GetAmmoLeft() > 0)
      return weapon->IsChambered() && m_fireTap && StartHeroHandAction(HandActionThrow);
    if (hold == HoldKnife) return MayStrike() && StartHeroHandAction(HandActionKnife);
    return false;
  }
  const int kit = KitIndex(item);
  if (kit < 0) return false;
  bool started = false;
  if (!GetHandActionType()) {
    m_lastDroppedItem = RefOf(item);
    started = StartHeroHandAction(HandActionFirstAidSmall + kit);
  }
  ClearFirePressed();
  return started;
}

bool ZLWHERO::MayStrike() { return !(GetControlFlags() & (FlagSwimming | FlagMountedGun)); }

bool ZLWHERO::StartHeroHandAction(s32 type) {
  if (GetHandActionType()) return false;
  ZHandAction* action = CreateHandAction(type);
  return action && StartHandAction(action);
}

// Healing squad members ----------------------------------------------------------------------------------

bool ZLWHERO::IsHealCandidate(ZLWActor* actor) {
  if (!actor) return false;
  if (actor->GetSquadStatus() == SquadStatusWounded) return true;
  TeamMember* team = actor->GetTeam();
  return !actor->IsDead() && team && team->GetTeamId() == 2 &&
         actor->GetHitPoints() < actor->GetMaxHitPoints();
}

ZItem* ZLWHERO::FindLargeKit(bool* held) {
  ZItem* hand = GetFirstHandItem();
  *held = IsLargeKit(hand);
  if (*held) return hand;
  ZGEOM_Inventory* inventory = GetInventoryGroup();
  SMALLREFTAB* items = inventory ? inventory->GetItemTable() : nullptr;
  for (int i = 0; items && i < items->GetCount(); i++) {
    auto* item = dynamic_cast<ZItem*>(GeomOf(u32(items->GetAt(i))));
    if (IsLargeKit(item)) return item;
  }
  return nullptr;
}

// A kit used on someone else is gone: out of the hand or out of the inventory, and deleted.
void ZLWHERO::UseLargeKit(ZItem* kit, bool held) {
  const u32 ref = RefOf(kit);
  if (held) {
    GetFirstHand()->DetachItem(this);
    GetFirstHand()->Reset();
    kit->SetState(IS_ACTIVATE, nullptr);
  } else {
    ReceiveMessage(EngineMessageId("MSG_REMOVEITEMFROMINVENTORY"), ref, this);
  }
  if (auto* left = dynamic_cast<ZItem*>(GeomOf(ref))) DeleteItem(left);
}

void ZLWHERO::GiveHealthStep(ZLWActor* candidate, float distance) {
  if (!candidate) return;
  bool held = false;
  ZItem* kit = FindLargeKit(&held);
  if (!kit && !m_tutorial) return;
  OfferContextAction(ContextGiveHealth, distance);
  if (m_contextKind != ContextGiveHealth || !IsActionButton()) return;
  if (ZPlayerHud* osd = GetPlayerHud()) osd->CountHeroStat();
  const u32 patient = RefOf(candidate);
  if (kit) UseLargeKit(kit, held);
  if (ZGEOM* actor = GeomOf(patient)) HealWounded(actor);
  ClearFirePressed();
}
