/*
 * Parts overlapping characters once a frame, working on records copied from the actors. The
 * collided flag ties the steps together: a record resolved in a pair is flagged and its index
 * stacked, and the sweep, the searches and Resort then pass over it until a pass pops it. Flagged
 * records thus keep their slots, so the stacked indices stay right, while the unflagged ones stay
 * in x order and a search can stop at the window's edge. Gathering and sorting must come before
 * the sweep.
 */
#include "engine/eventsbase/actorcollision.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zgamedata.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zactor.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zcoliline.h"

ZROUT_CLASSINFO(ZLIST_ActorCollision, "ActorCollision", "ZLIST", 0, EVENT_INIT | EVENT_DEINIT | EVENT_FRAME);

namespace {

// The scene's line query for a push: classes of 32, back faces counted, static geoms only.
constexpr uword MoveClasses = 32;
constexpr float FootLift = 1.0f;
constexpr float GroundProbe = 2.0f;

float FrameSeconds() { return SysInterface ? SysInterface->GetTimeDelta() : 0.0f; }

bool Collides(ZROOM* root, const ZVec3& start, const ZVec3& delta) {
  ZColiLine line;
  line.start = start;
  line.delta = delta;
  return root->CollideQueryWithRenderer(&line, 0, MoveClasses, uword(-1), 1, 0);
}

bool CanCollide(ZActor* actor) {
  ZBaseGeom* node = actor ? actor->GetNode() : nullptr;
  return node && node->Has(ZBaseGeom::HasDrawEntry) && !actor->IsDead() && !actor->IsInCutSequence() &&
         actor->IsCollisionEnabled() != 0;
}

// The job keeps the vector as raw words; copying the bytes reads them as floats without breaking
// the aliasing rules.
float LengthOfWords(const u32 words[3]) {
  ZVec3 v;
  static_assert(sizeof v == 3 * sizeof(u32));
  memcpy(&v, words, sizeof v);
  return v.Length();
}

}  // namespace

float ZLIST_ActorCollision::GetAnimSpeed(ZActor* actor) {
  ZLnkAnimJob* job = actor->FindJobIf([](const ZLnkAnimJob& j) {
    return j.boneCount != ZLnkAnimJob::Ended && LengthOfWords(j.headerWords) > 0.0f;
  });
  return job ? LengthOfWords(job->headerWords) : 0.0f;
}

// With a frame time of 0 the radii neither grow nor shrink, yet pushes still run. At 0.04 s a
// radius below full grows by 25 * 0.04 = 1 and an accepted push takes off 30 * 0.04 = 1.2, so one
// push a frame costs the actor 0.2 net.
void ZLIST_ActorCollision::FrameUpdate() {
  m_frameSeconds = FrameSeconds();
  Gather(GrowthPerSecond * m_frameSeconds);
  SortByX();
  m_stackSize = 0;
  FirstSweep();
  ResolutionPasses();
}

void ZLIST_ActorCollision::Gather(float growth) {
  m_count = 0;
  if (!GameData) return;
  for (ZActor* actor : GameData->actors) {
    if (!CanCollide(actor)) continue;
    if (m_count == MAX_ACTIVE_ACTORS) {
      SysCom->SetSource(ZSRC)->Printf(
          "Warning: ActorCollision cannot handle so many characters, increase MAX_ACTIVE_ACTORS");
      return;
    }
    ActorCollisionRecord& record = m_records[m_count++];
    record.actor = actor;
    record.collided = false;
    actor->GetTransform(&record.orientation, &record.position);
    // Grows back towards its full radius; a last step may end slightly above it.
    if (actor->GetCollisionRadius() < FullRadius)
      actor->SetCollisionRadius(actor->GetCollisionRadius() + growth);
  }
}

void ZLIST_ActorCollision::SortByX() {
  std::sort(m_records, m_records + m_count, [](const ActorCollisionRecord& a, const ActorCollisionRecord& b) {
    return a.position.x < b.position.x;
  });
}

void ZLIST_ActorCollision::Push(int index) {
  // The stack holds what the sweep and the passes can push: 60, then at most one more a pass.
  if (m_stackSize < PairStackSize) m_stack[m_stackSize++] = index;
}

void ZLIST_ActorCollision::FirstSweep() {
  for (int i = 0; i < m_count; ++i) {
    if (m_records[i].collided) continue;
    const float limit = m_records[i].position.x + SweepWindow;
    for (int j = i + 1; j < m_count; ++j) {
      if (m_records[j].collided) continue;
      // Unflagged records have not moved since the sort, so the first one beyond the window ends
      // the search.
      if (m_records[j].position.x > limit) break;
      if (ResolvePair(m_records[i], m_records[j])) {
        Push(i);
        Push(j);
        break;
      }
    }
  }
}

// Collided records are stepped over and stay put because the stack holds their indices. With x
// values 35, 20 (collided) and 30, the record at 0 swaps with the one at 2 and the middle one does
// not move; the answer is 2, where the caller goes on.
int ZLIST_ActorCollision::Resort(int index) {
  for (int k = index + 1; k < m_count; ++k) {
    if (m_records[k].collided) continue;
    if (!(m_records[k].position.x < m_records[index].position.x)) break;
    std::swap(m_records[k], m_records[index]);
    index = k;
  }
  for (int k = index - 1; k >= 0; --k) {
    if (m_records[k].collided) continue;
    if (!(m_records[k].position.x > m_records[index].position.x)) break;
    std::swap(m_records[k], m_records[index]);
    index = k;
  }
  return index;
}

