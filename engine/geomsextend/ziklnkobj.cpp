// ZIKLNKOBJ: construction, initialisation and the list of tracked characters, the per-frame IK
// (turning, look-at, head sound), tracking, hand actions, the queries and saved games.
#include "engine/geomsextend/ziklnkobj.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/drawing/zbonemodifybase.h"
#include "engine/drawing/zskeletondata.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zgamedata.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zeventbase.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zhandaction.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/zbonenames.h"

// Runs a character on top of the linked object. PreInit joins it to the shared track list, which
// the first character creates under the root group; PostInit then watches that list, and the
// destructor leaves it. Each frame UpdateIK goes before the linked object's own frame: it starts a
// turn towards the tracked object, applies and fades the look-at, and advances the link target.
// The link target's completion and animation events both reach HandActionCallback, which steps the
// one action held by the runner. Save and Load pass the same values in the same order.
ZGEOM_CLASSINFO(ZIKLNKOBJ, "ZLNKOBJ", ZIKLNKOBJ::TypeId, 0);

namespace {

// Node flags a character's reset clears on its parent's children.
constexpr u32 ResetNodeFlags = 0x2001D;
// SetLookAt raises the weight at this rate and ApplyLookAt lowers it each frame, so a point set
// every frame gains a net 4 per second. With 0.05 s frames that is +0.4, then -0.2. Once the calls
// stop, a full weight is gone after 0.25 s.
constexpr float LookRisePerSecond = 8.0f;
constexpr float LookFallPerSecond = 4.0f;
// Compared with z of a unit direction, and 0.5 is the cosine of 60 degrees: within 60 degrees of
// straight ahead there is no turn, from 60 to 120 a 90 degree turn, beyond that a 180 degree one.
constexpr float TurnAheadLimit = 0.5f;
// Turn animations play starting at once.
constexpr u32 TurnAnimFlags = LNKANIM_STARTNOW;

// The routines of the list of tracked characters, by class name, with their priorities. A range
// notifier once stood first; no routine class of that kind exists, so asking for it only printed a
// class-info warning in every level with a character.
struct TrackListRoutine {
  const char* className;
  s32 priority;
};
constexpr TrackListRoutine TrackListRoutines[] = {{"ZLIST_SelectNotify", -1},
                                                  {"ZLIST_CheckVisible", -1},
                                                  {"ZLIST_ActionController", -1},
                                                  {"ZLIST_ActorCollision", 9999}};

// Without a system interface no time passes, so the look-at weight neither rises nor falls.
float FrameTime() { return SysInterface ? SysInterface->GetTimeDelta() : 0.0f; }

ZROOM* RootGroup() {
  ZEngineDataBase* database = EngineDataBase();
  return database ? database->GetRootGroup() : nullptr;
}

// The one place that names this callback, so converting it to an id and back uses the same
// pointer.
ZIKTargetCallback HandActionTargetCallback() { return &ZIKLNKOBJ::HandActionCallback; }

ZLnkAnimCallback HandActionAnimCallback() {
  return static_cast<ZLnkAnimCallback>(&ZIKLNKOBJ::OnHandActionAnimEvent);
}

}  // namespace

ZIKLNKOBJ::ZIKLNKOBJ(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node)
    : ZLNKOBJ(info, name, node),
      m_visibleAddMessage(EngineMessageId("ObjectVisibleAdd")),
      m_visibleRemoveMessage(EngineMessageId("ObjectVisibleRemove")),
      m_cutEndMessage(EngineMessageId("CutSequence_End")) {
  m_linkTarget.Reset();
}

ZIKLNKOBJ::~ZIKLNKOBJ() {
  // Goes first, while the object can still be named by its ref. Deleting the runner afterwards
  // deletes a running action without calling its End.
  LeaveTrackList();
  delete m_runner;
  m_runner = nullptr;
}

// Initialisation and the list -------------------------------------------------------------------

