/*
 * Finds an edge the hero can climb and lets an animation carry the hero onto it. TryEnter measures
 * the obstacle through FindEdge, which leaves the chosen animation, the blend length and the start
 * placement in members. Enter uses those members as they stand, so it must follow a successful
 * search. From then on Move follows the animation's root motion, and the busy flag holds the state
 * until the animation's end or a forced Leave clears it.
 */
#include "LWBackground/zlwheromovementclimbwall.h"

#include <algorithm>
#include <cmath>

#include "LWBackground/zlwhero.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zcoliline.h"

namespace {

constexpr uword LineClassMask = 1;
constexpr uword LineSurfaces = uword(-1);
// "Climb_Wall_50_Right" serves both sides of the lowest class.
constexpr const char* AnimNames[ZLWHeroMovementClimbWall::ClassCount][2] = {
    {"Climb_Wall_50_Right", "Climb_Wall_50_Right"},
    {"Climb_Wall_100_Left", "Climb_Wall_100_Right"},
    {"Climb_Wall_150_Left", "Climb_Wall_150_Right"},
    {"Climb_Wall_210_Left", "Climb_Wall_210_Right"},
};

}  // namespace

// The rows must stay in rising order of upTo, since ClassOf takes the first that fits, and must
// line up with AnimNames, which is indexed by the same class.
const ZLWHeroMovementClimbWall::ClassRow ZLWHeroMovementClimbWall::Classes[ClassCount] = {
    {90.0f, 37.0f, 50.0f, 1.0f},
    {140.0f, 46.0f, 100.0f, 7.0f},
    {200.0f, 56.0f, 150.0f, 7.0f},
    {HighestEdge, 47.0f, 210.0f, 13.0f},
};

void ZLWHeroMovementClimbWall::FindAnims() {
  for (int c = 0; c < ClassCount; c++)
    for (int side = 0; side < 2; side++) m_anims[c][side] = FindAnim(AnimNames[c][side]);
}

ZLWHeroMovementClimbWall::HeightClass ZLWHeroMovementClimbWall::ClassOf(float height) {
  // The negated test also turns away a height that is not a number. An edge at 25 is refused, 90
  // gives Class50 and 91 gives Class100.
  if (!(height > LowestEdge)) return ClassCount;
  for (int c = 0; c < ClassCount; c++)
    if (height <= Classes[c].upTo) return HeightClass(c);
  return ClassCount;
}

// Both outputs are written only on a hit. The normal is a plain cross product of two triangle
// edges, so its length is arbitrary, and zero for a triangle without area; callers must normalize
// it.
bool ZLWHeroMovementClimbWall::LineHit(const ZVec3& start, const ZVec3& delta, ZVec3* point, ZVec3* normal) {
  ZEngineDataBase* database = EngineDataBase();
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  ZColiLine line;
  line.start = start;
  line.delta = delta;
  if (!root || !root->CollideQueryWithRenderer(&line, 0, LineClassMask, LineSurfaces, 1, 1)) return false;
  if (point) *point = line.hitPoint;
  if (normal) {
    *normal = Vec3Cross(line.hitTriangle[1] - line.hitTriangle[0], line.hitTriangle[2] - line.hitTriangle[0]);
    if (line.hitObject) *normal = line.hitObject->LocalToWorldDir(*normal);
  }
  return true;
}

bool ZLWHeroMovementClimbWall::TryEnter(const ZMat3& mat, const ZVec3& pos, const ZVec3&) {
  // Answered before the input is read, so letting go of the climb key does not break off a climb,
  // and no new search overwrites the placement in use.
  if (m_busy) return true;
  if (!(ControlFlags() & FlagClimb)) return false;
  const ZVec3 feet = pos - ZVec3{0.0f, GetOwner()->GetHeight(), 0.0f};
  // The character faces along -r0.
  ZVec3 facing = -mat.r[0];
  facing.y = 0.0f;
  if (facing.NormalizeUnlessZero() == 0.0f) return false;
  return FindEdge(feet, facing, mat.r[2], GetOwner()->GetCollisionRadii().z);
}

