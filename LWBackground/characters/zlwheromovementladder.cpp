/*
 * Moves the hero along a ladder guide as a small state machine. TryEnter picks a guide end and
 * stores the guide in m_guide; Enter turns it into a plumb line with a top, a bottom and a facing;
 * Move then steps through approach, mounting, climbing and getting off, writing the placement
 * directly with no collision step. m_guide doubles as the on-ladder mark: Leave refuses while it
 * resolves, unless cancelled, and Drop clears it. GetAnim relies on Move, since outside the climb
 * it shows the phase Move left behind.
 */
#include "LWBackground/zlwheromovementladder.h"

#include <algorithm>
#include <cmath>

#include "LWBackground/zlwhero.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsbase/zshape.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsysinterface.h"

namespace {

ZVec3 GuidePoint(ZSHAPE* shape, float u) {
  ZVec3 local{};
  shape->GetShape()->EvalPoint(local, u);
  return shape->LocalToWorldPoint(local);
}

// The length is whatever the curve gives; the callers normalise the result before using it as a
// direction.
ZVec3 GuideTangent(ZSHAPE* shape, float u) {
  ZVec3 local{};
  shape->GetShape()->EvalTangent(local, u);
  return shape->LocalToWorldDir(local);
}

ZVec3 Horizontal(ZVec3 v) {
  v.y = 0.0f;
  return v;
}

}  // namespace

ZSHAPE* ZLWHeroMovementLadder::GetGuide() const { return dynamic_cast<ZSHAPE*>(ZGEOM::GeomOf(m_guide)); }

void ZLWHeroMovementLadder::Init() {
  ZEngineDataBase* database = EngineDataBase();
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  m_guideList = root ? ZGEOM::RefOf(root->FindChild(GuideListName, nullptr)) : 0;
}

bool ZLWHeroMovementLadder::Load(ZLoadGame* reader) {
  const bool loaded = ZLWHeroMovement::Load(reader);
  Init();
  return loaded;
}

void ZLWHeroMovementLadder::FindAnims() {
  ZLWHeroMovement::FindAnims();
  LookUp(&m_climb, "Climb_Ladder");
}

// Rises as the hero climbs: with the top at 500, a height of 370 gives 0.7. Above 400 the
// remainder is negative and gets wrapped, so 450 gives 0.5. A whole number of cycles below the top
// gives 1, not 0.
float ZLWHeroMovementLadder::CyclePosition(float topHeight, float height) {
  float part = std::fmod((topHeight - height - Cycle) / Cycle, 1.0f);
  if (part < 0.0f) part += 1.0f;
  return 1.0f - part;
}

// Rounds the low end up to a whole cycle: top 500 and low 130 give w = 270, less 70 plus 100 makes
// 300, so the bottom is 200. A guide only 50 tall still gets one full cycle, its bottom 100 below
// the top.
float ZLWHeroMovementLadder::BottomHeight(float topHeight, float lowHeight) {
  const float w = topHeight - lowHeight - Cycle;
  return topHeight - (w - std::fmod(w, Cycle) + Cycle);
}

// Entering --------------------------------------------------------------------------------------------

bool ZLWHeroMovementLadder::QualifyingEnd(ZSHAPE* shape, int end, const ZVec3& probe, const ZVec3& velocity,
                                          float* distance, bool* upper) {
  const ZVec3 ends[2] = {GuidePoint(shape, 0.0f), GuidePoint(shape, 1.0f)};
  const ZVec3& point = ends[end];
  *distance = Vec3Distance(point, probe);
  if (!(*distance <= EntryReach)) return false;
  *upper = point.y > ends[1 - end].y;
  // The way the ladder leads on from this end.
  ZVec3 away = GuideTangent(shape, float(end));
  // The tangent runs from end 0 towards end 1, so at end 1 it is turned round to point into the
  // guide.
  if (end == 1) away = -away;
  if (away.NormalizeUnlessZero() == 0.0f) return false;
  // An upper end has to lead down and a lower one up. An end that does not, as on a level guide,
  // counts only while the hero moves towards it.
  const bool leadsOn = *upper ? away.y < 0.0f : away.y > 0.0f;
  const ZVec3 toEnd = Horizontal(point - probe);
  return leadsOn || Vec3Dot(toEnd, Horizontal(velocity)) > 0.0f;
}

