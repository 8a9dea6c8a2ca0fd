/*
 * Flies a geom as a particle and lets it bounce, slide and come to rest. OnStart or the activate
 * message launches a path, and each frame update reads the aimed position from that path for the
 * current time. With collision on, the step to that position is tested against the scene, and a
 * hit starts a new path from the point of impact. The second routine, attached to the same geom,
 * answers the start request that OnStart sends and so supplies placement, velocity and spin. The
 * path, contact and resting state carry over from frame to frame and are saved.
 */
#include "engine/eventsbase/zgeomgeomparticle.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/soundengine/zsounddllbase.h"
#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/drawing/zprimcontrolbase.h"
#include "engine/dynamics/bodysound.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zmaterialdesc.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zcoliline.h"
#include "engine/zstdlib/zscalar.h"

ZROUT_CLASSINFO(ZGEOM_GeomParticle, "GeomParticle", "ZGEOM", 0,
                EVENT_INIT | EVENT_START | EVENT_DEINIT | EVENT_FRAME | EVENT_MESSAGE);
ZROUT_CLASSINFO(ZGEOM_RequireMatPosSpeed, "RequireMatPosSpeed", "ZGEOM", 0,
                EVENT_INIT | EVENT_DEINIT | EVENT_MESSAGE);

namespace {

constexpr float Pi = 3.14159265f;

// Without a float entry next, nothing is consumed and the fallback is returned, so the reader
// stays in place for the following property.
ZVec3 ReadVector(DBREAD* reader, const ZVec3& fallback) {
  if (!NextEntryIs(reader, DBLK_FLOAT)) return fallback;
  float v[3] = {fallback.x, fallback.y, fallback.z};
  reader->GetFloatArray(v, 3);
  return {v[0], v[1], v[2]};
}

// Scales a random vector by component, so an axis with a spread of 0 gets no variation.
ZVec3 RandomTimes(const ZVec3& spread) {
  ZVec3 r;
  Vec3RandomUnit(r);
  Vec3MulComponents(r, spread);
  return r;
}

}  // namespace

// ZGEOM_GeomParticle -------------------------------------------------------------------------------

ZGEOM_GeomParticle::ZGEOM_GeomParticle() : m_msgActivate(EngineMessageId("Activate")) {}

void ZGEOM_GeomParticle::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  // An empty block skips the reads below and takes defaults: no lifetime limit, velocity 500 along
  // y and acceleration -500 against it.
  bool empty = NextEntryIs(reader, DBLK_END) || NextEntryIs(reader, DBLK_NONE);
  m_lifetime = empty ? 0.0f : float(reader->GetFloat());
  m_collide = !empty && reader->GetBool();
  m_alignToFlight = !empty && reader->GetBool();
  m_startVelocity = empty ? ZVec3{0.0f, 500.0f, 0.0f} : ReadVector(reader, {0.0f, 500.0f, 0.0f});
  m_startAcceleration = empty ? ZVec3{0.0f, -500.0f, 0.0f} : ReadVector(reader, {0.0f, -500.0f, 0.0f});
  m_damping = empty ? 1.0f : float(reader->GetFloat());
  // The cap keeps a factor above 1 from adding speed along the surface at each hit.
  m_slideFactor = empty ? 1.0f : std::min(float(reader->GetFloat()), 1.0f);
  m_bounceFactor = empty ? 1.0f : float(reader->GetFloat());
  m_bouncesPerFrame = empty ? 1 : reader->GetInt();
  m_impactSound = empty ? 0 : u32(reader->GetInt());
  m_deleteEmptyParent = !empty && reader->GetBool();
  m_randomDirection = !empty && reader->GetBool();
  // This entry and the next are optional. Their type is tested first, so data without them leaves
  // the switch off and the sound set at 0.
  m_deactivateAtEnd = !empty && NextEntryIs(reader, DBLK_LONG) && reader->GetBool();
  m_materialSoundSet = !empty && NextEntryIs(reader, DBLK_SNDREF) ? u32(reader->GetInt()) : 0;
  m_velocity = m_startVelocity;
  if (m_randomDirection) {
    ZVec3 angles;
    Vec3RandomUnit(angles);
    Vec3RotateEuler(m_velocity, angles * Pi);
  }
  m_initialMat.SetIdentity();
  // The local placement is kept for the activate message, which can put the particle back there.
  if (owner && owner->GetNode()) m_initialPos = owner->GetNode()->GetMatPos(&m_initialMat);
  m_spin = m_spinFactor = {};
  m_resting = false;
  m_contactGeom = 0;
  m_startTime = EngineNow();
}

