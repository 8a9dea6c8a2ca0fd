// The actor's locomotion: walking its path or towards its move target, kinematically. In view the
// body steers towards a point kept about one look-ahead ahead on the path (shorter at corners),
// turns at a limited rate, starts, stops, turns on the spot or round, follows the ground between
// probes 25 apart, crosses climbs one actor at a time and opens doors; out of view it simply runs
// one look-ahead behind the steering point. The placement is written once per step.
#include <algorithm>
#include <cmath>

#include "engine/audio/soundengine/zsounddllbase.h"
#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/drawing/zbonemodifybase.h"
#include "engine/drawing/zprimcontrolbase.h"
#include "engine/dynamics/bodysound.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zgamedata.h"
#include "engine/geomsbase/zmaterialdesc.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zactor.h"
#include "engine/geomsextend/zactorlocomotion.h"
#include "engine/pathfinder/zpathfinder3.h"
#include "engine/pathfinder/zpathfinderblocker.h"
#include "engine/pathfinder/zpfoctreepacked.h"
#include "engine/pathfinder/zpfpath.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zcoliline.h"
#include "engine/zstdlib/zscalar.h"

using namespace ActorLocomotion;

namespace {

// Locomotion states.
enum : s32 {
  // The usual walk runs Idle, Walking, StopBegin, Stopping, Arrived, Done, with the turns and
  // pathway states as detours. ZActor::Save writes the state as its bare number, so renumbering a
  // state changes what existing saved games mean.
  Idle = 0,
  Starting = 2,
  Walking = 3,
  StopBegin = 4,
  Stopping = 5,
  Arrived = 6,
  TurningOnTheSpot = 7,
  Done = 8,
  TurningRound = 9,
  OnPathway = 10,
  WaitingForPathway = 11,
};

constexpr float Pi = 3.14159265f;
constexpr float CosTurnRound = -0.98480775f;  // cos 170 degrees
constexpr float ShortWalk = 100.0f;
constexpr float ArriveDistance = 20.0f;
constexpr float DefaultStopDistance = 20.0f;
constexpr float SteerStep = 10.0f;
constexpr float NearEnd = 50.0f;
constexpr float CornerLift = 10.0f;
constexpr float MinLookAhead = 20.0f;
constexpr float ProbeSpacing = 25.0f;
// Must change together with ProbeSpacing: the product of the two has to be 1, or the glide in
// FollowGround would not end at the probed height.
constexpr float GlidePerUnit = 0.04f;  // 1 / ProbeSpacing
constexpr float StairsRise = 10.0f;
constexpr float DoorAhead = 100.0f;
constexpr float ParticleSpacing = 150.0f;
constexpr float ParticleStepLimit = 50.0f;
constexpr float HeroHearing = 2000.0f;
constexpr float MoveSoundPitchSpread = 50.0f;
const char* const ClothSoundName = "Clothes_Xlow";
constexpr float ProbeRise = 100.0f;
constexpr float ProbeLength = 250.0f;
constexpr float ProbeAside = 10.0f;
constexpr float DeepProbeLength = 5000.0f;
constexpr u32 RoomTypeId = 0x100021;
constexpr u32 ColourRed = 0xFFFF0000;
constexpr u32 ColourGreen = 0xFF00FF00;
// The scene's line query for the corner look-ahead: classes of 32, back faces counted, static only.
constexpr uword CornerClasses = 32;

s32 FrameClock() { return SysInterface ? SysInterface->GetClockTime() : 0; }
// Turns clock ticks into seconds: 1536 ticks give 1.5. Without a system interface the time is 0.
float FrameSeconds() { return float(FrameClock()) * (1.0f / 1024.0f); }
float TimeStep() { return SysInterface ? SysInterface->GetTimeDelta() : 0.0f; }

ZROOM* RootGroup() {
  ZEngineDataBase* database = EngineDataBase();
  return database ? database->GetRootGroup() : nullptr;
}

// Rounding down rather than towards zero keeps the result from 0 up to 1 for negative phases too:
// -0.25 becomes 0.75.
float Fraction(float phase) { return phase - std::floor(phase); }

ZVec3 Flat(const ZVec3& v) { return {v.x, 0.0f, v.z}; }

// A positive angle turns +z towards +x: (0, 0, 1) by a quarter turn gives (1, 0, 0). That matches
// a positive y of Vec3Cross(from, to), which TurnOnTheSpot uses to pick its side. The height
// component is passed through.
ZVec3 RotateAboutVertical(const ZVec3& v, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return {v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
}

// Expects unit vectors. Rounding can carry their dot product slightly past 1, where acos would
// return NaN, hence the clamp.
float AngleBetween(const ZVec3& a, const ZVec3& b) {
  return std::acos(std::clamp(Vec3Dot(a, b), -1.0f, 1.0f));
}

// Whether a distance whose square is given lies below the limit (never for a limit of 0 or less).
bool Within(float squared, float limit) { return limit > 0.0f && squared < limit * limit; }

// The placement of a level facing: the same frame Mat3FromDirection gives a direction without an
// up vector, but the side axis of a level unit direction is its quarter turn about the vertical,
// unit already, and so is not normalised again.
ZMat3 LevelFrame(const ZVec3& direction) {
  // A zero or very short direction falls back to +z, so a frame comes out in each case. For +z the
  // side axis is (1, 0, 0) and the up axis (0, 1, 0). The direction must have no height, or the
  // side axis would not be of unit length.
  ZVec3 z{0.0f, 0.0f, 1.0f};
  ZVec3 d = direction;
  if (!d.IsZero() && d.NormalizeUnlessZero() >= MathTooSmall) z = d;
  const ZVec3 x{z.z, 0.0f, -z.x};
  ZMat3 mat;
  mat.ZAxis() = z;
  mat.XAxis() = x;
  mat.YAxis() = Vec3Cross(z, x);
  return mat;
}

}  // namespace

// The step ------------------------------------------------------------------------------------------

float ZActor::UpdatePathFollow() {
  // The order of the step matters. Steering proposes a position and the distance left, the state
  // machine may replace position and facing, doors and pathways may change the state, and the
  // ground then sets the height. Only after that is the animation column chosen, and the placement
  // is written last.
  ZMat3 mat;
  ZVec3 p;
  GetTransform(&mat, &p);
  // The facing is the negated first row of the matrix, and PlaceFacing negates it again before
  // building the frame. Both signs have to change together.
  ZVec3 f = -mat.r[0];
  if (!IsAlive() && m_following) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: Actor %s is dead but still following path? Removing path",
                                    m_displayName.c_str());
    ReleasePath();
    m_following = 0;
    if (m_locomotionState == OnPathway) {
      // The reservation goes back before the number is cleared, as ReleasePathway reads the
      // number. A dead actor that kept it would leave others waiting at the pathway.
      ReleasePathway();
      m_pathwayNumber = 0;
      m_locomotionState = Idle;
    }
    m_pendingRequest = 0;
  }
  // With no walk under way, or with bone 0 under animation, the animation moves the actor and the
  // steering is skipped. The distance left is then reported as 0.
  if (!m_following || IsBoneAnimated(0)) {
    AnimationDrivenStep(&p, &mat, &f);
    PlaceFacing(f, p);
    return 0.0f;
  }
  const float dt = FrameSeconds() - m_lastUpdateTime;
  // The step shrinks as the body faces away from its course: full when aligned, half at a right
  // angle, nothing when opposed. A step of 8 at 90 degrees becomes 4. On a path the direction is
  // the one the previous step left, since SteerAlongPath sets it further down. The lower limit of
  // 0 catches a stop animation whose phase has run past 1, where StepLength turns negative.
  const float s = std::max(0.0f, StepLength(dt) * (1.0f + Vec3Dot(f, m_moveTargetDirection)) * 0.5f);
  ZVec3 moved = p;
  float r = SteerAlongPath(&moved, p, s);
  RunLocomotionState(dt, r, p, &moved, &f);
  UpdateDoorsAndPathways(r);
  // Comes after the state machine, so the height is laid over whatever position that chose, and
  // before ChooseWalkingColumn, which compares the two ground heights set here.
  FollowGround(s, r, &moved);
  if (m_locomotionState == Walking) ChooseWalkingColumn();
  ApplyMoveAnim();
  PlayMoveSounds();
  if (m_locomotionState == Walking || m_locomotionState == Stopping) EmitStepParticles(s);
  PlaceFacing(f, moved);
  return r;
}

