// The action control map handing its control state over (HUD wheel and squad orders, aiming helper,
// hero, game camera), the aim stance by the weapon in hand, and the single-player cheats.
#include <cmath>

#include "LWBackground/lwcamera1.h"
#include "LWBackground/zactioncontrolmap.h"
#include "LWBackground/zcamhelper.h"
#include "LWBackground/zgameosd.h"
#include "LWBackground/zlwcheats.h"
#include "LWBackground/zlwhero.h"
#include "LWBackground/zonscreendisplay.h"
#include "LWBackground/zrepositioncharacter.h"
#include "engine/drawing/zragdollpool.h"
#include "engine/drawing/zrenderbasedll.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsextend/zcontrolword.h"
#include "engine/geomsextend/ziklnkobj.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsysinterface.h"

namespace {

constexpr float Pi = 3.1415927f;
constexpr float SegmentOffset = 0.3926991f;  // pi/8: segment 0 is centred on the right
constexpr float InputScale = 0.007874016f;   // 1/127

// The aim kind and stance a weapon kind gives (stance -1: unchanged); the aim kind in precision aim.
struct AimRow {
  s32 aimKind;
  s32 precisionKind;
  s32 stance;
  s32 precisionStance;
};
constexpr AimRow AimRows[] = {
    {0, 11, -1, -1},  // 0-2: no weapon, knife, pistol
    {0, 11, -1, -1}, {0, 11, -1, -1}, {1, 1, -1, -1},  {1, 1, -1, -1}, {3, 3, -1, -1}, {2, 2, -1, -1},
    {2, 2, -1, -1},  {4, 4, 2, 3},    {5, 5, 10, 10},  {6, 6, -1, -1}, {0, 7, -1, -1}, {8, 8, 6, 6},
    {8, 8, 6, 6},    {0, 11, 9, 9},   {0, 12, -1, -1}, {9, 9, 8, 8},
};
constexpr s32 MountedKind = 9;

// The ragdoll pool, which keeps the flymo and nailgun values.
ZRagdollPool* RagdollPool() {
  ZRenderBaseDll* renderer = GetRenderModule();
  return renderer ? renderer->GetRagdollPool() : nullptr;
}

}  // namespace

// Handing over ------------------------------------------------------------------------------------------

void ZGEOM_ZActionControlMap::ApplyControlState(const Links& links) {
  m_c.m_cBlockMoves = 0;
  if (links.hud) ApplyWheel(links.hud);
  if (links.helper) ApplyToHelper(links.helper);
  if (links.hero) ApplyToHero(links.hero);
  if (links.camera) ApplyToCamera(links.camera);
  if (links.helper) {
    links.helper->SetPrecisionAim(m_c.m_cPrecisionAim != 0);
    links.helper->SetStrafe(m_c.m_cStrafe != 0);
  }
  if (m_c.m_cInventoryWheelMode) m_c.m_cHoldFire = m_c.m_cTapFire = m_c.m_cUse = 0;
  if (links.hero) {
    links.hero->SetFirePressed(m_c.m_cHoldFire != 0);
    links.hero->SetFireTap(m_c.m_cTapFire != 0);
    links.hero->SetActionButton(m_c.m_cUse != 0);
  }
  if (links.hud) GiveSquadOrders(links.hud, links.hero);
  if (m_c.m_cJump && links.camera) links.camera->NextTestCamTarget();
}

// The wheel opens on the second frame of holding; after it closed, movement waits a moment so that
// the direction that pointed it does not walk the hero. The mouse keeps the wheel open only while it
// is held: letting go closes it once, and its choice is handed over once.
void ZGEOM_ZActionControlMap::ApplyWheel(ZGameOSD* hud) {
  hud->OpenInventoryWheel(m_c.m_cInventoryWheelMode && m_c.m_cWheelPrev ? 1 : 0);
  m_c.m_cWheelPrev = m_c.m_cInventoryWheelMode;
  if (m_c.m_cWheelSteering && m_c.m_cWheelPrev) hud->OpenInventoryWheel(1);
  if (m_c.m_cWheelPrev) {
    m_wheelTime = NowSeconds();
    PointWheel(hud);
  } else if (m_c.m_cWheelSteering) {
    PointWheel(hud);
  } else if (ZTimeSub(EngineNow(), ZTimeSecondsToTicks(m_wheelTime + WheelBlockSeconds)) < 0) {
    m_c.m_cBlockMoves = On;
  }
  hud->SetPrecisionAim(m_c.m_cPrecisionAim != 0);
}