bool ZLWHeroMovementLadder::TryEnter(const ZMat3&, const ZVec3& pos, const ZVec3& velocity) {
  if (GetGuide()) return true;
  m_guide = 0;
  auto* list = dynamic_cast<ZLIST*>(ZGEOM::GeomOf(m_guideList));
  ZLWHERO* hero = Hero();
  if (!list || !hero) return false;
  // Drops the position by the vertical collision radius and raises it by 110: with a radius of 90
  // the probe is 20 above pos. Enter shifts the guide's points by the opposite amount.
  const ZVec3 probe = pos + ZVec3{0.0f, GuideLift - GetOwner()->GetCollisionRadii().y, 0.0f};
  for (int i = 0; i < list->GetMemberCount(); i++) {
    auto* shape = dynamic_cast<ZSHAPE*>(ZGEOM::GeomOf(list->GetMember(i)));
    if (!shape || !shape->GetNode()) continue;
    // A guide whose ends coincide has no way along it.
    if (Vec3Distance(GuidePoint(shape, 0.0f), GuidePoint(shape, 1.0f)) == 0.0f) continue;
    for (int end = 0; end < 2; end++) {
      float distance = 0.0f;
      bool upper = false;
      if (!QualifyingEnd(shape, end, probe, velocity, &distance, &upper)) continue;
      hero->OfferContextAction(ZLWHERO::ContextClimbLadder, PromptPerUnit * distance);
      // Another context action may hold the prompt, so the kind is read back before the button
      // counts. The first end in list order to pass is taken.
      if (hero->GetContextKind() != ZLWHERO::ContextClimbLadder || !hero->IsActionButton()) continue;
      m_guide = ZGEOM::RefOf(shape);
      m_fromTop = upper;
      return true;
    }
  }
  return false;
}

void ZLWHeroMovementLadder::Enter() {
  ZSHAPE* shape = GetGuide();
  ZPlayer* owner = GetOwner();
  owner->SetControlFlags(ControlFlags() | ControlOnLadder);
  owner->GetPlacement(&m_storedMat, &m_storedPos);
  SetSubState(Approach);
  m_cycle = -1.0f;
  if (!shape) return;
  const float lift = owner->GetCollisionRadii().y - GuideLift;
  ZVec3 low = GuidePoint(shape, 0.0f), high = GuidePoint(shape, 1.0f);
  ZVec3 tangent = GuideTangent(shape, 0.5f);
  // Guides may run either way up. The tangent is turned along with the swap so that it leads
  // upward.
  if (low.y > high.y) {
    std::swap(low, high);
    tangent = -tangent;
  }
  low.y += lift;
  high.y += lift;
  // Top and bottom share the middle's x and z, so the climb is plumb even on a leaning guide.
  const ZVec3 middle = GuidePoint(shape, 0.5f);
  m_top = {middle.x, high.y, middle.z};
  m_bottom = {middle.x, BottomHeight(high.y, low.y), middle.z};
  // The hero faces the ladder the way it leads up; a plumb guide keeps the hero's facing.
  m_direction = Horizontal(tangent);
  if (m_direction.NormalizeUnlessZero() == 0.0f) {
    m_direction = Horizontal(-m_storedMat.r[0]);
    m_direction.NormalizeUnlessZero();
  }
  // TopExit reads m_top and m_direction, so both must be set by now.
  m_start = m_fromTop ? TopExit() : m_bottom;
  m_targetMat.r[0] = -m_direction;
  UprightAround(&m_targetMat);
}

bool ZLWHeroMovementLadder::Leave(bool cancel) {
  // On the guide the hero gets off only at its ends.
  if (GetGuide() && !cancel) return false;
  Drop();
  return true;
}

void ZLWHeroMovementLadder::Drop() {
  m_guide = 0;
  m_ladderPhase = 0.0f;
  GetOwner()->SetControlFlags(ControlFlags() & ~ControlOnLadder);
}

// Moving ---------------------------------------------------------------------------------------------------

void ZLWHeroMovementLadder::SetSubState(s32 state) {
  // Each change restarts the clock, so SubFrames counts from zero in the new state.
  m_subState = state;
  m_subStart = EngineNow();
}

float ZLWHeroMovementLadder::SubFrames() const {
  return FrameRate * ZTimeToSeconds(ZTimeSub(EngineNow(), m_subStart));
}

