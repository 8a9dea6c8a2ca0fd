#include "engine/geomsextend/zactor.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/audio/soundengine/zsounddllbase.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zcoliline.h"

ZGEOM_CLASSINFO(ZActor, "ZLNKWHANDS", ZActor::TypeId, 0);

namespace {

struct MoveTypeName {
  const char* name;
  s32 id;
};

const MoveTypeName MoveTypeIds[] = {
    {"Stand", 1},
    {"Start", 2},
    {"Stop", 3},
    {"StopLeftLeg", 4},
    {"StopRightLeg", 5},
    {"StairsUp", 6},
    {"StairsDown", 7},
    {"Forward", 8},
    {"ForwardTurnLeft", 9},
    {"ForwardTurnRight", 10},
    {"Backward", 12},
    {"TurnLeft45", 13},
    {"TurnLeft90", 14},
    {"TurnLeft135", 15},
    {"TurnRight45", 16},
    {"TurnRight90", 17},
    {"TurnRight135", 18},
    {"Turn180", 19},
};

constexpr float DropPathDistance = 600.0f;

ZROOM* RootGroup() {
  ZEngineDataBase* database = EngineDataBase();
  return database ? database->GetRootGroup() : nullptr;
}

}  // namespace

ZActor::~ZActor() {
  if (ZSoundDllBase* sound = EngineSoundModule()) sound->RemoveSoundEventListener(this);
}

bool ZActor::Initialise() {
  ZGEOM* parent = GetParent();
  actorName = parent && parent->GetName() ? parent->GetName() : "<NONAME>";
  ZROOM* root = RootGroup();
  trackLinkObjectsRef = root ? RefOf(root->FindChild("TrackLinkObjects")) : 0;
  if (ZSoundDllBase* sound = EngineSoundModule()) sound->AddSoundEventListener(this);
  return ZLNKWHANDS::Initialise();
}

ZVec3 ZActor::GetEarPosition() { return LocalToWorldPoint(m_earOffset); }

u32 ZActor::GetCurrentRoom() {
  ZROOM* room = GetNode() ? GetNode()->GetRoom() : nullptr;
  return RefOf(room ? room : RootGroup());
}

bool ZActor::HearingAreaHolds(const ZVec3& position) {
  for (u32 ref : m_hearingAreas) {
    ZGEOM* area = GeomOf(ref);
    ZBaseGeom* node = area ? area->GetNode() : nullptr;
    if (!node) continue;
    const ZVec3 local = area->WorldToLocalPoint(position) - node->GetBoundCenter();
    const ZVec3& half = node->GetBoundSize();
    if (std::abs(local.x) <= half.x + HearingAreaMargin && std::abs(local.y) <= half.y + HearingAreaMargin &&
        std::abs(local.z) <= half.z + HearingAreaMargin)
      return true;
  }
  return false;
}

s32 ZActor::MoveTypeFromName(const char* name) {
  if (!name) return 0;
  if (StrCmpNoCase(name, "Walk") == 0) return 1;
  if (StrCmpNoCase(name, "Run") == 0) return 2;
  if (StrNCmpNoCase(name, "User", 4) == 0) return atoi(name + 4) + 3;
  return 0;
}

s32 ZActor::MoveTypeIdFromName(const char* name) {
  for (const MoveTypeName& entry : MoveTypeIds) {
    if (name && StrCmpNoCase(entry.name, name) == 0) return entry.id;
  }
  SysCom->SetSource(ZSRC)->Printf("WARNING: MoveTypeId %s does not exist", name ? name : "");
  return 0;
}

u32 ZActor::MoveTypeBlendFlags(s32 id) { return id >= 6 && id <= 10 ? 0x40c : 0x400; }

// Walking ------------------------------------------------------------------------------------------

void ZActor::SetFaceDirection(const ZVec3* direction) {
  m_moveTarget.hasFaceDirection = direction != nullptr;
  m_moveTarget.faceDirection = direction ? *direction : ZVec3{};
}

void ZActor::CheckPathfinder(ZActorMoveTarget* target, const ZVec3& position) {
  target->position = position;
  target->hasFaceDirection = m_moveTarget.hasFaceDirection;
  target->faceDirection = m_moveTarget.faceDirection;
  m_moveTarget = *target;
  m_followingPath = true;
  // The one-shot settings belong to this request.
  m_pathStopDistance = 0.0f;
  m_maxPathLength = 0.0f;
  m_pathOptionSuppressed = false;
}

void ZActor::MoveTo(const ZVec3& position, const ZVec3* direction) {
  ZActorMoveTarget target;
  GetMoveTarget(&target);
  SetFaceDirection(direction);
  CheckPathfinder(&target, position);
}

void ZActor::SetDestination(const ZVec3& position) {
  if (!m_followingPath) return;
  if ((position - m_moveTarget.position).Length() > DropPathDistance) {
    StopPathFollow(2, 4, 0);
    return;
  }
  m_moveTarget.position = position;
}

void ZActor::StopPathFollow(int, int, int) { m_followingPath = false; }

void ZActor::PlaceAt(const ZMat3& mat, const ZVec3& pos) {
  SetTransform(mat, pos);
  StopPathFollow(2, 4, 0);
}

bool ZActor::ShootIntoGround(ZVec3* position, bool, bool) {
  ZROOM* root = RootGroup();
  if (!groundSnapping || !root) return false;
  ZColiLine line;
  line.start = *position;
  line.start[1] += 100.0f;
  line.delta = {0.0f, -250.0f, 0.0f};
  if (!root->CollideLine(&line, groundProbeMask)) return false;
  *position = line.hitPoint;
  return true;
}

// Dying ------------------------------------------------------------------------------------------

void ZActor::OnDieMessage(const ZVec3&, const ZVec3&, s32, u32) { Die(); }

void ZActor::Die() {
  m_dead = true;
  SetSightTarget(false);
}

void ZActor::Revive() {
  m_dead = false;
  SetSightTarget(true);
}

// Move animations --------------------------------------------------------------------------------

const ZMoveAnimOverride* ZActor::FindMoveAnimOverride(s32 move, s32 moveTypeId) const {
  for (const ZMoveAnimOverride& entry : m_overrides) {
    if (entry.anim && entry.move == move && entry.moveTypeId == moveTypeId) return &entry;
  }
  return nullptr;
}

void ZActor::ReplaceMoveAnim(s32 move, s32 moveTypeId, s32 anim, u32 flags) {
  ZMoveAnimOverride* slot = const_cast<ZMoveAnimOverride*>(FindMoveAnimOverride(move, moveTypeId));
  for (ZMoveAnimOverride& entry : m_overrides) {
    if (!slot && !entry.anim) slot = &entry;
  }
  if (!Z_CHECK(slot != nullptr)) return;
  *slot = {move, moveTypeId, anim, flags};
  SetMoveType(m_moveType, true);
}

bool ZActor::SetMoveType(s32 moveType, bool force) {
  if (moveType <= 0) return false;
  if (moveType == m_moveType && !force) return true;
  m_moveType = moveType;
  return true;
}
