// The bone modifier's layers, attachments, bone queries, ragdoll switch and saved form. Pose
// composition is in zbonemodifypose.cpp.
#include "engine/drawing/zbonemodifybase.h"

#include <algorithm>
#include <cstring>

#include "engine/drawing/zdrawbase.h"
#include "engine/drawing/zragdoll.h"
#include "engine/drawing/zragdollpool.h"
#include "engine/drawing/zrenderbasedll.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsextend/zlnkobj.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"

namespace {

// Starting value for the minimum and maximum searches, still finite after a subtraction. With no
// bones, UpdateBoneBounds gets (-1e38 - 1e38) * 0.5 = -1e38 as its half size, which is negative,
// so PointInBones then rejects every point.
constexpr float BigNumber = 1e38f;
constexpr float PointMargin = 5.0f;
// The aim matrix of an item in the aiming hand: the aim's origin in the character's frame and how far
// along the aim the item sits.
constexpr ZVec3 AimOrigin = {0.0f, 160.0f, 0.0f};
constexpr float AimReach = 20.0f;
// The body bones whose boxes make the projected extent.
constexpr int ExtentBoneIds[] = {23, 6, 10, 5, 9, 2, 21, 17, 19, 15};

ZDrawBase* FirstDrawBase() {
  ZRenderDraw* window = FirstRenderWindow();
  return window ? window->GetDrawBase() : nullptr;
}

// The character's skinned draw entry; null when the draw base holds none.
ZGeomEntry* SkinnedEntryOf(ZLNKOBJ* character) {
  ZBaseGeom* node = character ? character->GetNode() : nullptr;
  // A draw id of 0 means the node has no draw entry, so the draw base is not asked at all.
  ZDrawBase* drawBase = node && node->GetDrawId() ? FirstDrawBase() : nullptr;
  ZDrawEntry* entry = drawBase ? drawBase->GetDrawItem(node->GetDrawId()) : nullptr;
  auto* geom = entry && entry->kind == DRAWKIND_GEOM ? static_cast<ZGeomEntry*>(entry) : nullptr;
  // An entry without a skin counts as none, so callers may use entry->skin without testing it.
  return geom && geom->skin ? geom : nullptr;
}

// Attachments are matched by this reference, not by pointer; 0 is returned when the node or the
// database is missing.
u32 RefOfNode(ZBaseGeom* node) {
  ZEngineDataBase* database = EngineDataBase();
  return database && node ? database->RefFromNode(node) : 0;
}

// The draw entries of a group's children go whenever the group starts or stops following a bone:
// they are made again for the new placement.
void ReleaseCarriedDrawItems(ZBaseGeom* item) {
  ZGEOM* geom = item ? item->GetOwner() : nullptr;
  if (ZDrawBase* drawBase = geom && geom->IsGroup() ? FirstDrawBase() : nullptr)
    drawBase->ReleaseGroupDrawItems(item);
}

// The corner c (0..7) of a box.
ZVec3 BoxCorner(const ZBoneBox& box, int c) {
  // Each bit of c picks the sign on one axis: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5
  // (binary 101) is the centre plus (+x, -y, +z) half sizes.
  return box.centre + ZVec3{c & 1 ? box.halfSize.x : -box.halfSize.x,
                            c & 2 ? box.halfSize.y : -box.halfSize.y,
                            c & 4 ? box.halfSize.z : -box.halfSize.z};
}

}  // namespace

ZBoneModifyBase::ZBoneModifyBase(ZLNKOBJ* owner, int boneCount) : m_owner(owner), m_boneCount(boneCount) {}

ZBoneModifyBase::~ZBoneModifyBase() { ReleaseRagdoll(); }

ZRagdollPool* ZBoneModifyBase::Pool() {
  ZRenderBaseDll* renderer = GetRenderModule();
  return renderer ? renderer->GetRagdollPool() : nullptr;
}

