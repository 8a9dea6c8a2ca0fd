/*
 * Takes the hero through opening a sewer entrance and on to its menu. TryEnter opens the menu
 * directly for an entrance that is already open; for a closed one it keeps the reference and lets
 * the state begin. Enter places the hero and turns the manhole, Move carries on the walk, and
 * GetAnim marks the record open partway through the animation and shows the menu after its end.
 * The entrance reference ties these steps together, and Leave clears it.
 */
#include "LWBackground/zlwheromovementopensewer.h"

#include <algorithm>

#include "LWBackground/opensewer.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwhero.h"
#include "LWBackground/zlwherostaterecord.h"

// The hero makes this state through the records of the states that work level objects.
static const ZLWHeroStateRecord s_openSewerRecord(ZLWHeroStateRecord::Make<ZLWHeroMovementOpenSewer>);

namespace {

ZVec3 Horizontal(ZVec3 v) {
  v.y = 0.0f;
  return v;
}

// The share of the progress bar one frame of the opening is worth (1/139).
constexpr float ProgressPerFrame = 0.007194245f;

}  // namespace

void ZLWHeroMovementOpenSewer::FindAnims() {
  ZLWHeroMovement::FindAnims();
  LookUp(&m_open, "Open_Sewer");
}

// The state keeps the entrance's reference and searches the list anew each time, because records
// can leave the list while the hero is at work.
ZLWOpenSewer* ZLWHeroMovementOpenSewer::RecordOf(u32 entrance) {
  ZLWGameData* data = ZLWGameData::Get();
  if (!data || !entrance) return nullptr;
  for (ZLWOpenSewer& record : data->openSewers)
    if (record.value == entrance) return &record;
  return nullptr;
}

void ZLWHeroMovementOpenSewer::OpenMenu(ZLWOpenSewer* record) {
  // The opener's records leave the list with it; one that is not an opener opens nothing.
  if (auto* opener = record ? dynamic_cast<OpenSewer*>(record->opener) : nullptr)
    opener->OpenMenu(record->value);
}

bool ZLWHeroMovementOpenSewer::TryEnter(const ZMat3&, const ZVec3& pos, const ZVec3&) {
  if (IsActionBusy()) {
    OfferCancel(ZLWHERO::ContextCancelOpenSewer);
    return true;
  }
  ZLWHERO* hero = Hero();
  ZLWGameData* data = ZLWGameData::Get();
  if (!hero || !hero->IsSewerAllowed() || !data) return false;
  const ZLWOpenSewer* chosen = nullptr;
  float distance = 0.0f;
  // The loop does not stop at a match, so of several entrances within reach the last in the list
  // is chosen, not the nearest.
  for (const ZLWOpenSewer& record : data->openSewers) {
    ZGEOM* entrance = ZGEOM::GeomOf(record.value);
    if (!entrance) continue;
    const ZVec3 offset = entrance->LocalToWorldPoint({}) + ZVec3{0.0f, Lift, 0.0f} - pos;
    // Squares are compared here; the root is taken only for an entrance that passes.
    if (!(Vec3Dot(offset, offset) <= Reach * Reach)) continue;
    chosen = &record;
    distance = offset.Length();
  }
  if (!chosen) return false;
  const u32 entrance = chosen->value;
  if (chosen->open) {
    if (OfferAction(ZLWHERO::ContextAccessSewer, distance)) OpenMenu(RecordOf(entrance));
    // False even when the menu was opened: an open entrance needs no walk or animation, so the
    // state is not entered.
    return false;
  }
  if (!OfferAction(ZLWHERO::ContextOpenSewer, distance)) return false;
  m_entrance = entrance;
  return true;
}