// Covers two cases. With neither animation jobs nor an active ragdoll, a living actor loops its
// Stand column on the spot and a dead one is left alone. Otherwise the root movement of the
// animation is applied to position and facing.
void ZActor::AnimationDrivenStep(ZVec3* position, ZMat3* mat, ZVec3* facing) {
  ZBoneModifyBase* modifier = GetBoneModifier();
  if (!HasAnimJobs() && !(modifier && modifier->IsRagdollActive())) {
    if (!IsAlive()) return;
    if (m_column != Stand) SetMoveAnim(Stand, false);
    // A duration of 0 cannot be divided by, so the frame's own time step stands in; if that is 0
    // as well, the phase stays put.
    if (m_animDuration == 0.0f) m_animDuration = TimeStep();
    if (m_animDuration > 0.0f) m_phase = Fraction(m_phase + TimeStep() / m_animDuration * m_speedFactor);
    ApplyMoveAnim();
    return;
  }
  // The travel is given in the actor's own frame, so it is converted with the matrix as it was
  // before this step's rotation is multiplied in.
  const ZVec3& travel = GetRootTranslationDelta();
  *position = *position + mat->LocalToParent(travel);
  ZMat3 turned;
  Mat3MultiplyTo(turned, GetRootRotationDelta(), *mat);
  *mat = turned;
  *facing = -mat->r[0];
  if (!IsAlive()) return;
  m_nextProbeDistance -= travel.Length();
  if (m_nextProbeDistance < 0.0f || m_probeFailed || m_alwaysReprobe) {
    ShootIntoGround(position, true, true);
    // Both heights take the probed value, so there is no leftover climb to glide over when a walk
    // takes over from the animation.
    m_groundHeightFrom = m_groundHeightTo = position->y;
    m_nextProbeDistance = ProbeSpacing;
  }
}

// Start and TurnRound speed up with the phase, and the stop columns slow down with it. At speed
// 200 and dt 0.05, Start at phase 0.5 covers 5 and Stop at phase 0.75 covers 2.5. Forward at speed
// factor 1 covers 10, stairs half of that. Other columns, such as standing or climbing, give 0;
// turns on the spot and crossings are moved by their own state instead.
float ZActor::StepLength(float dt) const {
  switch (m_column) {
    case Start:
    case TurnRound:
      return m_forwardSpeed * m_phase * dt;
    case Stop:
    case StopLeftLeg:
    case StopRightLeg:
      return (1.0f - m_phase) * m_forwardSpeed * dt;
    case StairsUp:
    case StairsDown:
      return m_forwardSpeed * m_speedFactor * dt * 0.5f;
    case Forward:
    case ForwardTurnLeft:
    case ForwardTurnRight:
      return m_forwardSpeed * m_speedFactor * dt;
    case Backward:
      return m_backwardSpeed * m_speedFactor * dt;
    default:
      return 0.0f;
  }
}

// The height part of the facing is dropped, so the body stands upright however the ground or the
// path slopes.
void ZActor::PlaceFacing(const ZVec3& facing, const ZVec3& position) {
  SetTransform(LevelFrame(-Flat(facing)), position);
}

// The state machine -----------------------------------------------------------------------------------