// Layers -------------------------------------------------------------------------------------------

void ZBoneModifyBase::AddFrame(const ZBoneOffset* offsets, u32 trackSet, float startTime, float crossFade,
                               const u32* flags) {
  if (m_layerCount >= MaxLayers) {
    SysCom->SetSource(ZSRC)->Printf("ZBoneModifyBase::AddFrame more than %d", MaxLayers);
    return;
  }
  // The layer keeps the offsets and flags pointers, not copies, so both arrays must stay valid
  // until the pose has been composed. Slots fill in call order, which matters because a
  // PartnerNext layer refers to the one queued after it.
  m_layers[m_layerCount++] = {trackSet, offsets, startTime, crossFade, flags};
}

// Attachments --------------------------------------------------------------------------------------

int ZBoneModifyBase::FindAttachment(u32 ref, u32 boneKey) const {
  for (int i = 0; i < m_attachmentCount; ++i) {
    // Both the reference and the bone must match, so one item may be carried on two bones as two
    // separate attachments.
    if (m_attachments[i].geomRef == ref && m_attachments[i].boneKey == boneKey) return i;
  }
  return -1;
}

bool ZBoneModifyBase::AttachBaseGeomToBone(ZBaseGeom* item, u32 boneKey, const ZMat3* rotation,
                                           const ZVec3* offset) {
  // Tested before the search for a duplicate, so with all 8 slots taken even an item already on
  // this bone gets false.
  if (m_attachmentCount >= MaxAttachments) return false;
  u32 ref = RefOfNode(item);
  // The existing attachment keeps its rotation and offset; the ones passed in are ignored. To
  // change them, detach first or write through GetAttachment.
  if (FindAttachment(ref, boneKey) >= 0) {
    SysCom->SetSource(ZSRC)->Printf(
        "IMPORTANT: ZBoneModifyBase::AttachBaseGeomToBone -> item [%s] already attached to bone",
        item && item->GetName() ? item->GetName() : "");
    return true;
  }
  // Done only once the attachment is certain, so a refused or repeated call leaves the children's
  // draw entries alone.
  ReleaseCarriedDrawItems(item);
  // Removal does not clear a slot, so it may still hold an old attachment; every field has to be
  // set here.
  ZBoneAttachment& attachment = m_attachments[m_attachmentCount++];
  attachment.geomRef = ref;
  attachment.boneKey = boneKey;
  if (rotation) {
    attachment.rotation = *rotation;
  } else {
    attachment.rotation.SetIdentity();
  }
  attachment.offset = offset ? *offset : ZVec3{};
  return true;
}

void ZBoneModifyBase::DetachBaseGeom(ZBaseGeom* item, u32 boneKey) {
  // A null item goes straight to the warning, so past the test below the item is known to be
  // non-null.
  int at = item ? FindAttachment(RefOfNode(item), boneKey) : -1;
  if (at < 0) {
    const char* name = item && item->GetName() ? item->GetName() : "<none>";
    SysCom->SetSource(ZSRC)->Printf("WARNING: tried to detach \"%s\" but geom was not attached!", name);
    return;
  }
  // The item's children stop following the bone: their draw entries go.
  ZGEOM* geom = item->GetOwner();
  if (ZDrawBase* drawBase = geom && geom->IsGroup() ? FirstDrawBase() : nullptr)
    drawBase->ReleaseGroupDrawItems(item);
  RemoveAttachmentAt(at);
}

u32 ZBoneModifyBase::GetAttachedBone(ZBaseGeom* item) {
  u32 ref = RefOfNode(item);
  for (int i = 0; i < m_attachmentCount; ++i) {
    // First means first in slot order. Removal moves the last attachment forward, so the answer
    // for an item on two bones can change after some other item is detached.
    if (m_attachments[i].geomRef == ref) return m_attachments[i].boneKey;
  }
  return 0;
}