// The path takes the acceleration and damping members as they are now, so the acceleration must be
// set before the call. The time t is in seconds on the engine clock, not since launch.
void ZGEOM_GeomParticle::StartPath(const ZVec3& from, const ZVec3& velocity, float t) {
  m_path.Start(from, velocity, m_acceleration, m_damping, t);
}

void ZGEOM_GeomParticle::OnStart() {
  ZGEOM* owner = GetAttachedGeom();
  if (!owner) return;
  m_velocity = m_startVelocity;
  m_acceleration = m_startAcceleration;
  ZMat3 mat;
  ZVec3 pos;
  owner->GetWorldMatPos(&mat, &pos);
  ZParticleStartRequest request;
  {
    ZMsgRecord<ZParticleStartRequest> sent(&request);
    // A handler of the message may delete the owner and this routine with it. The reference is
    // taken beforehand so that the check below need not touch either.
    u32 ownerRef = ZGEOM::RefOf(owner);
    owner->ReceiveMessage(StartRequestMessage, sent.Data(), nullptr);
    if (ownerRef && !ZGEOM::RefAlive(ownerRef)) return;
  }
  if (request.answered) {
    m_velocity = request.velocity;
    m_spin = request.spin;
    m_spinFactor = request.spinFactor;
    mat = request.matrix;
    pos = request.position;
    // The answer is given in the parent's space, while SetRootTM and the path work in world space.
    if (ZGEOM* parent = owner->GetParent()) parent->LocalToWorldMatPos(&mat, &pos);
    owner->SetRootTM(mat, pos);
  }
  // The start velocity is given along the particle's own axes. It is turned last, so an answered
  // matrix steers the launch too.
  m_velocity = mat.LocalToParent(m_velocity);
  StartPath(pos, m_velocity, ZTimeToSeconds(m_startTime));
}

// Relaunches the particle. With data 0 it first returns to its initial placement; other values
// launch it from where it is now.
int ZGEOM_GeomParticle::OnMessage(u16 message, uword data) {
  ZGEOM* owner = GetAttachedGeom();
  if (!IsMessage(message, m_msgActivate) || !owner) return 0;
  m_resting = false;
  m_velocity = m_startVelocity;
  m_acceleration = m_startAcceleration;
  m_startTime = EngineNow();
  if (data == 0) owner->SetMatPos(m_initialMat, m_initialPos);
  // Taken after the placement above, or the path would begin at the old position.
  ZVec3 start = owner->LocalToWorldPoint({0.0f, 0.0f, 0.0f});
  m_velocity = owner->LocalToWorldDir(m_velocity);
  StartPath(start, m_velocity, ZTimeToSeconds(m_startTime));
  return 0;
}

// Returns true when the life is over; the owner and this routine may then be gone, so the caller
// must return at once. A lifetime of 0 has no end.
bool ZGEOM_GeomParticle::EndOfLife(ZTime now) {
  if (m_lifetime == 0.0f) return false;
  if (!(ZTimeAddSeconds(m_startTime, m_lifetime) < now)) return false;
  ZGEOM* owner = GetAttachedGeom();
  if (m_deleteEmptyParent) {
    auto* parent = dynamic_cast<ZGROUP*>(owner->GetParent());
    // A count of 1 means the owner is the last child, so the group goes with it. With siblings
    // left, just the owner is dealt with below.
    if (parent && parent->GetChildCount() == 1) {
      delete parent;  // takes the owner and this routine: nothing is touched afterwards
      return true;
    }
  }
  if (m_deactivateAtEnd)
    owner->Deactivate();
  else
    delete owner;
  return true;
}