void ZActor::RunLocomotionState(float dt, float remaining, const ZVec3& position, ZVec3* moved,
                                ZVec3* facing) {
  // The fallthroughs let a state change and still do its work in the same step. The position
  // passed in is where the step began; moved already holds the steered result, which stays unless
  // a state overwrites it.
  switch (m_locomotionState) {
    case Idle:
      if (remaining < ArriveDistance) {
        m_locomotionState = Arrived;
        return;
      }
      StartWalking(remaining);
      [[fallthrough]];
    case Starting:
      // A stairs column is kept, because switching to Forward and back would restart its
      // animation.
      if (m_column != Forward && m_column != StairsUp && m_column != StairsDown) SetMoveAnim(Forward, false);
      m_locomotionState = Walking;
      [[fallthrough]];
    case Walking:
      return WalkOn(dt, remaining, facing);
    case StopBegin:
      m_locomotionState = Stopping;
      [[fallthrough]];
    case Stopping:
      if (m_animDuration > 0.0f) m_phase += dt / m_animDuration;
      // A path handed over while the actor is stopping calls the stop off, and the walk resumes
      // with the next step.
      if (m_path) {
        m_locomotionState = Starting;
        return;
      }
      if (m_phase >= 1.0f || remaining == 0.0f) {
        m_locomotionState = Arrived;
        return Arrive(position, moved, facing);
      }
      return TurnTowards(facing, *facing, m_moveTargetDirection, Pi);
    case Arrived:
      return Arrive(position, moved, facing);
    case TurningOnTheSpot:
      return TurnOnTheSpot(dt, moved, facing);
    case Done:
      return FinishWalk(moved, facing);
    case TurningRound:
      return TurnRoundWhileWalking(dt, facing);
    case OnPathway:
      return CrossPathway(dt, moved, facing);
    // Steering has already moved the result on. Putting the old position back holds the actor in
    // place until StartPathwayWhenReached obtains the reservation.
    case WaitingForPathway:
      *moved = position;
      return;
    default:
      return;
  }
}

// Walks under 100 are not run: a path of 80 turns MOVE_RUN into MOVE_WALK and MOVE_USER0 into
// MOVE_USER1. On a path its whole length counts, otherwise the distance left. Without a usable
// Start animation Forward is played.
void ZActor::StartWalking(float remaining) {
  const bool shortWalk = m_path ? m_path->totalLength < ShortWalk : remaining < ShortWalk;
  if (shortWalk && m_moveType == MOVE_RUN) SetMoveType(MOVE_WALK, false);
  if (shortWalk && m_moveType == MOVE_USER0) SetMoveType(MOVE_USER1, false);
  if (!SetMoveAnim(Start, false)) SetMoveAnim(Forward, false);
  m_locomotionState = Walking;
}

void ZActor::WalkOn(float dt, float remaining, ZVec3* facing) {
  // Only a heading more than 170 degrees away from the facing, on an actor that has the column,
  // uses the turning round animation; smaller turns are made gradually while walking.
  if (Vec3Dot(*facing, m_heading) < CosTurnRound && HasColumn(TurnRound)) {
    m_turnStartHeading = *facing;
    SetMoveAnim(TurnRound, false);
    m_locomotionState = TurningRound;
    return;
  }
  // The turning limit grows with the walking speed, 5 at a speed of 200, so a faster actor is not
  // thrown into wider curves by speed alone.
  TurnTowards(facing, *facing, m_moveTargetDirection, m_forwardSpeed * 0.025f);
  if (m_animDuration > 0.0f) m_phase += dt / m_animDuration * m_speedFactor;
  // A stop is begun only when the path is gone. While there is one, EndWalkAtPathEnd decides when
  // the walk is over.
  if (!m_path && !(remaining > m_stopDistances[0])) {
    if (SetMoveAnim(Stop, false)) {
      m_locomotionState = StopBegin;
    } else {
      // Without a stop animation the actor walks on to the point and stops there.
      m_stopDistances[0] = DefaultStopDistance;
      m_phase = 0.0f;
      // The failed SetMoveAnim has already made Stop the current column, so the Forward call below
      // counts as a change and sets phase and duration itself. This one second remains only if
      // Forward has no usable animation either.
      m_animDuration = 1.0f;
      SetMoveAnim(Forward, false);
      m_locomotionState = StopBegin;
    }
  }
  // Comes last so that reaching the point overrides a stop just begun.
  if (remaining == 0.0f) m_locomotionState = Arrived;
}

// Either starts a turn on the spot towards the requested facing or puts the actor on its target
// and leaves the rest to FinishWalk. A turn column of 0 means there is no turn to play, and the
// facing is then set at once in FinishWalk.
void ZActor::Arrive(const ZVec3& position, ZVec3* moved, ZVec3* facing) {
  if (m_faceDirectionSet && !(Flat(*facing) == m_faceDirection)) {
    auto has = [](void* actor, s32 column) { return static_cast<ZActor*>(actor)->HasColumn(column); };
    const s32 turn = ChooseTurnColumn(Flat(*facing), m_faceDirection, has, this);
    if (turn && SetMoveAnim(turn, false)) {
      m_turnStartHeading = *facing;
      // The turn borrows the pathway fields for its slide from the present position to the target.
      // The state tells whose values they hold: TurningOnTheSpot here, OnPathway in a crossing.
      m_pathwayStart = position;
      m_pathwayEnd = m_moveTargetPosition;
      m_locomotionState = TurningOnTheSpot;
      return;
    }
  }
  *moved = m_moveTargetPosition;
  m_locomotionState = Done;
}

void ZActor::FinishWalk(ZVec3* moved, ZVec3* facing) {
  // A path received since the arrival starts a new walk from Idle instead of ending this one.
  if (m_path) {
    m_locomotionState = Idle;
    return;
  }
  *moved = m_moveTargetPosition;
  if (m_faceDirectionSet) *facing = m_faceDirection;
  FinishPathFollow(false);
  SetMoveAnim(Stand, false);
}