void ZBoneModifyBase::RemoveAttachmentAt(int index) {
  if (!Z_CHECK(index >= 0 && index < m_attachmentCount)) return;
  // With 5 attachments, removing index 1 copies slot 4 into slot 1 and leaves 4. A loop that
  // removes while it counts upwards must look at the same index again, and indices kept across a
  // removal may name another item.
  m_attachments[index] = m_attachments[--m_attachmentCount];
}

ZMatPos ZBoneModifyBase::GetBoneTransform(u32 boneKey, const ZMatPos* bones, int boneCount) {
  const ZSkeletonData* skeleton = m_owner ? m_owner->GetSkeleton() : nullptr;
  // Without a bone map the key itself is the index. The 64-bit type keeps a large unsigned key
  // positive, so it fails the upper range test instead of wrapping to a negative number.
  s64 bone = skeleton && skeleton->boneMap ? skeleton->BoneIndexOf(int(boneKey)) : s64(boneKey);
  if (bones && bone >= 0 && bone < boneCount) return bones[bone];
  ZMatPos identity = {};
  identity.mat.SetIdentity();
  return identity;
}

bool ZBoneModifyBase::GetAttachmentMatrix(ZMat3* mat, ZVec3* pos, ZBaseGeom* item, ZLNKOBJ* character) {
  u32 ref = RefOfNode(item);
  const ZBoneAttachment* attachment = nullptr;
  for (int i = 0; i < m_attachmentCount && !attachment; ++i) {
    if (m_attachments[i].geomRef == ref) attachment = &m_attachments[i];
  }
  if (!attachment) return false;
  ZBaseGeom* node = character ? character->GetNode() : nullptr;
  // Without a draw entry there are no drawn bones to follow, so the hand's placement is worked out
  // from the aim alone. The attachment's own rotation and offset are not used in this case.
  if (m_aimWeight != 0.0f && node && !node->GetDrawId() && attachment->boneKey == AimHandKey) {
    // A target of (200, 160, 0) gives the aim (1, 0, 0), the side (0, 0, 1), the third row (0, 1,
    // 0) and the position (20, 160, 0).
    ZVec3 aim = m_aimTarget - AimOrigin;
    aim.NormalizeUnlessZero();
    ZVec3 side = Vec3Cross({0.0f, -1.0f, 0.0f}, aim);
    side.NormalizeUnlessZero();
    mat->r[0] = aim;
    mat->r[1] = side;
    mat->r[2] = Vec3Cross(side, aim);
    *pos = AimOrigin + aim * AimReach;
    return true;
  }
  // A bone that cannot be found yields identity and origin here, so the item is then placed
  // relative to the character's origin and the result is still true.
  GetBoneMatPos(mat, pos, int(attachment->boneKey), character);
  // The attachment's own placement on the bone (a hand holds its item off the bone).
  *pos += mat->LocalToParent(attachment->offset);
  // Must follow the offset step: the offset is in the bone's frame, and multiplying first would
  // turn it by the attachment's rotation as well.
  Mat3MultiplyTo(*mat, attachment->rotation, *mat);
  return true;
}

// Bones --------------------------------------------------------------------------------------------

ZMatPos* ZBoneModifyBase::GetDrawnBones(ZLNKOBJ* character) {
  // Points at the skin's own matrices, not at a copy, so writes change what is drawn.
  ZGeomEntry* entry = SkinnedEntryOf(character);
  return entry ? entry->skin->GetBoneMatrices() : nullptr;
}

const ZMatPos* ZBoneModifyBase::GetCurrentBones(ZLNKOBJ* character) {
  if (ZGeomEntry* entry = SkinnedEntryOf(character)) return entry->skin->GetBoneMatrices();
  const ZSkeletonData* skeleton = character ? character->GetSkeleton() : nullptr;
  // A finished ragdoll's stored pose is not consulted here; only GetBoneWorld looks at it.
  return skeleton ? skeleton->defaultPose : nullptr;
}

