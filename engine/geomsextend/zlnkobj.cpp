// ZLNKOBJ: construction, properties, initialisation and the per-frame update, cut sequences, the
// animation sets, the bone object, pose packing and the bone queries.
#include "engine/geomsextend/zlnkobj.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/drawing/zbonemodifybase.h"
#include "engine/drawing/zprimcontrolbase.h"
#include "engine/drawing/zrenderbasedll.h"
#include "engine/drawing/zskeletondata.h"
#include "engine/drawing/zviewbase.h"
#include "engine/enginedata/movednodelist.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zeventbase.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zlnkboneanims.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/chunk.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/extpolymath.h"
#include "engine/zstdlib/linkreftab.h"
#include "engine/zstdlib/zlittleendian.h"
#include "engine/zstdlib/zstring.h"

ZGEOM_CLASSINFO(ZLNKOBJ, "ZSTDOBJ", ZLNKOBJ::TypeId, 0);

namespace {

constexpr const char* NoName = "<NONAME>";
// The chunk item that names a message.
constexpr u32 NameItemTag = 0x454D414E;  // "NAME"
// Bone 0's debug box.
constexpr ZVec3 RootBoxHalfSize = {2.0f, 2.0f, 10.0f};

ZMat3 Identity() {
  ZMat3 m;
  m.SetIdentity();
  return m;
}

const char* NameOr(const char* name) { return name ? name : NoName; }

// The scene value of a name as a geom; null when it is absent or names none.
ZGEOM* SceneGeom(const char* name) {
  ZEngineDataBase* database = EngineDataBase();
  s32 ref = 0;
  if (database) database->GetSceneCom()->GetLongValue(name, &ref);
  return ref ? ZGEOM::GeomOf(u32(ref)) : nullptr;
}

// Rooms and the root group stay where they are: a linked object in one moves itself.
bool IsRoom(ZGEOM* geom) {
  ZEngineDataBase* database = EngineDataBase();
  return geom && (geom->IsKindOf(GEOMTYPE_ZROOM) || (database && geom == database->GetRootGroup()));
}

// Another linked object of the group; null when the object has the group to itself.
ZGEOM* OtherLinkedObjectIn(ZGEOM* group, const ZGEOM* self) {
  for (ZBaseGeom* child = group->GetNode()->GetFirstChild(); child; child = child->GetNextSibling()) {
    ZGEOM* geom = child->GetOwner();
    if (geom && geom != self && geom->IsKindOf(ZLNKOBJ::TypeId)) return geom;
  }
  return nullptr;
}

}  // namespace

// m_animState copies the raw pointer out of m_ownAnimState, and members are initialised in
// declaration order, so m_ownAnimState has to be declared before it in the class.
ZLNKOBJ::ZLNKOBJ(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node)
    : ZSTDOBJ(info, name, node),
      m_animSoundMessage(EngineMessageId("MSG_ANIMSOUNDSTART")),
      m_animEndMessage(EngineMessageId("LNKANIMEND")),
      m_ownAnimState(std::make_unique<ZLnkBoneAnims>()),
      m_animState(m_ownAnimState.get()) {
  m_rootRotDelta.SetIdentity();
  m_rootPose.mat.SetIdentity();
  m_rootPose.pos = {};
  m_blendStart = m_rootPose;
  m_blendOffset = m_rootPose;
}

ZLNKOBJ::~ZLNKOBJ() {
  // A walk still on the stack (a callback deleted the object) must stop without touching it.
  for (ZLnkAnimGuard* guard = m_guards; guard; guard = guard->m_next) guard->m_ownerGone = true;
  // The guards belong to whoever made them, so the list is dropped and nothing in it is freed. A
  // marked guard skips the unlinking in its own destructor.
  m_guards = nullptr;
  StopAllAnimJobs();
  for (int n = 0; n < 2; ++n) {
    // When a slot still holds the set that was stored for it, both pointers are equal and only the
    // second delete runs; without the test the set would be deleted twice.
    if (m_animSets[n] != m_storedSets[n]) delete m_animSets[n];
    delete m_storedSets[n];
  }
}

// Guards ------------------------------------------------------------------------------------------

ZLnkAnimGuard::ZLnkAnimGuard(ZLNKOBJ* owner, const ZLnkAnimJob* job) : m_owner(owner), m_job(job) {
  m_next = owner->m_guards;
  owner->m_guards = this;
}

ZLnkAnimGuard::~ZLnkAnimGuard() {
  // Once the owner is gone m_owner points at freed memory, so the list must not be walked.
  if (m_ownerGone) return;
  // The walk holds the address of a link and not a guard, so removing the head needs no case of
  // its own.
  for (ZLnkAnimGuard** at = &m_owner->m_guards; *at; at = &(*at)->m_next) {
    if (*at == this) {
      *at = m_next;
      return;
    }
  }
}

// Null stands for all jobs at once, and then every guard loses its job. For a single job only the
// guards watching it get m_jobGone, but m_jobsRemoved is set on all of them, because a walk over
// the jobs is affected by any removal.
void ZLNKOBJ::NotifyJobRemoved(const ZLnkAnimJob* job) {
  for (ZLnkAnimGuard* guard = m_guards; guard; guard = guard->m_next) {
    if (!job || guard->m_job == job) guard->m_jobGone = true;
    guard->m_jobsRemoved = true;
  }
}

// Geom operations -----------------------------------------------------------------------------------

bool ZLNKOBJ::GetBounds() {
  ZBaseGeom* node = GetNode();
  if (!ZSTDOBJ::GetBounds() || !node) return false;
  const ZVec3 half = node->GetBoundSize();
  // The box becomes a cube of the largest half extent and the radius reaches its corners, plus 1.
  // Half extents (20, 30, 90) give a cube of 90 and a radius of about 156.9.
  const float e = std::max({std::fabs(half.x), std::fabs(half.y), std::fabs(half.z)});
  node->SetBox(node->GetBoundCenter(), {e, e, e});
  node->SetBoundRadius(std::sqrt(3.0f * e * e) + 1.0f);
  return true;
}

