// ZIKLNKOBJ: whether a moving animation fits into the level (the ground along its way, steps, walls
// and room at its end), and the upright placement of the root bone.
#include <cmath>
#include <cstring>

#include "engine/drawing/zbonemodifybase.h"
#include "engine/drawing/zcollisionbase.h"
#include "engine/geomsextend/ziklnkobj.h"

namespace {

constexpr float ShortMove = 0.01f;
constexpr float PathMargin = 30.0f;
constexpr float ProbesPerUnit = 0.04f;
constexpr float PathHalfWidth = 30.0f;
constexpr float HeightPerProbe = 25.0f;
constexpr float HeightExtra = 90.0f;
constexpr float ProbeAbove = 25.0f;
constexpr float ProbeDepth = 50.0f;
constexpr float MaxStep = 25.0f;
constexpr float EndBoxAbove = 115.0f;
constexpr float EndBoxHeight = 65.0f;
constexpr float UprightLift = 115.0f;
// Collision surface class of movement.
constexpr u32 MovementStrips = 32;

// The strips of one check; main thread only, one check at a time.
u8 g_stripBuffer[64 * 1024];

bool Finite(const ZVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

float WordAsFloat(u32 word) {
  float value;
  memcpy(&value, &word, sizeof value);
  return value;
}

// The ground under the point: a ray down from above it; false when there is none.
bool GroundAt(ZCollisionBox* box, const ZVec3& point, ZVec3* ground) {
  ZCollisionBoxHit hit;
  if (!box->RayCast(&hit, point + ZVec3{0.0f, ProbeAbove, 0.0f}, {0.0f, -ProbeDepth, 0.0f}, false))
    return false;
  *ground = hit.point;
  return true;
}

// Whether the way between two ground points, raised to the probes' height, is blocked.
bool WayBlocked(ZCollisionBox* box, const ZVec3& from, const ZVec3& to) {
  const ZVec3 lift{0.0f, ProbeAbove, 0.0f};
  ZCollisionBoxHit hit;
  return box->RayCast(&hit, from + lift, to - from, true);
}

// Walks the probes along the flat direction; false as soon as the way is not clear.
bool ProbesClear(ZCollisionBox* box, const ZVec3& start, const ZVec3& direction, float length, int probes,
                 ZVec3* end) {
  const float step = length / float(probes);
  ZVec3 previous = start;
  for (int i = 1; i <= probes; ++i) {
    ZVec3 ground;
    if (!GroundAt(box, start + direction * (step * float(i)), &ground)) return false;
    const bool steep = std::fabs(ground.y - previous.y) > MaxStep;
    if ((steep || i == probes) && WayBlocked(box, previous, ground)) return false;
    previous = ground;
  }
  *end = previous;
  return true;
}

}  // namespace

ZVec3 ZIKLNKOBJ::MovingAnimDisplacement(const ZAnimRecord* header, float from, float to) {
  ZVec3 displacement{WordAsFloat(header->CopiedWord(0)), WordAsFloat(header->CopiedWord(1)),
                     WordAsFloat(header->CopiedWord(2))};
  // The root track can only be sampled while the root follows the animation.
  const ZLnkBoneSlot* root = GetBoneSlot(0);
  if (root && (root->flags & ZLnkBoneSlot::Driven) && root->job && root->job->header == header) {
    ZMat3 rot;
    ZVec3 sample{};
    SampleRoot((to - from) * 0.5f, &rot, &sample);
    if (sample.Length() > displacement.Length()) displacement = sample;
  }
  return displacement;
}

bool ZIKLNKOBJ::CanPlayMovingAnim(const ZAnimRecord* header, float from, float to, const ZMat3& mat,
                                  const ZVec3& pos, float unused1, float unused2) {
  (void)unused1, (void)unused2;
  ZCollisionBase* collision = GetRendererCollisionObject();
  if (!header || (collision && collision->IsGathering())) return false;
  ZVec3 move = mat.LocalToParent(MovingAnimDisplacement(header, from, to));
  move.y = 0.0f;
  // A way that is not finite has no count of probes.
  if (!Finite(move)) return false;
  const float horizontal = move.Length();
  if (horizontal < ShortMove) return true;
  if (!collision) return false;
  const ZVec3 direction = move * (1.0f / horizontal);
  const float length = horizontal + PathMargin;
  const int probes = int(std::floor(length * ProbesPerUnit + 1.0f));
  ZMat3 axes;
  axes.r[0] = direction;
  axes.r[1] = {0.0f, 1.0f, 0.0f};
  axes.r[2] = Vec3Cross(axes.r[1], axes.r[0]);
  ZCollisionBox* box = collision->BeginGather(g_stripBuffer, s32(sizeof g_stripBuffer));
  box->SetBox(axes, pos + direction * (length * 0.5f),
              {PathHalfWidth, HeightPerProbe * float(probes) + HeightExtra, length * 0.5f});
  box->GatherStrips(MovementStrips);
  ZVec3 end;
  bool clear = ProbesClear(box, pos, direction, length, probes, &end);
  if (clear) {
    const ZVec3 centre = end + ZVec3{0.0f, EndBoxAbove, 0.0f};
    clear = !box->HitsOrientedBox(axes, centre, {PathHalfWidth, EndBoxHeight * 0.5f, PathHalfWidth});
  }
  collision->EndGather();
  return clear;
}

void ZIKLNKOBJ::GetUprightRootPlacement(ZMat3* mat, ZVec3* pos) {
  ZMat3 m;
  m.SetIdentity();
  ZVec3 p{};
  GetBoneMatrix(0, &m, &p);
  p.y += UprightLift;
  m.r[1] = {0.0f, 1.0f, 0.0f};
  ZVec3 first = Vec3Cross(m.r[1], m.r[2]);
  if (first.NormalizeUnlessZero() != 0.0f) m.r[0] = first;
  ZVec3 last = Vec3Cross(m.r[0], m.r[1]);
  if (last.NormalizeUnlessZero() != 0.0f) m.r[2] = last;
  LocalToWorldMatPos(&m, &p);
  *mat = m;
  *pos = p;
}