void ZBoneModifyBase::GetBoneMatPos(ZMat3* mat, ZVec3* pos, int boneId, ZLNKOBJ* character) {
  const ZSkeletonData* skeleton = character ? character->GetSkeleton() : nullptr;
  int bone = skeleton ? skeleton->BoneIndexOf(boneId) : -1;
  if (bone >= 0 && GetBoneWorld(mat, pos, bone, character)) return;
  mat->SetIdentity();
  *pos = {};
  SysCom->SetSource(ZSRC)->Printf("WARNING: ZBoneModifyBase::GetBoneMatPos got invalid bone id %d", boneId);
}

bool ZBoneModifyBase::GetBoneWorld(ZMat3* mat, ZVec3* pos, int bone, ZLNKOBJ* character) {
  // Checked against the modifier's own count first; the draw entry and the skeleton have counts of
  // their own, tested again below before their arrays are indexed.
  if (!character || bone < 0 || bone >= m_boneCount) return false;
  const ZSkeletonData* skeleton = character->GetSkeleton();
  ZMatPos record;
  if (ZGeomEntry* entry = SkinnedEntryOf(character); entry && bone < entry->boneCount) {
    record = entry->skin->GetBoneMatrices()[bone];
  } else if (ZMatPos stored[MaxRagdollBones];
             m_ragdollDone && m_boneCount <= MaxRagdollBones && character->GetStoredPose(stored)) {
    // The local array holds 96 records, so the stored pose is asked for only when the bone count
    // fits; the range test at the top then keeps this index inside it.
    record = stored[bone];
  } else if (skeleton && skeleton->defaultPose && bone < skeleton->boneCount) {
    record = skeleton->defaultPose[bone];
  } else {
    return false;
  }
  if (skeleton) {
    Mat3MultiplyTo(*mat, skeleton->RestRotation(bone), record.mat);
  } else {
    *mat = record.mat;
  }
  *pos = record.pos;
  return true;
}

void ZBoneModifyBase::ResetBoneHistory(ZLNKOBJ* character) {
  ZGeomEntry* entry = SkinnedEntryOf(character);
  if (!entry) return;
  ZBoneHistory* history = entry->skin->GetBoneHistory(entry->boneCount);
  // Only the track of each record is cleared; its other fields keep their values.
  for (u32 i = 0; i < entry->boneCount; ++i) history[i].track = 0;
}

void ZBoneModifyBase::Rebind(ZLNKOBJ* character) {
  const ZSkeletonData* skeleton = character ? character->GetSkeleton() : nullptr;
  // Set before the ragdoll restarts, because ActivateRagdoll tests this count against its limit.
  m_boneCount = skeleton ? skeleton->boneCount : (character ? character->GetBoneCount() : 0);
  if (!m_ragdoll) return;
  // The old ragdoll has to go first: ActivateRagdoll keeps a held one and would not initialise it
  // for the new skeleton. If the restart fails, the modifier is left without a ragdoll.
  ReleaseRagdoll();
  ActivateRagdoll(character, true, true, false);
}

// Ragdoll ------------------------------------------------------------------------------------------

void ZBoneModifyBase::ReleaseRagdoll() {
  if (!m_ragdoll) return;
  ZRagdollPool* pool = Pool();
  // A ragdoll of a pool that is gone went with it.
  if (pool && pool->Owns(m_ragdoll)) pool->Deactivate(m_ragdoll);
  // Cleared in either case, so a second call does nothing. The done flag is left to the caller,
  // which decides whether the state becomes none or done.
  m_ragdoll = nullptr;
}