void ZLNKOBJ::ReadProperties(DBLK* block) {
  // Up to two names fill slots 0 and 1. The first item that is not a string ends the loop and
  // leaves the remaining slots as they were, while an empty name clears its slot, since
  // LoadPackedAnimFile then answers null.
  for (int n = 0; n < 2; ++n) {
    if (block->GetType() != DBLK_STRING) break;
    const char* text = block->GetString();
    char name[SetNameCapacity + 1];
    if (strlen(text) > size_t(SetNameCapacity)) {
      ZLOG("WARNING: Animation set name of %s is longer than %d characters: cut (%s)", GetShownName(),
           SetNameCapacity, text);
    }
    // The copy always ends within the buffer, so a name that is too long is searched for by its
    // first SetNameCapacity characters.
    snprintf(name, sizeof name, "%s", text);
    const ZBoneOffset* fit = nullptr;
    ZAnimFile* set = LoadPackedAnimFile(name, &fit);
    SetAnimSet(n, set, fit);
  }
  block->NextGroup();
}

void ZLNKOBJ::CopyFrom(ZGEOM* other) {
  ZSTDOBJ::CopyFrom(other);
  // The type test makes the cast valid; any other kind of source leaves the sets alone.
  if (other && other->IsKindOf(TypeId)) CopyAnimSetsFrom(static_cast<ZLNKOBJ*>(other));
}

void ZLNKOBJ::PreInit() {
  ZSTDOBJ::PreInit();
  ZGEOM* parent = GetParent();
  ZBaseGeom* parentNode = parent ? parent->GetNode() : nullptr;
  // A dynamic parent gets room assignment switched on if it lacks it; objects of type IkTypeId
  // leave their parent's setting alone.
  if (GetTypeId() != IkTypeId && parentNode && parentNode->Has(ZBaseGeom::Dynamic) &&
      !parentNode->Has(ZBaseGeom::RoomAssign))
    parentNode->SetRoomAssign(true);
  m_ownerName = NameOr(parent ? parent->GetName() : nullptr);
  // This must run before the moved-node step below, because it decides m_movesItself.
  TakeParentPlacement();
  AddClassCall(EVENT_FRAME, 0);
  CreateBoneObject();
  if (parentNode && !m_movesItself) {
    MovedNodeList& moved = MovedNodeList::Get();
    // The list is opened for this one node and then put back in the state it was found in, so the
    // parent is entered even if the list was closed.
    const bool accepting = moved.IsAccepting();
    moved.SetAccepting(true);
    moved.AddMovedNode(parentNode);
    moved.SetAccepting(accepting);
  }
  LoadAnimSounds();
}

// The object's placement goes into its parent's and it stands at identity below it.
void ZLNKOBJ::TakeParentPlacement() {
  ZGEOM* parent = GetParent();
  ZBaseGeom* node = GetNode();
  if (!parent || !node || !parent->GetNode()) return;
  if (IsRoom(parent)) {
    ZLOG("WARNING: Linked object %s lies directly in room %s: it moves itself", GetShownName(),
         parent->GetShownName());
    // From here on PlacementCarrier answers the object itself, so root motion no longer touches
    // the parent.
    m_movesItself = true;
    return;
  }
  // A group is one character's placement: objects sharing one would all stand where the last put it.
  if (ZGEOM* other = OtherLinkedObjectIn(parent, this)) {
    ZLOG("WARNING: Linked object %s shares group %s with %s: it moves itself", GetShownName(),
         parent->GetShownName(), other->GetShownName());
    m_movesItself = true;
    return;
  }
  const ZBaseGeom* parentNode = parent->GetNode();
  const ZMat3 parentMat = parentNode->GetMat();
  const ZVec3 parentPos = parentNode->GetPos();
  // The object's position is carried into the frame above the parent. With an unrotated parent at
  // (100, 0, 0) and the object at (5, 0, 0) below it, the result is (105, 0, 0).
  const ZVec3 pos = parentPos + parentMat.LocalToParent(node->GetPos());
  // The object's frame carried into the parent's: what the object's placement is above the parent.
  ZMat3 mat;
  Mat3MultiplyTo(mat, node->GetMat(), parentMat);
  // Both products are finished before this reset, since they read the object's old placement from
  // its node.
  SetMatPos(Identity(), {});
  // The parent's box was made around the object where it stood below it; the object now stands at
  // the parent's origin, and the parent's rooms and lights are found around its box.
  parent->GetNode()->CalcBounds(false);
  parent->SetMatPos(mat, pos);
}

void ZLNKOBJ::FrameUpdate() {
  if (m_boneModifier) m_boneModifier->ResetFrame();
  // When UpdateAnims answers false nothing more of the object is used in this frame.
  if (UpdateAnims()) ApplyRootMotion();
}

// The geom that carries the character's movement: the parent, or the object itself when it has no
// parent or was marked as moving itself.
ZGEOM* ZLNKOBJ::PlacementCarrier() {
  ZGEOM* parent = GetParent();
  return parent && !m_movesItself ? parent : this;
}

// The root motion of the frame moves the parent (or the object itself) in its own frame.
void ZLNKOBJ::ApplyRootMotion() {
  ZGEOM* mover = PlacementCarrier();
  ZBaseGeom* node = mover->GetNode();
  if (!node) return;
  ZMat3 mat;
  // The turn is multiplied in before the node's matrix, so it acts in the mover's own axes.
  Mat3MultiplyTo(mat, m_rootRotDelta, node->GetMat());
  // The step is turned by the node's matrix, which still holds the orientation from before this
  // frame's turn; the new one is only in mat.
  ZVec3 pos = node->GetPos() + node->GetMat().LocalToParent(m_rootPosDelta);
  if (IsKindOf(ActorTypeId)) {
    // The values so far are relative to the geom above the mover. An actor's placement is handed
    // over in world space, so they are converted in place first; with nothing above they stay as
    // they are.
    if (ZGEOM* above = mover->GetParent()) above->LocalToWorldMatPos(&mat, &pos);
    // An actor is placed through its own transform operation (its target entry, then its parent).
    SetOwnRootTM(mat, pos);
    return;
  }
  mover->SetMatPos(mat, pos);
}