// The phase drives both the rotation and the slide to the target, so both end together. A path
// that arrives meanwhile breaks the turn off. Past phase 1 the walk is finished in the same step,
// which sets the exact facing and position.
void ZActor::TurnOnTheSpot(float dt, ZVec3* moved, ZVec3* facing) {
  if (m_animDuration > 0.0f) m_phase += dt / m_animDuration;
  if (m_path) {
    m_locomotionState = Idle;
    return;
  }
  if (m_phase >= 1.0f) {
    m_locomotionState = Done;
    return FinishWalk(moved, facing);
  }
  // Facing +z with +x wanted gives 90 degrees and a positive cross product, so side is 1. At phase
  // 0.5 the body has turned 45 degrees, to about (0.707, 0, 0.707).
  const float angle = AngleBetween(Flat(m_turnStartHeading), m_faceDirection);
  const float side = Vec3Cross(m_turnStartHeading, m_faceDirection).y >= 0.0f ? 1.0f : -1.0f;
  *facing = RotateAboutVertical(Flat(m_turnStartHeading), side * angle * m_phase);
  *moved = m_pathwayStart + (m_pathwayEnd - m_pathwayStart) * m_phase;
}

void ZActor::TurnRoundWhileWalking(float dt, ZVec3* facing) {
  // The column may no longer be available, for example after a change of move type; the actor then
  // goes back to plain walking.
  if (!HasColumn(TurnRound)) {
    m_locomotionState = Walking;
    return;
  }
  if (m_animDuration > 0.0f) m_phase += dt / m_animDuration * m_speedFactor;
  if (m_phase <= 1.0f) {
    float a = AngleBetween(m_heading, m_turnStartHeading);
    if (Vec3Cross(m_heading, m_turnStartHeading).y >= 0.0f) a = 2.0f * Pi - a;
    *facing = RotateAboutVertical(m_turnStartHeading, -a * m_phase);
    return;
  }
  SetMoveAnim(Forward, false);
  m_locomotionState = Starting;
}

// The position comes from the animation's progress along the straight line between the two pathway
// ends, not from the steering, so the climb moves in time with its frames.
void ZActor::CrossPathway(float dt, ZVec3* moved, ZVec3* facing) {
  TurnTowards(facing, *facing, m_pathwayDirection, 2.0f * Pi);
  if (m_animDuration > 0.0f) m_phase += dt / m_animDuration * m_speedFactor;
  if (m_phase > 1.0f) return EndPathwayCrossing(moved, Starting);
  const ZAnimRecord* anim = UsableColumnAnim(m_column);
  const float first = anim ? float(anim->FirstFrame()) : 0.0f;
  const float last = anim ? float(anim->LastFrame()) : 0.0f;
  // The phase is turned into a frame number first: frames 10 to 50 at phase 0.5 give frame 30.
  // PathwayProgress then says how much of the way that frame has covered.
  const float progress = PathwayProgress(m_column, first + (last - first) * m_phase);
  *moved = m_pathwayStart + (m_pathwayEnd - m_pathwayStart) * progress;
}

// Shared by both kinds of step: the one in view continues with Starting, the cheap one with
// Walking.
void ZActor::EndPathwayCrossing(ZVec3* moved, s32 nextState) {
  ReleasePathway();
  m_pathwayNumber = 0;
  SetMoveAnim(Forward, false);
  m_locomotionState = nextState;
  // With 0 left to the next probe the glide is at its end, (25 - 0) * 0.04 = 1, so FollowGround
  // puts the actor at the height of the pathway's end. The next step of any length then probes
  // afresh.
  m_nextProbeDistance = 0.0f;
  m_groundHeightTo = m_pathwayEnd.y;
  *moved = m_pathwayEnd;
  // Has to follow the cleared number and the new state: during a crossing FindNextPathway returns
  // at once without searching.
  FindNextPathway();
}

// Ground, columns, particles ------------------------------------------------------------------------

void ZActor::FollowGround(float step, float remaining, ZVec3* moved) {
  // Every 25 units a new height is probed and the actor glides to it over the next 25. From 100 to
  // 110 with 10 units left before the next probe, the height is 100 + 10 * 15 * 0.04 = 106. The
  // old target becomes the new start, which avoids a jump.
  m_nextProbeDistance -= step;
  if (m_nextProbeDistance < 0.0f || m_probeFailed || m_alwaysReprobe) {
    m_nextProbeDistance = ProbeSpacing;
    m_groundHeightFrom = m_groundHeightTo;
    // The steering point's distance less the distance left is about where the actor itself is on
    // the path. If the probe finds nothing, the path's own height is used; without a path it is
    // the target's height.
    ZVec3 ground = m_path ? m_path->PointAt(m_pathDistance - remaining) : m_moveTargetPosition;
    const ZVec3 above = ground;
    if (m_path) ShootIntoGround(&ground, false, false);
    if (m_path && IsShowingPath()) DrawPathLine(above + ZVec3{0, ProbeRise, 0}, ground, ColourRed);
    m_groundHeightTo = ground.y;
  }
  // A crossing sets its own height, which the glide would overwrite.
  if (m_locomotionState == OnPathway) return;
  moved->y = m_groundHeightFrom +
             (m_groundHeightTo - m_groundHeightFrom) * (ProbeSpacing - m_nextProbeDistance) * GlidePerUnit;
}

// A rise or fall of more than 10 between two probes counts as stairs: 100 to 112 does, 100 to 110
// does not. Stairs win over walking backwards. SetMoveAnim ignores a column that is already
// playing, so calling this each step does not restart anything.
void ZActor::ChooseWalkingColumn() {
  if (m_groundHeightTo - StairsRise > m_groundHeightFrom && HasColumn(StairsUp))
    SetMoveAnim(StairsUp, false);
  else if (m_groundHeightTo + StairsRise < m_groundHeightFrom && HasColumn(StairsDown))
    SetMoveAnim(StairsDown, false);
  else if (m_walkBackwards && HasColumn(Backward))
    SetMoveAnim(Backward, false);
  else
    SetMoveAnim(Forward, false);
}