bool ZBoneModifyBase::StartRagdoll(ZLNKOBJ* character, bool settleAllowed, bool extra) {
  ZRagdollPool* pool = Pool();
  ZRagdoll* ragdoll = pool ? pool->Get(extra) : nullptr;
  // Nothing has changed yet at this point, so a failed start keeps the previous state, including a
  // set done flag.
  if (!ragdoll) return false;
  m_ragdoll = ragdoll;
  ragdoll->Init(character);
  ragdoll->Activate();
  ragdoll->SetSettleAllowed(settleAllowed);
  m_ragdollDone = 0;
  return true;
}

bool ZBoneModifyBase::ActivateRagdoll(ZLNKOBJ* character, bool on, bool settleAllowed, bool extra) {
  // Applies to switching off as well as on. The limit matches the fixed arrays that receive a
  // ragdoll's pose.
  if (m_boneCount > MaxRagdollBones) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: ZBoneModifyBase::ActivateRagdoll(..): Too many bones.\n");
    return false;
  }
  if (on) {
    // A held ragdoll carries on from its present state; only the settle setting is taken over, and
    // extra is ignored.
    if (m_ragdoll) {
      m_ragdoll->SetSettleAllowed(settleAllowed);
      return true;
    }
    return character && StartRagdoll(character, settleAllowed, extra);
  }
  // A ragdoll that came to rest has already been given back, so the done flag must be tested too,
  // or the character would never leave its final pose.
  if (character && ((m_ragdoll && m_ragdoll->IsActive()) || m_ragdollDone)) {
    character->LeaveRagdoll();
    ZBaseGeom* node = character->GetNode();
    ZDrawBase* drawBase = node && node->GetDrawId() ? FirstDrawBase() : nullptr;
    if (drawBase) drawBase->UpdateSkin(node);
  }
  // Comes after the character has left the ragdoll and its skin is updated; once both members are
  // clear, IsAnimDriven holds again.
  ReleaseRagdoll();
  m_ragdollDone = 0;
  return true;
}

bool ZBoneModifyBase::IsRagdollActive() { return m_ragdoll && m_ragdoll->IsActive(); }

void ZBoneModifyBase::ApplyRagdollImpulse(const ZVec3& point, const ZVec3& direction, float strength) {
  if (m_ragdoll) m_ragdoll->ApplyImpulse(point, direction, strength);
}

void ZBoneModifyBase::PinRagdollParticle(int particle, const ZVec3& position) {
  if (m_ragdoll) m_ragdoll->Pin(particle, position);
}

void ZBoneModifyBase::UnpinRagdollParticle(int particle) {
  if (m_ragdoll) m_ragdoll->Unpin(particle);
}

bool ZBoneModifyBase::GetRagdollParticle(ZVec3* position, int particle) {
  if (m_ragdoll) return m_ragdoll->GetParticle(position, particle);
  *position = {};
  return false;
}

bool ZBoneModifyBase::Update(ZLNKOBJ* character, ZMat3* mat, ZVec3* velocity) {
  u32 frame = SysInterface ? SysInterface->GetFrameCounter() : 0;
  if (frame == m_lastUpdateFrame) {
    SysCom->SetSource(ZSRC)->Printf("ZBoneModifyBase::Update twice in same frame");
    return false;
  }
  ZTime now = EngineNow();
  // The unsigned subtraction survives a clock that wraps: from 0xFFFFFF00 to 0x100 is 512 units, a
  // step of 0.5. With the initial time of -1024, a first update at time 0 gets a step of 1.0.
  float timeStep = float(s32(u32(now) - u32(m_lastUpdateTime))) / 1024.0f;
  // Recorded even without a ragdoll, so a ragdoll's first step covers only the time since the
  // previous update and not the whole time before it started.
  m_lastUpdateFrame = frame;
  m_lastUpdateTime = now;
  // The outputs are untouched on this path and on a repeated call; callers should read them only
  // when the result is true.
  if (!m_ragdoll) return false;
  mat->SetIdentity();
  *velocity = {};
  if (m_ragdollDone) return false;
  if (m_ragdoll->Step(mat, velocity, timeStep)) return true;
  FinishRagdoll(character);
  return false;
}

