#include "engine/geomsextend/zlnkobj.h"

#include <algorithm>
#include <cstring>

#include "engine/drawing/zbonemodifybase.h"
#include "engine/drawing/zprimcontrolbase.h"
#include "engine/drawing/zskeletondata.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/system/zsysinterface.h"

ZGEOM_CLASSINFO(ZLNKOBJ, "ZSTDOBJ", ZLNKOBJ::TypeId, 0);

const ZAnimRecord* ZLnkAnimSet::FindAnim(const char* name) const {
  if (!name) return nullptr;
  for (const ZAnimRecord* record : m_records) {
    if (strncmp(record->name, name, ZAnimRecord::NameSize) == 0) return record;
  }
  return nullptr;
}

const ZAnimRecord* ZLNKOBJ::AnimFromId(s32 id) {
  ZEngineDataBase* database = EngineDataBase();
  u8* base = database ? database->GetAnimData() : nullptr;
  if (!base || id <= 0) return nullptr;
  return reinterpret_cast<const ZAnimRecord*>(base + id);
}

s32 ZLNKOBJ::AnimToId(const ZAnimRecord* record) {
  ZEngineDataBase* database = EngineDataBase();
  u8* base = database ? database->GetAnimData() : nullptr;
  if (!base || !record) return 0;
  return s32(reinterpret_cast<const u8*>(record) - base);
}

void ZLNKOBJ::SetAnimSets(const ZLnkAnimSet* first, const ZLnkAnimSet* second) {
  m_animSets[0] = first;
  m_animSets[1] = second;
}

const char* ZLNKOBJ::GetAnimFileName1() const {
  return m_animSets[0] ? m_animSets[0]->GetFileName() : nullptr;
}

const char* ZLNKOBJ::GetAnimFileName2() const {
  return m_animSets[1] ? m_animSets[1]->GetFileName() : nullptr;
}

ZLnkAnimJob* ZLNKOBJ::PlayAnim(const ZAnimRecord* record, u32 mode, float, float, float) {
  if (!record) return nullptr;
  if (m_boneCount == 0 && !(record->flags & ZAnimRecord::NeedsNoBones)) return nullptr;
  m_jobs.push_back({m_nextJobId++, record, mode});
  return &m_jobs.back();
}

void ZLNKOBJ::StopAnims(bool spare) {
  std::erase_if(m_jobs, [spare](const ZLnkAnimJob& job) { return !(spare && (job.record->flags & 0x30)); });
}

bool ZLNKOBJ::AlignAnimTo(const ZMat3& mat, const ZVec3& pos, float time) {
  if (m_jobs.empty()) return false;
  ZLnkAnimJob& job = m_jobs.back();
  job.aligned = true;
  job.endMat = mat;
  job.endPos = pos;
  job.alignTime = time;
  return true;
}

void ZLNKOBJ::DeleteAttachments() {
  for (u32& ref : m_attachments) {
    if (ZGEOM* attached = GeomOf(ref)) attached->GetNode()->Delete();
    ref = 0;
  }
}

// Skeleton and bones -----------------------------------------------------------------------------

ZLNKOBJ::~ZLNKOBJ() { delete m_boneModifier; }

bool ZLNKOBJ::Save(ZSaveGame* writer) {
  if (!ZSTDOBJ::Save(writer)) return false;
  writer->Write(u8(m_boneModifier ? 1 : 0));
  if (m_boneModifier) m_boneModifier->Save(writer);
  return true;
}

bool ZLNKOBJ::Load(ZLoadGame* reader) {
  if (!ZSTDOBJ::Load(reader)) return false;
  u8 hasModifier = 0;
  reader->Read(&hasModifier);
  if (!hasModifier) return !reader->HasFailed();
  if (!m_boneModifier) m_boneModifier = new ZBoneModifyBase(this, m_boneCount);
  return m_boneModifier->Load(reader);
}

void ZLNKOBJ::SetBoneCount(int count) {
  m_boneCount = count > 0 ? count : 0;
  m_boneAnims.assign(size_t(m_boneCount), ZBoneAnimState{});
}

const ZSkeletonData* ZLNKOBJ::GetSkeleton() {
  ZPrimControlBase* control = GetRendererPrimControl();
  ZBaseGeom* node = GetNode();
  return control && node ? control->GetSkeleton(node->GetPrimitive()) : nullptr;
}

int ZLNKOBJ::GetBoneIndex(int boneId) {
  // Id 0 names no bone (a name outside the bone table).
  if (boneId == 0) return -1;
  const ZSkeletonData* skeleton = GetSkeleton();
  return skeleton ? skeleton->BoneIndexOf(boneId) : -1;
}

void ZLNKOBJ::SetBoneModifier(ZBoneModifyBase* modifier) {
  if (modifier == m_boneModifier) return;
  delete m_boneModifier;
  m_boneModifier = modifier;
}

ZBoneAnimState* ZLNKOBJ::GetBoneAnim(int bone) {
  return bone >= 0 && size_t(bone) < m_boneAnims.size() ? &m_boneAnims[size_t(bone)] : nullptr;
}

void ZLNKOBJ::SetPose(const ZMatPos* bones, float animValue) {
  m_storedPose.assign(bones, bones + m_boneCount);
  m_storedPoseValue = animValue;
}

bool ZLNKOBJ::GetStoredPose(ZMatPos* bones) {
  if (m_storedPose.empty()) return false;
  std::copy(m_storedPose.begin(), m_storedPose.end(), bones);
  return true;
}

void ZLNKOBJ::GetWorldBoneMatrices(ZMatPos* out) {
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
  m_storedPose.clear();
}

void ZLNKOBJ::GetBoundWindow(const ZMat3& viewMat, const ZVec3& viewPos, float window[4]) const {
  static constexpr float NearestDepth = 1e-3f;
  window[0] = window[2] = 1e30f;
  window[1] = window[3] = -1e30f;
  ZBaseGeom* node = GetNode();
  ZMat3 mat;
  ZVec3 pos;
  node->GetWorldMatPos(&mat, &pos);
  const ZVec3& centre = node->GetBoundCenter();
  const ZVec3& half = node->GetBoundSize();
  for (int corner = 0; corner < 8; ++corner) {
    const ZVec3 local{centre.x + (corner & 1 ? half.x : -half.x), centre.y + (corner & 2 ? half.y : -half.y),
                      centre.z + (corner & 4 ? half.z : -half.z)};
    const ZVec3 seen = viewMat.LocalToParent(pos + mat.LocalToParent(local)) + viewPos;
    const float depth = std::max(seen.z, NearestDepth);
    window[0] = std::min(window[0], seen.x / depth);
    window[1] = std::max(window[1], seen.x / depth);
    window[2] = std::min(window[2], seen.y / depth);
    window[3] = std::max(window[3], seen.y / depth);
  }
}