void ZGEOM_GeomParticle::OnFrameUpdate() {
  ZGEOM* owner = GetAttachedGeom();
  if (!owner) return;
  ZTime now = EngineNow();
  float t = ZTimeToSeconds(now);
  if (now == m_startTime) return;  // the frame of the launch
  // Tested before the resting state, so that a particle lying still expires as well.
  if (EndOfLife(now)) return;
  if (m_resting) return;
  ZMat3 mat;
  ZVec3 pos;
  owner->GetWorldMatPos(&mat, &pos);
  ZTime previous = SysInterface ? SysInterface->GetPreviousEngineTime() : now;
  if (m_spin.x != 0.0f || m_spin.y != 0.0f || m_spin.z != 0.0f) {
    // The factor works once per frame, before the turn: a spin of 0.4 with factor 0.5 turns by 0.2
    // in this frame and 0.1 in the next.
    Vec3MulComponents(m_spin, m_spinFactor);
    Mat3RotateRowsEuler(mat, m_spin);
  }
  if (m_collide)
    Collide(&mat, &pos, t, now, previous);
  else
    pos = Target(&mat, t);
  owner->SetRootTM(mat, pos);
}

// Gives the position the path has at t, without regard to obstacles; Collide decides how much of
// the step is taken.
ZVec3 ZGEOM_GeomParticle::Target(ZMat3* mat, float t) {
  ZVec3 pos, velocity;
  m_path.GetPosAndVel(&pos, &velocity, t);
  if (m_alignToFlight) Align(mat, velocity);
  return pos;
}

void ZGEOM_GeomParticle::Align(ZMat3* mat, const ZVec3& velocity) {
  float speed = velocity.Length();
  // Without speed there is no direction to align to, and the division below would fail.
  if (speed == 0.0f) return;
  // Faster particles align more quickly: speed 5 closes a quarter of the gap per frame, and from
  // 20 on it closes at once. The first row is drawn towards the reverse of the flight direction.
  float w = std::min(speed * 0.05f, 1.0f);
  ZVec3 u = velocity * (-1.0f / speed);
  ZVec3 forward = mat->r[0] + (u - mat->r[0]) * w;
  ZVec3 up = mat->r[1];
  Mat3FromDirection(*mat, &forward, &up);
}

namespace {

// The tree class by which the collision query finds the particle's own shape.
constexpr u32 OwnShapeTreeBit = 0x1;

// Clears flags of a node for the scope and sets back those of them it had, on every way out.
class NodeFlagsCleared {
 public:
  // Remembers just the flags that were set, so the destructor does not switch on one the node
  // lacked.
  NodeFlagsCleared(ZBaseGeom* node, u32 flags) : m_node(node), m_kept(node->GetFlags() & flags) {
    node->ModifyFlags(0, flags);
  }
  ~NodeFlagsCleared() { m_node->ModifyFlags(m_kept, 0); }
  NodeFlagsCleared(const NodeFlagsCleared&) = delete;
  NodeFlagsCleared& operator=(const NodeFlagsCleared&) = delete;

 private:
  ZBaseGeom* m_node;
  u32 m_kept;
};

// When within the frame the query's line met the surface.
ZTime HitTime(const ZColiLine& line, ZTime now, ZTime previous) {
  ZTime span = ZTimeSub(now, previous);
  // The fraction is applied in 1024ths: a span of 40 ticks and a fraction of 0.5 give 40 x 512 /
  // 1024 = 20 ticks after the previous frame. The 64-bit product keeps a long span from
  // overflowing.
  return ZTimeAdd(previous, ZTime((s64(span) * TruncToInt32(line.hitFraction * 1024.0f)) >> 10));
}

}  // namespace

