/*
 * Carries a player along a guide spline in place of free movement. TryEnter tests the ends of the
 * listed splines and, through TryEnd and Take, records the spline, the parameter on it, the travel
 * direction and the offset from it. Move then turns the control flags into a velocity, steps the
 * parameter by it and derives position and facing from the spline. FollowSpline settles whether
 * the current part is vertical, so ChooseMotion works with the previous step's answer. A zero
 * spline ref ends the ride.
 */
#include "engine/geomsextend/zmovementclimbladder.h"

#include <algorithm>
#include <cmath>

#include "engine/drawing/zcollisionbox.h"
#include "engine/drawing/zprimrecord.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsbase/zshape.h"
#include "engine/system/zsysinterface.h"

namespace {

constexpr float Tiny = 1.0f / 8192.0f;  // 2^-13
// Animation ticks per second over the climbing pace's ticks: the ladder moves 25 steps a second.
constexpr float LadderStepsPerSecond = 25.0f;
// The nearest spline point is searched in steps of this parameter.
constexpr float NearestStep = 1.0f / 512.0f;

// How far a local point lies outside the node's box (0 inside).
float DistanceToBounds(const ZBaseGeom* node, const ZVec3& local) {
  const ZVec3 offset = local - node->GetBoundCenter();
  const ZVec3& half = node->GetBoundSize();
  ZVec3 outside{};
  for (int a = 0; a < 3; a++) outside[a] = std::max(std::fabs(offset[a]) - half[a], 0.0f);
  return outside.Length();
}

ZVec3 Lowered(const ZVec3& v) { return v - ZVec3{0.0f, ZMovementClimbLadder::SplineLift, 0.0f}; }

// Turns the matrix's first row toward the direction by at most the limit, kept upright.
void TurnFirstRowToward(ZMat3* mat, const ZVec3& direction) {
  ZMat3 turned = *mat;
  Vec3RotateToward(turned.r[0], mat->r[0], direction, ZMovementClimbLadder::TurnLimit);
  turned.r[1] = {0.0f, 1.0f, 0.0f};
  turned.r[0].NormalizeUnlessZero();
  ZVec3 side = Vec3Cross(turned.r[1], turned.r[0]);
  // A facing straight up or down has no upright frame: keep the one we had.
  if (side.NormalizeUnlessZero() == 0.0f) return;
  turned.r[2] = side;
  // Crossing side and up again drops any tilt the rotation put into the first row, so just the
  // heading changes.
  turned.r[0] = Vec3Cross(turned.r[2], turned.r[1]);
  turned.r[0].NormalizeUnlessZero();
  *mat = turned;
}

}  // namespace

ZSHAPE* ZMovementClimbLadder::GetSpline() const { return dynamic_cast<ZSHAPE*>(ZGEOM::GeomOf(m_spline)); }

ZGEOM* ZMovementClimbLadder::GetGuideList() const { return ZGEOM::GeomOf(m_guideList); }

void ZMovementClimbLadder::Init() {
  ZEngineDataBase* database = EngineDataBase();
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  m_guideList = root ? ZGEOM::RefOf(root->FindChild(GuideListName, nullptr)) : 0;
}

bool ZMovementClimbLadder::Leave(bool) {
  // TryEnter answers true as long as the spline resolves, so the ref has to go here or the ladder
  // would claim control again.
  m_spline = 0;
  GetOwner()->SetControlFlags(ControlFlags() & ~ControlOnLadder);
  return true;
}

void ZMovementClimbLadder::Enter() { GetOwner()->SetControlFlags(ControlFlags() | ControlOnLadder); }

// Entering -------------------------------------------------------------------------------------------

