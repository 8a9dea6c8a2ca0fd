/*
 * Moves the hero by its control flags and keeps its animation in step with the ground it really
 * covers, then lends the action states their clock, walk-up, HUD and context action helpers.
 * FindAnims has to fill the direction sets first, because each choice of motion reads its speed
 * from an entry there. Move integrates and collides, then hands the distance actually gained to
 * TakeStep, which settles the speed and the flags that the animation follows. GetAnim comes after
 * Move, since it advances m_phase with the entry and flags that TakeStep left behind. The action
 * helpers share m_actionStart and the hero's action time, which also serves as the cancel signal.
 */
#include "LWBackground/zlwheromovement.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "LWBackground/levelobjectaids.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwhero.h"
#include "LWBackground/zplayerhud.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zgamedata.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/zanimfile.h"
#include "engine/zstdlib/zcoliline.h"

// A picker hands out the address of an entry's header, which is the entry's first member.
static_assert(offsetof(ZMovementAnim, header) == 0);

namespace {

constexpr float Tiny = 1.0f / 8192.0f;  // 2^-13
constexpr uword GroundClassMask = 1;
constexpr uword GroundSurfaces = uword(-1);

// Forward, backward, left, right: the order of a DirectionSet and of the keys 1 to 4.
constexpr const char* RunNames[4] = {"Run_Forward", "Run_Backwards", "Run_Left", "Run_Right"};
constexpr const char* SneakWalkNames[4] = {"Sneak_Walk_Forward*", "Sneak_Walk_Backward*", "Sneak_Walk_Left*",
                                           "Sneak_Walk_Right*"};
constexpr const char* SneakRunNames[4] = {"Sneak_Run_Forward*", "Sneak_Run_Backward*", "Sneak_Run_Left*",
                                          "Sneak_Run_Right*"};
constexpr const char* SwimNames[4] = {"Swim_Forward*", "Swim_Run_Backward*", "Swim_Run_Left*",
                                      "Swim_Run_Right*"};
constexpr const char* CloseCombatNames[4] = {"CC_Walk_Forward", "CC_Walk_Backwards", "CC_Walk_Left",
                                             "CC_Walk_Right"};

bool IsFinite(const ZVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The direction key of the flags: backward, else left, else right, else forward.
s32 DirectionKey(u32 flags) {
  // Backward wins over any strafe, and left over right when both are held. No direction at all
  // also gives forward, so callers test FlagMove first.
  if (flags & ZMovement::ControlBackward) return ZMovementRun::KeyBackward;
  if (flags & ZMovement::ControlStrafeLeft) return ZMovementRun::KeyLeft;
  if (flags & ZMovement::ControlStrafeRight) return ZMovementRun::KeyRight;
  return ZMovementRun::KeyForward;
}

// Keeps the fractional part of a phase: 1.25 becomes 0.25. fmod keeps the sign, so -0.25 stays
// negative and needs the added turn to become 0.75.
float Reduce(float phase) {
  phase = std::fmod(phase, 1.0f);
  return phase < 0.0f ? phase + 1.0f : phase;
}

}  // namespace

// Null when the owner is not a ZLWHERO, so every use has to allow for that.
ZLWHERO* ZLWHeroMovement::Hero() const { return dynamic_cast<ZLWHERO*>(GetOwner()); }

bool ZLWHeroMovement::Leave(bool) {
  m_isCurrent = false;
  return true;
}

// Animations -------------------------------------------------------------------------------------

std::unique_ptr<ZAnimPicker> ZLWHeroMovement::LookUpSet(DirectionSet* set, const char* const patterns[4]) {
  auto picker = std::make_unique<ZAnimPicker>();
  ZMovementAnim* entries[4] = {&set->forward, &set->backward, &set->left, &set->right};
  for (int i = 0; i < 4; i++) LookUp(entries[i], patterns[i]);
  // A character without side runs strafes with its forward run.
  if (set == &m_run) {
    // The whole entry is copied, so a strafe also takes the forward run's speed and travel. This
    // has to happen before the picker is filled; with no forward run either, the header stays
    // null.
    if (!set->left.header) set->left = set->forward;
    if (!set->right.header) set->right = set->forward;
  }
  // The picker receives addresses inside the set, not copies, so the set must stay where it is for
  // as long as the picker is in use.
  for (int i = 0; i < 4; i++) picker->Add(&entries[i]->header, KeyForward + i, 1.0f);
  return picker;
}

void ZLWHeroMovement::FindAnims() {
  ZMovementRun::FindAnims();
  // The old pick points into entries that are about to be looked up again. Until the next pick
  // GetAnim returns phase 0 and sets no header.
  m_picked = nullptr;
  LookUp(&m_stand, "Stand");
  LookUp(&m_sneakStand, "Sneak_Stand");
  LookUp(&m_swimStand, "Swim_Stand");
  m_runSet = LookUpSet(&m_run, RunNames);
  m_sneakWalkSet = LookUpSet(&m_sneakWalk, SneakWalkNames);
  m_sneakRunSet = LookUpSet(&m_sneakRun, SneakRunNames);
  m_swimSet = LookUpSet(&m_swim, SwimNames);
  m_closeCombatSet = LookUpSet(&m_closeCombat, CloseCombatNames);
}

ZAnimPicker* ZLWHeroMovement::GetAnimSet() {
  const u32 flags = ControlFlags();
  // Swimming outranks sneaking, here and in GetRunSet, and both share one swim set, so walking or
  // running makes no difference in water.
  if (flags & FlagSwimming) return m_swimSet.get();
  if (flags & ControlSneak) return m_sneakWalkSet.get();
  return GetWalkSet();
}

ZAnimPicker* ZLWHeroMovement::GetRunSet() {
  const u32 flags = ControlFlags();
  if (flags & FlagSwimming) return m_swimSet.get();
  if (flags & ControlSneak) return m_sneakRunSet.get();
  return m_runSet.get();
}

const ZMovementAnim* ZLWHeroMovement::EntryFor(u32 flags) {
  if (!(flags & FlagMove)) {
    if (flags & FlagSwimming) return m_swimStand.header ? &m_swimStand : nullptr;
    if (flags & ControlSneak) return m_sneakStand.header ? &m_sneakStand : nullptr;
    return m_stand.header ? &m_stand : nullptr;
  }
  // Close combat is tested first and so overrides swimming, sneaking and walking while the hero
  // moves; standing still has no close combat entry of its own.
  ZAnimPicker* set = (flags & FlagCloseCombat) ? m_closeCombatSet.get()
                     : (flags & ControlWalk)   ? GetAnimSet()
                                               : GetRunSet();
  ZAnimVariable* entry = set ? set->EntryFor(DirectionKey(flags)) : nullptr;
  // The header sits at offset zero, so its address is also the entry's and the cast brings back
  // speed and travel. A null result stays null.
  return reinterpret_cast<const ZMovementAnim*>(entry);
}

// Motion -------------------------------------------------------------------------------------------

void ZLWHeroMovement::ChooseMotion(const ZMat3&, const ZVec3&, ZVec3* velocity, ZVec3* rotation) {
  const u32 flags = ControlFlags();
  *velocity = {};
  *rotation = {};
  // The vertical part belongs to the fall, which the integration carries on its own.
  if (!m_noPropulsion) GetOwner()->GetDesiredVelocity(velocity);
  velocity->y = 0.0f;
  ZLWHERO* hero = Hero();
  const float turn = m_noTurning || !hero ? 0.0f : hero->GetTurnAmount();
  // With both turn keys held, left wins.
  if (flags & ControlTurnLeft)
    rotation->y = -turn;
  else if (flags & ControlTurnRight)
    rotation->y = turn;
  m_picked = EntryFor(flags);
  // Only the direction of the desired velocity survives; its length becomes the animation's speed.
  // A desired (3, 0, 4) with a speed of 200 becomes (120, 0, 160). The vertical part has to be
  // gone by now, or it would take a share of that length.
  velocity->SetLength(m_picked ? m_picked->speed : 1.0f);
}

u32 ZLWHeroMovement::AnimFlagsAt(u32 flags, float speed) {
  // Speed here is what the hero achieved, not what was asked: one pushing against a wall loses
  // FlagMove and is shown standing.
  if (speed < StandSpeed) return flags & ~FlagMove;
  const float walkBelow = (flags & ControlSneak) ? SneakWalkSpeed : WalkSpeed;
  if ((flags & FlagMove) && !(flags & ControlBackward) && speed < walkBelow)
    return (flags & ~FlagMove) | ControlWalk;
  return flags;
}

// m_smoothed is a decaying sum: under a steady displacement d it settles towards d * Smoothing /
// (1 - Smoothing), so a single blocked or jerky step does not flip the animation at once.
void ZLWHeroMovement::TakeStep(const ZVec3& displacement) {
  // A collision fault upstream must not carry into the speed estimate.
  if (IsFinite(displacement)) m_smoothed = (m_smoothed + displacement) * Smoothing;
  // The estimate must be updated before this. The flags are stored because GetAnim later decides
  // by them, not by the raw controls, how to advance the phase.
  m_animFlags = AnimFlagsAt(ControlFlags(), GetSpeed());
  m_picked = EntryFor(m_animFlags);
}

bool ZLWHeroMovement::Move(const ZMat3& mat, const ZVec3& pos, ZMat3* newMat, ZVec3* newPos,
                           ZVec3* velocity) {
  m_picked = nullptr;
  Integrate(mat, pos, newMat, newPos, velocity);
  const bool result = Collide(mat, pos, *newMat, newPos, *velocity);
  // Taken after Collide, which may have corrected newPos, so the speed and the animation follow
  // the real step rather than the intended one.
  TakeStep(*newPos - pos);
  // The hero always stands upright, whatever slope it walks on.
  ZVec3 facing = newMat->ZAxis();
  facing.y = 0.0f;
  Mat3FromDirection(*newMat, &facing, nullptr);
  const u32 flags = ControlFlags();
  const bool inWater = (flags & (FlagWading | FlagSwimming)) != 0;
  // The switch silences foot effects on land only; wading and swimming still produce them.
  if (!inWater && GameData && GameData->effectsOff) return result;
  const float distance = Vec3Distance(*newPos, pos);
  // A NaN added to m_walked would stay there, and since NaN <= limit is false, particles would
  // then be emitted on every step.
  if (std::isfinite(distance)) WalkFootEffects(distance);
  return result;
}

void ZLWHeroMovement::WalkFootEffects(float distance) {
  m_walked += distance;
  float limit = LandStride;
  if (ControlFlags() & (FlagWading | FlagSwimming)) {
    limit = WaterStride;
    // Treading water still makes strokes.
    if (GetSpeed() < StandSpeed) {
      const float r = EngineRandomUnit();
      // Scaling by the frame time keeps the stroke rate independent of the frame rate; r varies
      // it, so r = 0.5 adds 1.5 * TreadPerSecond over a second.
      m_walked += (r + 1.0f) * GetFrameTime() * TreadPerSecond;
    }
  }
  if (m_walked <= limit) return;
  GetOwner()->EmitBoneParticles(EngineSeconds());
  // The excess carries over to the next stride: 90 walked against a limit of 80 leaves 10. One
  // call emits at most once, however far the step went.
  m_walked -= limit;
}

// Phase --------------------------------------------------------------------------------------------

float ZLWHeroMovement::GetAnim(const ZAnimRecord** header, const ZMat3& mat, const ZVec3& oldPos,
                               const ZMat3&, const ZVec3& newPos) {
  if (!m_picked) return 0.0f;
  if (m_animFlags & FlagMove)
    AdvanceByStride(*m_picked, mat, newPos - oldPos);
  else
    AdvanceByFrames(*m_picked);
  *header = m_picked->header;
  return m_phase;
}

void ZLWHeroMovement::AdvanceByStride(const ZMovementAnim& entry, const ZMat3& mat,
                                      const ZVec3& displacement) {
  const float stride = ZVec3{entry.travel.x, 0.0f, entry.travel.z}.Length();
  // An animation that hardly travels gives no usable divisor, so its phase stands still.
  if (stride > Tiny) {
    // Animation x runs along r2 and animation z along r0.
    const float x = Vec3Dot(displacement, mat.r[2]);
    const float z = Vec3Dot(displacement, mat.r[0]);
    // Phase grows by the share of one cycle's travel that was covered: 15 units on a stride of 150
    // add 0.1. The cap keeps a sudden long jump to a single cycle.
    const float next = m_phase + std::min(1.0f, std::sqrt(x * x + z * z) / stride);
    if (!std::isfinite(next)) return;
    // The footsteps get the phase before it is reduced, so a step from 0.95 to 1.05 arrives as a
    // rising interval across the end of the cycle; only afterwards does it become 0.05.
    PlayFootsteps(m_phase, next);
    m_phase = next;
  }
  m_phase = Reduce(m_phase);
}

void ZLWHeroMovement::AdvanceByFrames(const ZMovementAnim& entry) {
  const ZAnimRecord* anim = entry.header;
  // A missing animation counts as zero frames, so the return below also guards the use of anim.
  const s32 frames = anim ? anim->LastFrame() - anim->FirstFrame() : 0;
  // An animation of one frame has no cycle to run through.
  if (frames == 0) return;
  // At 25 frames per second, a frame time of 0.04 s and 50 frames, the phase grows by 0.02.
  const float next = m_phase + float(anim->FramesPerSecond()) * GetFrameTime() / float(frames);
  if (std::isfinite(next)) m_phase = Reduce(next);
}

// Airborne states -----------------------------------------------------------------------------------

float ZLWHeroMovement::HeightAboveGround(const ZVec3& pos) {
  ZEngineDataBase* database = EngineDataBase();
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  ZColiLine line;
  // The search starts one owner height below pos and the result is measured from there, not from
  // pos itself.
  line.start = pos - ZVec3{0.0f, GetOwner()->GetHeight(), 0.0f};
  line.delta = {0.0f, -GroundSearch, 0.0f};
  // With no world or no hit the full search distance is returned, so that value means nothing was
  // found within reach.
  if (!root || !root->CollideQueryWithRenderer(&line, 0, GroundClassMask, GroundSurfaces, 1, 1))
    return GroundSearch;
  return line.start.y - line.hitPoint.y;
}

bool ZLWHeroMovement::IsNearGround(const ZVec3& pos) {
  // The ray is cast only when the owner is not already on the ground.
  return GetOwner()->IsOnGround() || HeightAboveGround(pos) < NearGroundHeight;
}

ZVec3 ZLWHeroMovement::GroundVelocity(const ZMat3& mat, const ZVec3& pos) {
  ZVec3 velocity{}, rotation{};
  // The qualified call bypasses any override in a derived state, so an airborne state gets the
  // plain ground motion. It also sets m_picked as a side effect.
  ZLWHeroMovement::ChooseMotion(mat, pos, &velocity, &rotation);
  return velocity;
}

ZVec3 ZLWHeroMovement::CarriedVelocity(const ZMat3& mat, const ZVec3& pos, const ZVec3& carried) {
  // Steering counts for half and may bend or slow the flight but never speed it up. Carried (0, 0,
  // 300) with ground velocity (200, 0, 0) sums to (100, 0, 300), about 316 long, and is cut to
  // roughly (95, 0, 285).
  ZVec3 velocity = GroundVelocity(mat, pos) * 0.5f + carried;
  const float limit = carried.Length();
  if (velocity.Length() > limit) velocity.SetLength(limit);
  return velocity;
}

// Action states ------------------------------------------------------------------------------------

float ZLWHeroMovement::AnimFrameSpan(const ZMovementAnim& entry) {
  // A missing animation and one of a single frame both give 0, so test the span before dividing by
  // it.
  const ZAnimRecord* anim = entry.header;
  return anim ? float(anim->LastFrame() - anim->FirstFrame()) : 0.0f;
}

float ZLWHeroMovement::AnimFrameRate(const ZMovementAnim& entry) {
  return entry.header ? float(entry.header->FramesPerSecond()) : 0.0f;
}

void ZLWHeroMovement::BeginAction(bool stampHero) {
  m_actionBusy = true;
  m_actionStart = EngineNow();
  // The stamp is what IsActionCancelled looks for and OfferCancel clears. An action begun without
  // it counts as cancelled unless the hero already holds an action time.
  if (ZLWHERO* hero = Hero(); hero && stampHero) hero->StampActionTime();
}

float ZLWHeroMovement::ActionSeconds() const { return ZTimeToSeconds(ZTimeSub(EngineNow(), m_actionStart)); }

// The order of these writes is the save format, and LoadAction has to read the same fields in the
// same order.
void ZLWHeroMovement::SaveAction(ZSaveGame* writer) const {
  writer->Write(u8(m_actionBusy ? 1 : 0))->Write(m_actionStart);
  writer->Write(m_walkStartMat)->Write(m_walkTargetMat)->Write(m_walkStartPos)->Write(m_walkTargetPos);
}

bool ZLWHeroMovement::LoadAction(ZLoadGame* reader) {
  u8 busy = 0;
  reader->ReadRecord(&busy, &m_actionStart);
  reader->Read(&m_walkStartMat);
  reader->Read(&m_walkTargetMat);
  reader->Read(&m_walkStartPos);
  reader->Read(&m_walkTargetPos);
  // SaveAction writes only 0 or 1, so a larger byte marks a damaged save and fails the load. By
  // then the other members have been overwritten.
  m_actionBusy = busy == 1;
  return !reader->HasFailed() && busy <= 1;
}

bool ZLWHeroMovement::IsActionCancelled() const {
  ZLWHERO* hero = Hero();
  // Without a hero the action counts as cancelled.
  return !hero || !hero->HasActionTime();
}

// Stores the two poses only. The clock is m_actionStart, so BeginAction has to be called as well
// for WalkUpStep to start from zero.
void ZLWHeroMovement::BeginWalkUp(const ZMat3& startMat, const ZVec3& startPos, const ZMat3& targetMat,
                                  const ZVec3& targetPos) {
  m_walkStartMat = startMat;
  m_walkStartPos = startPos;
  m_walkTargetMat = targetMat;
  m_walkTargetPos = targetPos;
}

bool ZLWHeroMovement::WalkUpStep(const ZMat3& mat, const ZVec3& pos, ZMat3* newMat, ZVec3* newPos,
                                 ZVec3* velocity, const char* collisionText) {
  *velocity = {};
  *newMat = mat;
  *newPos = pos;
  const float t = ActionSeconds() / WalkUpSeconds;
  // Once the time is up the pose passed in is kept, without a jump to the target. The negated test
  // also ends the walk if t is NaN.
  if (!(t <= 1.0f)) return false;
  *newPos = Vec3Lerp(m_walkStartPos, m_walkTargetPos, t);
  Mat3Interpolate(*newMat, m_walkStartMat, m_walkTargetMat, t);
  // Each step interpolates from the stored start pose, so a collision correction to newPos does
  // not add up over later steps.
  const bool collided = Collide(mat, pos, *newMat, newPos, *velocity);
  if (collided) SysCom->SetSource(ZSRC)->Printf("%s", collisionText);
  // False means either an unhindered step or a finished walk, so the caller has to tell them apart
  // by the time.
  return collided;
}

void ZLWHeroMovement::ShowActionProgress(bool on) {
  ZPlayerHud* osd = Hero() ? Hero()->GetPlayerHud() : nullptr;
  if (!osd) return;
  // Reset before the mode is switched on, so the display does not open with the last action's
  // value.
  if (on) osd->SetActionProgress(0.0f);
  osd->SetActionProgressMode(on ? 1 : 0);
}

void ZLWHeroMovement::SetActionProgress(float value) {
  if (ZPlayerHud* osd = Hero() ? Hero()->GetPlayerHud() : nullptr) osd->SetActionProgress(value);
}

bool ZLWHeroMovement::IsActionProgressShown() const {
  ZPlayerHud* osd = Hero() ? Hero()->GetPlayerHud() : nullptr;
  return osd && osd->GetActionProgressMode() != 0;
}

bool ZLWHeroMovement::OfferAction(s32 kind, float value) {
  ZLWHERO* hero = Hero();
  if (!hero) return false;
  hero->OfferContextAction(kind, value);
  // The hero may hold another kind after the offer, so the button counts only if this kind is the
  // one it now shows.
  return hero->GetContextKind() == kind && hero->IsActionButton();
}

void ZLWHeroMovement::OfferCancel(s32 kind) {
  // A true result implies that there is a hero, so the pointer needs no second test.
  if (OfferAction(kind, 0.0f)) Hero()->ClearActionTime();
}

void ZLWHeroMovement::SendTo(ZGEOM* target, const char* message, uword data) {
  if (target) GetOwner()->SendMessage(target, LevelObjects::Message(message), data);
}

ZLIST* ZLWHeroMovement::FindLevelList(const char* name, LevelListCell* cell) {
  // The cached reference is resolved and type-checked on each call, so one that no longer names a
  // list is looked up again rather than returned.
  if (auto* list = dynamic_cast<ZLIST*>(ZGEOM::GeomOf(cell->ref))) return list;
  ZEngineDataBase* database = EngineDataBase();
  s32 published = 0;
  // This cheap lookup is repeated on each call until a list turns up, so a list published later is
  // still found.
  if (database && database->GetSceneCom()->GetLongValue(name, &published)) cell->ref = u32(published);
  if (!dynamic_cast<ZLIST*>(ZGEOM::GeomOf(cell->ref)) && !cell->searched) {
    // The search by name runs once per cell, even if it finds nothing, which keeps a level without
    // this list from repeating it on each call.
    cell->searched = true;
    cell->ref = ZGEOM::RefOf(ZLWGameData::FindNamed(name));
  }
  return dynamic_cast<ZLIST*>(ZGEOM::GeomOf(cell->ref));
}