// Moves the particle through one frame, changing pos to where it ends up. Without a node or a root
// group to query, it flies as if collision were off.
void ZGEOM_GeomParticle::Collide(ZMat3* mat, ZVec3* pos, float t, ZTime now, ZTime previous) {
  ZBaseGeom* node = GetAttachedGeom()->GetNode();
  ZEngineDataBase* database = EngineDataBase();
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  if (!node || !root) {
    *pos = Target(mat, t);
    return;
  }
  NodeFlagsCleared ownShape(node, OwnShapeTreeBit);  // the particle's own shape must not stop it
  Impacts impacts{m_bouncesPerFrame};
  // Each pass either ends the frame's flight or spends one of its bounces.
  for (bool flying = true; flying;) {
    ZVec3 target = Target(mat, t);
    const Contact contact = SlideAlongContact(*pos, &target);  // along the surface it lies on
    if (contact == Contact::Resting) {
      // The position stays as it was. Later frame updates skip the movement until the activate
      // message clears this state.
      m_resting = true;
      return;
    }
    ZColiLine line;
    // The query covers the step after the slide correction, so a sliding particle can still hit
    // something else on its way.
    line.start = *pos;
    line.delta = target - *pos;
    if (!root->CollideQueryWithRenderer(&line, 0, 1, 0x200000, 1, 0) || !line.hitObject) {
      // Nothing in the way: the particle goes where it aimed, on a new path when it slid there.
      if (contact == Contact::Sliding) RestartPathAt(target, t);
      *pos = target;
      return;
    }
    flying = Bounce(line, pos, t, HitTime(line, now, previous), &impacts);
  }
}

// Takes out of the step the part that leads into the surface last hit. With normal (0, 1, 0), a
// step of (3, -2, 0) gives s = -2 and becomes (3, 0, 0), lifted by the surface gap.
ZGEOM_GeomParticle::Contact ZGEOM_GeomParticle::SlideAlongContact(const ZVec3& pos, ZVec3* target) {
  ZGEOM* contact = GeomOfRef(s32(m_contactGeom));
  // The geom last hit has been deleted, so the stale reference is dropped.
  if (m_contactGeom && !contact) m_contactGeom = 0;
  if (!contact) return Contact::None;
  ZVec3 d = *target - pos;
  float s = Vec3Dot(d, m_contactNormal);
  if (s >= 0.0f) {
    // Moving away from the surface: the contact ends.
    m_contactGeom = 0;
    return Contact::None;
  }
  d = d - m_contactNormal * s;
  // Compares squared lengths, which saves a root; a remaining step this short counts as lying
  // still.
  if (d.LengthSq() < RestStepSq) return Contact::Resting;
  *target = pos + d + m_contactNormal * SurfaceGap;
  return Contact::Sliding;
}

// Keeps the velocity but moves the path to the corrected place. Otherwise the next frame would aim
// from the old path, which ignores the slide.
void ZGEOM_GeomParticle::RestartPathAt(const ZVec3& at, float t) {
  ZVec3 velocity;
  m_path.GetVelocity(&velocity, t);
  StartPath(at, velocity, t);
}