void ZIKLNKOBJ::PreInit() {
  ClearChildNodeFlags();
  ZLNKOBJ::PreInit();
  FindSoundMaterials();
  if (ZLIST* list = FindOrMakeTrackList()) {
    if (GameData) GameData->trackLinkList = list;
    list->AddGeom(this);
    m_trackListRef = RefOf(list);
  }
  FindHandAnims();
  // Replaces the default eye height when the skeleton has a head bone: a head at y 130 gives eyes
  // at 170. The position is in the object's own frame, as GetEyePosition expects.
  const int head = GetHeadBone();
  if (head >= 0) {
    ZVec3 pos{};
    GetBonePosition(head, &pos);
    m_eyeHeight = pos.y + EyeAboveHead;
  }
  m_soundGroup = SpeechSoundGroup;
  CreateActionRunner();
}

// Under a room the parent's children are the whole level: the flags of a room's children stay.
void ZIKLNKOBJ::ClearChildNodeFlags() {
  ZGEOM* parent = GetParent();
  ZBaseGeom* parentNode = parent ? parent->GetNode() : nullptr;
  if (!parentNode) return;
  ZEngineDataBase* database = EngineDataBase();
  if (parent->IsKindOf(GEOMTYPE_ZROOM) || (database && parent == database->GetRootGroup())) {
    ZLOG("WARNING: ZIKLNKOBJ %s lies directly in room %s: the node flags of its children stay",
         GetShownName(), parent->GetShownName());
    return;
  }
  // Only the parent's direct children are touched; nodes deeper down keep their flags.
  for (ZBaseGeom* child = parentNode->GetFirstChild(); child; child = child->GetNextSibling())
    child->ModifyFlags(0, ResetNodeFlags);
}

ZLIST* ZIKLNKOBJ::FindTrackList() {
  ZROOM* root = RootGroup();
  return root ? dynamic_cast<ZLIST*>(root->FindChild(TrackListName)) : nullptr;
}

ZLIST* ZIKLNKOBJ::FindOrMakeTrackList() {
  ZROOM* root = RootGroup();
  if (!root) return nullptr;
  // A child that has the name but is no ZLIST gives null, and no second list is made beside it.
  if (ZGEOM* found = root->FindChild(TrackListName)) return dynamic_cast<ZLIST*>(found);
  auto* list = dynamic_cast<ZLIST*>(root->CreateChild(TrackListName, "ZLIST", false, true));
  if (!list) return nullptr;
  // The routines are attached before the list is initialised and before EVENT_INIT is sent, so
  // they are in place when that event goes out.
  for (const TrackListRoutine& routine : TrackListRoutines)
    list->CreateEvent(routine.className, routine.priority);
  list->PreInit();
  if (ZBaseGeom* node = list->GetNode()) node->ModifyFlags(ZBaseGeom::Initialised, 0);
  list->CallEvent(EVENT_INIT, 0, 0, nullptr);
  return list;
}

void ZIKLNKOBJ::LeaveTrackList() {
  // Resolved from the ref instead of a kept pointer, because the list may have been destroyed
  // before this character.
  auto* list = dynamic_cast<ZLIST*>(GeomOf(m_trackListRef));
  if (!list) return;
  const u32 self = RefOf(this);
  list->RemoveWatcher(self);
  // RemoveRef is called only for a member found in the list. The loop is left right after it,
  // since the removal changes the list being walked.
  for (int i = 0; i < list->GetMemberCount(); ++i) {
    if (list->GetMember(i) == self) {
      list->RemoveRef(self);
      return;
    }
  }
}

void ZIKLNKOBJ::PostInit() {
  ZLIST* list = FindTrackList();
  // Without the list nothing of the character is registered or started.
  if (!Z_CHECK(list != nullptr)) return;
  ZLNKOBJ::PostInit();
  list->AddWatcher(RefOf(this), m_visibleAddMessage, m_visibleRemoveMessage);
}

void ZIKLNKOBJ::PostLoad() {
  ZLNKOBJ::PostLoad();
  // Save does not write the list's ref, so the list is found again by name. Unlike PreInit, this
  // never creates one.
  ZLIST* list = FindTrackList();
  if (list && GameData) GameData->trackLinkList = list;
  m_trackListRef = RefOf(list);
}

void ZIKLNKOBJ::ReadProperties(DBLK* block) {
  ZLNKOBJ::ReadProperties(block);
  block->NextGroup();
}

