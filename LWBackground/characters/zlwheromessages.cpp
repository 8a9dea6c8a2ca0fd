// The messages the hero answers itself before the engine player sees them: recruit confirmations,
// the weapon kick, charisma, the action interface's activation and question, instant death, armour,
// hits, the dress value, safe zones and the formation call. A dead hero answers none of them.
//
// Every data word is a number until proven otherwise: a payload that is an address comes through
// its ZMsgRecord (charisma points, the operate question) or belongs to the damage code, and an
// action handle is resolved through the action registry, so a word that names anything but a live
// action is refused.
#include <cmath>
#include <numbers>

#include "LWBackground/zaimsource.h"
#include "LWBackground/zlwhero.h"
#include "LWBackground/zplayerhud.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/eventsbase/action.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsextend/zitemtemplateweapon.h"
#include "engine/geomsextend/zitemweapon.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"

namespace {

constexpr float Pi = std::numbers::pi_v<float>;
// The kick without a weapon in hand, in radians.
constexpr float BareKick = 0.01f;
// A yaw kick beyond this counts as half a turn.
constexpr float MaxYawKick = 3.1398f;
// The aiming helper's mode that kicks like precision aim.
constexpr s32 KickAimMode = 5;
// What the HUD's geom hears with the armour message.
constexpr uword FullArmourDisplay = 100;

// Into [-pi, pi] by one turn either way, as a kicked angle never leaves it by more.
float WrapAngle(float angle) {
  if (angle > Pi) return angle - 2.0f * Pi;
  if (angle < -Pi) return angle + 2.0f * Pi;
  return angle;
}

bool Is(u32 message, const char* name) { return message == EngineMessageId(name); }

}  // namespace

// Dispatch ---------------------------------------------------------------------------------------------

void* ZLWHERO::OnMessage(u32 message, uword data) {
  if (IsDead() || !OnHeroMessage(message, data)) return ZPlayer::OnMessage(message, data);
  return nullptr;
}

// The recruit confirmations, the kick and charisma fall through to the engine player; every other
// row ends the message.
bool ZLWHERO::OnHeroMessage(u32 message, uword data) {
  if (OnSquadMessage(message, data)) return Is(message, "FormFormationAll");
  if (Is(message, "WeaponFired")) {
    WeaponKick();
    return false;
  }
  if (Is(message, "CharismaAdd")) {
    AddCharisma(data);
    return false;
  }
  if (Is(message, "ActivateObject")) {
    ActivateObject(data);
  } else if (Is(message, "MSG_InstantDeath")) {
    InstantDeath();
  } else if (Is(message, "CanOperateObject")) {
    AnswerCanOperate(data);
  } else if (Is(message, "MSG_SETARMORPOINTS")) {
    SetArmourPoints(data);
  } else if (Is(message, "ProjectileHit")) {
    if (data) OnProjectileHit(data);
  } else if (Is(message, "DamageInfo")) {
    if (data) OnDamageInfo(data);
  } else if (Is(message, "StoreVanguardGlobalValues")) {
    StoreVanguardGlobalValues();
  } else if (Is(message, "EnterSafeZone") || Is(message, "LeaveSafeZone")) {
    SetWeaponHidden(Is(message, "EnterSafeZone"), HideSafeZone);
  } else {
    return false;
  }
  return true;
}

// Rows -------------------------------------------------------------------------------------------------

// The hands recoil and the shot counts at once; the view kicks only while aiming precisely.
void ZLWHERO::WeaponKick() {
  KickRecoil();
  if (ZPlayerHud* osd = GetPlayerHud()) osd->CountHeroShot();
  ZAimSource* helper = GetAimSource();
  if (!helper || !(helper->IsPrecisionAim() || helper->GetAimMode() == KickAimMode)) return;
  ZItemWeapon* weapon = GetFirstHandWeapon();
  ZItemTemplateWeapon* weaponTemplate = weapon ? weapon->GetWeaponTemplate() : nullptr;
  const float amount =
      weaponTemplate ? weaponTemplate->GetRecoilAngle() * (1.0f - weapon->GetRecoilDamping()) * Pi / 180.0f
                     : BareKick;
  float yaw = (EngineRandomUnit() - 0.5f) * amount;
  const float pitch = (EngineRandomUnit() - 0.2f) * amount;
  if (std::fabs(yaw) > MaxYawKick) yaw = Pi;
  helper->SetViewYawPitch(WrapAngle(helper->GetViewYaw() + yaw), helper->GetViewPitch() + pitch);
  helper->SetTargetYawPitch(WrapAngle(helper->GetTargetYaw() + yaw), helper->GetTargetPitch() + pitch);
}

// Points that are not a number would poison the charisma for good: they are ignored.
void ZLWHERO::AddCharisma(uword data) {
  const float* points = ZMsgRecord<float>::From(data);
  if (!points || !std::isfinite(*points)) return;
  m_charisma = std::fmin(m_charisma + *points, m_maxCharisma);
}

void ZLWHERO::ActivateObject(uword data) {
  CAction* action = CAction::FromRef(REF(data));
  if (action && CanPerformAction(action, nullptr, nullptr, false)) action->Perform(RefOf(this));
}

void ZLWHERO::AnswerCanOperate(uword data) {
  ActionOperateQuery* word = ZMsgRecord<ActionOperateQuery>::From(data);
  if (!word) return;
  CAction* action = CAction::FromRef(REF(*word));
  *word = action && CanPerformAction(action, nullptr, nullptr, false) ? 1 : 0;
}

void ZLWHERO::InstantDeath() {
  SysCom->SetSource(ZSRC)->Printf("Instant death");
  ChangeHealth(-InstantDeathShare * m_maxHealth);
  if (m_health < 0.0f) Die({}, {}, 0.0f);
}

// The HUD's geom shows full armour whatever the points, as the HUD scales them itself.
void ZLWHERO::SetArmourPoints(uword data) {
  m_maxArmour = m_armour = s32(u32(data));
  ZPlayerHud* osd = GetPlayerHud();
  if (ZGEOM* geom = osd ? osd->GetOwnerGeom() : nullptr)
    SendMessage(geom, u16(EngineMessageId("MSG_SETARMORPOINTS")), FullArmourDisplay);
}

void ZLWHERO::StoreVanguardGlobalValues() {
  const char* name = GetName();
  if (!name || !*name) name = GetClassName();
  if (!name || !*name) name = "<NONAME>";
  ZEngineDataBase* database = EngineDataBase();
  CSharedCom* values = database ? database->GetGlobalCom() : &GlobalCom;
  values->SetText("strVanguardDress", name);
}

// Weapon hiding ----------------------------------------------------------------------------------------

void ZLWHERO::SetWeaponHidden(bool hide, u32 reason) {
  const u32 before = m_hideReasons;
  SetHideReason(reason, hide);
  if (hide) {
    ZItem* held = GetFirstHandItem();
    if (!held || m_hiddenItem) return;
    m_hiddenItem = RefOf(held);
    CancelHandAction();
    DetachFirstHand();
    return;
  }
  if (!before || m_hideReasons) return;
  CancelHandAction();
  if (auto* item = dynamic_cast<ZItem*>(GeomOf(m_hiddenItem))) AttachFirstHand(RefOf(item));
  m_hiddenItem = 0;
}