bool ZLWHeroMovementClimbWall::FindEdge(const ZVec3& feet, const ZVec3& facing, const ZVec3& side,
                                        float radius) {
  ZVec3 probes[Probes];
  for (int i = 0; i < Probes; i++) {
    probes[i] = feet + facing * (radius + ProbeSpacing * float(i));
    ZVec3 hit{};
    const ZVec3 top = probes[i] + ZVec3{0.0f, ProbeHeight, 0.0f};
    m_heights[i] = LineHit(top, {0.0f, -ProbeHeight, 0.0f}, &hit) ? hit.y - feet.y : 0.0f;
  }
  // With a radius of 20 the probes stand 20, 35, 50 and 65 ahead. Heights of 0, 120, 122 and 122
  // stop at i = 1, so h is 120, over is 122 and reach is 50, the distance of the pair's second
  // probe.
  int i = 0;
  while (i < Probes - 1 && !(std::fabs(m_heights[i] - m_heights[i + 1]) < FlatTop)) i++;
  if (i == Probes - 1) return false;
  const float h = m_heights[i];
  const float over = std::max(h, m_heights[i + 1]);
  const float reach = float(i + 1) * ProbeSpacing + radius;
  ZVec3 wall{}, normal{};
  if (LineHit(feet + ZVec3{0.0f, over + 5.0f, 0.0f}, facing * reach) ||
      LineHit(probes[i] + ZVec3{0.0f, h + 1.0f, 0.0f}, {0.0f, HeadRoom, 0.0f}) ||
      !LineHit(feet + ZVec3{0.0f, h - 1.0f, 0.0f}, facing * reach, &wall, &normal))
    return false;
  // A hit triangle without area gives no wall to climb.
  if (normal.NormalizeUnlessZero() == 0.0f) return false;
  const HeightClass heightClass = ClassOf(h);
  if (heightClass == ClassCount) {
    if (h > HighestEdge) SysCom->SetSource(ZSRC)->Printf("climb height %f not supported", double(h));
    return false;
  }
  // Index 0 is the left animation. A wall met exactly head-on has a dot product of 0 and takes the
  // right one.
  const int right = Vec3Dot(normal, side) > 0.0f ? 0 : 1;
  m_chosen = m_anims[heightClass][right];
  if (!m_chosen) return false;
  const ClassRow& row = Classes[heightClass];
  m_blendFrames = row.blend;
  // An edge at 120 falls in Class100, so the start lies 46 in front of the wall and 20 above the
  // feet, exactly the class's 100 below the edge.
  m_startPos = wall - facing * row.inFront;
  m_startPos.y = feet.y + h - row.height;
  ZVec3 away = normal;
  away.y = 0.0f;
  if (away.NormalizeUnlessZero() == 0.0f) away = -facing;
  m_startMat.r[0] = away;
  UprightAround(&m_startMat);
  return true;
}

void ZLWHeroMovementClimbWall::Emit() {
  for (int i = 0; i < 2; i++) GetOwner()->EmitBoneParticles(EngineSeconds());
}

void ZLWHeroMovementClimbWall::Enter() {
  ZPlayer* owner = GetOwner();
  // The end notice is what brings OnAnimEnded; without it only a forced Leave would clear the busy
  // flag.
  owner->PlayAnim(m_chosen, LNKANIM_STARTNOW | NotifyAtEnd, 0.0f, -1.0f, 1.0f);
  owner->BlendRootTo(m_startMat, m_startPos, m_blendFrames);
  m_busy = true;
  if (auto* hero = dynamic_cast<ZLWHERO*>(owner)) hero->SetWeaponHidden(true, HideClimbing);
  Emit();
}

bool ZLWHeroMovementClimbWall::Move(const ZMat3& mat, const ZVec3& pos, ZMat3* newMat, ZVec3* newPos,
                                    ZVec3* velocity) {
  *velocity = {};
  RootMotionStep(mat, pos, newMat, newPos);
  return Collide(mat, pos, *newMat, newPos, *velocity);
}

void ZLWHeroMovementClimbWall::OnAnimEnded() {
  m_busy = false;
  Emit();
}

bool ZLWHeroMovementClimbWall::Leave(bool cancel) {
  if (cancel) m_busy = false;
  if (auto* hero = dynamic_cast<ZLWHERO*>(GetOwner())) hero->SetWeaponHidden(false, HideClimbing);
  return !m_busy;
}