void ZIKLNKOBJ::ChangeSkeleton(ZGEOM* mesh) {
  ZLNKOBJ::ChangeSkeleton(mesh);
  OnAnimJobHook(1);
}

// Per frame -----------------------------------------------------------------------------------------

void ZIKLNKOBJ::FrameUpdate() {
  // Comes first so that a turn started here is already playing when the linked object runs its
  // frame.
  UpdateIK();
  ZLNKOBJ::FrameUpdate();
}

void ZIKLNKOBJ::UpdateIK() {
  UpdateTurn();
  ApplyLookAt();
  UpdateHeadSound();
  // The link target's callback fires once its blend completes.
  m_linkTarget.UpdateIfActive(this);
}

const char* ZIKLNKOBJ::TurnAnimFor(const ZVec3& d) {
  // Examples: (0.6, 0, 0.8) gives the left 180, (-1, 0, 0) the right 90, and (0, 0, -1) is ahead
  // and gives none. An x of exactly 0 turns right; a z of exactly 0.5 takes the 90 and exactly
  // -0.5 takes none.
  if (d.z > TurnAheadLimit) return d.x > 0.0f ? "Turn_180_Left_Quick" : "Turn_180_Right_Quick";
  if (d.z > -TurnAheadLimit) return d.x > 0.0f ? "Turn_90_Left_Quick" : "Turn_90_Right_Quick";
  return nullptr;
}

bool ZIKLNKOBJ::UpdateTurn() {
  if (!(m_characterFlags & IKFLAG_TRACKING)) return false;
  ZGEOM* tracked = GeomOf(GetTrackedRef());
  if (!tracked) return false;
  // While an animation holds bone 0 no turn is started over it, unless that job carries
  // LNKANIM_ROOTATEND. Tracking stays on, so the turn is tried again next frame.
  if (IsBoneInUse(0) && !(GetBoneJobFlags(0) & LNKANIM_ROOTATEND)) return false;
  ZMat3 mat;
  ZVec3 pos;
  tracked->GetWorldMatPos(&mat, &pos);
  ZVec3 d = WorldToLocalPoint(pos);
  // Only the horizontal direction counts. An object straight above or below leaves a length of 0,
  // which has no direction and must not be divided by.
  d.y = 0.0f;
  const float length = d.Length();
  if (length == 0.0f) return false;
  d = d * (1.0f / length);
  const char* name = TurnAnimFor(d);
  if (!name) return false;
  const ZAnimRecord* header = FindAnim(name);
  if (!header) {
    ZGEOM* parent = GetParent();
    ZLOG("WARNING: ZIKLNKOBJ %s does not have animation %s", parent ? parent->GetShownName() : "<NONAME>",
         name);
    return false;
  }
  return PlayAnimSimple(header, TurnAnimFlags) != nullptr;
}

void ZIKLNKOBJ::SetLookAt(const ZVec3& point) {
  m_lookAt = point;
  m_lookWeight = std::min(1.0f, m_lookWeight + LookRisePerSecond * FrameTime());
}

void ZIKLNKOBJ::ApplyLookAt() {
  ZBoneModifyBase* modifier = GetBoneModifier();
  // The stored point is in world space and is converted each frame, so the gaze stays on it while
  // the character moves. In a cut sequence the modifier is left alone, but the weight below still
  // fades.
  if (modifier && !IsInCutSequence()) modifier->SetLookAt(m_lookWeight, WorldToLocalPoint(m_lookAt));
  m_lookWeight = std::max(0.0f, m_lookWeight - LookFallPerSecond * FrameTime());
}

// Cut sequences -----------------------------------------------------------------------------------

void ZIKLNKOBJ::StartCutSequence() {
  // Must be saved before the flag is cleared. Starts and ends have to pair: a second start before
  // the end would save the flags with external drive already off.
  m_savedCharacterFlags = m_characterFlags;
  m_characterFlags &= ~IKFLAG_EXTERNALDRIVE;
  ZLNKOBJ::StartCutSequence();
}