// The ragdoll came to rest: its pose becomes the character's and the ragdoll goes back.
void ZBoneModifyBase::FinishRagdoll(ZLNKOBJ* character) {
  if (character && m_boneCount <= MaxRagdollBones) {
    ZMatPos bones[MaxRagdollBones] = {};
    // The pose must be read before ReleaseRagdoll drops the pointer.
    m_ragdoll->UpdateBones(bones);
    character->SetPose(bones, character->GetAnimValue());
    ResetBoneHistory(character);
  }
  ReleaseRagdoll();
  // Set even when there was no character to take the pose, so the state is done either way.
  m_ragdollDone = 1;
}

// Bounds -------------------------------------------------------------------------------------------

void ZBoneModifyBase::UpdateBoneBounds(const ZMatPos* bones, const ZBoneBox* boxes) {
  // Missing input leaves the previous bounds in place.
  if (!bones || !boxes) return;
  ZVec3 lowest = {BigNumber, BigNumber, BigNumber};
  ZVec3 highest = {-BigNumber, -BigNumber, -BigNumber};
  for (int i = 0; i < m_boneCount; ++i) {
    ZVec3 centre = bones[i].mat.LocalToParent(boxes[i].centre) + bones[i].pos;
    ZVec3 half = boxes[i].halfSize;
    // Turns the half size into that of an upright box around the rotated one: with a quarter turn
    // about z, (1, 2, 3) becomes (2, 1, 3).
    Mat3AbsTransform(bones[i].mat, half);
    Vec3Min(lowest, centre - half);
    Vec3Max(highest, centre + half);
  }
  m_boundsHalf = (highest - lowest) * 0.5f;
  // For lowest x -10 and highest x 30 the half size is 20 and the centre 30 - 20 = 10.
  m_boundsCentre = highest - m_boundsHalf;
}

bool ZBoneModifyBase::PointInBones(const ZVec3& point, const ZMatPos* bones, const ZBoneBox* boxes) {
  ZVec3 fromCentre = point - m_boundsCentre;
  for (int axis = 0; axis < 3; ++axis) {
    // A cheap rejection using the stored bounds, so UpdateBoneBounds must have run for the same
    // pose first.
    if (std::fabs(fromCentre[axis]) > m_boundsHalf[axis]) return false;
  }
  if (!bones || !boxes) return false;
  for (int i = 0; i < m_boneCount; ++i) {
    // Taking the point into the bone's frame lets a rotated box be tested axis by axis. With a
    // half size of 3 the limit is 8: 7.9 is inside, 8 is not.
    ZVec3 local = bones[i].mat.ParentToLocal(point - bones[i].pos) - boxes[i].centre;
    bool inside = true;
    for (int axis = 0; axis < 3 && inside; ++axis)
      inside = std::fabs(local[axis]) < boxes[i].halfSize[axis] + PointMargin;
    if (inside) return true;
  }
  return false;
}