void ZLNKOBJ::Draw(ZViewBase* view, ZDrawList* drawList, const ZMat3& mat, const ZVec3& pos) {
  ZSTDOBJ::Draw(view, drawList, mat, pos);
  // Slot 0 carries the DrawBox mark whenever another bone has it (SetBoneDebugDraw sees to that),
  // so this single test skips the whole loop when no box is wanted.
  if (!view || m_slots.empty() || !(m_slots[0].flags & ZLnkBoneSlot::DrawBox) || !m_boneModifier) return;
  const ZMatPos* bones = m_boneModifier->GetCurrentBones(this);
  const ZSkeletonData* skeleton = GetSkeleton();
  if (!bones || !skeleton) return;
  for (int bone = 0; bone < m_boneCount && bone < skeleton->boneCount; ++bone) {
    if (!(m_slots[size_t(bone)].flags & ZLnkBoneSlot::DrawBox)) continue;
    // Bone 0 uses a fixed box around its own origin; the others take centre and half size from
    // their skeleton record. As slot 0 is marked whenever the loop runs, bone 0's box is drawn
    // along with any other.
    const ZVec3 centre = bone ? skeleton->RecordVector(bone, ZSkeletonData::FirstVectorAt) : ZVec3{};
    const ZVec3 half = bone ? skeleton->RecordVector(bone, ZSkeletonData::SecondVectorAt) : RootBoxHalfSize;
    ZMat3 boxMat;
    Mat3MultiplyTo(boxMat, bones[bone].mat, mat);
    // The box centre goes from the bone's frame to the model's here, and through the object's mat
    // and pos in the call below.
    const ZVec3 model = bones[bone].mat.LocalToParent(centre) + bones[bone].pos;
    view->DrawDebugBox(boxMat, mat.LocalToParent(model) + pos, half);
  }
}

// Cut sequences ---------------------------------------------------------------------------------

void ZLNKOBJ::StartCutSequence() {
  m_inCutSequence = 1;
  ReleaseAllBones();
  for (int n = 0; n < 2; ++n) {
    // The slot keeps its set as well, so slot and store hold the same pointer until another set is
    // put in. ReleaseSet and the destructor rely on comparing the two.
    m_storedSets[n] = m_animSets[n];
    m_storedFits[n] = m_fitTables[n];
    // Without its table ActivateAnimSegment answers null for the slot's own set, until
    // EndCutSequence brings the stored table back.
    m_fitTables[n] = nullptr;
  }
}

void ZLNKOBJ::EndCutSequence() {
  SetInCutSequence(false);
  for (int n = 0; n < 2; ++n) {
    // Only a set that came in during the sequence is deleted; the stored one goes back into the
    // slot below.
    if (m_animSets[n] != m_storedSets[n]) ReleaseSet(m_animSets[n]);
    m_animSets[n] = nullptr;
    m_fitTables[n] = nullptr;
  }
  // The bones are let go while both slots are empty, before the object's own sets return.
  ReleaseAllBones();
  for (int n = 0; n < 2; ++n) {
    m_animSets[n] = m_storedSets[n];
    m_fitTables[n] = m_storedFits[n];
    // The store must be emptied after the handover. Otherwise ReleaseSet would take the current
    // set for a stored one and never delete it.
    m_storedSets[n] = nullptr;
    m_storedFits[n] = nullptr;
  }
}

void ZLNKOBJ::SetInCutSequence(bool on) {
  m_inCutSequence = on ? 1 : 0;
  // Only the end of a sequence is announced: the main camera gets a message with this object's
  // reference as its value.
  if (on) return;
  ZEngineDataBase* database = EngineDataBase();
  ZGEOM* camera = SceneGeom("MainCamera");
  if (camera && database)
    SendMessage(camera, EngineMessageId("MSG_LNKOBJOUTOFCUTSEQ"), uword(database->RefFromGeom(this)));
}

// Animation sets ----------------------------------------------------------------------------------

void ZLNKOBJ::ReleaseSet(ZAnimFile* set) {
  // A set that is in the store is needed again when the sequence ends, so it is kept here although
  // its slot gives it up. Null is ignored.
  if (set && set != m_storedSets[0] && set != m_storedSets[1]) delete set;
}

void ZLNKOBJ::SetAnimSet(int n, ZAnimFile* set, const ZBoneOffset* fit) {
  // Passing the set already in the slot must not delete it; then only the fit table changes.
  if (m_animSets[n] != set) ReleaseSet(m_animSets[n]);
  m_animSets[n] = set;
  m_fitTables[n] = set ? fit : nullptr;
}

void ZLNKOBJ::SetAnimSet1(ZAnimFile* set, const ZBoneOffset* fit) { SetAnimSet(0, set, fit); }

void ZLNKOBJ::SetAnimSet2(ZAnimFile* set, const ZBoneOffset* fit) { SetAnimSet(1, set, fit); }

// Opens a set from the database's packed animation data; the caller owns the result. It answers
// null for an empty name, without packed data or when no directory entry matches, and *fit is then
// null too.
ZAnimFile* ZLNKOBJ::LoadPackedAnimFile(const char* name, const ZBoneOffset** fit) {
  *fit = nullptr;
  if (!name || !*name) return nullptr;
  ZEngineDataBase* database = EngineDataBase();
  const u8* packed = database ? database->GetAnimData() : nullptr;
  if (!packed) return nullptr;
  const zstring full = SysInterface ? SysInterface->MakeFullPath(name) : zstring(name);
  const ZSkeletonData* skeleton = GetSkeleton();
  // The mesh's primitive and the bone count go into the search with the name, and each is 0 when
  // the object has no node or no skeleton.
  const u32 key = GetNode() ? GetNode()->GetPrimitive() : 0;
  const u32 bones = skeleton ? u32(skeleton->boneCount) : 0;
  auto* set = new ZAnimFile();
  const u8* table = nullptr;
  // Directories name their sets by full path, or by the path below the project folder.
  if (!set->OpenSet(&table, full.c_str(), key, bones, packed, database->GetAnimDataSize()) &&
      !set->OpenSet(&table, name, key, bones, packed, database->GetAnimDataSize())) {
    ZLOG("WARNING: Unable to find packed anim file \"%s\"", full.c_str());
    delete set;
    return nullptr;
  }
  *fit = reinterpret_cast<const ZBoneOffset*>(table);
  return set;
}