void ZIKLNKOBJ::EndCutSequence() {
  // Only external drive is restored; other flags changed during the sequence keep their new
  // values. It goes through the virtual setters so that derived classes can react.
  if (m_savedCharacterFlags & IKFLAG_EXTERNALDRIVE) {
    SetExternalDrive();
  } else {
    ClearExternalDrive();
  }
  ZLNKOBJ::EndCutSequence();
}

// Tracking ------------------------------------------------------------------------------------------

void ZIKLNKOBJ::TrackLinkObject(u32 ref, float blendTime, ZIKTargetCallback callback) {
  if (m_turningLocked) return;
  const bool blendingIn = !m_linkTarget.IsBlendingOut();
  // Asking again for the object already tracked changes nothing: the blend goes on, and the
  // callback given now is not taken over.
  if (blendingIn && m_linkTarget.IsActive() && u32(m_linkTarget.GetUserData()) == ref) return;
  const bool tracking = (m_characterFlags & IKFLAG_TRACKING) != 0;
  m_linkTarget.Set(nullptr, nullptr, s32(ref));
  m_linkTarget.SetCallback(callback);
  // Switching objects while tracking and blending in keeps the current blend and ignores the blend
  // time. A new blend starts only from rest or out of a blend-out.
  if (!(tracking && blendingIn)) m_linkTarget.StartBlend(blendTime, false);
  m_linkTarget.SetActive(true);
  m_characterFlags |= IKFLAG_TRACKING;
}

bool ZIKLNKOBJ::StopTracking(uword ignored, ZIKTargetCallback callback) {
  (void)ignored;
  // While locked the request is dropped whole, and the callback given is neither stored nor
  // called.
  if (m_turningLocked) return true;
  // The previous callback has to fire before it is replaced, or whoever waited for the old
  // tracking, such as a hand action, would not hear of its end.
  m_linkTarget.FireCallbacks(this);
  m_linkTarget.SetCallback(callback);
  m_characterFlags &= ~IKFLAG_TRACKING;
  m_linkTarget.StartBlend(0.0f, true);
  return UpdateTurn();
}

void ZIKLNKOBJ::LockTurning() {
  // Must come before the lock is set, because StopTracking does nothing once turning is locked.
  StopTracking(0, nullptr);
  m_turningLocked = 1;
}

s32 ZIKLNKOBJ::TargetCallbackToId(ZIKTargetCallback callback) {
  // Any callback other than the hand action's becomes 0, which IdToTargetCallback turns back into
  // null. A further callback needs its own id in both methods.
  return callback == HandActionTargetCallback() ? HandActionCallbackId : 0;
}

ZIKTargetCallback ZIKLNKOBJ::IdToTargetCallback(s32 id) {
  return id == HandActionCallbackId ? HandActionTargetCallback() : nullptr;
}

s32 ZIKLNKOBJ::CallbackToId(ZLnkAnimCallback callback) {
  // This class's id is tested before the linked object's ids in both directions, so the linked
  // object must not use the same number for a callback of its own.
  return callback == HandActionAnimCallback() ? HandActionAnimEventId : ZLNKOBJ::CallbackToId(callback);
}

ZLnkAnimCallback ZIKLNKOBJ::IdToCallback(s32 id) {
  return id == HandActionAnimEventId ? HandActionAnimCallback() : ZLNKOBJ::IdToCallback(id);
}

void ZIKLNKOBJ::ResetIK() {
  // The action ends first, while the link target and flags are still intact for its End. Tracking
  // that End starts is then cleared below. The turning lock is not reset here.
  CancelHandAction();
  OnResetIK();
  m_linkTarget.Reset();
  m_characterFlags = 0;
}

// Hand actions ------------------------------------------------------------------------------------

void ZIKLNKOBJ::CreateActionRunner() {
  // An action still held by the old runner is deleted with it, without its End being called.
  delete m_runner;
  m_runner = new ZHandActionRunner(this);
}

