// The hero's squad: the follower list, the ring of follow slots computed around the hero every
// frame and the follow messages sent to each follower, the push-aside message for followers in the
// hero's way, safe points, the recruit candidate and the recruiting confirmations.
//
// Followers are kept as GeomRefs and resolved at each use: one that no longer resolves is dropped
// from the list. Every message a follower's script hears travels as a script event under its own
// name ({mode, far, x, y, z} for "FollowUpdate", {s32} for "FollowSneak" and "HeroPush").
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "LWBackground/zlwactor.h"
#include "LWBackground/zlwhero.h"
#include "LWBackground/zplayerhud.h"
#include "engine/Skein_Engine/zscripteventsender.h"
#include "engine/audio/soundengine/zsounddllbase.h"
#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zgamedata.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zroom.h"
#include "engine/pathfinder/zpathfinder3.h"
#include "engine/shared/vehicles/zvehicle.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"

namespace {

constexpr float TwoPi = 2.0f * std::numbers::pi_v<float>;
// Frames shorter than this skip the follow update.
constexpr float MinFrameTime = 1.0f / 8192.0f;
constexpr float GatherTarget = 549.0f;
// Shrinks both the gather target and the ring radius while the walk modifier is on.
constexpr float SneakFactor = 0.7f;
// A small squad still gets a ring of six slots, so slots lie at most 60 degrees apart.
constexpr int MinRing = 6;
constexpr float ReferenceRaise = 50.0f;
// Seconds of smoothed horizontal velocity by which the ring's centre runs ahead of the hero.
constexpr float LeadFactor = 0.3f;
// Applied per frame, not per second, so a blocked slot draws in quickly: from 1.0 it takes 11
// frames to reach about 0.086.
constexpr float SlotShrink = 0.8f;
// Per second, so a slot that is free again moves out slowly, over several seconds.
constexpr float SlotGrowth = 0.2f;
// A threshold, not a floor: shrinking stops once the scale is no longer above it, so the last step
// may land slightly below.
constexpr float MinSlotScale = 0.1f;
// Seconds between follow messages and between pushes of one follower.
constexpr float FollowResend = 1.0f;
constexpr float PushInterval = 1.0f;
// A slot moved further than this share of the base radius is sent again.
constexpr float ResendShare = 0.3f;
constexpr float FastHero = 100.0f;
// The settle values serve twice in SendFollowUpdate: as the slot's speed in units per second and
// as the follower's distance from its slot.
constexpr float SneakSettle = 300.0f;
constexpr float WalkSettle = 400.0f;
// The recruit candidate is offered as an action this near, and may call out below the call reach.
constexpr float RecruitReach = 200.0f;
constexpr float CallReach = 800.0f;
// Drawn on each RecruitStep that finds a candidate within call reach but not within recruit reach.
constexpr float CallChance = 0.1f;
constexpr float CallHeight = 250.0f;
constexpr s32 RecruitCallCategory = 31;
// Commands are odd numbers from the first to the last; command c's entries are the hero's sounds
// c - 1 and c; the "*_All*" entry follows them.
constexpr s32 FirstCommand = 11;
constexpr s32 LastCommand = 21;
// One past the last command's second entry: command 21 uses sounds 20 and 21.
constexpr size_t AllSound = 22;
constexpr float CommandRepeatLeft = 0.2f;
// Gesture types 0 to 2 become hand actions 26 to 28.
constexpr s32 FirstGesture = 26;
constexpr ZTime GestureInterval = 512;
// "Show_Follow" colours and box size.
constexpr u32 DebugWhite = 0xFFFFFF;
constexpr u32 DebugGreen = 0x00FF00;
constexpr u32 DebugRed = 0xFF0000;
constexpr ZVec3 DebugBoxHalf{10.0f, 10.0f, 10.0f};

// Null without a sound module or for sound id 0, so callers can pass an id that was never set.
ZSoundObject* CommandRecord(u32 soundId) {
  ZSoundDllBase* module = EngineSoundModule();
  return module && soundId ? module->GetSoundObject(soundId) : nullptr;
}

// Rounded to the nearest millisecond; 0 when the sound has no record, which SpeakCommand then uses
// as a delay of nothing.
u32 Milliseconds(u32 soundId) {
  ZSoundObject* record = CommandRecord(soundId);
  return record ? u32(std::lround(EngineSoundModule()->GetDuration(record->sound) * 1000.0f)) : 0;
}

float Horizontal(const ZVec3& a, const ZVec3& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

// The remainder of a negative number is negative in C++, hence the second step: Wrap(-1, 6) gives
// -1, then 5. The count must not be 0.
int Wrap(int index, int count) { return ((index % count) + count) % count; }

// Follower k of the list takes the facing slot plus 0, -1, +1, -2, +2, ...
int SlotOffset(int k) { return k % 2 ? -(k + 1) / 2 : k / 2; }

void SendEvent(ZLWActor* actor, const char* name, std::initializer_list<ZScriptEventSender::Argument> args,
               ZGEOM* sender) {
  ZScriptEventSender(name, args, ZScriptEventSender::Name::Own).SendTo(actor, sender);
}

// Vehicles enter the game data's damageable objects when built; helicopters never do, and the
// hit-point objects listed there are no vehicles.
bool InsideVehicle(const ZVec3& position) {
  if (!GameData) return false;
  // A reference that no longer resolves, or is no vehicle, casts to null and is skipped.
  for (u32 ref : GameData->damageables) {
    auto* vehicle = dynamic_cast<ZVehicle*>(ZGEOM::GeomOf(ref));
    if (vehicle && vehicle->IsInsideBounds(vehicle->WorldToLocalPoint(position))) return true;
  }
  return false;
}

ZROOM* SceneRoot() {
  ZEngineDataBase* database = EngineDataBase();
  return database ? database->GetRootGroup() : nullptr;
}

// Angle 0 lies on +X and a quarter turn on +Z, matching the atan2(z, x) heading in FollowUpdate;
// change both together or the facing slot no longer matches.
ZVec3 RingPoint(const ZVec3& centre, float radius, float angle) {
  return centre + ZVec3{std::cos(angle), 0.0f, std::sin(angle)} * radius;
}

const char* NameOf(ZGEOM* geom) { return geom && geom->GetName() ? geom->GetName() : "<NONAME>"; }

}  // namespace

// Followers -------------------------------------------------------------------------------------------

int ZLWHERO::FindFollower(u32 ref) const {
  for (int i = 0; i < m_followerCount; i++)
    if (m_followers[size_t(i)].actor == ref) return i;
  return -1;
}

// False for null, for an actor already listed and for a full list; the actor joins the squad only
// once its record is stored.
bool ZLWHERO::AddFollower(ZLWActor* actor) {
  if (!actor) return false;
  if (FindFollower(RefOf(actor)) >= 0) {
    ZLOG("WARNING: Trying to add '%s' as follower twice.", NameOf(actor));
    return false;
  }
  ZLWHeroFollower record;
  record.actor = RefOf(actor);
  // So far away that the first SendFollowUpdate sees the slot as moved and sends at once.
  record.assignedPosition = {1e38f, 1e38f, 1e38f};
  // Starting from the current stance means SendFollowSneak reports only later changes, so the
  // state at joining is sent separately below.
  record.sneakState = IsWalkModifier() ? 1.0f : 0.0f;
  record.position = WorldPositionOf(actor);
  if (!AddFollowerRecord(record)) {
    ZLOG("WARNING: Cannot add '%s' as follower: the hero already leads %d.", NameOf(actor), MaxFollowers);
    return false;
  }
  if (m_followSneak) SendEvent(actor, "FollowSneak", {s32(record.sneakState != 0.0f)}, this);
  actor->SetSquad(GetSquad());
  return true;
}

void ZLWHERO::RemoveFollower(ZLWActor* actor) {
  const int index = actor ? FindFollower(RefOf(actor)) : -1;
  if (index < 0) {
    ZLOG("WARNING: Trying to remove '%s' as follower, but actor was not following hero.", NameOf(actor));
    return;
  }
  // The order is kept because a follower's place in the list decides its ring slot; those behind
  // the removed one move up a place.
  for (int i = index; i + 1 < m_followerCount; i++) m_followers[size_t(i)] = m_followers[size_t(i + 1)];
  m_followers[size_t(--m_followerCount)] = ZLWHeroFollower{};
  actor->LeaveSquad();
}

// Compacts in place and in order: with A, B, C and B gone, C moves to index 1 and index 2 is
// cleared. The write index never passes the read index, so no record is lost.
void ZLWHERO::DropGoneFollowers() {
  int kept = 0;
  for (int i = 0; i < m_followerCount; i++)
    if (dynamic_cast<ZLWActor*>(GeomOf(m_followers[size_t(i)].actor)))
      m_followers[size_t(kept++)] = m_followers[size_t(i)];
  for (int i = kept; i < m_followerCount; i++) m_followers[size_t(i)] = ZLWHeroFollower{};
  m_followerCount = kept;
}

// Null for an index out of range as well as for a reference that no longer resolves to an actor,
// so each caller tests the result.
ZLWActor* ZLWHERO::GetFollower(int n) {
  if (n < 0 || n >= m_followerCount) return nullptr;
  return dynamic_cast<ZLWActor*>(GeomOf(m_followers[size_t(n)].actor));
}

void ZLWHERO::SendToFollowers(u32 message, uword data) {
  for (int i = 0; i < m_followerCount; i++)
    if (ZLWActor* actor = GetFollower(i)) actor->ReceiveMessage(message, data, this);
}

// Follow update -----------------------------------------------------------------------------------------

void ZLWHERO::FollowUpdate() {
  const float seconds = SysInterface ? SysInterface->GetTimeDelta() : 0.0f;
  // StepVelocity divides by the frame time, so this also keeps a zero or missing time away from
  // the division.
  if (seconds < MinFrameTime) return;
  // Runs before the ring is sized, so that gone followers neither widen it nor hold a slot.
  DropGoneFollowers();
  ZMat3 mat;
  ZVec3 position{};
  GetWorldMatPos(&mat, &position);
  StepGatherDistance(seconds);
  StepVelocity(position, seconds);
  // Must follow StepVelocity, which renews the smoothed velocity; the vertical part is left out so
  // the ring stays level.
  const ZVec3 lead{LeadFactor * m_smoothedVelocity.x, 0.0f, LeadFactor * m_smoothedVelocity.z};
  const ZVec3 centre = position + ZVec3{0.0f, ReferenceRaise, 0.0f} + lead;
  const int count = std::min(std::max(m_followerCount, MinRing), FollowSlots);
  float heading = std::atan2(mat.ZAxis().z, mat.ZAxis().x);
  // atan2 gives -pi to pi; slots count from 0 to a full turn.
  if (heading < 0.0f) heading += TwoPi;
  // With 6 slots, a heading of 350 degrees gives 5.83 and rounds to 6, which is slot 0 again.
  int facing = int(std::lround(heading * float(count) / TwoPi));
  if (facing >= count) facing = 0;
  // Taking the lead off keeps the front of the ring in place. At a smoothed speed of 200 the lead
  // is 60 and the radius m_followRadius + 40, so the ring reaches m_followRadius + 100 ahead of
  // the hero but only m_followRadius - 20 behind.
  float radius = m_followRadius + 100.0f - lead.Length();
  if (IsWalkModifier()) radius *= SneakFactor;
  // Slot positions must be computed first, since AssignSlots sends them to the followers.
  UpdateSlots(centre, radius, count, facing, seconds);
  AssignSlots(position, mat, count, facing, EngineSeconds());
}

void ZLWHERO::StepGatherDistance(float seconds) {
  m_gatherTarget = IsWalkModifier() ? GatherTarget * SneakFactor : GatherTarget;
  // Half the target per second, 274.5 units when not sneaking: from 100 back to 549 takes about
  // 1.6 s.
  const float step = m_gatherTarget * seconds * 0.5f;
  if (m_gatherTarget > m_gatherDistance) {
    m_gatherDistance += step;
  } else if (m_gatherDistance > m_gatherTarget + 1.0f) {
    m_gatherDistance -= step;
  }
}

void ZLWHERO::StepVelocity(const ZVec3& position, float seconds) {
  const ZVec3 raw = (position - m_lastHeroPosition) * (1.0f / seconds);
  // The share of the new velocity grows with the frame time, so smoothing is roughly the same at
  // different frame rates: at 1/30 s it is a tenth.
  const float blend = 3.0f * seconds;
  m_smoothedVelocity = m_smoothedVelocity * (1.0f - blend) + raw * blend;
  m_lastHeroPosition = position;
}

// Only the slot at the check cursor is tested in a frame; the others keep their validity.
void ZLWHERO::UpdateSlots(const ZVec3& centre, float radius, int count, int facing, float seconds) {
  m_slotCount = count;
  for (int i = 0; i < count; i++) {
    ZLWHeroFollowSlot& slot = m_slots[size_t(i)];
    // Uses the scale left by the previous frame; a change made below shows in the next one.
    slot.position = RingPoint(centre, slot.value * radius, TwoPi * float(i) / float(count));
    // The test is made at the shrunken position, so a blocked slot draws in until a free spot is
    // found, then creeps out again until a later test fails.
    if (i == m_slotCursor) slot.valid = IsSlotBlocked(slot.position) ? 0 : 1;
    if (!slot.valid) {
      if (slot.value > MinSlotScale) slot.value *= SlotShrink;
    } else if (slot.value < 1.0f) {
      slot.value = std::min(1.0f, slot.value + SlotGrowth * seconds);
    }
  }
  if (m_showFollow != 0.0f) {
    DrawFollowDebug(centre, radius, count, facing);
  } else {
    RemoveFollowDebug();
  }
  // In a ring of 6, each slot is tested every sixth frame. A cursor left beyond a ring that became
  // smaller matches no slot for one frame, then restarts at 0.
  m_slotCursor = m_slotCursor + 1 >= count ? 0 : m_slotCursor + 1;
}

// Boxes are moved in place; the ring's lines are drawn afresh each frame.
void ZLWHERO::DrawFollowDebug(const ZVec3& centre, float radius, int count, int facing) {
  ZROOM* root = SceneRoot();
  if (!root) return;
  ZMat3 identity;
  identity.SetIdentity();
  for (int i = 0; i < FollowSlots; i++) {
    ZLWHeroFollowSlot& slot = m_slots[size_t(i)];
    if (i >= count) {  // the ring shrank with the squad
      root->RemoveDebugBox(slot.debugBox);
      slot.debugBox = 0;
      continue;
    }
    const u32 colour = !slot.valid ? DebugRed : i == facing ? DebugWhite : DebugGreen;
    // Adds a box when the slot has none or when the root reports that the old one could not be
    // updated.
    if (!slot.debugBox ||
        !root->UpdateDebugBox(slot.debugBox, identity, slot.position, DebugBoxHalf, colour, 0))
      slot.debugBox = root->AddDebugBox(identity, slot.position, DebugBoxHalf, colour, 0);
  }
  // The circle shows the full radius, so a box inside it marks a slot that has been drawn in.
  const float step = TwoPi / float(FollowRingLines);
  for (int i = 0; i < FollowRingLines; i++) {
    int& line = m_followRingLines[size_t(i)];
    root->RemoveDebugLine(line);
    line = root->AddDebugLine(RingPoint(centre, radius, step * float(i)),
                              RingPoint(centre, radius, step * float(i + 1)), DebugRed);
  }
}

// The scene root is asked only when something is drawn: a hero may go while the scene is taken down.
void ZLWHERO::RemoveFollowDebug() {
  const bool drawn =
      std::ranges::any_of(m_slots, [](const ZLWHeroFollowSlot& s) { return s.debugBox != 0; }) ||
      std::ranges::any_of(m_followRingLines, [](int line) { return line != 0; });
  if (!drawn) return;
  ZROOM* root = SceneRoot();
  // The handles are cleared even without a root, so a later call finds nothing left to remove.
  for (ZLWHeroFollowSlot& slot : m_slots) {
    if (root) root->RemoveDebugBox(slot.debugBox);
    slot.debugBox = 0;
  }
  for (int& line : m_followRingLines) {
    if (root) root->RemoveDebugLine(line);
    line = 0;
  }
}

// Without a pathfinder only vehicles block a slot.
bool ZLWHERO::IsSlotBlocked(const ZVec3& position) {
  auto* finder = dynamic_cast<ZPathfinder3*>(GeomOf(m_pathFinder));
  return (finder && !finder->IsWalkable(position)) || InsideVehicle(position);
}

void ZLWHERO::AssignSlots(const ZVec3& position, const ZMat3& mat, int count, int facing, float now) {
  for (int k = 0; k < m_followerCount; k++) {
    ZLWHeroFollower& record = m_followers[size_t(k)];
    ZLWActor* actor = GetFollower(k);
    if (!actor) continue;
    // With 6 slots and facing slot 0, the first four followers take slots 0, 5, 1 and 4.
    record.slot = Wrap(facing + SlotOffset(k), count);
    // Refreshed before the calls below, which measure from this stored position.
    record.position = WorldPositionOf(actor);
    // PushTest stamps the time only when it sends, so a follower that was not pushed is tested
    // again next frame.
    if (now - record.lastPushTime > PushInterval) PushTest(record, actor, position, mat);
    SendFollowUpdate(record, actor, position, now);
    SendFollowSneak(record, actor);
  }
}

void ZLWHERO::PushTest(ZLWHeroFollower& record, ZLWActor* actor, const ZVec3& position, const ZMat3& mat) {
  const ZVec3 lead{LeadFactor * m_smoothedVelocity.x, 0.0f, LeadFactor * m_smoothedVelocity.z};
  // 75 units for a standing hero; at a smoothed speed of 200 the lead is 60 and the reach 105.
  const float reach = 0.5f * lead.Length() + 75.0f;
  if ((record.position - position).Length() >= reach) return;
  ZVec3 d{record.position.x - position.x, 0.0f, record.position.z - position.z};
  // A follower exactly on the hero's spot keeps a zero direction, so its dot product is 0 and no
  // push is sent.
  if (d.Length() > 0.0f) d = d * (1.0f / d.Length());
  const ZVec3& f = mat.ZAxis();
  const ZVec3& s = mat.XAxis();
  ZMat3 followerMat;
  ZVec3 followerPos{};
  actor->GetWorldMatPos(&followerMat, &followerPos);
  const ZVec3& g = followerMat.ZAxis();
  const float df = Vec3Dot(d, f);
  // Only a follower lying against the hero's Z axis is pushed.
  if (df >= 0.0f) return;
  s32 side = 0;
  // Within 45 degrees of that axis and turned nearly along it either way, neither side is better,
  // so chance picks one.
  if (df < -0.707f && std::fabs(Vec3Dot(g, f)) > 0.9f) {
    side = EngineRandomUnit() < 0.5f ? 0 : 1;
  } else {
    // Codes 0 and 1 swap with the follower's own heading: on the hero's +X side, one turned like
    // the hero gets 1 and one turned against it gets 0. Codes 2 and 3 are for followers turned
    // across, and swap in the same way.
    const bool t = Vec3Dot(d, s) > 0.0f;
    const float u = Vec3Dot(g, f);
    if (u > 0.707f) {
      side = t ? 1 : 0;
    } else if (u < -0.5f) {
      side = t ? 0 : 1;
    } else if (Vec3Dot(g, s) > 0.5f) {
      side = t ? 2 : 3;
    } else {
      side = t ? 3 : 2;
    }
  }
  record.lastPushTime = EngineSeconds();
  SendEvent(actor, "HeroPush", {side}, this);
}

void ZLWHERO::SendFollowUpdate(ZLWHeroFollower& record, ZLWActor* actor, const ZVec3& position, float now) {
  const ZVec3& target = m_slots[size_t(record.slot)].position;
  const bool sneaking = (GetControlFlags() & FlagWalkModifier) != 0;
  const float moved = (target - record.assignedPosition).Length();
  // Sent when the slot has moved enough, when a second has passed, or when the last mode was 2 and
  // the hero no longer sneaks. The last case also covers a far follower, which is updated each
  // frame until its mode drops.
  const bool resend = moved > ResendShare * m_followRadius || now - record.lastUpdateTime > FollowResend ||
                      (record.mode == 2 && !sneaking);
  if (!resend) return;
  const bool far = (record.position - position).Length() > m_gatherDistance;
  s32 mode = sneaking || far ? 2 : 1;
  const float settle = sneaking ? SneakSettle : WalkSettle;
  const float elapsed = now - record.lastUpdateTime;
  const bool slotSlow = elapsed > 0.0f && moved / elapsed < settle;
  // A slow slot with the follower near it overrides the mode chosen above, even when sneaking.
  // Walking, a slot that moved 90 in 0.5 s has speed 180, below 400; a follower 150 away then gets
  // mode 0, or 1 if the hero's smoothed speed is at least 100.
  if (slotSlow && (target - record.position).Length() < settle)
    mode = m_smoothedVelocity.Length() >= FastHero ? 1 : 0;
  SendEvent(actor, "FollowUpdate", {mode, s32(far ? 1 : 0), target.x, target.y, target.z}, this);
  // Holds the position last sent, not the current slot, so slow drift adds up until it passes the
  // resend share.
  record.assignedPosition = target;
  record.mode = mode;
  record.lastUpdateTime = now;
}

void ZLWHERO::SendFollowSneak(ZLWHeroFollower& record, ZLWActor* actor) {
  const bool sneaking = (GetControlFlags() & FlagWalkModifier) != 0;
  if ((record.sneakState != 0.0f) == sneaking) return;
  // Recorded even when m_followSneak is off and no event goes out.
  record.sneakState = sneaking ? 1.0f : 0.0f;
  if (m_followSneak) SendEvent(actor, "FollowSneak", {s32(sneaking ? 1 : 0)}, this);
}

// Safe points -----------------------------------------------------------------------------------------

void ZLWHERO::SendFollowersToSafepoints(const SafepointRequest& request) {
  ZGEOM* centreGeom = GeomOf(request.centre);
  ZGEOM* list = GeomOf(request.safepointList);
  if (!centreGeom || !list) return;
  const ZVec3 centre = WorldPositionOf(centreGeom);
  std::vector<ZGEOM*> points;
  for (ZBaseGeom* node = list->FirstChildNode(); node; node = node->GetNextSibling())
    if (ZGEOM* point = node->GetOwner()) points.push_back(point);
  // Every entry is marked when taken, so no safe point is handed out twice.
  std::vector<bool> taken(points.size(), false);
  // Followers choose in list order, each taking the nearest point still free, so an earlier one
  // may take the point a later one is closer to.
  for (int k = 0; k < m_followerCount; k++) {
    ZLWActor* actor = GetFollower(k);
    if (!actor) continue;
    const float distance = Horizontal(WorldPositionOf(actor), centre);
    // The radius test ignores height, while the choice of a point below uses the full distance.
    if (distance * distance >= request.squaredRadius) continue;
    const ZVec3 from = WorldPositionOf(actor);
    int best = -1;
    float bestDistance = 0.0f;
    for (size_t i = 0; i < points.size(); i++) {
      if (taken[i]) continue;
      const float d = (WorldPositionOf(points[i]) - from).Length();
      if (best < 0 || d < bestDistance) best = int(i), bestDistance = d;
    }
    // Once the points run out, the remaining followers get no event.
    if (best < 0) continue;
    taken[size_t(best)] = true;
    SendEvent(actor, "RunToSafepoint",
              {RefOf(points[size_t(best)]), request.squaredRadius, request.safepointList}, this);
  }
}

// Recruiting ------------------------------------------------------------------------------------------

void ZLWHERO::RecruitStep() {
  ZPlayerHud* osd = GetPlayerHud();
  float distance = 1e38f;
  auto* candidate = osd ? dynamic_cast<ZLWActor*>(osd->GetRecruitPosition(&distance)) : nullptr;
  if (!candidate) return;
  // Returning here means a candidate near enough to recruit never calls out in the same step.
  if (distance < RecruitReach) return OfferContextAction(ContextRecruit, distance);
  if (!m_recruitCall || distance >= CallReach) return;
  // No call when the follower count has already reached the charisma level.
  if (EngineRandomUnit() >= CallChance || osd->GetFollowerCount() >= osd->GetCharismaLevel()) return;
  if (std::fabs(WorldPositionOf(candidate).y - WorldPositionOf(this).y) < CallHeight)
    candidate->SpeakCategory(RecruitCallCategory, true, this);
}

// True means the message was one of these four, even if its actor did not resolve or there is no
// HUD.
bool ZLWHERO::OnSquadMessage(u32 message, uword data) {
  ZPlayerHud* osd = GetPlayerHud();
  // Only these messages carry an actor's GeomRef; the data of any other message is no reference.
  const auto actor = [data] { return GeomOf(u32(data)); };
  if (message == EngineMessageId("LWHero_ActorRecruited")) {
    // Room is made before the recruit is added.
    if (ZGEOM* recruit = actor(); osd && recruit) osd->MakeRoomForRecruit(), osd->AddFollower(recruit);
  } else if (message == EngineMessageId("LWHero_ActorUnRecruited")) {
    if (ZGEOM* follower = actor(); osd && follower) osd->RemoveFollower(follower);
  } else if (message == EngineMessageId("ActorIsNotRecruitable")) {
    if (ZGEOM* refused = actor(); osd && refused) osd->MarkNotRecruitable(refused);
  } else if (message == EngineMessageId("FormFormationAll")) {
    // Followers beyond 100 units now count as far and are sent mode 2, until StepGatherDistance
    // has grown the distance back.
    m_gatherDistance = 100.0f;
  } else {
    return false;
  }
  return true;
}

// Commands ----------------------------------------------------------------------------------------------

float ZLWHERO::CommandTimeLeft() const {
  const ZSoundObject* record = CommandRecord(m_commandSound);
  return record ? record->timeLeft : 0.0f;
}

// Returns the speech length in milliseconds, or 0 when nothing is spoken.
u32 ZLWHERO::SpeakCommand(s32 command, u8 toAll) {
  // Accepts 11, 13, 15, 17, 19 and 21; this also keeps the sound indexes below in range.
  if (command < FirstCommand || command > LastCommand || (command - FirstCommand) % 2) return 0;
  const u32 first = m_sounds[size_t(command - 1)];
  const u32 second = m_sounds[size_t(command)];
  // Without a second entry the first is spoken, even when addressing all.
  const bool toSecond = toAll && second;
  const u32 entry = toSecond ? second : first;
  // Repeating the entry still being spoken is refused until less than 0.2 s is left; a different
  // entry is let through.
  if (!entry || (entry == m_commandEntry && CommandTimeLeft() >= CommandRepeatLeft)) return 0;
  if (toSecond) FadeOutSpeech();
  m_commandEntry = entry;
  m_commandSound = SpeakTimed(entry, m_commandVoiceOffset, false);
  const u32 length = Milliseconds(m_commandSound);
  const u32 all = m_sounds[AllSound];
  if (toSecond || !toAll || !all) return length;
  // The general entry is delayed until the command has ended: 800 ms of command and 600 ms of this
  // give 1400.
  return length + Milliseconds(SpeakTimedDelayed(all, m_commandVoiceOffset, s32(length), false));
}

void ZLWHERO::PlayCommandGesture(s32 type) {
  if (type < 0 || type > 2 || (GetControlFlags() & FlagSwimming)) return;
  const ZTime now = EngineNow();
  // The flag tells whether the stamp was ever set, so the first gesture is not held back by an
  // unset time.
  if (m_gestureStamped && ZTimeSub(now, m_gestureStamp) < GestureInterval) return;
  // Stamped before the hand action test, so a request that meets a running hand action still
  // starts the interval.
  m_gestureStamp = now;
  m_gestureStamped = 1;
  if (GetHandActionType()) return;
  if (ZHandAction* action = CreateHandAction(FirstGesture + type)) StartHandAction(action);
}