// The sets are opened again by name and not shared, because each object deletes its own. The fit
// tables are therefore the ones for this object's mesh, which may differ from the other's.
void ZLNKOBJ::CopyAnimSetsFrom(ZLNKOBJ* other) {
  for (int n = 0; n < 2; ++n) {
    const ZAnimFile* source = other->m_animSets[n];
    const ZBoneOffset* fit = nullptr;
    // An empty slot in the source gives null, which clears the same slot here.
    ZAnimFile* set = source ? LoadPackedAnimFile(source->GetAnimData(), &fit) : nullptr;
    SetAnimSet(n, set, fit);
  }
}

const char* ZLNKOBJ::GetAnimSet1Name() { return m_animSets[0] ? m_animSets[0]->GetAnimData() : ""; }

const char* ZLNKOBJ::GetAnimSet2Name() { return m_animSets[1] ? m_animSets[1]->GetAnimData() : ""; }

// The second set overrides the first: a name found in both is answered from slot 1. Without a
// first set nothing is found, whatever slot 1 holds.
const ZAnimRecord* ZLNKOBJ::FindAnim(const char* name) {
  if (!m_animSets[0]) return nullptr;
  const ZAnimRecord* header = m_animSets[1] ? m_animSets[1]->FindAnim(name) : nullptr;
  return header ? header : m_animSets[0]->FindAnim(name);
}

// Answers the fit table of the slot whose set owns the header. Null is also a normal answer, for
// an owning set that has no table; only a header that neither slot owns is logged.
const ZBoneOffset* ZLNKOBJ::ActivateAnimSegment(const ZAnimRecord* header) {
  for (int n = 0; n < 2; ++n) {
    if (m_animSets[n] && m_animSets[n]->OwnsHeader(header)) return m_fitTables[n];
  }
  ZLOG("NOTIFY: ZLNKOBJ::ActivateAnimSegment for \"%s\" Got anim header from invalid file!", GetShownName());
  return nullptr;
}

// Current sets are asked before stored ones, so a header from a set that a cut sequence replaced
// is still resolved. The final lookup covers headers that belong to none of this object's sets.
const ZAnimFile* ZLNKOBJ::SetOf(const ZAnimRecord* header) const {
  for (const ZAnimFile* set : {m_animSets[1], m_animSets[0], m_storedSets[1], m_storedSets[0]}) {
    if (set && set->OwnsHeader(header)) return set;
  }
  return ZAnimFile::FindSetOf(header);
}

const ZAnimRecord* ZLNKOBJ::AnimFromId(s32 id) {
  ZEngineDataBase* database = EngineDataBase();
  const u8* base = database ? database->GetAnimData() : nullptr;
  // An id is the header's byte offset in the packed data, so a header 4096 bytes in has id 4096.
  // Offset 0 is given up to mean none.
  if (!base || id <= 0 || u32(id) >= database->GetAnimDataSize()) return nullptr;
  const auto* header = reinterpret_cast<const ZAnimRecord*>(base + id);
  // An offset inside the data can still miss every header, so the pointer is only handed out when
  // some set owns it.
  return ZAnimFile::FindSetOf(header) ? header : nullptr;
}

// The inverse of AnimFromId; null gives 0. The header has to lie in the database's packed data,
// since the id is a plain pointer difference.
s32 ZLNKOBJ::AnimToId(const ZAnimRecord* header) {
  ZEngineDataBase* database = EngineDataBase();
  const u8* base = database ? database->GetAnimData() : nullptr;
  if (!base || !header) return 0;
  return s32(reinterpret_cast<const u8*>(header) - base);
}

bool ZLNKOBJ::ReadNameChunk(uword, uword, uword, const void* chunk) {
  // The name is registered so that its number exists; nothing is sent.
  const void* item = chunk ? ChunkImageFindChild(chunk, NameItemTag) : nullptr;
  const u8* data = item ? ChunkImageData(item) : nullptr;
  const u32 size = item ? ChunkImageDataSize(item) : 0;
  // The name is read up to its terminator, so a zero byte must be found within the item's size; a
  // name without one would be read past its end and is skipped.
  if (data && size && memchr(data, 0, size)) EngineMessageId(reinterpret_cast<const char*>(data));
  return false;
}

// The bone object -----------------------------------------------------------------------------------

void ZLNKOBJ::SetBoneModifier(ZBoneModifyBase* modifier) {
  // The object owns its modifier. Setting the same one again must return here, or it would be
  // deleted and then kept.
  if (modifier == m_boneModifier) return;
  delete m_boneModifier;
  m_boneModifier = modifier;
}

// Both arrays are made anew with the same length, so every bone starts without flags, job or pose.
// A negative count is taken as 0.
void ZLNKOBJ::ResetSlots(int count) {
  m_boneCount = std::max(count, 0);
  m_slots.assign(size_t(m_boneCount), ZLnkBoneSlot{});
  m_boneAnims.assign(size_t(m_boneCount), ZBoneAnimState{});
}

void ZLNKOBJ::SetBoneCount(int count) { ResetSlots(count); }

void ZLNKOBJ::CreateBoneObject() {
  const ZSkeletonData* skeleton = GetSkeleton();
  // A mesh without a skeleton ends up with no bones, and the loops over the bones then do nothing.
  ResetSlots(skeleton ? skeleton->boneCount : 0);
  if (!skeleton) return;
  ZRenderBaseDll* renderer = GetRenderModule();
  if (renderer) SetBoneModifier(renderer->CreateBoneModifier(this, m_boneCount));
  // Without a renderer's modifier the skeleton's default pose is packed, so the slots do not
  // depend on a modifier for their first pose.
  const ZMatPos* pose = m_boneModifier ? m_boneModifier->GetCurrentBones(this) : skeleton->defaultPose;
  if (pose) PackPose(pose);
}

// Takes down the jobs, the slots and the modifier together. Slots point at jobs, so they cannot
// outlive the table; CreateBoneObject or SetBoneCount has to run before there are bones again.
void ZLNKOBJ::StopAllAnimJobs() {
  if (m_jobs) {
    REFTABITER it;
    m_jobs->StartLoop(&it);
    while (uword* record = m_jobs->GetNextRecordNoCheck(&it)) JobOf(record)->ClearCallbacks(false);
    delete m_jobs;
    m_jobs = nullptr;
  }
  // Null marks every guard's job as gone, so a walk further up the stack does not go on with a
  // freed job.
  NotifyJobRemoved(nullptr);
  m_slots.clear();
  m_boneAnims.clear();
  m_boneCount = 0;
  SetBoneModifier(nullptr);
}