bool ZMovementClimbLadder::TryEnter(const ZMat3& mat, const ZVec3& pos, const ZVec3& desired) {
  if (GetSpline()) return true;
  m_spline = 0;
  auto* list = dynamic_cast<ZLIST*>(GetGuideList());
  if (desired.x * desired.x + desired.z * desired.z < Tiny || !list) return false;
  ZVec3 probe = pos;
  // The position is the centre of the collision ellipsoid; taking off its vertical radius gives
  // the feet, which SplineLift then raises to the height the spline runs at.
  probe.y -= GetOwner()->GetCollisionRadii().y;
  m_fromTop = false;
  const ZVec3 raised = probe + ZVec3{0.0f, SplineLift, 0.0f};
  for (int i = 0; i < list->GetMemberCount(); i++) {
    // Only splines guide; anything else in the list is passed over.
    auto* shape = dynamic_cast<ZSHAPE*>(ZGEOM::GeomOf(list->GetMember(i)));
    if (!shape || !shape->GetNode()) continue;
    const ZVec3 local = shape->WorldToLocalPoint(raised);
    if (DistanceToBounds(shape->GetNode(), local) > EntryReach) continue;
    ZVec3 nearest[2]{};
    bool isNear[2] = {false, false};
    for (int u = 0; u < 2; u++) {
      // Parameters 0 and 1 give the first and last segments, so nearness is measured to the whole
      // end segment, not just its end point.
      ZShapeKey* key = shape->GetSegmentAt(float(u), nullptr);
      if (!key) continue;
      const float distance = shape->SegmentDistance(&nearest[u], key, local);
      isNear[u] = distance >= 0.0f && distance < EntryReach;
    }
    if (!isNear[0] && !isNear[1]) continue;
    const ZVec3 ends[2] = {shape->LocalToWorldPoint(nearest[0]), shape->LocalToWorldPoint(nearest[1])};
    const int top = ends[1].y > ends[0].y ? 1 : 0;
    for (int u = 0; u < 2; u++)
      if (isNear[u] && TryEnd(shape, u, u == top, mat, probe, ends[u], desired)) return true;
  }
  return false;
}

bool ZMovementClimbLadder::TryEnd(ZSHAPE* shape, int u, bool top, const ZMat3& mat, const ZVec3& probe,
                                  const ZVec3& endPoint, const ZVec3& desired) {
  const ZVec3 toEnd = endPoint - probe;
  if (toEnd.x * desired.x + toEnd.z * desired.z < 0.0f) return false;
  ZVec3 tangent;
  shape->GetShape()->EvalTangent(tangent, float(u));
  ZVec3 t = shape->LocalToWorldDir(tangent);
  // At parameter 0 the tangent points into the spline, at 1 out of it; after the flip t points
  // outward at both ends.
  if (u == 0) t = -t;
  t.NormalizeUnlessZero();
  const u32 flags = ControlFlags();
  const bool walking = (flags & ControlWalkOrRun) != 0;
  // The character faces along -r0, so a positive f means it looks into the spline. The lower end
  // requires that; the top accepts both facings.
  float f = Vec3Dot(t, mat.r[0]);
  if (!top && !(f > 0.0f)) return false;
  if (!walking && !top) return false;
  // Without walk or run a ladder is only taken at its top, facing down it.
  if (!walking) f = -1.0f;
  m_strafeLeft = false;
  m_strafeRight = false;
  // At the lower end the direction stays outward, so forward, which goes against it, leads in and
  // up. At the top a player looking in keeps it but is marked as coming from the top, which makes
  // forward go down; one looking out gets the inward direction, so backward goes down.
  m_direction = t;
  if (top) {
    if (f <= 0.0f)
      m_direction = -t;
    else
      m_fromTop = true;
  }
  if (!walking) {
    if (flags & ControlStrafeLeft)
      m_strafeLeft = true;
    else if (flags & ControlStrafeRight)
      m_strafeRight = true;
  }
  Take(shape, probe);
  return true;
}

void ZMovementClimbLadder::Take(ZSHAPE* shape, const ZVec3& probe) {
  m_spline = ZGEOM::RefOf(shape);
  const ZVec3 raised = probe + ZVec3{0.0f, SplineLift, 0.0f};
  m_parameter = shape->NearestSampleParam(0, raised, NearestStep);
  ZVec3 point;
  shape->GetShape()->EvalPoint(point, m_parameter);
  // Keeping the gap between feet and spline avoids a jump on entry. FollowSpline adds it back
  // while closing it by EntryPull a step, so a gap of 30 units is gone after 15 steps.
  m_entryOffset = probe - Lowered(shape->LocalToWorldPoint(point));
  m_turning = false;
}

// Moving ---------------------------------------------------------------------------------------------

bool ZMovementClimbLadder::Move(const ZMat3& mat, const ZVec3& pos, ZMat3* newMat, ZVec3* newPos,
                                ZVec3* velocity) {
  ZVec3 rotation{};
  ChooseMotion(mat, pos, velocity, &rotation);
  // At ClimbSpeed a frame of 0.04 s moves 6.67 units, and a full second about 167.
  const ZVec3 displacement = *velocity * (GetFrameTime() * LadderStepsPerSecond);
  *newPos = pos + displacement;
  *newMat = mat;
  // This has to precede FollowSpline, which zeroes the ref when an end is reached.
  if (ZCollisionBox* box = GetCollisionBox()) box->SetOwnerRef(m_spline);
  FollowSpline(pos, newMat, newPos, displacement);
  return false;
}