// The movement inputs point the wheel: segment 0 to the right, counting up anticlockwise; a
// direction too short keeps the segment the display shows.
void ZGEOM_ZActionControlMap::PointWheel(ZGameOSD* hud) {
  float x = m_c.m_cInLeft ? -float(m_c.m_cInLeft) * InputScale : float(m_c.m_cInRight) * InputScale;
  float y = m_c.m_cInForward ? float(m_c.m_cInForward) * InputScale : -float(m_c.m_cInBackward) * InputScale;
  const float length = std::sqrt(x * x + y * y);
  if (length > 0.0f) x /= length, y /= length;
  float angle = std::acos(x < -1.0f ? -1.0f : x > 1.0f ? 1.0f : x);
  if (y < 0.0f) angle = -angle;
  angle += SegmentOffset;
  if (angle > Pi) angle -= 2.0f * Pi;
  ZOnScreenDisplay* display = hud->GetDisplay();
  s32 segment = display ? display->GetWheelSegment() : ZOnScreenDisplay::WheelNone;
  if (length >= WheelSelectLength)
    segment = s32((angle < 0.0f ? angle + 2.0f * Pi : angle) * (4.0f / Pi)) % 8;
  hud->SelectWheelSegment(segment);
}

void ZGEOM_ZActionControlMap::ApplyToHelper(ZCamHelper* helper) {
  helper->PointerUp(m_c.m_cPointerUp);
  helper->PointerDown(m_c.m_cPointerDown);
  helper->PointerLeft(m_c.m_cPointerLeft);
  helper->PointerRight(m_c.m_cPointerRight);
  helper->SetMouseDelta(m_mouseDelta[0], m_mouseDelta[1]);
  if (m_c.m_cInventoryWheelMode) return;
  if (m_c.m_cMoveForward) {
    helper->MoveForward(m_c.m_cMoveForward);
  } else if (m_c.m_cMoveBackward) {
    helper->MoveBackward(m_c.m_cMoveBackward);
  }
  if (m_c.m_cMoveLeft) {
    helper->MoveLeft(m_c.m_cMoveLeft);
  } else if (m_c.m_cMoveRight) {
    helper->MoveRight(m_c.m_cMoveRight);
  }
}

// While busy in a movement-state action the hero keeps the jump for later and its flags stay.
void ZGEOM_ZActionControlMap::ApplyToHero(ZLWHERO* hero) {
  hero->SetCloseCombatRequest(m_c.m_cCloseCombat != 0);
  if (hero->GetControlFlags() & ZControl::Busy) {
    hero->SetPendingJump(m_c.m_cJump != 0);
    return;
  }
  hero->SetJumpRequest(m_c.m_cJump != 0);
  hero->SetWalkModifier(m_c.m_cCrouch != 0);
}

void ZGEOM_ZActionControlMap::ApplyToCamera(LWCamera1* camera) {
  if (m_c.m_cZoomIn) camera->ZoomIn();
  if (m_c.m_cZoomOut) camera->ZoomOut();
  if (m_c.m_cZoomInStep) camera->ZoomInStep();
  if (m_c.m_cZoomOutStep) camera->ZoomOutStep();
}

void ZGEOM_ZActionControlMap::GiveSquadOrders(ZGameOSD* hud, ZLWHERO* hero) {
  if (m_c.m_cFormationTap) {
    hud->CommandForm(0);
  } else if (m_c.m_cFormationHold) {
    hud->CommandForm(1);
  }
  if (m_c.m_cDefendTap) {
    hud->CommandStay(0);
  } else if (m_c.m_cDefendHold) {
    hud->CommandStay(1);
  }
  if (m_c.m_cAttackTap) {
    hud->CommandAttack(0);
  } else if (m_c.m_cAttackHold) {
    hud->CommandAttack(1);
  }
  // The use button on the recruit prompt recruits.
  if (hero && hero->GetContextKind() == ZLWHERO::ContextRecruit && hero->IsActionButton())
    hud->CommandRecruit(0);
}

// Aim stance -------------------------------------------------------------------------------------------