// The skeleton is looked up from the node's primitive at each call. After a SetPrimitive the
// answer is another one, which is why ChangeSkeleton fetches the old skeleton first.
const ZSkeletonData* ZLNKOBJ::GetSkeleton() {
  ZPrimControlBase* control = GetRendererPrimControl();
  ZBaseGeom* node = GetNode();
  return control && node ? control->GetSkeleton(node->GetPrimitive()) : nullptr;
}

// Pose packing -------------------------------------------------------------------------------------

void ZLNKOBJ::PackPose(const ZMatPos* bones) {
  const ZSkeletonData* skeleton = GetSkeleton();
  if (!bones || m_slots.empty()) return;
  // Rounds to the nearest whole number and holds it in a signed byte: 130 becomes 127 instead of
  // wrapping to -126.
  auto pack = [](float v) { return s8(std::clamp(std::lround(v), -128L, 127L)); };
  // Bone 0's rotation is not stored. The bytes of its slot hold the pelvis offset, written at the
  // end.
  for (int bone = 1; bone < m_boneCount; ++bone) {
    const int parent = skeleton ? skeleton->ParentOf(bone) : 0;
    ZMat3 local;
    // Multiplying by the parent's transposed matrix takes the parent's rotation out; UnpackPose
    // multiplies it back in.
    Mat3MultiplyTransposedTo(local, bones[bone].mat, bones[std::max(parent, 0)].mat);
    ZQuat q;
    Mat3ToQuat(q, local);
    s8* out = m_slots[size_t(bone)].packed;
    out[0] = pack(q.x * ZLnkBoneSlot::PackScale);
    out[1] = pack(q.y * ZLnkBoneSlot::PackScale);
    out[2] = pack(q.z * ZLnkBoneSlot::PackScale);
    out[3] = pack(q.w * ZLnkBoneSlot::PackScale);
  }
  const int pelvis = GetBoneIndex(PelvisBoneId);
  if (pelvis < 0 || pelvis >= m_boneCount) return;
  const int parent = skeleton ? skeleton->ParentOf(pelvis) : -1;
  // The offset is expressed in the parent's frame; a pelvis without a parent keeps its model
  // position.
  const ZVec3 local = parent >= 0 ? bones[parent].mat.ParentToLocal(bones[pelvis].pos - bones[parent].pos)
                                  : bones[pelvis].pos;
  s8* out = m_slots[0].packed;
  // Offsets are kept in steps of two units, which reaches from -256 to 254. An offset of 51 is
  // halved to 25.5, stored as 26 and read back as 52.
  for (int i = 0; i < 3; ++i) out[i] = pack(local[i] * 0.5f);
}

void ZLNKOBJ::UnpackPose(ZMatPos* bones) {
  const ZSkeletonData* skeleton = GetSkeleton();
  const ZMatPos* rest = GetRestOffsets();
  if (!bones || !skeleton || !rest || m_slots.empty()) return;
  const int pelvis = GetBoneIndex(PelvisBoneId);
  // The caller must have filled bones[0], since the loop starts at 1 and builds on it. Parents
  // must also come before their children in the skeleton's order, because each bone reads its
  // parent's finished entry.
  for (int bone = 1; bone < m_boneCount && bone < skeleton->boneCount; ++bone) {
    const s8* in = m_slots[size_t(bone)].packed;
    ZQuat q;
    q.Set(in[0] / ZLnkBoneSlot::PackScale, in[1] / ZLnkBoneSlot::PackScale, in[2] / ZLnkBoneSlot::PackScale,
          in[3] / ZLnkBoneSlot::PackScale);
    // Rounding to bytes changes the quaternion's length, so it is made a unit again before it
    // becomes a matrix.
    q.Normalize();
    ZMat3 local;
    QuatToMat3(local, q);
    // The other bones keep their rest offset from the parent; only the pelvis has a stored one.
    ZVec3 offset = rest[bone].pos;
    if (bone == pelvis) {
      const s8* p = m_slots[0].packed;
      offset = {p[0] * 2.0f, p[1] * 2.0f, p[2] * 2.0f};
    }
    const int parent = std::max(skeleton->ParentOf(bone), 0);
    Mat3MultiplyTo(bones[bone].mat, local, bones[parent].mat);
    bones[bone].pos = bones[parent].mat.LocalToParent(offset) + bones[parent].pos;
  }
}

// Bones ---------------------------------------------------------------------------------------------

int ZLNKOBJ::GetBoneIndex(int boneId) {
  // Id 0 names no bone.
  if (boneId == 0) return -1;
  const ZSkeletonData* skeleton = GetSkeleton();
  return skeleton ? skeleton->BoneIndexOf(boneId) : -1;
}

const ZLnkBoneSlot* ZLNKOBJ::GetBoneSlot(int bone) const {
  return bone >= 0 && bone < m_boneCount ? &m_slots[size_t(bone)] : nullptr;
}

ZBoneAnimState* ZLNKOBJ::GetBoneAnim(int bone) {
  return bone >= 0 && size_t(bone) < m_boneAnims.size() ? &m_boneAnims[size_t(bone)] : nullptr;
}

bool ZLNKOBJ::IsBoneAnimated(int bone) {
  const ZLnkBoneSlot* slot = GetBoneSlot(bone);
  return slot && (slot->flags & ZLnkBoneSlot::Driven);
}

bool ZLNKOBJ::IsBoneInUse(int bone) {
  const ZLnkBoneSlot* slot = GetBoneSlot(bone);
  // Blending counts as well, so a bone can be in use without being driven; IsBoneAnimated asks for
  // Driven alone.
  return slot && (slot->flags & (ZLnkBoneSlot::Driven | ZLnkBoneSlot::Blending));
}

bool ZLNKOBJ::IsAnyBoneInUse() {
  for (int bone = 0; bone < m_boneCount; ++bone) {
    if (IsBoneInUse(bone)) return true;
  }
  return false;
}

