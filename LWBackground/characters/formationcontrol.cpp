/*
 * Keeps groups of members in numbered places around a leader and tells them where to go. AddMember
 * creates a leader's formation with its first member; it ends when the last member leaves or the
 * leader is lost. Each frame drops lost members, measures the leader's motion, lays out the places
 * when needed and queues a target for members too far from theirs. After that, one queued update
 * per formation goes out as a script event. Leaders and members are held by GeomRef and resolved
 * at each use, and the taken table has to agree with the members' places.
 */
#include "LWBackground/formationcontrol.h"

#include <algorithm>
#include <cmath>

#include "LWBackground/zlwactor.h"
#include "LWBackground/zlwhero.h"
#include "engine/Skein_Engine/zscripteventsender.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsextend/zctrliklnkobj.h"
#include "engine/geomsextend/zplayer.h"
#include "engine/pathfinder/zpathfinder3.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/system/zsysmem.h"

// The level data names the class by its owner and short name.
using ZGEOM_FormationControl = FormationControl;
ZROUT_CLASSINFO(ZGEOM_FormationControl, "FormationControl", "ZGEOM", 0,
                EVENT_INIT | EVENT_DEINIT | EVENT_FRAME | EVENT_MESSAGE);

namespace {

// The event name is kept by address by the script event and outlives every send.
constexpr const char* UpdatePosName = "Msg_FormationControl_UpdatePos";
constexpr const char* RegroupName = "Msg_FormationControl_Regroup";

// Stretches all the table's offsets by a quarter, so 150 becomes 187.5 units.
constexpr float PlaceScale = 1.25f;
// In units a second; a faster leader counts as moving.
constexpr float MovingSpeed = 0.5f;
// Distance from the stored position beyond which even a slow leader counts as moving.
constexpr float MovedFar = 100.0f;
// How long a leader must stand still before his motion is forgotten.
constexpr float HoldSeconds = 3.0f;
// Units by which a target is pushed past the place while the leader moves.
constexpr float LeadAhead = 200.0f;
// A member closer to its target than this gets no update.
constexpr float NearTarget = 100.0f;
// Least time in seconds between two updates queued for a member that stays away from its target.
constexpr float UpdateInterval = 1.0f;
// Frames in a row with an unwalkable target before another place is tried.
constexpr int UnwalkableFrames = 4;
constexpr u32 ControlCrouch = 0x1;
constexpr u32 ControlWalk = 0x2;

// Offsets in the leader's frame before scaling: x to the side, y up and z behind him, as he looks
// along -z. Members store the zero-based row; AddMember and PlaceOffset take the number counted
// from 1.
constexpr ZVec3 PlaceTable[FormationControl::PlaceCount] = {
    {-75, 0, 150}, {75, 0, 150},   {-150, 0, 0}, {150, 0, 0},   {-150, 0, 150}, {0, 0, 150},
    {150, 0, 150}, {-150, 0, 325}, {0, 0, 325},  {150, 0, 175}, {0, 425, 0},    {0, 425, 0},
};

// Without a system interface the frame has no length, and TrackLeader then takes the speed as 0.
float FrameSeconds() { return SysInterface ? SysInterface->GetTimeDelta() : 0.0f; }

ZMat3 OrientationOf(ZGEOM* geom) {
  ZMat3 mat;
  ZVec3 position{};
  geom->GetWorldMatPos(&mat, &position);
  return mat;
}

// The vector in the frame: x along the x axis (row 2), y along row 1, z along row 0.
ZVec3 Turn(const ZMat3& m, const ZVec3& v) { return m.r[2] * v.x + m.r[1] * v.y + m.r[0] * v.z; }

float Length(const ZVec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

const char* NameOf(ZGEOM* geom) { return geom && geom->GetName() ? geom->GetName() : "<NONAME>"; }

// A controllable character that is dead or switched off; other kinds never leave on their own.
bool IsLost(ZGEOM* geom) {
  // A GeomRef that no longer resolves arrives here as null and counts as lost.
  if (!geom) return true;
  auto* character = dynamic_cast<ZCTRLIKLNKOBJ*>(geom);
  if (!character) return false;
  const ZBaseGeom* node = geom->GetNode();
  return character->IsDead() || (node && (node->GetFlags() & ZBaseGeom::Inactive));
}

// Crouching wins over walking, and motion adds 2: a walking leader gives 1 standing and 3 on the
// move, a crouching one 2 and 4. A leader that is no ZPlayer gives 0 or 2.
s32 StanceOf(ZGEOM* leader, bool moving) {
  auto* player = dynamic_cast<ZPlayer*>(leader);
  const u32 flags = player ? player->GetControlFlags() : 0;
  const s32 base = (flags & ControlCrouch) ? 2 : (flags & ControlWalk) ? 1 : 0;
  return base + (moving ? 2 : 0);
}

// Looks from the given index to the end without wrapping, so -1 may still leave a free place below
// the start.
int FirstFree(const std::array<bool, FormationControl::PlaceCount>& taken, int from = 0) {
  for (int p = std::max(0, from); p < FormationControl::PlaceCount; p++)
    if (!taken[size_t(p)]) return p;
  return -1;
}

}  // namespace

FormationControl::FormationControl() {
  m_updatePos = EngineMessageId(UpdatePosName);
  m_regroup = EngineMessageId(RegroupName);
}

// Place 2 gives (93.75, 0, 187.5). A number outside the table gives no offset, which is the
// leader's own position.
ZVec3 FormationControl::PlaceOffset(int place) {
  if (place < 1 || place > PlaceCount) return {};
  return PlaceTable[place - 1] * PlaceScale;
}

// Called at init and again after a load, so the scene's variables name the present object and
// routine.
void FormationControl::Publish() {
  ZEngineDataBase* database = EngineDataBase();
  if (!database) return;
  database->GetSceneCom()->SetLongTyped("ObjectFormationControl", s32(ZGEOM::RefOf(GetAttachedGeom())),
                                        COMTYPE_GEOMREF);
  // The routine by its memory handle, never by address.
  const REF handle = SysMem ? SysMem->RefOf(this) : 0;
  database->GetSceneCom()->SetLongTyped("FormationControlRout", s32(handle), COMTYPE_REF);
}

void FormationControl::OnInit() {
  m_formations.clear();
  Publish();
}

void FormationControl::OnDeinit() { m_formations.clear(); }

const FormationControl::Formation* FormationControl::Find(u32 leader) const {
  for (const Formation& formation : m_formations)
    if (formation.leader == leader) return &formation;
  return nullptr;
}

// Treat the result as good only until a formation is added or deleted.
FormationControl::Formation* FormationControl::FindFormation(u32 leader) {
  return const_cast<Formation*>(std::as_const(*this).Find(leader));
}

FormationControl::Formation& FormationControl::MakeFormation(ZGEOM* leader) {
  if (Formation* found = FindFormation(ZGEOM::RefOf(leader))) return *found;
  Formation& formation = m_formations.emplace_back();
  formation.leader = ZGEOM::RefOf(leader);
  formation.orientation = OrientationOf(leader);
  // Where the leader stands now: measured from the origin, a leader away from it would seem to have
  // run there in the first frame, and his members would be sent ahead of him as behind a runner.
  formation.storedPosition = formation.lastFramePosition = WorldPositionOf(leader);
  return formation;
}

// The reference is passed by value, so callers may hand in the leader field of the very formation
// that is erased.
void FormationControl::DeleteFormation(u32 leader) {
  std::erase_if(m_formations, [leader](const Formation& f) { return f.leader == leader; });
}

// Place 0 asks for the first free place, other values name one counted from 1. The result is the
// leader's GeomRef, also when the member could not be added, and 0 when there is no member or no
// leader was found.
u32 FormationControl::AddMember(ZGEOM* leader, ZGEOM* member, s32 place) {
  if (!member) return 0;
  if (!leader) {
    // Without a given leader, the nearest actor above the member that already leads a formation is
    // taken. The climb starts at the member's own node, hence the test that excludes the member
    // itself.
    for (ZBaseGeom* node = member->GetNode(); node && !leader; node = node->GetParent())
      if (auto* actor = dynamic_cast<ZLWActor*>(node->GetOwner());
          actor && actor != member && Find(ZGEOM::RefOf(actor)))
        leader = actor;
    if (!leader) {
      // No leader was found: each actor from the member upwards gets the regroup message with the
      // member's reference, and no formation is made here.
      for (ZBaseGeom* node = member->GetNode(); node; node = node->GetParent())
        if (auto* actor = dynamic_cast<ZLWActor*>(node->GetOwner()))
          actor->ReceiveMessage(m_regroup, ZGEOM::RefOf(member), GetAttachedGeom());
      return 0;
    }
  }
  Formation& formation = MakeFormation(leader);
  formation.dirty = true;
  const u32 ref = ZGEOM::RefOf(member);
  const bool present =
      std::ranges::any_of(formation.members, [ref](const Member& m) { return m.ref == ref; });
  // Place 3 becomes index 2. A full table gives -1, which the range test below turns down together
  // with numbers outside the table.
  const int index = place == 0 ? FirstFree(formation.taken) : place - 1;
  if (present || index < 0 || index >= PlaceCount || formation.taken[size_t(index)]) {
    ZLOG("FormationControl: Failed to add member (%s) at %d", NameOf(member), place);
    // MakeFormation may have just created this formation for the failed member; an empty one must
    // not stay.
    if (formation.members.empty()) DeleteFormation(formation.leader);
    return ZGEOM::RefOf(leader);
  }
  formation.taken[size_t(index)] = true;
  formation.members.push_back(Member{.ref = ref, .place = index});
  return ZGEOM::RefOf(leader);
}

// The place is freed while the member's entry still tells which one it was. Its queued updates go
// too, so none is sent after it has left.
void FormationControl::RemoveMember(ZGEOM* leader, ZGEOM* member) {
  Formation* formation = FindFormation(ZGEOM::RefOf(leader));
  if (!formation) return;
  const u32 ref = ZGEOM::RefOf(member);
  for (const Member& m : formation->members)
    if (m.ref == ref && m.place >= 0) formation->taken[size_t(m.place)] = false;
  std::erase_if(formation->members, [ref](const Member& m) { return m.ref == ref; });
  std::erase_if(formation->queue, [ref](const Update& u) { return u.member == ref; });
  formation->dirty = true;
  if (formation->members.empty()) DeleteFormation(formation->leader);
}

void FormationControl::ResetMember(ZGEOM* leader, ZGEOM* member) {
  Formation* formation = FindFormation(ZGEOM::RefOf(leader));
  if (!formation) return;
  formation->dirty = true;
  // A negative lastUpdate means that the next target is queued without waiting for the interval.
  for (Member& m : formation->members)
    if (m.ref == ZGEOM::RefOf(member)) m.unwalkable = 0, m.searchCursor = 0, m.lastUpdate = -1.0f;
}

// A null member sends the message to the whole formation. Nothing happens when the leader has no
// formation.
void FormationControl::SendEvent(ZGEOM* leader, ZGEOM* member, u32 message, uword data) {
  const Formation* formation = Find(ZGEOM::RefOf(leader));
  if (!formation) return;
  // Copied first: a receiver may change the formation.
  const std::vector<Member> members = formation->members;
  for (const Member& m : members) {
    if (member && m.ref != ZGEOM::RefOf(member)) continue;
    if (ZGEOM* target = ZGEOM::GeomOf(m.ref)) target->ReceiveMessage(message, data, GetAttachedGeom());
  }
}

void FormationControl::OnFrameUpdate() {
  const float seconds = FrameSeconds();
  const float now = EngineSeconds();
  // Ended formations are collected and deleted after the loop, because erasing inside it would
  // upset the iteration.
  std::vector<u32> ended;
  for (Formation& formation : m_formations)
    if (!UpdateFormation(formation, seconds, now)) ended.push_back(formation.leader);
  for (u32 leader : ended) DeleteFormation(leader);
  // One update per formation and frame spreads the events out: five queued members hear theirs
  // over five frames.
  for (Formation& formation : m_formations) SendFirstUpdate(formation);
}

// Rebuilds the taken table from the members in their order. The first member naming a place holds
// it; one without a place gets the first that is free at its turn.
void FormationControl::Reseat(Formation& formation) {
  formation.taken.fill(false);
  for (Member& m : formation.members) {
    if (m.place >= 0 && !formation.taken[size_t(m.place)]) {
      formation.taken[size_t(m.place)] = true;
      continue;
    }
    const int free = m.place < 0 ? FirstFree(formation.taken) : -1;
    if (free < 0) {
      ZLOG("FormationControl: Lost place in formation to other member");
      continue;
    }
    m.place = free;
    formation.taken[size_t(free)] = true;
  }
}

// False tells the caller to delete the formation, because the leader is lost or no member is left.
bool FormationControl::CheckMembers(Formation& formation) {
  const size_t before = formation.members.size();
  std::erase_if(formation.members, [](const Member& m) { return IsLost(ZGEOM::GeomOf(m.ref)); });
  if (formation.members.size() != before) {
    // Updates waiting for lost members go as well, so that they use up no sends.
    std::erase_if(formation.queue, [](const Update& u) { return IsLost(ZGEOM::GeomOf(u.member)); });
    formation.dirty = true;
    Reseat(formation);
  }
  ZGEOM* leader = ZGEOM::GeomOf(formation.leader);
  if (!IsLost(leader)) return !formation.members.empty();
  // The member with the lowest place is named as the next leader: of places 4, 1 and 6 the one at
  // 1. The reference stays 0 when the lost leader still resolves to a ZLWHERO or no member has a
  // place.
  u32 next = 0;
  s32 best = PlaceCount;
  if (!dynamic_cast<ZLWHERO*>(leader))
    for (const Member& m : formation.members)
      if (m.place >= 0 && m.place < best) best = m.place, next = m.ref;
  // A copy, since a member receiving the message may join or leave a formation while the loop
  // runs.
  const std::vector<Member> members = formation.members;
  for (const Member& m : members)
    if (ZGEOM* target = ZGEOM::GeomOf(m.ref)) target->ReceiveMessage(m_regroup, next, GetAttachedGeom());
  return false;
}

// The steps build on each other: lost geoms go first so that the leader and members resolve, and
// the motion is measured before the places are laid out from it. Members without a place are
// passed over.
bool FormationControl::UpdateFormation(Formation& formation, float seconds, float now) {
  if (!CheckMembers(formation)) return false;  // the leader is gone, or the last member
  ZGEOM* leader = ZGEOM::GeomOf(formation.leader);
  const LeaderMotion motion = TrackLeader(formation, leader, seconds);
  MemberFrame frame = LayOutPlaces(formation, leader, motion);
  frame.now = now;
  for (Member& member : formation.members)
    if (member.place >= 0) UpdateMember(formation, member, frame);
  return true;
}

FormationControl::LeaderMotion FormationControl::TrackLeader(Formation& formation, ZGEOM* leader,
                                                             float seconds) {
  LeaderMotion motion;
  motion.position = WorldPositionOf(leader);
  motion.previous = formation.lastFramePosition;
  // Measured from where the places were last laid out, not from the last frame, so slow drift adds
  // up: at 0.4 units a second the leader is under MovingSpeed, yet after some 250 seconds he has
  // passed MovedFar.
  motion.moved = Length(motion.position - formation.storedPosition);
  // A frame of no time moves nothing.
  motion.speed = seconds > 0.0f ? Length(motion.position - formation.lastFramePosition) / seconds : 0.0f;
  formation.lastFramePosition = motion.position;
  if (motion.speed > MovingSpeed || motion.moved > MovedFar) {
    // Motion refills the hold and lets blend grow by the frame's seconds, so it reaches 1 after
    // about a second of moving.
    formation.hold = HoldSeconds;
    formation.blend = std::min(1.0f, formation.blend + seconds);
  } else {
    // A leader standing still moves nobody: the places keep the pose they were laid out in.
    if (formation.hold > 0.0f) formation.hold -= seconds;
    // Blend falls to 0 only once the hold has run out. A stop shorter than three seconds therefore
    // keeps it, and the places follow again as soon as the leader goes on.
    if (formation.hold <= 0.0f) formation.blend = 0.0f;
    // Both are cleared so that the stance reads as standing and PlaceTarget adds no lead.
    motion.moved = motion.speed = 0.0f;
  }
  return motion;
}

FormationControl::MemberFrame FormationControl::LayOutPlaces(Formation& formation, ZGEOM* leader,
                                                             const LeaderMotion& motion) {
  MemberFrame frame;
  // Places are laid out again when the formation changed, or once the leader has been moving a while.
  frame.recompute = formation.dirty || (formation.blend >= 1.0f && formation.hold > 0.0f);
  if (frame.recompute) {
    formation.dirty = false;
    // Moving the stored position here also restarts the distance that TrackLeader measures.
    formation.storedPosition = motion.position;
    formation.orientation = OrientationOf(leader);
    // Travel is over the ground: a leader's height settling by a hair is no way to go, and would
    // stand the formation on its side with its places below the ground and before him.
    const ZVec3 travel{motion.position.x - motion.previous.x, 0.0f, motion.position.z - motion.previous.z};
    const float length = Length(travel);
    // Without travel in this frame the direction is zero, and the places are turned by the
    // leader's own orientation instead.
    formation.direction = length > 0.0f ? travel * (1.0f / length) : ZVec3{};
  }
  frame.turn = formation.orientation;
  if (formation.direction != ZVec3{}) {
    // A leader looks down his frame's -z (his facing is (0, 0, -100) turned): the frame built from
    // his way points that axis along it, so the places behind him stay behind him as he goes.
    const ZVec3 back = -formation.direction;
    Mat3FromDirection(frame.turn, &back, nullptr);
  }
  // Taken from the leader's orientation and not from his way, so members face as he does even when
  // he moves sideways.
  frame.facing = Turn(formation.orientation, {0.0f, 0.0f, -100.0f});
  frame.stance = StanceOf(leader, motion.moved != 0.0f);
  frame.moved = motion.moved;
  return frame;
}

// The stored position plus the turned offset, and a lead while the leader moves. The member's
// zero-based place is raised by one for PlaceOffset.
ZVec3 FormationControl::PlaceTarget(const Formation& formation, const Member& member, const ZVec3& at,
                                    const MemberFrame& frame) {
  // Turned by the leader's way also while he goes: along the world's axes the places would lie
  // mirrored before a leader going any way but -z, and each member would cross his path (and the
  // camera's line behind him) to reach it.
  const ZVec3 offset = Turn(frame.turn, PlaceOffset(member.place + 1));
  ZVec3 target = formation.storedPosition + offset;
  // Behind a moving leader the target runs a little ahead, so the member keeps up.
  if (frame.moved != 0.0f) {
    // The lead lies on the line from the member to its place, over the ground: a member 300 units
    // short is sent to a point 500 units away. One exactly at its place gets no lead, which avoids
    // a division by zero.
    ZVec3 ahead{target.x - at.x, 0.0f, target.z - at.z};
    const float length = Length(ahead);
    if (length > 0.0f) target += ahead * (LeadAhead / length);
  }
  return target;
}

// Three failing frames in a row change nothing; the fourth moves the member to a free place at or
// after its search cursor.
void FormationControl::SeekWalkablePlace(Formation& formation, Member& member) {
  if (++member.unwalkable < UnwalkableFrames) return;
  member.unwalkable = 0;
  const int next = FirstFree(formation.taken, member.searchCursor);
  if (next < 0) {
    // Nothing was free from the cursor on, so the next try, four failing frames later, starts at
    // the first place.
    member.searchCursor = 0;
    return;
  }
  // The old place is freed only after the search, so the search cannot hand it straight back.
  if (member.place >= 0) formation.taken[size_t(member.place)] = false;
  formation.taken[size_t(next)] = true;
  member.place = next;
  // The cursor moves past the place just taken, so a further failure tries later places before it
  // returns to the start.
  member.searchCursor = next + 1 >= PlaceCount ? 0 : next + 1;
}

void FormationControl::UpdateMember(Formation& formation, Member& member, const MemberFrame& frame) {
  // CheckMembers has removed the members that no longer resolve earlier in this frame, so the geom
  // is not null here.
  ZGEOM* geom = ZGEOM::GeomOf(member.ref);
  const ZVec3 at = WorldPositionOf(geom);
  const ZVec3 target = PlaceTarget(formation, member, at, frame);
  // A busy member keeps its place and hears nothing until it is free again.
  if (auto* character = dynamic_cast<ZLWActor*>(geom); character && character->GetBusyCount() > 0) return;
  auto* actor = dynamic_cast<ZActor*>(geom);
  ZPathfinder3* finder = actor ? actor->GetPathfinder() : nullptr;
  // A member without a pathfinder accepts the target as it is.
  if (finder && !finder->IsWalkable(target)) {
    SeekWalkablePlace(formation, member);
    return;
  }
  // A walkable target clears the count, so just failures in a row lead to a change of place.
  member.unwalkable = 0;
  const float distance = Length(target - at);
  if (!frame.recompute || distance < NearTarget) {
    // Forgets the last send, so the member gets its next target at once when it falls behind
    // again. An update already in the queue stays there.
    member.lastUpdate = -1.0f;
    return;
  }
  if (member.lastUpdate >= 0.0f && frame.now - member.lastUpdate < UpdateInterval) return;
  member.lastUpdate = frame.now;
  // A newer target replaces the waiting one, so a member has at most one update in the queue and
  // goes to its end.
  std::erase_if(formation.queue, [&](const Update& u) { return u.member == member.ref; });
  formation.queue.push_back(Update{member.ref, target, frame.facing, distance, frame.stance});
}

void FormationControl::SendFirstUpdate(Formation& formation) {
  if (formation.queue.empty()) return;
  // Copied and taken out before the event is sent, so a receiver that changes the formation cannot
  // disturb it. A member that no longer resolves uses up this frame's send.
  const Update update = formation.queue.front();
  formation.queue.erase(formation.queue.begin());
  ZGEOM* target = ZGEOM::GeomOf(update.member);
  if (!target) return;
  ZScriptEventSender(UpdatePosName,
                     {update.target.x, update.target.y, update.target.z, update.facing.x, update.facing.y,
                      update.facing.z, update.distance, update.stance},
                     ZScriptEventSender::Name::Own)
      .SendTo(target, GetAttachedGeom());
}

// LoadState reads the fields in exactly this order, and the counts precede their entries; a change
// here needs the same change there.
bool FormationControl::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  writer->Write(u32(m_formations.size()));
  for (const Formation& f : m_formations) {
    writer->Write(f.leader)->Write(f.direction)->Write(f.storedPosition)->Write(f.lastFramePosition);
    writer->Write(f.orientation)->Write(f.blend)->Write(f.hold)->Write(u8(f.dirty));
    for (bool taken : f.taken) writer->Write(u8(taken));
    writer->Write(u32(f.members.size()));
    for (const Member& m : f.members)
      writer->Write(m.ref)
          ->Write(m.place)
          ->Write(m.unwalkable)
          ->Write(m.searchCursor)
          ->Write(m.flag)
          ->Write(m.lastUpdate);
    writer->Write(u32(f.queue.size()));
    for (const Update& u : f.queue)
      writer->Write(u.member)->Write(u.target)->Write(u.facing)->Write(u.distance)->Write(u.stance);
  }
  return true;
}