bool ZBoneModifyBase::GetProjectedExtent(ZLNKOBJ* character, float extent[4], const ZMat3& camera,
                                         const ZVec3& offset) {
  const ZSkeletonData* skeleton = character ? character->GetSkeleton() : nullptr;
  if (!skeleton || !skeleton->boneBoxes) return false;
  const ZMatPos* bones = GetCurrentBones(character);
  float minX = BigNumber, maxX = -BigNumber, minY = BigNumber, maxY = -BigNumber;
  for (int id : ExtentBoneIds) {
    int bone = skeleton->BoneIndexOf(id);
    // Bones that this skeleton lacks are skipped, so the extent comes from whichever of the listed
    // bones exist.
    if (bone < 0 || bone >= m_boneCount || !bones) continue;
    for (int c = 0; c < 8; ++c) {
      ZVec3 corner = bones[bone].mat.LocalToParent(BoxCorner(skeleton->boneBoxes[bone], c)) + bones[bone].pos;
      ZVec3 seen = camera.LocalToParent(corner) + offset;
      // Corners at or behind the camera plane are left out; dividing by their z would fail or
      // mirror them to the opposite side.
      if (seen.z <= 0.0f) continue;
      minX = std::min(minX, seen.x / seen.z);
      maxX = std::max(maxX, seen.x / seen.z);
      minY = std::min(minY, seen.y / seen.z);
      maxY = std::max(maxY, seen.y / seen.z);
    }
  }
  // Clamping to 0 also handles the case where no corner was seen: the starting 1e38 and -1e38 both
  // become 0, giving an empty extent. A smallest x of 0.2 likewise becomes 0.
  extent[0] = std::min(minX, 0.0f);
  extent[1] = std::max(maxX, 0.0f);
  extent[2] = std::min(minY, 0.0f);
  extent[3] = std::max(maxY, 0.0f);
  return true;
}

// Saved games --------------------------------------------------------------------------------------

void ZBoneModifyBase::Save(ZSaveGame* writer) {
  // Load reads these values in exactly this order and with these sizes, so any change here needs
  // the same change there.
  writer->Write(m_ragdollDone);
  writer->WriteInt32(m_boneCount);
  writer->WriteInt32(m_attachmentCount);
  writer->Write(m_playerFlag);
  for (int i = 0; i < m_attachmentCount; ++i) {
    const ZBoneAttachment& attachment = m_attachments[i];
    writer->Write(attachment.geomRef);
    writer->Write(attachment.boneKey);
    // The offset goes before the rotation, the reverse of their order in ZBoneAttachment, so the
    // record cannot be read as a whole struct.
    writer->Write(attachment.offset);
    writer->Write(attachment.rotation);
  }
  ZRagdollPool* pool = Pool();
  writer->WriteInt32(pool ? pool->IndexOf(m_ragdoll) : 0);
}

bool ZBoneModifyBase::Load(ZLoadGame* reader) {
  // Everything is read into locals and stored in the members only after the last check, which is
  // what keeps the modifier unchanged on failure.
  u8 done = 0, player = 0;
  s32 bones = 0, count = 0;
  reader->Read(&done);
  reader->Read(&bones);
  reader->Read(&count);
  reader->Read(&player);
  if (bones < 0) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: A saved bone modifier claims %d bones", int(bones));
    return false;
  }
  // Must come before the loop below, which would otherwise write past the 8 local attachments.
  if (count < 0 || count > MaxAttachments) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: A saved bone modifier claims %d attachments (at most %d)",
                                    int(count), MaxAttachments);
    return false;
  }
  ZBoneAttachment attachments[MaxAttachments] = {};
  for (int i = 0; i < count; ++i) {
    reader->Read(&attachments[i].geomRef);
    reader->Read(&attachments[i].boneKey);
    reader->Read(&attachments[i].offset);
    reader->Read(&attachments[i].rotation);
  }
  s32 index = 0;
  reader->Read(&index);
  ZRagdollPool* pool = Pool();
  ZRagdoll* ragdoll = index && pool ? pool->FromIndex(index) : nullptr;
  // One test at the end covers every read above. A non-zero index that gives no ragdoll, also for
  // lack of a pool, counts as damage rather than as no ragdoll.
  if (reader->HasFailed() || (index && !ragdoll)) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: A saved bone modifier could not be read (ragdoll index %d)",
                                    int(index));
    return false;
  }
  // Any non-zero byte becomes 1, so the flag holds only 0 or 1 after loading.
  m_ragdollDone = done ? 1 : 0;
  m_boneCount = bones;
  m_playerFlag = player ? 1 : 0;
  m_attachmentCount = 0;
  for (int i = 0; i < count; ++i) m_attachments[m_attachmentCount++] = attachments[i];
  m_ragdoll = ragdoll;
  return true;
}