void ZActor::EmitStepParticles(float step) {
  if (GameData && GameData->areaFlag) return;
  // One step counts for at most 50, so a long one cannot pile up several bursts. The surplus is
  // carried over: 140 plus 20 emits once and leaves 10.
  m_stepParticleDistance += std::min(step, ParticleStepLimit);
  if (m_stepParticleDistance <= ParticleSpacing) return;
  EmitBoneParticles(FrameSeconds());
  m_stepParticleDistance -= ParticleSpacing;
}

// Steering ------------------------------------------------------------------------------------------

float ZActor::SteerAlongPath(ZVec3* moved, const ZVec3& position, float step) {
  if (m_path && m_path->count > 0) {
    // The steering point is kept in a band around the look-ahead. With a look-ahead of 100 it hops
    // on by 10 while nearer than 90, moves along with the step between 90 and 110, and otherwise
    // waits for the actor to catch up.
    const s32 segment = m_path->FindSegment(m_pathDistance);
    bool changed = false;
    while (m_pathDistance <= m_path->totalLength) {
      // The hops stop at a segment boundary, so the look-ahead is fitted to the corner before the
      // steering point runs on beyond it.
      if (m_path->FindSegment(m_pathDistance) != segment) {
        changed = true;
        break;
      }
      // The distance is only compared, so its square is: no root per look along the path.
      const float squared = Flat(m_path->PointAt(m_pathDistance) - position).LengthSq();
      if (Within(squared, m_lookAhead - SteerStep)) {
        m_pathDistance += SteerStep;
        continue;
      }
      if (Within(squared, m_lookAhead + SteerStep)) m_pathDistance += step;
      break;
    }
    // A step that ends past the segment's end enters the next segment as well: the corner is
    // fitted whichever way the steering point reached it.
    const s32 entered = m_path->FindSegment(m_pathDistance);
    if (changed || entered != segment) FitLookAheadToCorner(entered - 1);
    m_moveTargetPosition = m_path->PointAt(m_pathDistance);
    m_moveTargetDirection = m_path->SegmentDirection(entered);
    // This can end the walk and take the path away. What follows therefore uses only the target
    // position and direction already copied out.
    EndWalkAtPathEnd(3);
  }
  const ZVec3 toTarget = Flat(m_moveTargetPosition - position);
  float distance = 0.0f;
  // With the target straight above or below, there is no level direction to take, and the heading
  // keeps its last value.
  if (toTarget.x != 0.0f || toTarget.z != 0.0f) {
    distance = toTarget.Length();
    m_heading = toTarget * (1.0f / distance);
  }
  // A step of 4 with 10 to go returns 6. A step of 12 would overshoot, so the actor lands on the
  // target and 0 is returned, which the states read as having arrived.
  if (step < distance) {
    *moved = position + m_heading * step;
    return distance - step;
  }
  *moved = m_moveTargetPosition;
  return 0.0f;
}

// Segment n ends at vertex n, so this vertex joins the segments vertex and vertex + 1. Entering
// the first segment gives -1 and is ignored.
void ZActor::FitLookAheadToCorner(s32 vertex) {
  if (!m_path || vertex < 0 || vertex >= m_path->count) return;
  const ZVec3 d1 = m_path->SegmentDirection(vertex);
  const ZVec3 d2 = m_path->SegmentDirection(vertex + 1);
  // Points from the corner to its inner side, where a shortcut would lead: walking +z and then +x
  // gives (1, 0, -1). On a straight stretch it is zero, no query is made and the default
  // look-ahead applies.
  ZVec3 across = Vec3Cross(Vec3Cross(d1, d2), d1 + d2);
  across.y = 0.0f;
  across.NormalizeUnlessZero();
  ZColiLine line;
  line.start = m_path->vertices[vertex].position + ZVec3{0.0f, CornerLift, 0.0f};
  line.delta = across * m_stopDistances[3];
  ZROOM* root = RootGroup();
  const bool hit =
      root && !across.IsZero() && root->CollideQueryWithRenderer(&line, 0, CornerClasses, uword(-1), 1, 0);
  // The nearer the obstacle, the tighter the corner is taken: a hit at 0.4 of the line leaves 0.4
  // of the default look-ahead, but not less than 20.
  m_lookAhead = std::max(MinLookAhead, hit ? line.hitFraction * DefaultLookAhead : DefaultLookAhead);
  if (IsShowingPath()) DrawPathLine(line.start, line.start + line.delta, hit ? ColourRed : ColourGreen);
}

// Places the actor on the path itself, one look-ahead behind the steering point: distance 300 with
// a look-ahead of 100 puts it at 200. On a path the look-ahead is returned as the distance left,
// so AdvanceCheap ends the walk only once the path is gone and SteerAlongPath has reached the
// target.
float ZActor::AdvanceAlongPath(ZVec3* moved, const ZVec3& position, float step) {
  if (!m_path || m_path->count == 0) return SteerAlongPath(moved, position, step);
  m_pathDistance += step;
  m_moveTargetPosition = m_path->PointAt(m_pathDistance);
  *moved = m_path->PointAt(m_pathDistance - m_lookAhead);
  m_heading = m_path->SegmentDirection(m_path->FindSegment(m_pathDistance - m_lookAhead));
  const float result = m_lookAhead;
  EndWalkAtPathEnd(0);
  return result;
}

void ZActor::EndWalkAtPathEnd(s32 finishedValue) {
  // The notice goes out once, when the steering point is within 50 of the end: past 350 on a path
  // of 400.
  if (!m_nearEndReported && m_pathDistance + NearEnd > m_path->totalLength) {
    m_nearEndReported = 1;
    UpdateDestination(1);
  }
  // The notice may have ended the walk and taken the path.
  if (!m_path || m_pathDistance <= m_path->totalLength) return;
  if (m_pathCutAtArea)
    StopPathFollow(2, 3, false);
  else
    StopPathFollow(1, finishedValue, true);
}

// Callers pass the same vector as input and output, which works because the result is complete
// before it is written. The turn rate is kept from step to step, and ApplyMoveAnim blends the
// turning animation by it.
void ZActor::TurnTowards(ZVec3* out, const ZVec3& facing, const ZVec3& wanted, float rate) {
  const float dt = FrameSeconds() - m_lastUpdateTime;
  const TurnResult turned =
      ActorLocomotion::TurnTowards(facing, wanted, rate, dt, m_turnRate, m_walkBackwards != 0);
  *out = turned.facing;
  m_turnRate = turned.turnRate;
}

