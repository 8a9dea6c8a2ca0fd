/*
 * Keeps a squad's members and shared targets as references in one record, and works out from them
 * the best target, the centre and the debug lines. FindBestTarget and DebugDraw sweep out dead or
 * missing targets before they read the list; AddTarget sweeps only when the list is full. Members
 * are not swept, so GetCentre and DebugDraw allow for one that no longer resolves.
 */
#include "LWBackground/zlwsquad.h"

#include <bit>

#include "LWBackground/zlwactor.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsextend/zctrliklnkobj.h"
#include "engine/system/zsyscom.h"

namespace {

ZLWSquadDebugLines g_noLines;
ZLWSquadDebugLines* g_debugLines = nullptr;

// The first target always qualifies against this distance (about 1.0e38).
constexpr float NoTargetDistance = std::bit_cast<float>(0x7E967699u);

}  // namespace

bool ZLWSquad::AddMember(ZLWActor* actor) {
  if (!actor) return false;
  if (m_record.members.IsFull()) {
    ZLOG("WARNING : Actor '%s'. Not room enough in squad.", actor->GetShownName());
    return false;
  }
  return m_record.members.Append(ZGEOM::RefOf(actor));
}

bool ZLWSquad::RemoveMember(ZLWActor* actor) { return actor && m_record.members.Remove(ZGEOM::RefOf(actor)); }

ZLWActor* ZLWSquad::GetMember(int index) const {
  return dynamic_cast<ZLWActor*>(ZGEOM::GeomOf(GetMemberRef(index)));
}

bool ZLWSquad::IsOut(u32 targetRef) {
  ZGEOM* target = ZGEOM::GeomOf(targetRef);
  if (!target) return true;
  auto* character = dynamic_cast<ZCTRLIKLNKOBJ*>(target);
  return character && character->IsDead();
}

void ZLWSquad::AddTarget(ZGEOM* target) {
  const u32 ref = ZGEOM::RefOf(target);
  if (!ref || m_record.targets.Contains(ref)) return;
  if (m_record.targets.IsFull()) RemoveDeadTargets();
  // The second test tells whether the sweep freed a place.
  if (m_record.targets.IsFull()) {
    ZLOG("Warning: Ignoring target since list is full");
    return;
  }
  m_record.targets.Append(ref);
}

void ZLWSquad::RemoveDeadTargets() { m_record.targets.RemoveIf(&ZLWSquad::IsOut); }

ZGEOM* ZLWSquad::FindBestTarget(ZLWActor* asker, bool* seen) {
  RemoveDeadTargets();
  ZGEOM* best = nullptr;
  int bestSeen = 0;
  float bestDistance = NoTargetDistance;
  const ZVec3 from = WorldPositionOf(asker);
  for (u32 ref : m_record.targets) {
    // The sweep above removed references that do not resolve, so the target is not null here.
    ZGEOM* target = ZGEOM::GeomOf(ref);
    const float distance = Vec3Distance(WorldPositionOf(target), from);
    const int sees = asker && asker->CanSee(target) ? 1 : 0;
    // Sight counts before distance: a seen target at 50 beats an unseen one at 5, and of two seen
    // at 50 and 30 the one at 30 wins.
    if (sees > bestSeen || (sees == bestSeen && distance < bestDistance)) {
      best = target;
      bestSeen = sees;
      bestDistance = distance;
    }
  }
  if (seen) *seen = best && bestSeen;
  return best;
}

void ZLWSquad::GetCentre(ZVec3* out) const {
  ZVec3 sum{};
  int counted = 0;
  for (int i = 0; i < m_record.members.count; i++) {
    // A member that no longer resolves is left out of both the sum and the count, so it does not
    // pull the mean towards the origin.
    if (ZLWActor* member = GetMember(i)) {
      sum += WorldPositionOf(member);
      counted++;
    }
  }
  if (counted) sum *= 1.0f / float(counted);
  sum.y += CentreHeight;
  *out = sum;
}

void ZLWSquad::DebugDraw(float value) {
  RemoveDeadTargets();
  const bool show = value > 0.0f;
  const ZVec3 raise{0.0f, MemberLineHeight, 0.0f};
  // Line n joins members n - 1 and n, so the loop starts at 1.
  for (int slot = 1; slot < MaxMembers; slot++) {
    // When nothing is to be shown both ends are null, which makes PlaceLine remove the line.
    ZLWActor* from = show ? GetMember(slot - 1) : nullptr;
    ZLWActor* to = show ? GetMember(slot) : nullptr;
    PlaceLine(&m_record.memberLines[slot], from && to, WorldPositionOf(from) + raise,
              WorldPositionOf(to) + raise, MemberLineColour);
  }
  ZVec3 centre;
  GetCentre(&centre);
  for (int slot = 0; slot < MaxTargets; slot++) {
    ZGEOM* target = show ? ZGEOM::GeomOf(GetTargetRef(slot)) : nullptr;
    PlaceLine(&m_record.targetLines[slot], target != nullptr, centre, WorldPositionOf(target),
              TargetLineColour);
  }
}

// The handle decides between adding and moving. A slot whose target changed in a sweep keeps its
// handle, and the line moves to the new target.
void ZLWSquad::PlaceLine(u32* handle, bool wanted, const ZVec3& from, const ZVec3& to, u32 colour) {
  ZLWSquadDebugLines* lines = DebugLines();
  if (!wanted) {
    if (*handle) lines->RemoveLine(*handle);
    *handle = 0;
  } else if (*handle) {
    lines->MoveLine(*handle, from, to, colour);
  } else {
    *handle = lines->AddLine(from, to, colour);
  }
}

void ZLWSquad::SetDebugLines(ZLWSquadDebugLines* lines) { g_debugLines = lines; }

ZLWSquadDebugLines* ZLWSquad::DebugLines() { return g_debugLines ? g_debugLines : &g_noLines; }