void ZLWHeroMovementOpenSewer::Enter() {
  ZLWHERO* hero = Hero();
  ZGEOM* entrance = ZGEOM::GeomOf(m_entrance);
  BeginAction(false);
  m_itemDropped = m_opened = false;
  if (!hero || !entrance) return;
  ZMat3 mat, entranceMat;
  ZVec3 pos, entrancePos;
  hero->GetPlacement(&mat, &pos);
  entrance->GetWorldMatPos(&entranceMat, &entrancePos);
  ZVec3 toManhole = Horizontal(entrancePos - pos);
  // A hero exactly above the entrance gives no direction, so its own levelled facing is used
  // instead.
  if (toManhole.NormalizeUnlessZero() == 0.0f) toManhole = Horizontal(-mat.r[0]);
  toManhole.NormalizeUnlessZero();
  ZMat3 facing = mat;
  // The hero faces along -r0.
  facing.r[0] = -toManhole;
  UprightAround(&facing);
  // The hero stops on its own side of the manhole. With the hero at x 0, the entrance at x 100 and
  // a stand-off of 30, the target is x 70.
  ZVec3 target = entrancePos - toManhole * StandOff;
  target.y = pos.y;
  BeginWalkUp(mat, pos + ZVec3{0.0f, 1.0f, 0.0f}, facing, target);
  // The manhole opens the way the hero faces it.
  entrance->SetRootTM(facing, entrancePos);
  hero->SetTempItem(TempItemKind);
  ShowActionProgress(true);
  hero->StampActionTime();
}

bool ZLWHeroMovementOpenSewer::Move(const ZMat3& mat, const ZVec3& pos, ZMat3* newMat, ZVec3* newPos,
                                    ZVec3* velocity) {
  return WalkUpStep(mat, pos, newMat, newPos, velocity,
                    "ERROR: Unable to move hero towards sewer (collides with something)");
}

float ZLWHeroMovementOpenSewer::GetAnim(const ZAnimRecord** header, const ZMat3&, const ZVec3&, const ZMat3&,
                                        const ZVec3&) {
  if (!IsActionBusy()) return m_phase;
  ZLWHERO* hero = Hero();
  ZLWOpenSewer* record = RecordOf(m_entrance);
  // A record that has left the list ends the action like a dead hero does, without opening the
  // menu.
  if (!hero || hero->IsDead() || !m_open.header || !record) {
    EndAction();
    return m_phase;
  }
  *header = m_open.header;
  const float f = ActionFrames(m_open);
  const float span = AnimFrameSpan(m_open);
  if (span > 0.0f) m_phase = std::min(f / span, 1.0f);
  // A cancel counts only before OpenFrame. After that the manhole is open, and the animation runs
  // on to the menu.
  if (f < OpenFrame && IsActionCancelled()) {
    EndAction();
    return m_phase;
  }
  // The item goes back while the animation still plays; Leave restores it as well, which covers an
  // action that ended before this frame.
  if (f > DropItemFrame && !m_itemDropped) {
    m_itemDropped = true;
    hero->RestoreTempItem();
  }
  // Frame 69.5 fills half of the bar and frame 139 all of it.
  SetActionProgress(f * ProgressPerFrame);
  if (f > OpenFrame && !m_opened) {
    m_opened = true;
    ShowActionProgress(false);
    // From here on TryEnter offers access to this entrance instead of opening it.
    record->open = 1;
    ZGEOM* entrance = ZGEOM::GeomOf(m_entrance);
    SendTo(entrance, "ReloadRelativePos");
    // The reference is resolved again, as the entrance may not have outlived the message before.
    SendTo(ZGEOM::GeomOf(m_entrance), "Activate");
  }
  if (f > span) {
    EndAction();
    // The record is looked up afresh, since the messages above may have changed the list.
    // m_entrance is still valid for this, as only Leave sets it to zero.
    OpenMenu(RecordOf(m_entrance));
  }
  return m_phase;
}

bool ZLWHeroMovementOpenSewer::Leave(bool cancel) {
  // While the release is refused, the entrance is kept and GetAnim can go on with it.
  if (!ReleaseAction(cancel)) return false;
  ShowActionProgress(false);
  if (ZLWHERO* hero = Hero()) {
    hero->RestoreTempItem();
    hero->ClearActionTime();
  }
  m_entrance = 0;
  return true;
}