// Out of view ---------------------------------------------------------------------------------------

float ZActor::UpdatePathFollowCheap() {
  ZMat3 mat;
  ZVec3 p;
  GetTransform(&mat, &p);
  ZVec3 f = -mat.r[0];
  const ZVec3 oldFacing = f;
  const float dt = FrameSeconds() - m_lastUpdateTime;
  ZVec3 moved = p;
  float r = 0.0f;
  if (!m_following || HasAnimJobs()) {
    if (HasAnimJobs()) AnimationDrivenStep(&moved, &mat, &f);
  } else {
    // During a crossing or a wait the steering point must not run on, so the step is 0.
    // AdvanceCheap then replaces the path position with the pathway's or the old one.
    const bool still = m_locomotionState == OnPathway || m_locomotionState == WaitingForPathway;
    const float s = still ? 0.0f : dt * m_forwardSpeed * m_speedFactor;
    r = AdvanceAlongPath(&moved, p, s);
    AdvanceCheap(dt, r, p, &moved, &f);
    UpdateDoorsAndPathways(r);
    PlayMoveSounds();
    if (m_locomotionState == Walking || m_locomotionState == Stopping) EmitStepParticles(s);
  }
  // If the level facing is unchanged the matrix goes back as it is; PlaceFacing would rebuild it
  // upright.
  if (!(Flat(f) == Flat(oldFacing)))
    PlaceFacing(f, moved);
  else
    SetTransform(mat, moved);
  return r;
}

// With distance left it crosses, waits or walks on; with none it finishes the walk at once,
// without stop or turn animations. A crossing moves evenly with the phase here instead of by
// PathwayProgress.
void ZActor::AdvanceCheap(float dt, float remaining, const ZVec3& position, ZVec3* moved, ZVec3* facing) {
  if (remaining > 0.0f) {
    if (m_locomotionState == WaitingForPathway) {
      *moved = position;
    } else if (m_locomotionState == OnPathway) {
      *facing = m_pathwayDirection;
      if (m_animDuration > 0.0f) m_phase += dt / m_animDuration * m_speedFactor;
      if (m_phase > 1.0f)
        EndPathwayCrossing(moved, Walking);
      else
        *moved = m_pathwayStart + (m_pathwayEnd - m_pathwayStart) * m_phase;
    } else {
      *facing = Flat(m_walkBackwards ? -m_heading : m_heading);
      m_locomotionState = Walking;
      SetMoveAnim(Forward, false);
      if (m_animDuration > 0.0f) m_phase += dt / m_animDuration * m_speedFactor;
    }
    // Wrapped only here, after the crossing has tested for a phase beyond 1.
    m_phase = Fraction(m_phase);
    return;
  }
  *moved = m_moveTargetPosition;
  // Forced, because ShootIntoGround otherwise does nothing for an actor out of view.
  ShootIntoGround(moved, true, true);
  if (m_faceDirectionSet) *facing = m_faceDirection;
  if (m_locomotionState == OnPathway) {
    ReleasePathway();
    m_pathwayNumber = 0;
    m_locomotionState = Idle;
  }
  FinishPathFollow(false);
  SetMoveAnim(Stand, false);
}

// Doors and pathways --------------------------------------------------------------------------------

void ZActor::UpdateDoorsAndPathways(float remaining) {
  // Measured from the steering point, which runs ahead of the actor: a door at 500 is dealt with
  // once the path distance passes 400. A pathway point of 0 means there is none, as tags are
  // searched from point 1 on.
  if (m_nextDoor && m_nextDoorDistance - m_pathDistance < DoorAhead) OpenDoorAhead();
  if (m_pathwayPoint) StartPathwayWhenReached(remaining);
}

// Forced locking takes precedence over forced opening, and either one skips the question whether
// the door can be opened. Otherwise a door that is shut and that the blocker cannot open ends the
// walk and is noted in m_lockedDoor; one already open is not checked further.
void ZActor::OpenDoorAhead() {
  ZPathfinderBlocker blocker(this);
  DoorRecord* door = m_nextDoor;
  if (m_doorForceLock)
    blocker.forceLock = true;
  else if (m_doorForceOpen)
    blocker.forceOpen = true;
  if (!m_doorForceLock && !m_doorForceOpen && door->Kind() == 1) {
    ZGEOM* box = door->GetDoor();
    u32 open = 0;
    if (box) {
      ZMsgRecord<u32> asked(&open);
      SendMessage(box, m_msg.isOpen, asked.Data());
    }
    if (!open && !blocker.CanOpen(box)) {
      m_lockedDoor = box ? s32(RefOf(box)) : 0;
      StopPathFollow(3, 0, false);
      return;
    }
  }
  if (door->Kind() == 1) {
    if (ZGEOM* box = door->GetDoor()) SendMessage(this, m_msg.pathOpenDoor, RefOf(box));
  }
  door->Open(&blocker);
  // Must come after the door has been opened, since it replaces m_nextDoor.
  FindNextDoor();
}