bool ZLIST_ActorCollision::SearchFrom(int index, int step) {
  const float x = m_records[index].position.x;
  for (int j = index + step; j >= 0 && j < m_count; j += step) {
    if (m_records[j].collided) continue;
    const float other = m_records[j].position.x;
    if (step > 0 ? !(other < x + SweepWindow) : !(other > x - SweepWindow)) return false;
    if (ResolvePair(m_records[index], m_records[j])) {
      Push(index);
      Push(j);
      return true;
    }
  }
  return false;
}

void ZLIST_ActorCollision::ResolutionPasses() {
  for (int pass = 0; pass < MaxResolutionPasses && m_stackSize > 0; ++pass) {
    // When the first of a pair is popped its partner is still flagged, so the two cannot meet
    // again until the partner is popped too.
    int v = Resort(m_stack[--m_stackSize]);
    m_records[v].collided = false;
    if (!SearchFrom(v, +1)) SearchFrom(v, -1);
  }
}

bool ZLIST_ActorCollision::ResolvePair(ActorCollisionRecord& a, ActorCollisionRecord& b) {
  const ZVec3 pa = a.position;
  const ZVec3 pb = b.position;
  if (std::fabs(pb.y - pa.y) > MaxHeightDifference) return false;
  // The 0.1 keeps a pair parted to exactly the sum of its radii from counting as overlapping: with
  // radii of 30 the limit is 59.9.
  const float reach = a.actor->GetCollisionRadius() + b.actor->GetCollisionRadius() - 0.1f;
  const float dx = pb.x - pa.x;
  const float dz = pb.z - pa.z;
  if (reach * reach < dx * dx + dz * dz) return false;
  const ZVec3 centre = pa + (pb - pa) * 0.5f;

  // A weight of 0 leaves that side where it is; otherwise the weight scales only the sidestep, not
  // the push away from the centre. Two followers, or two others with equal animation speed, keep 1
  // each.
  float wa = 1.0f, wb = 1.0f;
  const bool followsA = a.actor->IsFollowing();
  const bool followsB = b.actor->IsFollowing();
  if (followsA != followsB) {
    wa = followsA ? 2.0f : 0.0f;
    wb = followsB ? 2.0f : 0.0f;
  } else if (!followsA) {
    const float sa = GetAnimSpeed(a.actor);
    const float sb = GetAnimSpeed(b.actor);
    if (sb < sa) wa = 2.0f, wb = 0.0f;
    if (sb > sa) wa = 0.0f, wb = 2.0f;
  }
  if (wa != 0.0f) PushSide(a, centre, wa);
  if (wb != 0.0f) PushSide(b, centre, wb);
  // Set even when both moves were refused, so a later pass can try the pair again.
  a.collided = true;
  b.collided = true;
  return true;
}

void ZLIST_ActorCollision::PushSide(ActorCollisionRecord& side, const ZVec3& centre, float weight) {
  ZVec3 d = side.position - centre;
  d.y = 0.0f;
  if (d.x == 0.0f && d.z == 0.0f) {
    // Coincident actors part along a random direction.
    const float r1 = EngineRandomSigned();
    const float r2 = EngineRandomSigned();
    d = {r2, 0.0f, r1};
    if (d.x == 0.0f && d.z == 0.0f) d = {1.0f, 0.0f, 0.0f};
  }
  const float length = d.Length();
  d = d * (1.0f / length);
  const float radius = side.actor->GetCollisionRadius();
  if (length > radius) return;
  // Puts the actor its own radius from the centre: two actors 40 apart with radii of 30 are each
  // 20 from it, and each is pushed 10.
  const float push = radius - length;
  ZVec3 moved = side.position + d * push;
  const ZVec3& facing = side.orientation.r[0];
  // Only an actor pushed towards where its row 0 points also sidesteps, along row 2. A push of 10
  // with weight 2 adds 0.3 * 10 * 2 = 6.
  if (Vec3Dot(d, facing) > 0.0f) {
    const float c = Vec3Cross(d, facing).y;
    const float step = (c > 0.0f ? -SideStep : SideStep) * push * weight;
    moved = moved + side.orientation.r[2] * step;
  }
  if (!IsValidMove(side.actor, side.position, moved)) return;
  side.actor->SetTransform(side.orientation, moved);
  side.actor->SetCollisionRadius(std::max(0.0f, radius - ShrinkPerSecond * m_frameSeconds));
  side.position = moved;
}

bool ZLIST_ActorCollision::IsValidMove(ZActor* actor, const ZVec3& from, const ZVec3& to) {
  (void)actor;
  ZProfileScope profile("IsValidMove");
  ZEngineDataBase* database = EngineDataBase();
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  // Without a root group nothing can be checked, so the move is refused.
  if (!root) return false;
  const ZVec3 lift{0.0f, FootLift, 0.0f};
  if (Collides(root, from + lift, to - from)) return false;
  return Collides(root, to + lift, {0.0f, -GroundProbe, 0.0f});
}
