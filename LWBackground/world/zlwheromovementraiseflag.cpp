/*
 * Takes the hero from standing near a flag to having raised it for his team. TryEnter finds a flag
 * and keeps its reference, Enter tells it that a raise has started and sets the walk-up target,
 * Move walks there, and GetAnim starts the flag's animation, captures it and finishes by the frame
 * count. Leave undoes what Enter changed, and m_captured decides whether the flag hears of an
 * abort. The flag's routine is resolved from the reference at each step, so a flag that disappears
 * ends the action.
 */
#include "LWBackground/zlwheromovementraiseflag.h"

#include <cmath>

#include "LWBackground/enemyflag.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwhero.h"
#include "LWBackground/zlwherostaterecord.h"
#include "LWBackground/zlwlevelcontroller.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/system/zsyscom.h"

// The hero makes this state through the records of the states that work level objects.
static const ZLWHeroStateRecord s_raiseFlagRecord(ZLWHeroStateRecord::Make<ZLWHeroMovementRaiseFlag>);

namespace {

ZVec3 Horizontal(ZVec3 v) {
  v.y = 0.0f;
  return v;
}

EnemyFlag* FlagOn(ZGEOM* geom) {
  return geom ? dynamic_cast<EnemyFlag*>(geom->FindEvent(ZLWHeroMovementRaiseFlag::RoutineName)) : nullptr;
}

// Without game data or a level controller the zone counts as not won, so Leave then turns the view
// back.
bool ZoneWon() {
  ZLWGameData* data = ZLWGameData::Get();
  ZLWLevelController* controller = data ? data->levelController : nullptr;
  return controller && controller->IsLevelCompleted();
}

}  // namespace

void ZLWHeroMovementRaiseFlag::FindAnims() {
  ZLWHeroMovement::FindAnims();
  LookUp(&m_raise, "Raise_Flag");
  LookUp(&m_vertical, "Raise_Flag_Vertical");
  LookUp(&m_inclined, "Raise_Flag_Inclined");
}

ZGEOM* ZLWHeroMovementRaiseFlag::GetFlagGeom() const { return ZGEOM::GeomOf(m_flag); }

EnemyFlag* ZLWHeroMovementRaiseFlag::Flag() const { return FlagOn(GetFlagGeom()); }

// The first match in list order is taken, not the nearest, and distance is written only on a
// match. With a hero height of 90, a pole origin 100 below pos gives a height difference of 10,
// within Reach.
ZGEOM* ZLWHeroMovementRaiseFlag::FindFlag(const ZVec3& pos, float* distance) {
  ZLIST* list = FindLevelList(ListName, &m_list);
  ZLWHERO* hero = Hero();
  if (!list || !hero) return nullptr;
  const float lift = GetOwner()->GetHeight();
  for (int i = 0; i < list->GetMemberCount(); i++) {
    ZGEOM* geom = ZGEOM::GeomOf(list->GetMember(i));
    EnemyFlag* flag = FlagOn(geom);
    if (!flag) continue;
    const ZVec3 top = WorldPositionOf(flag->GetPoleGeom()) + ZVec3{0.0f, lift, 0.0f};
    const float across = Horizontal(top - pos).Length();
    // Written as negated "within" tests so that a NaN position is rejected too.
    if (!(std::fabs(top.y - pos.y) <= Reach) || !(across <= Reach)) continue;
    if (flag->GetState() == hero->GetTeamId()) continue;
    *distance = across;
    return geom;
  }
  return nullptr;
}

bool ZLWHeroMovementRaiseFlag::TryEnter(const ZMat3&, const ZVec3& pos, const ZVec3&) {
  if (IsActionBusy()) {
    OfferCancel(ZLWHERO::ContextCancelRaiseFlag);
    return true;
  }
  if (!GetOwner()->IsOnGround()) return false;
  float distance = 0.0f;
  ZGEOM* geom = FindFlag(pos, &distance);
  if (!geom) return false;
  // Stays 0 when nothing answers the message, which counts as no raise in progress.
  s32 inProgress = 0;
  ZMsgRecord<s32> answer(&inProgress);
  SendTo(geom, "FlagRaiseInProgress", answer.Data());
  if (inProgress) {
    SysCom->SetSource(ZSRC)->Printf("Denied!");
    return false;
  }
  if (!OfferAction(ZLWHERO::ContextRaiseFlag, distance)) return false;
  // Stored only once the action is chosen, so an offer that is passed up leaves the earlier
  // reference alone.
  m_flag = ZGEOM::RefOf(geom);
  return true;
}