void ZActor::StartPathwayWhenReached(float remaining) {
  if (m_locomotionState == OnPathway || !m_path) return;
  // The test uses the actor's own place on the path. With the start at 200, a path distance of 280
  // and 75 left put it at 205, so the pathway begins. An actor already waiting skips the test and
  // just asks for the reservation again.
  if (m_locomotionState != WaitingForPathway &&
      !(m_pathwayStartDistance - (m_pathDistance - remaining) < 0.0f))
    return;
  // A pathway held by anyone (this actor too), or a full table: wait and ask again next update.
  if (ZPathwayReservations::Reserve(this, m_pathwayNumber) != ZPathwayReservations::Result::Reserved) {
    SetMoveAnim(Stand, false);
    m_locomotionState = WaitingForPathway;
    return;
  }
  ZMat3 mat;
  // The crossing starts from where the actor really stands, not from the path point, so it does
  // not jump.
  GetTransform(&mat, &m_pathwayStart);
  const s32 after = std::min<s32>(m_pathwayPoint + 1, m_path->count - 1);
  m_pathwayEnd = m_path->vertices[after].position;
  m_pathwayDirection = Flat(m_pathwayEnd - m_pathwayStart);
  m_pathwayDirection.NormalizeUnlessZero();
  if (IsShowingPath()) DrawPathLine(m_pathwayStart, m_pathwayEnd, ColourRed);
  // Done before the column is chosen, because PathwayColumn goes by the height difference to the
  // end.
  ShootIntoGround(&m_pathwayEnd, true, false);
  const s32 column = PathwayColumn(m_pathwayKind, m_pathwayEnd.y - m_pathwayStart.y);
  if (column && SetMoveAnim(column, false)) {
    m_locomotionState = OnPathway;
    // The steering point moves on to the far end, or stays if already beyond it, so steering
    // resumes after the climb and not back at its foot.
    m_pathDistance = std::max(m_pathDistance, m_path->vertices[after].length);
    return;
  }
  // Walked without a climb animation: the pathway is free again at once.
  ReleasePathway();
  if (m_locomotionState == WaitingForPathway) m_locomotionState = Starting;
  m_pathwayPoint = 0;
  FindNextPathway();
}

// Reads m_pathwayNumber, so callers clear the number only afterwards.
void ZActor::ReleasePathway() { ZPathwayReservations::Release(this, m_pathwayNumber); }

// Each number is zeroed as it is taken, so the next call finds the following door; 0 means no door
// at that point. Without a pathfinder the number is used up and no door is set.
void ZActor::FindNextDoor() {
  m_nextDoor = nullptr;
  if (!m_path || !m_path->doorNumbers) return;
  for (s32 i = 0; i < m_path->count; ++i) {
    if (!m_path->doorNumbers[i]) continue;
    m_nextDoorDistance = m_path->vertices[i].length;
    m_nextDoor = m_pathfinder ? m_pathfinder->GetDoorRecord(m_path->doorNumbers[i]) : nullptr;
    m_path->doorNumbers[i] = 0;
    return;
  }
}

// Returns the index of the next tagged point, or 0. The first and last points are left out, so the
// neighbours used as the start and end of the crossing exist. The kind is the low 12 bits of the
// flags: 0x5003 gives 3. The tags of this point and the next are cleared, so the same pathway is
// not found twice.
s32 ZActor::FindNextPathway() {
  if (m_pathwayNumber && m_locomotionState == OnPathway) return m_pathwayNumber;
  m_pathwayPoint = 0;
  if (!m_path || !m_path->pathwayTags) return 0;
  for (s32 i = 1; i < m_path->count - 1; ++i) {
    const ZPfTraversal* tag = m_path->pathwayTags[i];
    if (!tag) continue;
    m_pathwayStartDistance = m_path->vertices[i - 1].length;
    m_pathwayPoint = u16(i);
    m_pathwayKind = u16(tag->flags & 0xfff);
    m_pathwayNumber = tag->pathway;
    m_path->pathwayTags[i] = nullptr;
    m_path->pathwayTags[i + 1] = nullptr;
    return i;
  }
  return 0;
}

// Ground probes -------------------------------------------------------------------------------------

void ZActor::ProbeLine(ZVec3* position, const ZVec3& start, float length, ZColiLine* line, bool* hit) {
  // Lets ShootIntoGround list its attempts one after another: after a hit the later calls do
  // nothing, and the line of that hit is kept. The position changes only in height, and only on a
  // hit.
  if (*hit) return;
  *line = ZColiLine{};
  line->start = start;
  line->delta = {0.0f, -length, 0.0f};
  ZROOM* root = RootGroup();
  *hit = root && root->CollideQueryWithRenderer(line, 0, m_probeMask, m_probeOption ? uword(-1) : 0, 1, 1);
  if (*hit) position->y = line->hitPoint.y;
}

u32 ZActor::ShootIntoGround(ZVec3* position, bool force, bool findRoom) {
  ZBaseGeom* node = GetNode();
  // Leaves the position and m_probeFailed as they were, so a skipped probe does not count as a
  // failed one.
  if (IsInCutSequence() || (!force && !m_inView) || !m_groundProbing || !node) return 0;
  const ZVec3 top = *position + ZVec3{0.0f, ProbeRise, 0.0f};
  ZColiLine line;
  bool hit = false;
  // Starting 100 above, the first line reaches 150 below the position. The second is shifted 10 in
  // a random direction, and the third goes straight down for 5000.
  ProbeLine(position, top, ProbeLength, &line, &hit);
  if (!hit) {
    ZVec3 aside{EngineRandomSigned(), 0.0f, EngineRandomSigned()};
    if (aside.NormalizeUnlessZero() == 0.0f) aside = {0.0f, 0.0f, 1.0f};
    ProbeLine(position, top + aside * ProbeAside, ProbeLength, &line, &hit);
  }
  ProbeLine(position, top, DeepProbeLength, &line, &hit);
  if (!hit) {
    // Makes FollowGround probe again on each step until ground is found.
    m_probeFailed = 1;
    if (IsShowingPath()) {
      DrawPathLine(line.start, line.start + line.delta, ColourRed);
      SysCom->SetSource(ZSRC)->Printf("WARNING: ShootIntoGround failed for %s", m_displayName.c_str());
    }
    return 0;
  }
  m_probeFailed = 0;
  ZGEOM* ground = line.hitObject;
  // The result is the surface's reference where one is found, otherwise the ground's, and 0
  // without a hit. Only a search for the room also updates the room hint, the step sound and the
  // dust.
  if (!findRoom || !ground) return ground ? RefOf(ground) : 0;
  for (ZGEOM* above = ground; above; above = above->GetParent()) {
    if (above->GetTypeId() != RoomTypeId) continue;
    PlacementCarrier()->GetNode()->SetRoomHint(static_cast<ZROOM*>(above));
    break;
  }
  ZMaterialDesc* surface = SurfaceOf(ground);
  if (!surface) return RefOf(ground);
  // The surface decides how the next steps sound and what dust they raise.
  SetGroundMaterial(surface->SoundMaterial);
  SetParticleSource(surface->FootDust);
  return RefOf(surface);
}