u32 ZLNKOBJ::GetBoneJobFlags(int bone) {
  const ZLnkBoneSlot* slot = GetBoneSlot(bone);
  // The slot is null for an index out of range, but IsBoneInUse is then false and keeps it from
  // being read.
  return IsBoneInUse(bone) && slot->job ? slot->job->flags : 0;
}

void ZLNKOBJ::SetBoneDebugDraw(int bone, bool on) {
  if (bone < 0 || bone >= m_boneCount) return;
  u32& flags = m_slots[size_t(bone)].flags;
  flags = on ? flags | ZLnkBoneSlot::DrawBox : flags & ~ZLnkBoneSlot::DrawBox;
  bool any = false;
  // Bone 0 is left out because its mark is worked out from the others. Clearing bone 0 while bone
  // 3 is marked therefore has no lasting effect: the mark is set again below.
  for (int b = 1; b < m_boneCount; ++b) any |= (m_slots[size_t(b)].flags & ZLnkBoneSlot::DrawBox) != 0;
  // Bone 0 keeps the mark while any bone has it.
  if (any || (bone == 0 && on)) {
    m_slots[0].flags |= ZLnkBoneSlot::DrawBox;
  } else if (bone != 0 || !on) {
    m_slots[0].flags &= ~ZLnkBoneSlot::DrawBox;
  }
}

const char* ZLNKOBJ::GetBoneName(int bone) {
  const ZSkeletonData* skeleton = GetSkeleton();
  if (bone < 0 || !skeleton || !skeleton->boneRecords || bone >= skeleton->boneCount) return nullptr;
  // The name is a field of fixed size inside the skeleton's record, so print it with NameSize as
  // the limit, as DumpBones does.
  return reinterpret_cast<const char*>(skeleton->boneRecords + size_t(bone) * ZSkeletonData::BoneRecordBytes +
                                       ZSkeletonData::NameAt);
}

const ZMatPos* ZLNKOBJ::GetRestOffsets() {
  const ZSkeletonData* skeleton = GetSkeleton();
  return skeleton ? skeleton->bindBones : nullptr;
}

const u8* ZLNKOBJ::GetBoneRecords() {
  const ZSkeletonData* skeleton = GetSkeleton();
  return skeleton ? skeleton->boneRecords : nullptr;
}

float ZLNKOBJ::GetBoneBoxVolume(int bone) {
  const ZSkeletonData* skeleton = GetSkeleton();
  if (!skeleton || bone < 0 || bone >= skeleton->boneCount) return 0.0f;
  const ZVec3 half = skeleton->RecordVector(bone, ZSkeletonData::SecondVectorAt);
  // The product of the half extents is an eighth of the box's volume: (2, 3, 4) gives 24 for a box
  // of 192. It serves to compare bones with each other.
  return half.x * half.y * half.z;
}

// Answers a bone index, unlike HitTestBones, which answers a BoneId. The point is in the frame of
// the bone matrices, and 0 means there was nothing to compare.
int ZLNKOBJ::FindNearestBone(const ZVec3& point) {
  const ZSkeletonData* skeleton = GetSkeleton();
  const ZMatPos* bones = m_boneModifier ? m_boneModifier->GetCurrentBones(this) : nullptr;
  if (!skeleton || !bones) return 0;
  int nearest = 0;
  float best = 0.0f;
  bool any = false;
  // Bones 0 and 1 are never candidates.
  for (int bone = 2; bone < m_boneCount && bone < skeleton->boneCount; ++bone) {
    const ZVec3 centre = skeleton->RecordVector(bone, ZSkeletonData::FirstVectorAt);
    const ZVec3 half = skeleton->RecordVector(bone, ZSkeletonData::SecondVectorAt);
    const ZVec3 local = bones[bone].mat.ParentToLocal(point - bones[bone].pos) - centre;
    const bool inside =
        std::fabs(local.x) <= half.x && std::fabs(local.y) <= half.y && std::fabs(local.z) <= half.z;
    // Outside a box the distance runs to its centre, not its surface. A point 1 unit off the face
    // of a box with half extent 20 can count as 21 and lose to a small box whose centre is 10
    // away.
    const float distance = inside ? 0.0f : local.Length();
    // A later bone wins a tie.
    if (!any || distance <= best) {
      nearest = bone;
      best = distance;
      any = true;
    }
  }
  return nearest;
}

// Finds the nearest bone box along the ray. *distance is both input and output: it holds the
// farthest hit the caller accepts and is lowered to the hit found. The answer is a BoneId, 0 when
// nothing is hit, and *distance is then unchanged.
int ZLNKOBJ::HitTestBones(float* distance, const ZVec3& start, const ZVec3& direction, const ZVec3& offset) {
  const ZSkeletonData* skeleton = GetSkeleton();
  const ZMatPos* bones = m_boneModifier ? m_boneModifier->GetCurrentBones(this) : nullptr;
  if (!skeleton || !bones) return 0;
  int hit = 0;
  for (int bone = 1; bone < m_boneCount && bone < skeleton->boneCount; ++bone) {
    const ZVec3 centre = skeleton->RecordVector(bone, ZSkeletonData::FirstVectorAt);
    const ZVec3 half = skeleton->RecordVector(bone, ZSkeletonData::SecondVectorAt);
    // A record with no extent has no box, so the bone cannot be hit.
    if (half.x == 0.0f && half.y == 0.0f && half.z == 0.0f) continue;
    // The ray in the bone's frame against its axis-aligned box there.
    const ZVec3 from = bones[bone].mat.ParentToLocal(start - (bones[bone].pos + offset)) - centre;
    // The direction is only rotated, so t is in the same unit for every bone and can be compared
    // between them.
    const ZVec3 along = bones[bone].mat.ParentToLocal(direction);
    float t = 0.0f;
    // Only a hit nearer than *distance counts, so an equal one leaves the earlier bone. With a
    // limit of 500 and hits at 120 and then 80, the second bone is answered with 80.
    if (!RayBoxIntersect(-half.x, -half.y, -half.z, half.x, half.y, half.z, from.x, from.y, from.z, along.x,
                         along.y, along.z, t) ||
        !(t < *distance))
      continue;
    *distance = t;
    hit = skeleton->BoneIdOf(bone);
  }
  return hit;
}