// Works out where the hero shall stand and which way he shall face. For an inclined flag the spot
// is fixed by the pole, 38 units along its local z axis. For an upright one it lies on the line
// from the hero to the pole, 84.743 short of it: from x = 0 to a pole at x = 200 the target is x =
// 115.257.
void ZLWHeroMovementRaiseFlag::PlaceTarget(EnemyFlag* flag, const ZMat3& mat, const ZVec3& pos) {
  ZMat3 poleMat;
  ZVec3 polePos{};
  flag->GetPoleGeom()->GetWorldMatPos(&poleMat, &polePos);
  ZVec3 target{};
  ZVec3 toFlag{};
  if (flag->IsInclined()) {
    target = flag->GetPoleGeom()->LocalToWorldPoint({0.0f, 0.0f, InclinedStandOff});
    toFlag = Horizontal(polePos - target);
  } else {
    toFlag = Horizontal(polePos - pos);
    // A hero standing exactly on the pole has no direction to it, so the way he faces serves
    // instead.
    if (toFlag.NormalizeUnlessZero() == 0.0f) toFlag = Horizontal(-mat.r[0]);
    toFlag.NormalizeUnlessZero();
    target = polePos - toFlag * StandOff;
  }
  // The target keeps the hero's own height, whatever the height of the pole's origin.
  target.y = pos.y;
  ZMat3 facing = mat;
  // With the pole straight above or below the target there is no direction to turn to, and the
  // present facing stays.
  if (toFlag.NormalizeUnlessZero() != 0.0f) {
    // The hero faces along -r0.
    facing.r[0] = -toFlag;
    UprightAround(&facing);
  }
  BeginWalkUp(mat, pos, facing, target);
}

void ZLWHeroMovementRaiseFlag::Enter() {
  ZLWHERO* hero = Hero();
  EnemyFlag* flag = Flag();
  BeginAction(true);
  // Reset ahead of the early return, because Leave reads m_captured even when the hero or the flag
  // was missing.
  m_began = m_captured = m_done = false;
  m_playing = &m_raise;
  if (!hero || !flag) return;
  SendTo(GetFlagGeom(), "StartFlagRaise");
  hero->LookAtIfLastObjective(flag->GetPoleGeom());
  hero->SetWeaponHidden(true, HideRaising);
  ShowActionProgress(true);
  ZMat3 mat;
  ZVec3 pos;
  hero->GetPlacement(&mat, &pos);
  PlaceTarget(flag, mat, pos);
  // Only the inclined shape is declared by a flag; the others raise upright.
  if (flag->IsInclined() && m_inclined.header) m_playing = &m_inclined;
}

bool ZLWHeroMovementRaiseFlag::Move(const ZMat3& mat, const ZVec3& pos, ZMat3* newMat, ZVec3* newPos,
                                    ZVec3* velocity) {
  return WalkUpStep(mat, pos, newMat, newPos, velocity,
                    "ERROR: Unable to move hero towards flag (collides with something)");
}

float ZLWHeroMovementRaiseFlag::GetAnim(const ZAnimRecord** header, const ZMat3&, const ZVec3&, const ZMat3&,
                                        const ZVec3&) {
  EnemyFlag* flag = Flag();
  // Outside the action the last phase is returned and the header is left untouched.
  if (!IsActionBusy()) return m_phase;
  if ((ControlFlags() & FlagDead) || !flag || !m_playing || !m_playing->header) {
    EndAction();
    return m_phase;
  }
  *header = m_playing->header;
  const float span = AnimFrameSpan(*m_playing);
  const float f = ActionFrames(*m_playing);
  // The frame count can be below zero before the animation begins; the flag's own animation waits
  // for frame 0 so that both run together.
  if (!m_began && f >= 0.0f) {
    m_began = true;
    flag->ActivateFlagAnim();
  }
  // Capture is tested before the cancel, so a cancel arriving in the frame that reaches 45 comes
  // too late and the raise runs to its end.
  if (!m_captured && f >= CaptureFrame) {
    m_captured = true;
    flag->RaiseFor(GetOwner());
  }
  if (!m_captured && IsActionCancelled() && IsActionProgressShown()) {
    EndAction();
    return m_phase;
  }
  if (span > 0.0f) {
    // With a span of 90, frame 45 gives phase 0.5; the clamp holds the last pose when a frame
    // oversteps the span.
    m_phase = std::fmin(f / span, 1.0f);
    SetActionProgress(f / span);
  }
  if (f > span) {
    flag->StopFlagAnim();
    SendTo(GetFlagGeom(), "FlagRaised");
    m_done = true;
    EndAction();
  }
  return m_phase;
}

bool ZLWHeroMovementRaiseFlag::Leave(bool cancel) {
  if (!ReleaseAction(cancel)) return false;
  ZLWHERO* hero = Hero();
  // An uncaptured raise answers Enter's "StartFlagRaise" with "StopFlagRaise", so the flag does
  // not stay marked as being raised.
  if (!m_captured) {
    SendTo(GetFlagGeom(), "StopFlagRaise");
    if (hero) hero->EndLookAt();
    if (EnemyFlag* flag = Flag()) flag->OnRaiseAborted();
  } else if (hero && !ZoneWon()) {
    // The view turned to the flag as the zone's last open objective; when the raise leaves the zone
    // to be won elsewhere (a flag of the level's own that no mission names), the level goes on and
    // the hero, whose input waits while the view looks away, needs it back.
    hero->EndLookAt();
  }
  ShowActionProgress(false);
  if (hero) {
    hero->SetWeaponHidden(false, HideRaising);
    hero->ClearActionTime();
  }
  // Cleared last, since the messages and Flag() above resolve the flag through it.
  m_flag = 0;
  return true;
}