bool FormationControl::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  // The present formations go before anything is read, so a failed load ends with none rather than
  // with the old ones.
  m_formations.clear();
  u32 count = 0;
  reader->Read(&count);
  // The failure test stops the loop when the stream ends early, whatever the stored count says.
  for (u32 i = 0; i < count && !reader->HasFailed(); i++) {
    Formation f;
    u8 dirty = 0;
    reader->Read(&f.leader);
    reader->Read(&f.direction);
    reader->Read(&f.storedPosition);
    reader->Read(&f.lastFramePosition);
    reader->Read(&f.orientation);
    reader->ReadRecord(&f.blend, &f.hold, &dirty);
    f.dirty = dirty != 0;
    for (bool& taken : f.taken) {
      u8 value = 0;
      reader->Read(&value);
      taken = value != 0;
    }
    u32 members = 0;
    reader->Read(&members);
    for (u32 k = 0; k < members && !reader->HasFailed(); k++) {
      Member m;
      reader->ReadRecord(&m.ref, &m.place, &m.unwalkable, &m.searchCursor, &m.flag, &m.lastUpdate);
      // A place outside the table would index past the taken array in Reseat or SeekWalkablePlace,
      // so it is replaced here.
      if (m.place < 0 || m.place >= PlaceCount) m.place = NoPlace;
      f.members.push_back(m);
    }
    u32 updates = 0;
    reader->Read(&updates);
    for (u32 k = 0; k < updates && !reader->HasFailed(); k++) {
      Update u;
      reader->Read(&u.member);
      reader->Read(&u.target);
      reader->Read(&u.facing);
      reader->ReadRecord(&u.distance, &u.stance);
      f.queue.push_back(u);
    }
    // A formation cut short by a failed read is not added.
    if (!reader->HasFailed()) m_formations.push_back(std::move(f));
  }
  if (reader->HasFailed()) {
    m_formations.clear();
    return false;
  }
  Publish();
  return true;
}