int ZLNKOBJ::HitTestBonesSimple(float* distance, const ZVec3& start, const ZVec3& direction) {
  return HitTestBones(distance, start, direction, {});
}

// Forwarded to the bone modifier -------------------------------------------------------------------------

void ZLNKOBJ::GetBoneMatPos(ZMat3* mat, ZVec3* pos, int boneId) {
  if (m_boneModifier) {
    m_boneModifier->GetBoneMatPos(mat, pos, boneId, this);
    return;
  }
  mat->SetIdentity();
  *pos = {};
}

bool ZLNKOBJ::AttachBaseGeomToBone(ZBaseGeom* geom, u32 boneKey, const ZMat3* rotation, const ZVec3* offset) {
  return m_boneModifier && m_boneModifier->AttachBaseGeomToBone(geom, boneKey, rotation, offset);
}

void ZLNKOBJ::DetachBaseGeom(ZBaseGeom* geom, u32 boneKey) {
  if (m_boneModifier) m_boneModifier->DetachBaseGeom(geom, boneKey);
}

u32 ZLNKOBJ::GetAttachedBone(ZBaseGeom* geom) {
  return m_boneModifier ? m_boneModifier->GetAttachedBone(geom) : 0;
}

bool ZLNKOBJ::ForwardBone5(ZBaseGeom* geom, ZMat3* mat, ZVec3* pos) {
  return m_boneModifier && m_boneModifier->GetAttachmentMatrix(mat, pos, geom, this);
}

void ZLNKOBJ::SetRootBoneMatrix(const ZMat3& mat) {
  // This writes the drawn bones, while GetRootBoneMatrix reads the current ones.
  ZMatPos* bones = m_boneModifier ? m_boneModifier->GetDrawnBones(this) : nullptr;
  if (bones) bones[0].mat = mat;
}

void ZLNKOBJ::GetRootBoneMatrix(ZMat3* mat) {
  const ZMatPos* bones = m_boneModifier ? m_boneModifier->GetCurrentBones(this) : nullptr;
  if (bones) {
    *mat = bones[0].mat;
  } else {
    mat->SetIdentity();
  }
}

void ZLNKOBJ::GetLocalMatPos(ZMat3* mat, ZVec3* pos) {
  ZBaseGeom* node = GetNode();
  *mat = node ? node->GetMat() : Identity();
  *pos = node ? node->GetPos() : ZVec3{};
}

void ZLNKOBJ::GetWorldPlacement(ZMat3* mat, ZVec3* pos) {
  // The placement below the parent is fetched first and then converted to world space in place.
  GetLocalMatPos(mat, pos);
  LocalToWorldMatPos(mat, pos);
}

void ZLNKOBJ::SetParentRootTM(const ZMat3& mat, const ZVec3& pos) {
  if (ZGEOM* parent = GetParent()) parent->SetRootTM(mat, pos);
}

void ZLNKOBJ::GetTargetPoint(float out[4]) { std::fill(out, out + 4, 1e38f); }

// Callbacks have no ids at this level: each one maps to 0, and each id maps back to null.
s32 ZLNKOBJ::CallbackToId(ZLnkAnimCallback) { return 0; }

ZLnkAnimCallback ZLNKOBJ::IdToCallback(s32) { return nullptr; }

void ZLNKOBJ::DumpBones() {
  for (int bone = 0; bone < m_boneCount; ++bone) {
    const char* name = GetBoneName(bone);
    ZLOG("lBoneNr %d Name \"%.*s\"", bone, int(ZSkeletonData::NameSize), name ? name : "");
  }
}

// Meshes ------------------------------------------------------------------------------------------

void ZLNKOBJ::CopyPoseFrom(ZLNKOBJ*) { ZLOG("ZLNKOBJ::CopyPoseFrom not supported!."); }

bool ZLNKOBJ::ChangeMeshByName(const char* name) {
  char cut[SetNameCapacity + 1];
  snprintf(cut, sizeof cut, "%s", name ? name : "");
  // The name in the log ends before the first '#', so "body#2" is shown as "body". The mesh itself
  // stays as it is.
  if (char* hash = strchr(cut, '#')) *hash = 0;
  ZLOG("WARNING: Unable to change mesh on %s(%s) to %s", GetShownName(), m_ownerName, cut);
  return false;
}

bool ZLNKOBJ::ChangeMesh(ZGEOM* group) {
  auto* from = group && group->IsGroup() ? static_cast<ZGROUP*>(group) : nullptr;
  if (!from) {
    ZLOG("WARNING: Unable to change mesh on %s(%s) to %s", GetShownName(), m_ownerName,
         group ? group->GetShownName() : NoName);
    return false;
  }
  for (ZBaseGeom* child = from->GetNode()->GetFirstChild(); child; child = child->GetNextSibling()) {
    ZGEOM* geom = child->GetOwner();
    // The search ends at the first child that is a group or has no owner, so a "ground" mesh
    // placed after one is not found. The answer is still true.
    if (!geom || geom->IsGroup()) break;
    if (!geom->GetName() || StrCmpNoCase(geom->GetName(), "ground") != 0) continue;
    ChangeSkeleton(geom);
    ZGEOM* owner = geom->GetParent();
    m_ownerName = NameOr(owner ? owner->GetName() : nullptr);
    ZLOG("Changing geometry to %s", m_ownerName);
    break;
  }
  return true;
}