ZMaterialDesc* ZActor::SurfaceOf(ZGEOM* ground) {
  ZMaterialDesc* material = nullptr;
  FindSurfaceMaterial(ground->GetNode(), &material);
  return material;
}

void ZActor::SnapToGround() {
  OnAnimJobHook(1);
  if (!IsAlive()) return;
  ZMat3 mat;
  ZVec3 pos;
  GetTransform(&mat, &pos);
  ShootIntoGround(&pos, true, true);
  ZBoneModifyBase* modifier = GetBoneModifier();
  // An active ragdoll is set 20 above the ground.
  if (modifier && modifier->IsRagdollActive()) pos.y += 20.0f;
  SetTransform(mat, pos);
  m_groundHeightFrom = m_groundHeightTo = pos.y;
  // Below 0, so the next ground check probes even if the actor has not moved.
  m_nextProbeDistance = -1.0f;
}

// Move animations -----------------------------------------------------------------------------------

const ZAnimRecord* ZActor::UsableColumnAnim(s32 column) {
  const ZAnimRecord* anim = ColumnAnim(column);
  // A header without frames or frame rate has no duration to play over.
  if (!anim || anim->FramesPerSecond() <= 0 || anim->LastFrame() + 1 - anim->FirstFrame() <= 0)
    return nullptr;
  return anim;
}

// The column changes even if it has no usable animation; false is then returned, m_missingColumn
// records it, and phase and duration keep their former values. Asking for the current column
// without force leaves its animation running.
bool ZActor::SetMoveAnim(s32 column, bool force) {
  if (column == m_column && !force) return true;
  m_previousColumn = m_column;
  m_column = column;
  const ZAnimRecord* anim = UsableColumnAnim(column);
  if (!anim) {
    m_missingColumn = column;
    return false;
  }
  const float fps = float(anim->FramesPerSecond());
  // The last frame is included: frames 0 to 29 at 30 per second last 1 second.
  m_animDuration = float(anim->LastFrame() + 1 - anim->FirstFrame()) / fps;
  m_startOffsetTime = float(anim->StartOffset()) / fps;
  const ZMoveAnimEntry* entry = GetMoveTypeAnim(column);
  // Entries with this bit carry the phase over, so the new animation goes on at the same point of
  // the cycle; the others begin at 0.
  m_phase = entry && (entry->extra & 0x8) ? Fraction(m_phase) : 0.0f;
  StartAnimSound(anim->Name(), anim->Flags());
  return true;
}

void ZActor::ApplyMoveAnim() {
  if (m_moveAnimsLocked) return;
  const ZAnimRecord* anim = UsableColumnAnim(m_column);
  if (!anim) return;
  const float fraction = Fraction(m_phase);
  // While turning, Forward is blended with the left or right turn at the same phase, weighted by
  // the size of the turn rate. Without that turn animation the plain pose is used.
  if (m_turnRate != 0.0f && m_column == Forward) {
    const ZAnimRecord* turn = UsableColumnAnim(m_turnRate > 0.0f ? ForwardTurnRight : ForwardTurnLeft);
    if (turn) {
      AddPoseFrames(anim, fraction, turn, fraction, std::fabs(m_turnRate), m_startOffsetTime);
      return;
    }
  }
  AddPoseFrame(anim, fraction, m_startOffsetTime, false, nullptr);
}

// Sounds --------------------------------------------------------------------------------------------

void ZActor::PlayMoveSounds() {
  ZGEOM* hero = GeomOf(m_heroRef);
  ZSoundDllBase* sound = EngineSoundModule();
  if (!hero || !sound || m_locomotionState != Walking) return;
  ZBaseGeom* node = GetNode();
  // Both in the frame the actor's node position is given in.
  const ZVec3 heroHere = WorldToParentPoint(hero->LocalToWorldPoint({}));
  if (!node || (heroHere - node->GetPos()).Length() >= HeroHearing) return;
  const ZAnimRecord* anim = UsableColumnAnim(m_column);
  if (!anim) return;
  const float e = float(anim->LastFrame() + 1 - anim->FirstFrame());
  const float now = e * m_phase;
  // Holds a frame count, not a phase: 30 frames at phase 0.5 give 15. A sound starts when its
  // frame lies between the last value and the present one.
  const float last = m_lastStepPhase;
  m_lastStepPhase = now;
  const FootFrames frames = FootFramesFor(m_moveType == MOVE_RUN);
  u32 cloth = 0;
  if (HasClothSound() && GetSoundSet() &&
      (FrameCrossed(last, now, 0.0f, e) || FrameCrossed(last, now, frames.cloth, e)))
    cloth = StartSound(sound->FindInSoundSet(u32(GetSoundSet()), ClothSoundName));
  u32 step = 0;
  if (FrameCrossed(last, now, frames.right, e))
    step = PlayFootstep(true);
  else if (FrameCrossed(last, now, frames.left, e))
    step = PlayFootstep(false);
  // A step that sounds is the one varied, else the clothes.
  if (const u32 started = step ? step : cloth) AdjustMoveSound(sound->GetSoundObject(started));
}

void ZActor::AdjustMoveSound(ZSoundObject* record) {
  if (!record) return;
  // Each step sounds a little different.
  const float r = EngineRandomUnit();
  // The random value is centred first: 0.25 gives -12.5, truncated to -12, within a range of 25
  // either way.
  SetSoundPitchOffset(record, TruncToInt32((r - 0.5f) * MoveSoundPitchSpread));
  record->volume = record->volume * float(m_moveSoundPercent) / 100.0f;
}