bool ZIKLNKOBJ::StartHandAction(ZHandAction* action) {
  // Owned from here: it goes on every way out but the runner's.
  std::unique_ptr<ZHandAction> owned(action);
  if (!m_runner) CreateActionRunner();
  // One hand action at a time: a second one is not started.
  if (!Z_CHECK(m_runner->GetCurrent() == nullptr)) return false;
  // The runner takes ownership whatever it answers: an action that refuses to start has already
  // been ended and deleted when this returns false.
  return m_runner->Start(owned.release());
}

void ZIKLNKOBJ::CancelHandAction() {
  if (m_runner) m_runner->Stop(0);
}

void ZIKLNKOBJ::UpdateHandAction() {
  if (m_runner) m_runner->Update(0);
}

void ZIKLNKOBJ::HandActionCallback() {
  // A false answer from the action's step makes the runner end and delete it, so a pointer to the
  // action must not be used after this call.
  if (m_runner) m_runner->Callback(0);
}

bool ZIKLNKOBJ::OnHandActionAnimEvent(ZLnkAnimJob*, float, float, uword) {
  HandActionCallback();
  return true;
}

s32 ZIKLNKOBJ::GetHandActionType() {
  ZHandAction* action = m_runner ? m_runner->GetCurrent() : nullptr;
  // 0 can stand for no action because action types start at 1. Save writes the same 0.
  return action ? action->GetType() : 0;
}

// Placement and queries ---------------------------------------------------------------------------

void ZIKLNKOBJ::PlaceAt(const ZMat3& mat, const ZVec3& pos) { PlacementCarrier()->SetRootTM(mat, pos); }

void ZIKLNKOBJ::FaceTowards(const ZVec3& point) {
  ZMat3 mat;
  ZVec3 pos;
  GetWorldMatPos(&mat, &pos);
  ZVec3 ahead = point - pos;
  ahead.y = 0.0f;
  const float length = ahead.Length();
  // A point straight above or below gives no heading, so the object keeps its present placement.
  if (length == 0.0f) return;
  ZMat3 facing;
  facing.r[0] = ahead * (1.0f / length);
  facing.r[1] = {0.0f, 1.0f, 0.0f};
  // The heading is flat and of unit length, so its cross product with the vertical is a unit
  // vector too and the matrix needs no further normalising.
  facing.r[2] = Vec3Cross(facing.r[1], facing.r[0]);
  PlaceAt(facing, pos);
}

void ZIKLNKOBJ::GetEyePosition(ZVec3* out) { *out = LocalToWorldPoint({0.0f, m_eyeHeight, 0.0f}); }

void ZIKLNKOBJ::GetHitZone(u32* result, const ZVec3& point, const ZVec3& direction) {
  const int bone = FindNearestBone(WorldToLocalPoint(point));
  const ZSkeletonData* skeleton = GetSkeleton();
  u32 zone = 0;
  // A missing skeleton, missing records or a bone out of range leaves the zone at 0; the behind
  // flag can still be added to it.
  if (skeleton && skeleton->boneRecords && bone >= 0 && bone < skeleton->boneCount)
    zone = skeleton->boneRecords[size_t(bone) * ZSkeletonData::BoneRecordBytes + ZSkeletonData::HitZoneAt];
  // Only a negative dot product counts as a hit from the front; a hit exactly from the side is
  // marked as from behind. Zone 3 from behind gives 0x103.
  const ZVec3 facing = LocalToWorldDir({0.0f, 0.0f, 1.0f});
  *result = Vec3Dot(facing, direction) < 0.0f ? zone : zone + HitFromBehind;
}

float ZIKLNKOBJ::GetSpeed() {
  ZBaseGeom* node = GetNode();
  ZGEOM* group = node ? node->GetParentGeom() : nullptr;
  if (!group) return 0.0f;
  CCom values;
  {
    // The group writes its answer into the values through this record, which goes out of scope
    // before the speed is read.
    ZMsgRecord<CCom> sent(&values);
    group->ReceiveMessage(EngineMessageId("MSG_CANMOVE"), sent.Data(), this);
  }
  float speed = 0.0f;
  values.GetFloatValue("fcmpersecond", &speed);
  return speed;
}