// Turns a hit into a new path. Returns true when part of the frame is left to fly, which makes
// Collide run another pass.
bool ZGEOM_GeomParticle::Bounce(const ZColiLine& line, ZVec3* pos, float t, ZTime hitTime, Impacts* impacts) {
  ZBaseGeom* hitNode = line.hitObject->GetNode();
  m_contactGeom = ZGEOM::RefOf(line.hitObject);
  // The order of the two edges decides which way the normal points. The triangle is in the hit
  // node's space, hence the turn to world space below; a triangle without area leaves the normal
  // at zero.
  ZVec3 normal =
      Vec3Cross(line.hitTriangle[2] - line.hitTriangle[0], line.hitTriangle[1] - line.hitTriangle[0]);
  normal.NormalizeUnlessZero();
  if (hitNode) normal = hitNode->LocalToWorldDir(normal);
  m_contactNormal = normal;
  // The velocity the path had at the hit, its part along the normal reflected and scaled.
  ZVec3 velocity;
  m_path.GetVelocity(&velocity, ZTimeToSeconds(hitTime));
  // Lifted off the surface so that the next query does not begin on it.
  ZVec3 hit = line.hitPoint + normal * SurfaceGap;
  ZVec3 n = normal * Vec3Dot(velocity, normal);
  // Velocity (100, -200, 0) on normal (0, 1, 0) with slide 0.5 and bounce 0.25 has n = (0, -200,
  // 0) and leaves as (50, 50, 0).
  velocity = (velocity - n) * m_slideFactor - n * m_bounceFactor;
  // Loudness follows the speed after the bounce: silent up to 5, half at 15, full from 25.
  float strength = std::clamp((velocity.Length() - 5.0f) * 0.05f, 0.0f, 1.0f);
  if (strength > 0.0f) PlayImpact(line, hit, strength, &impacts->soundLeft, &impacts->setLeft);
  m_velocity = velocity + normal * SurfaceGap;
  --impacts->left;
  *pos = hit;
  // A hit at the end of the step, or the frame's last bounce: the path goes on from the hit now.
  if (line.hitFraction > 0.99f || impacts->left <= 0) {
    StartPath(hit, m_velocity, t);
    return false;
  }
  // Starting at the hit time, not at t, lets the next pass fly the rest of the frame.
  StartPath(hit, m_velocity, ZTimeToSeconds(hitTime));
  return true;
}

// Picks one sound per hit. The fixed impact sound goes first; the material set serves when there
// is none or it is already spent. The two flags belong to the caller's frame, so each source is
// used at most once in it.
void ZGEOM_GeomParticle::PlayImpact(const ZColiLine& line, const ZVec3& at, float strength, bool* soundLeft,
                                    bool* setLeft) {
  ZGEOM* hitGeom = line.hitObject;
  ZBaseGeom* hitNode = hitGeom ? hitGeom->GetNode() : nullptr;
  ZEngineDataBase* database = EngineDataBase();
  if (!hitNode || !database) return;
  u32 sound = 0;
  if (m_impactSound && *soundLeft) {
    sound = m_impactSound;
    *soundLeft = false;
  } else if (m_materialSoundSet && *setLeft && hitGeom->GetParent()) {
    ZSoundDllBase* module = EngineSoundModule();
    if (!module) return;
    *setLeft = false;
    // Stands in when the hit surface has no material or the material has no name.
    const char* name = "default";
    ZPrimControlBase* prims = GetRendererPrimControl();
    u32 index = 0;
    if (prims && prims->GetPrimMaterialIndex(hitNode->GetPrimitive(), &index)) {
      ZMaterialDesc* material = database->FindMaterialDesc(index);
      if (material && material->GetName()) name = material->GetName();
    }
    sound = module->FindInSoundSet(m_materialSoundSet, name);
  }
  if (!sound) return;
  ZMat3 identity;
  identity.SetIdentity();
  ZSoundObject* record = database->GetSoundObject(StartSoundInRoom(hitNode, at, identity, sound));
  if (!record) return;
  // Full strength gives a factor of 0.7, and half strength gives 0.35.
  record->volumeFactor = strength * 0.7f;
  DrawSoundPitch(record, 0.5f, 40.0f);
}