// Bones move to the skeleton of another mesh by their BoneId; jobs left without a bone end.
void ZLNKOBJ::ChangeSkeleton(ZGEOM* mesh) {
  ZBaseGeom* node = GetNode();
  ZBaseGeom* meshNode = mesh ? mesh->GetNode() : nullptr;
  ZPrimControlBase* control = GetRendererPrimControl();
  if (!node || !meshNode || !control) return;
  // Both skeletons must be fetched before SetPrimitive below, since GetSkeleton follows the node's
  // primitive.
  const ZSkeletonData* oldSkeleton = GetSkeleton();
  const ZSkeletonData* newSkeleton = control->GetSkeleton(meshNode->GetPrimitive());
  if (!newSkeleton) return;
  // The drawn pose is packed while slots and skeleton still match, so the slots carried over below
  // hold the pose last shown.
  if (const ZMatPos* bones = m_boneModifier ? m_boneModifier->GetDrawnBones(this) : nullptr) PackPose(bones);
  // Set the old state aside; the modifier stays.
  std::vector<ZLnkBoneSlot> oldSlots = std::move(m_slots);
  std::vector<u8> oldIds(oldSlots.size(), 0);
  for (size_t bone = 0; bone < oldSlots.size(); ++bone)
    oldIds[bone] = oldSkeleton ? u8(oldSkeleton->BoneIdOf(int(bone))) : 0;
  LINKREFTAB* jobs = m_jobs;
  m_jobs = nullptr;
  ZBoneModifyBase* modifier = m_boneModifier;
  m_boneModifier = nullptr;
  ResetSlots(newSkeleton->boneCount);
  node->SetPrimitive(meshNode->GetPrimitive());
  // The default pose goes in first and the carried slots overwrite it, so bones that the old
  // skeleton did not have start from the default.
  if (newSkeleton->defaultPose) PackPose(newSkeleton->defaultPose);
  for (size_t bone = 0; bone < oldSlots.size(); ++bone) {
    // Slots move by BoneId: one with id 7 at old index 5 lands at index 9 if the new skeleton has
    // id 7 there. Id 0 names no bone, so of those only bone 0 is carried, to bone 0.
    const int to = oldIds[bone] ? newSkeleton->BoneIndexOf(oldIds[bone]) : (bone == 0 ? 0 : -1);
    if (to >= 0 && to < m_boneCount) m_slots[size_t(to)] = oldSlots[bone];
  }
  m_boneModifier = modifier;
  // Rebinding waits until the primitive and the slots are those of the new mesh.
  if (m_boneModifier) m_boneModifier->Rebind(this);
  m_jobs = jobs;
  if (!m_jobs) return;
  for (ZLnkAnimJob* job : GetJobs()) {
    // A job with a negative count is not counted by its bones and is left as it is.
    if (job->boneCount < 0) continue;
    // The count is taken afresh from the slots, since driven bones without a counterpart in the
    // new skeleton are gone.
    job->boneCount = 0;
    for (const ZLnkBoneSlot& slot : m_slots)
      job->boneCount += slot.job == job && (slot.flags & ZLnkBoneSlot::Driven);
  }
  // Ending a job can remove others or even delete this object. The walk therefore stops as soon as
  // EndJob answers false or the guard is broken, without touching a member again.
  ZLnkAnimGuard guard(this, nullptr);
  for (ZLnkAnimJob* job : GetJobs()) {
    if (job->boneCount == 0 && !EndJob(job)) return;
    if (guard.Broken()) return;
  }
}

// Bound window ------------------------------------------------------------------------------------

void ZLNKOBJ::GetBoundWindow(const ZMat3& viewMat, const ZVec3& viewPos, float window[4]) const {
  static constexpr float NearestDepth = 1e-3f;
  // The limits start inside out so that the first corner sets them all. The order is least x,
  // greatest x, least y, greatest y.
  window[0] = window[2] = 1e30f;
  window[1] = window[3] = -1e30f;
  ZBaseGeom* node = GetNode();
  ZMat3 mat;
  ZVec3 pos;
  node->GetWorldMatPos(&mat, &pos);
  const ZVec3& centre = node->GetBoundCenter();
  const ZVec3& half = node->GetBoundSize();
  for (int corner = 0; corner < 8; ++corner) {
    // The three bits of the corner number choose the signs: corner 5 is binary 101, so +x, -y, +z.
    const ZVec3 local{centre.x + (corner & 1 ? half.x : -half.x), centre.y + (corner & 2 ? half.y : -half.y),
                      centre.z + (corner & 4 ? half.z : -half.z)};
    const ZVec3 seen = viewMat.LocalToParent(pos + mat.LocalToParent(local)) + viewPos;
    // A corner at or behind the viewer is given a tiny positive depth. That avoids a division by
    // zero or a flipped sign and makes the window very wide: x = 2 becomes 2000.
    const float depth = std::max(seen.z, NearestDepth);
    window[0] = std::min(window[0], seen.x / depth);
    window[1] = std::max(window[1], seen.x / depth);
    window[2] = std::min(window[2], seen.y / depth);
    window[3] = std::max(window[3], seen.y / depth);
  }
}

// Pose store ----------------------------------------------------------------------------------------

void ZLNKOBJ::SetPose(const ZMatPos* bones, float animValue) {
  // The array must hold m_boneCount entries; they are copied, so the caller keeps its own.
  m_storedPose.assign(bones, bones + m_boneCount);
  m_storedPoseValue = animValue;
}

bool ZLNKOBJ::GetStoredPose(ZMatPos* bones) {
  if (m_storedPose.empty()) return false;
  // The target needs room for as many bones as the object had when SetPose was called.
  std::copy(m_storedPose.begin(), m_storedPose.end(), bones);
  return true;
}

void ZLNKOBJ::GetWorldBoneMatrices(ZMatPos* out) {
  // A stored pose takes precedence over the default pose. Either is copied as it stands, without
  // the object's world placement, and bones beyond the skeleton get identity.
  if (GetStoredPose(out)) return;
  const ZSkeletonData* skeleton = GetSkeleton();
  for (int i = 0; i < m_boneCount; ++i) {
    if (skeleton && skeleton->defaultPose && i < skeleton->boneCount) {
      out[i] = skeleton->defaultPose[i];
    } else {
      out[i].mat.SetIdentity();
      out[i].pos = {};
    }
  }
}

void ZLNKOBJ::LeaveRagdoll() {
  ++m_leftRagdoll;
  // An empty store means no pose, so GetStoredPose answers false from now on and
  // GetWorldBoneMatrices falls back to the default pose.
  m_storedPose.clear();
}

// Attachments ----------------------------------------------------------------------------------------

void ZLNKOBJ::DeleteAttachments() {
  for (u32& ref : m_attachments) {
    // An attachment that no longer exists resolves to null and is passed over. Its reference is
    // cleared all the same, and the list keeps its length.
    if (ZGEOM* attached = GeomOf(ref)) attached->GetNode()->Delete();
    ref = 0;
  }
}