bool ZLWHeroMovementLadder::Move(const ZMat3& mat, const ZVec3& pos, ZMat3* newMat, ZVec3* newPos,
                                 ZVec3* velocity) {
  *velocity = {};
  *newMat = mat;
  *newPos = pos;
  if (!GetGuide()) return false;
  *newMat = m_targetMat;
  const float frames = SubFrames();
  // One cycle below the top: mounting from the top ends here, and climbing above it starts the
  // getting off.
  const ZVec3 climbTop = m_top - ZVec3{0.0f, Cycle, 0.0f};
  const u32 flags = ControlFlags();
  const bool backward = (flags & ControlBackward) != 0;
  const bool moving = (flags & ControlWalkOrRun) != 0;
  switch (m_subState) {
    case Approach:
    case ApproachHeld: {
      // Three frames are 0.12 s, which is half the blend.
      const float w = std::min(frames / FrameRate / ApproachSeconds, 1.0f);
      *newPos = Vec3Lerp(m_storedPos, m_start, w);
      Mat3Interpolate(*newMat, m_storedMat, m_targetMat, w);
      m_ladderPhase = m_fromTop ? 1.0f : 0.0f;
      if (w >= 1.0f) SetSubState(m_fromTop ? MountTop : MountBottom);
      break;
    }
    case MountBottom:
      *newPos = m_bottom;
      m_ladderPhase = std::min(frames, MountFrames) / AnimFrames;
      if (frames >= MountFrames) SetSubState(Climbing);
      break;
    case MountTop: {
      const float f = std::min(frames, TopFrames);
      *newPos = Vec3Lerp(TopExit(), climbTop, f / TopFrames);
      // Plays the getting-off frames backwards, from 54 down to 36, where the climbing cycle ends.
      m_ladderPhase = (AnimFrames - f) / AnimFrames;
      if (frames >= TopFrames) SetSubState(Climbing);
      break;
    }
    case Climbing: {
      float y = pos.y;
      if (backward)
        y -= ClimbSpeed * GetFrameTime();
      else if (moving)
        y += ClimbSpeed * GetFrameTime();
      y = std::clamp(y, m_bottom.y, m_top.y);
      *newPos = {m_top.x, y, m_top.z};
      // Standing at the bottom is not enough to get off: the hero has just mounted there, so
      // backward must be held.
      if (y <= m_bottom.y && backward) {
        SetSubState(LeaveBottom);
      } else if (m_top.y - y < Cycle && moving && !backward) {
        // A step can overshoot the line, as 0.04 s at 125 a second is 5 units, so the blend starts
        // from the height actually reached.
        m_leaveFrom = *newPos;
        SetSubState(LeaveTop);
      }
      break;
    }
    case LeaveBottom:
      *newPos = m_bottom;
      m_ladderPhase = (MountFrames - std::min(frames, MountFrames)) / AnimFrames;
      // With the guide cleared the next Leave succeeds.
      if (frames >= MountFrames) Drop();
      break;
    case LeaveTop: {
      const float f = std::min(frames, TopFrames);
      m_ladderPhase = (CycleEndFrame + f) / AnimFrames;
      *newPos = Vec3Lerp(m_leaveFrom, TopExit(), f / TopFrames);
      if (frames >= TopFrames) Drop();
      break;
    }
    default:
      break;
  }
  return false;
}

float ZLWHeroMovementLadder::GetAnim(const ZAnimRecord** header, const ZMat3&, const ZVec3&, const ZMat3&,
                                     const ZVec3& newPos) {
  if (m_climb.header) *header = m_climb.header;
  if (m_subState != Climbing || !GetGuide()) {
    m_phase = m_ladderPhase;
    return m_phase;
  }
  const float cycle = CyclePosition(m_top.y, newPos.y);
  // m_cycle is -1 after Enter, so the first climbing frame only records its position and plays no
  // step.
  if (m_cycle >= 0.0f) PlayFootsteps(m_cycle, cycle);
  m_cycle = cycle;
  // Maps the cycle onto frames 16 to 36: halfway is frame 26, a phase of 26 / 54 or about 0.48.
  m_phase = (MountFrames + (CycleEndFrame - MountFrames) * cycle) / AnimFrames;
  return m_phase;
}