bool ZGEOM_GeomParticle::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  writer->Write(m_unusedWord)->Write(m_unusedVector)->Write(m_lifetime);
  WriteFlag(writer, m_collide);
  WriteFlag(writer, m_alignToFlight);
  writer->Write(m_spin)->Write(m_spinFactor)->Write(m_velocity)->Write(m_acceleration);
  // The start time goes out as 32 bits, so LoadState reads it through a local of that size.
  writer->Write(m_damping)->Write(m_slideFactor)->Write(m_bounceFactor)->Write(s32(m_startTime));
  writer->Write(m_bouncesPerFrame)->Write(m_contactGeom)->Write(m_contactNormal);
  WriteFlag(writer, m_resting);
  WriteFlag(writer, m_deleteEmptyParent);
  WriteFlag(writer, m_deactivateAtEnd);
  writer->Write(m_impactSound);
  WriteFlag(writer, m_randomDirection);
  writer->Write(m_startVelocity)->Write(m_startAcceleration)->Write(m_materialSoundSet);
  writer->Write(m_initialMat)->Write(m_initialPos);
  // The path is saved too, so a loaded particle continues on the same curve instead of being
  // launched again.
  m_path.Save(writer);
  return true;
}

bool ZGEOM_GeomParticle::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  reader->Read(&m_unusedWord);
  reader->Read(&m_unusedVector);
  reader->Read(&m_lifetime);
  ReadFlag(reader, &m_collide);
  ReadFlag(reader, &m_alignToFlight);
  reader->Read(&m_spin);
  reader->Read(&m_spinFactor);
  reader->Read(&m_velocity);
  reader->Read(&m_acceleration);
  reader->Read(&m_damping);
  reader->Read(&m_slideFactor);
  reader->Read(&m_bounceFactor);
  s32 startTime = 0;
  reader->Read(&startTime);
  m_startTime = startTime;
  reader->Read(&m_bouncesPerFrame);
  reader->Read(&m_contactGeom);
  reader->Read(&m_contactNormal);
  ReadFlag(reader, &m_resting);
  ReadFlag(reader, &m_deleteEmptyParent);
  ReadFlag(reader, &m_deactivateAtEnd);
  reader->Read(&m_impactSound);
  ReadFlag(reader, &m_randomDirection);
  reader->Read(&m_startVelocity);
  reader->Read(&m_startAcceleration);
  reader->Read(&m_materialSoundSet);
  reader->Read(&m_initialMat);
  reader->Read(&m_initialPos);
  m_path.Load(reader);
  return true;
}

// ZGEOM_RequireMatPosSpeed -------------------------------------------------------------------------

void ZGEOM_RequireMatPosSpeed::ReadRoutineProperties(ZGEOM*, DBREAD* reader) {
  // Angles are given in degrees and kept in radians. A vector that is absent reads as zero, which
  // means no spread, spin or speed.
  m_rotationSpread = ReadVector(reader, {}) * DegreesToRadians;
  m_positionSpread = ReadVector(reader, {});
  m_spin = ReadVector(reader, {}) * DegreesToRadians;
  m_spinFactor = ReadVector(reader, {});
  m_velocity = ReadVector(reader, {});
}

int ZGEOM_RequireMatPosSpeed::OnMessage(u16 message, uword data) {
  ZGEOM* owner = GetAttachedGeom();
  if (message != ZGEOM_GeomParticle::StartRequestMessage || !owner || !owner->GetNode()) return 0;
  ZParticleStartRequest* request = ZMsgRecord<ZParticleStartRequest>::From(data);
  // Left unanswered, the request makes OnStart keep the particle's own placement and start
  // velocity.
  if (!request) return 0;
  // This flag makes OnStart take over all the other fields, so each must be filled in below.
  request->answered = 1;
  request->position = owner->GetNode()->GetMatPos(&request->matrix);
  // Turned before the position spread is applied, so that the spread runs along the already turned
  // axes.
  Mat3RotateRowsEuler(request->matrix, RandomTimes(m_rotationSpread));
  request->position = request->position + request->matrix.LocalToParent(RandomTimes(m_positionSpread));
  request->velocity = m_velocity;
  request->spin = m_spin;
  request->spinFactor = m_spinFactor;
  return 0;
}