void ZMovementClimbLadder::FollowSpline(const ZVec3& pos, ZMat3* newMat, ZVec3* newPos,
                                        const ZVec3& displacement) {
  ZSHAPE* shape = GetSpline();
  if (!shape) return;
  ZVec3 point, tangent;
  if (displacement.LengthSq() >= Tiny) {
    m_parameter = shape->StepByDistance(&point, &tangent, m_parameter, shape->WorldToLocalDir(displacement));
    if (tangent.LengthSq() < Tiny * Tiny) tangent = {0.0f, 0.0f, 1.0f};
  } else {
    shape->GetShape()->EvalPointTangent(point, tangent, m_parameter);
  }
  *newPos = Lowered(shape->LocalToWorldPoint(point));
  ZVec3 d = *newPos - pos;
  d.NormalizeUnlessZero();
  ZVec3 t = shape->LocalToWorldDir(tangent);
  t.NormalizeUnlessZero();
  if (std::fabs(t.y) >= 0.9f) {
    FaceVerticalPart(shape, newMat);
  } else {
    if (Vec3Dot(t, d) < 0.0f) t = -t;
    const bool walking = (ControlFlags() & ControlWalkOrRun) != 0;
    // m_vertical still holds the previous step's answer here, so turning starts on the step that
    // leaves a vertical part after an entry from the top, and m_turning keeps it going. Clearing
    // m_vertical earlier would stop it from starting.
    if (walking && (m_turning || (m_vertical && m_fromTop))) {
      m_turning = true;
      // The character faces along -r0: it turns toward the way it travels.
      TurnFirstRowToward(newMat, -t);
    }
    m_vertical = false;
  }
  if (m_entryOffset.Length() >= EntryPull)
    m_entryOffset.SetLength(m_entryOffset.Length() - EntryPull);
  else
    m_entryOffset = {};
  *newPos += m_entryOffset;
  newPos->y += GetOwner()->GetCollisionRadii().y;
  // The position just computed still stands for this step; with the ref gone, the next TryEnter
  // searches afresh.
  if (m_parameter >= 1.0f || m_parameter <= 0.0f) {
    m_parameter = 0.0f;
    m_spline = 0;
  }
}

void ZMovementClimbLadder::FaceVerticalPart(ZSHAPE* shape, ZMat3* newMat) {
  ZShapeKey* key = shape->GetSegmentAt(m_parameter, nullptr);
  if (key) {
    ZVec3 first = shape->LocalToWorldPoint(key[0].position);
    ZVec3 second = shape->LocalToWorldPoint(key[1].position);
    ZVec3 tangent;
    shape->GetShape()->EvalTangent(tangent, shape->GetSegmentEndParam(key) - Tiny);
    tangent = shape->LocalToWorldDir(tangent);
    // After the swap first is the upper key and the tangent runs downward, whichever way the
    // spline was laid.
    if (first.y < second.y) {
      tangent = -tangent;
      std::swap(first, second);
    }
    // This is the top of the current segment, so ClimbPhase measures afresh where a vertical part
    // spans several segments.
    m_top = Lowered(first);
    TurnFirstRowToward(newMat, tangent);
  }
  m_vertical = true;
}