void ZIKLNKOBJ::GetBoneMatrix(int bone, ZMat3* mat, ZVec3* pos) {
  ZBoneModifyBase* modifier = GetBoneModifier();
  ZMat3 m;
  ZVec3 p;
  // Results go to locals first, so a failure leaves the caller's values untouched, and either
  // output may be null when only the other is wanted.
  if (!modifier || !modifier->GetBoneWorld(&m, &p, bone, this)) return;
  if (mat) *mat = m;
  if (pos) *pos = p;
}

void ZIKLNKOBJ::GetBoneRotation(int bone, ZMat3* mat) { GetBoneMatrix(bone, mat, nullptr); }

void ZIKLNKOBJ::GetBonePosition(int bone, ZVec3* pos) { GetBoneMatrix(bone, nullptr, pos); }

// These lookups go from name to bone id to index in the current skeleton. Callers must check for a
// negative index before using it.
int ZIKLNKOBJ::GetHeadBone() { return GetBoneIndex(BoneIdFromName("HEAD")); }
int ZIKLNKOBJ::GetNeckBone() { return GetBoneIndex(BoneIdFromName("NECK")); }
int ZIKLNKOBJ::GetPelvisBone() { return GetBoneIndex(BoneIdFromName("PELVIS")); }
int ZIKLNKOBJ::GetLeftHandBone() { return GetBoneIndex(BoneIdFromName("LEFT_HAND")); }
int ZIKLNKOBJ::GetRightHandBone() { return GetBoneIndex(BoneIdFromName("RIGHT_HAND")); }
int ZIKLNKOBJ::GetLeftToeBone() { return GetBoneIndex(BoneIdFromName("LEFT_TOE")); }
int ZIKLNKOBJ::GetRightToeBone() { return GetBoneIndex(BoneIdFromName("RIGHT_TOE")); }

// Saved games --------------------------------------------------------------------------------------

bool ZIKLNKOBJ::Save(ZSaveGame* writer) {
  // The order of the writes below is the format Load reads; a value added or moved here must be
  // added or moved there too.
  if (!ZLNKOBJ::Save(writer)) return false;
  writer->Write(m_reserved);
  writer->WriteBools(m_turningLocked != 0);
  writer->Write(m_savedCharacterFlags);
  writer->Write(m_characterFlags);
  writer->Write(m_eyeHeight);
  m_linkTarget.Save(writer, this);
  writer->Write(m_lookAt);
  writer->Write(m_lookWeight);
  ZHandAction* action = m_runner ? m_runner->GetCurrent() : nullptr;
  // The type comes before the action's own state because Load needs it to create the object that
  // reads that state. Without an action, 0 is written and no state follows.
  writer->Write(s32(action ? action->GetType() : 0));
  if (action) action->Save(writer);
  writer->Write(GetFootWear());
  return true;
}

bool ZIKLNKOBJ::Load(ZLoadGame* reader) {
  // Must exist before the saved action is handed over below, where the runner is used without a
  // check. It also discards any action from before the load.
  CreateActionRunner();
  if (!ZLNKOBJ::Load(reader)) return false;
  FindHandAnims();
  bool locked = false;
  s32 actionType = 0;
  u32 footWear = 0;
  reader->Read(&m_reserved);
  reader->ReadBools(&locked);
  reader->Read(&m_savedCharacterFlags);
  reader->Read(&m_characterFlags);
  reader->Read(&m_eyeHeight);
  m_turningLocked = locked ? 1 : 0;
  if (!m_linkTarget.Load(reader, this)) return false;
  reader->Read(&m_lookAt);
  reader->Read(&m_lookWeight);
  reader->Read(&actionType);
  if (actionType) {
    // The action's state follows its type: an action that cannot be made again leaves it unread.
    ZHandAction* action = CreateHandAction(actionType);
    if (!action) {
      ZLOG("ERROR: The saved character %s runs hand action %d, which it cannot make", GetShownName(),
           actionType);
      return false;
    }
    // The action is made current without Start, because it resumes from its saved state instead of
    // beginning again.
    m_runner->SetCurrent(action);
    action->Load(reader);
  }
  reader->Read(&footWear);
  SetFootWear(footWear);
  // Single reads are not checked; a failure in any of them is reported here once.
  return !reader->HasFailed();
}