void ZGEOM_ZActionControlMap::UpdateAimStance(const Links& links) {
  s32 stance = 16;
  m_c.m_cPrecisionAllowed = On;
  if (m_c.m_cRecruitAvailable) stance = 15;
  if (m_c.m_cHasRecruits) stance = 13;
  const s32 kind = links.hero ? links.hero->GetWeaponKind() : 0;
  const bool precision = m_c.m_cPrecisionAim != 0;
  s32 aimKind = 0;
  if (kind >= 0 && kind < s32(std::size(AimRows))) {
    const AimRow& row = AimRows[kind];
    aimKind = precision ? row.precisionKind : row.aimKind;
    const s32 rowStance = precision ? row.precisionStance : row.stance;
    if (rowStance >= 0) stance = rowStance;
  }
  if (kind == MountedKind) m_c.m_cPrecisionAllowed = 0;
  if (links.helper) links.helper->SetPointerMode(m_c.m_cInventoryWheelMode ? 0 : aimKind);
  if (links.hero) links.hero->SetAimStance(stance);
  m_aimStance = stance;
}

// Cheats -----------------------------------------------------------------------------------------------

void ZGEOM_ZActionControlMap::CheatNotice(ZGameOSD* hud, const char* key) {
  if (!hud) return;
  ZEngineDataBase* database = EngineDataBase();
  const char* text = database ? database->GetLocaleText(CheatSection, key) : nullptr;
  hud->ShowNotice(text ? text : key, NoticeColour, 1);
}

// Each cheat that fired, in table order. Weapons, Spawn, Ammo and Charisma show their notice first;
// a toggle names the state it switches to, chosen before the change.
void ZGEOM_ZActionControlMap::HandleCheats(const Links& links) {
  ZGameOSD* hud = links.hud;
  constexpr struct {
    Action action;
    const char* key;
    float give;
  } Weapons[] = {{CheatRifle, "Rifle", 1.0f},
                 {CheatSniper, "Sniper", 2.0f},
                 {CheatHGun, "HGun", 3.0f},
                 {CheatRocket, "Rocket", 4.0f},
                 {CheatShotGun, "Shotgun", 5.0f}};
  for (const auto& weapon : Weapons) {
    if (!Fired(weapon.action)) continue;
    CheatNotice(hud, weapon.key);
    if (hud) hud->SetGiveNeeded(weapon.give);
  }
  if (Fired(CheatFastMo) && SysInterface) {
    const bool fast = SysInterface->GetTimeMultiplier() > 1.0f;
    CheatNotice(hud, fast ? "FastMoOff" : "FastMoOn");
    SysInterface->SetTimeMultiplier(fast ? 1.0f : 2.0f);
  }
  if (Fired(CheatSlowMo) && SysInterface) {
    const bool slow = SysInterface->GetTimeMultiplier() < 1.0f;
    CheatNotice(hud, slow ? "SlowMoOff" : "SlowMoOn");
    SysInterface->SetTimeMultiplier(slow ? 1.0f : 0.2f);
  }
  if (Fired(CheatBlind) && ZIKLNKOBJ::FindTrackList()) {
    float& invisible = ZLWCheats::Invisible();
    CheatNotice(hud, invisible == 0.0f ? "BlindOn" : "BlindOff");
    invisible = invisible == 0.0f ? 1.0f : 0.0f;
  }
  if (Fired(CheatSpawn)) {
    CheatNotice(hud, "Spawn");
    if (ZRepositionCharacter* reposition = ZRepositionCharacter::Published()) reposition->MoveHeroToNext();
  }
  if (Fired(CheatAmmo)) {
    CheatNotice(hud, "Ammo");
    if (ZEngineDataBase* database = EngineDataBase()) database->SetCheatFlag(1);
  }
  if (Fired(CheatCharisma)) {
    CheatNotice(hud, "Charisma");
    if (hud) hud->SetCharismaLevel(ZGameOSD::MaxCharismaLevel);
  }
  ZRagdollPool* ragdolls = RagdollPool();
  if (Fired(CheatNailGun) && ragdolls) {
    const bool on = ragdolls->GetNailgun() > 0.0f;
    CheatNotice(hud, on ? "NailGunOff" : "NailGunOn");
    ragdolls->SetNailgun(on ? 0.0f : 1.0f);
  }
  if (Fired(CheatFlymo) && ragdolls) {
    const bool on = ragdolls->GetFlymo() < 1.0f;
    CheatNotice(hud, on ? "FlyMoOff" : "FlyMoOn");
    ragdolls->SetFlymo(on ? 1.0f : 0.3f);
  }
  if (Fired(CheatGod)) {
    float& god = ZLWCheats::GodMode();
    CheatNotice(hud, god == 0.0f ? "GodOn" : "GodOff");
    god = god == 0.0f ? 1.0f : 0.0f;
  }
}