void ZMovementClimbLadder::ChooseMotion(const ZMat3& mat, const ZVec3& pos, ZVec3* velocity,
                                        ZVec3* rotation) {
  ZMovementRun::ChooseMotion(mat, pos, velocity, rotation);
  *velocity = {};
  const u32 flags = ControlFlags();
  if (!(flags & (ControlStrafeLeft | ControlStrafeRight))) m_strafeLeft = m_strafeRight = false;
  bool backward = (flags & ControlBackward) != 0;
  if (!(flags & ControlWalkOrRun)) {
    if (m_vertical) {
      const bool strafing =
          (m_strafeLeft && (flags & ControlStrafeLeft)) || (m_strafeRight && (flags & ControlStrafeRight));
      if (!strafing) {
        // Standing still on the rungs; a climber who came from the top now faces the ladder.
        if (m_fromTop) {
          // Reversing the direction and clearing the mark together swap the sense of forward: with
          // direction (1, 0, 0) it was (-1, -1, 0), in and down, and becomes (1, 1, 0), out and
          // up.
          m_direction = -m_direction;
          m_fromTop = false;
        }
        return;
      }
      backward = true;
    } else if (m_strafeLeft || m_strafeRight || m_fromTop) {
      // Without walk or run, a sideways entry and one from the top both go down: the first by
      // moving backward, the second forward.
      backward = !m_fromTop;
    }
  }
  const float speed = m_vertical ? ClimbSpeed : (m_current ? m_current->speed : 1.0f);
  const ZVec3& up = mat.r[1];
  if (backward)
    *velocity = m_fromTop ? m_direction + up : m_direction - up;
  else
    *velocity = m_fromTop ? -m_direction - up : -m_direction + up;
  velocity->SetLength(speed);
}

// Animation ------------------------------------------------------------------------------------------

void ZMovementClimbLadder::FindAnims() {
  ZMovementRun::FindAnims();
  LookUp(&m_climb, "Climb_Ladder");
}

float ZMovementClimbLadder::GetAnim(const ZAnimRecord** header, const ZMat3& mat, const ZVec3& oldPos,
                                    const ZMat3& newMat, const ZVec3& newPos) {
  if (!m_vertical) return ZMovementRun::GetAnim(header, mat, oldPos, newMat, newPos);
  // The run phase is parked at 1, which wraps to the start of the cycle once the run animation
  // takes over again.
  m_phase = 1.0f;
  *header = m_climb.header;
  return ClimbPhase(newPos);
}

float ZMovementClimbLadder::ClimbPhase(const ZVec3& newPos) {
  const float h = m_top.y - (newPos.y - GetOwner()->GetCollisionRadii().y);
  const float q = m_ladderPhase;
  float p, shown;
  int foot = -1;
  const bool stepping = q >= 0.0f;
  if (h >= LastStretch) {
    // Every 100 units climbed run p from 0 to 1: h = 219 gives 0.5 and shows phase 0.415. Both
    // branches meet at 0.52 for h = 169, so the last stretch starts without a jump, and h = 0
    // shows 1.
    p = 1.0f - std::fmod((h - LastStretch) / RungCycle, 1.0f);
    shown = p * 0.21f + 0.31f;
    if (stepping && std::fabs(q - p) < LongestStep) foot = FootBetween(q, p);
  } else {
    p = std::clamp(1.0f - std::max(h, 0.0f) / LastStretch, 0.0f, 1.0f);
    shown = p * 0.48f + 0.52f;
    if (stepping && std::fabs(q - p) < LongestStep) {
      // Contacts depend on the direction: climbing, the right foot lands at 0.1 and 0.65 and the
      // left at 0.35; descending, the right at 0.45 and the left at 0.65 and 0.05. A step from
      // 0.30 to 0.38 sounds the left foot.
      if ((q <= 0.1f && 0.1f < p) || (q > 0.45f && 0.45f > p) || (q <= 0.65f && 0.65f < p))
        foot = 1;
      else if ((q <= 0.35f && 0.35f < p) || (q > 0.05f && 0.05f >= p) || (q > 0.65f && 0.65f >= p))
        foot = 0;
    }
  }
  m_ladderPhase = p;
  if (foot >= 0) ClimbFootstep(foot);
  return shown;
}

void ZMovementClimbLadder::ClimbFootstep(int foot) {
  ZPlayer* owner = GetOwner();
  owner->PlayFootstep(foot == 1);
  // Rungs sound of the ground material the climber brought along, else of the default one.
  if (!owner->GetGroundMaterial()) owner->SetGroundMaterial(owner->GetDefaultMaterial());
}

// Saved games ----------------------------------------------------------------------------------------

bool ZMovementClimbLadder::Save(ZSaveGame* writer) {
  writer->Write(m_phase);
  writer->Write(m_guideList);
  return true;
}

bool ZMovementClimbLadder::Load(ZLoadGame* reader) {
  if (!ReadPhase(reader)) return false;
  u32 ref = 0;
  reader->Read(&ref);
  ZEngineDataBase* database = EngineDataBase();
  // The saved ref is resolved through the database and a fresh ref is taken from the geom found.
  m_guideList = database ? ZGEOM::RefOf(database->GeomFromRef(s32(ref))) : 0;
  return !reader->HasFailed();
}
