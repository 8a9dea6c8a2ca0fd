#include "engine/geomsextend/zlnkobj.h"

#include <algorithm>
#include <cstring>

#include "engine/drawing/zbonemodifybase.h"
#include "engine/drawing/zprimcontrolbase.h"
#include "engine/drawing/zrenderbasedll.h"
#include "engine/drawing/zskeletondata.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zeventbase.h"
#include "engine/geomsextend/zlnkboneanims.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/chunk.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/zanimfile.h"

ZGEOM_CLASSINFO(ZLNKOBJ, "ZSTDOBJ", ZLNKOBJ::TypeId, 0);

const ZAnimRecord* ZLnkAnimSet::FindAnim(const char* name) const {
  if (!name) return nullptr;
  for (const ZAnimRecord* record : m_records) {
    if (strncmp(record->name, name, ZAnimRecord::NameSize) == 0) return record;
  }
  return nullptr;
}

void ZLnkAnimSet::AddRecordsOf(const void* file) {
  for (u32 n = 1; const void* anim = ZAnimFile::GetAnimation(file, n); ++n) {
    const u8* data = ChunkImageData(anim);
    if (ChunkImageDataSize(anim) < sizeof(ZAnimRecord) || !memchr(data, 0, ZAnimRecord::NameSize)) continue;
    Add(reinterpret_cast<const ZAnimRecord*>(data));
  }
}

const ZAnimRecord* ZLNKOBJ::AnimFromId(s32 id) {
  ZEngineDataBase* database = EngineDataBase();
  u8* base = database ? database->GetAnimData() : nullptr;
  if (!base || id <= 0 || u64(id) + sizeof(ZAnimRecord) > database->GetAnimDataSize()) return nullptr;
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

ZLnkAnimJob* ZLNKOBJ::PlayAnim(const ZAnimRecord* record, u32 mode, float startFrame, float endFrame,
                               float speed) {
  if (!record) return nullptr;
  if (m_boneCount == 0 && !(record->flags & ZAnimRecord::NeedsNoBones)) return nullptr;
  m_jobs.push_back({m_nextJobId++, record, mode});
  ZLnkAnimJob* job = &m_jobs.back();
  if (mode & PlayStartNow) StartJob(job, startFrame, endFrame, speed);
  return job;
}

const ZAnimRecord* ZLNKOBJ::FindAnimNamed(const char* name) {
  const ZAnimRecord* record = m_animSets[1] ? m_animSets[1]->FindAnim(name) : nullptr;
  if (!record && m_animSets[0]) record = m_animSets[0]->FindAnim(name);
  if (!record) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: unable to locate animation \"%s\" for character \"%s\"",
                                    name ? name : "", GetName());
  }
  return record;
}

ZLnkAnimJob* ZLNKOBJ::PlayAnimNamed(const char* name, u32 mode) {
  return PlayAnim(FindAnimNamed(name), mode, 0.0f, -1.0f, 1.0f);
}

void ZLNKOBJ::StartJob(ZLnkAnimJob* job, float startFrame, float endFrame, float speed) {
  const ZSkeletonData* skeleton = GetSkeleton();
  job->trackSet = m_boneAnimData && skeleton ? m_boneAnimData->TrackSetFor(job->record, *skeleton) : 0;
  if (!job->trackSet) return;
  const s32 fps = job->record->framesPerSecond;
  job->framesPerSecond = (fps > 0 ? float(fps) : FramesPerSecondDefault) * (speed > 0.0f ? speed : 1.0f);
  job->frameCount = float(job->record->lastTime - job->record->firstTime);
  job->frame = startFrame > 0.0f ? startFrame : 0.0f;
  job->startTime = ZTimeSub(AnimNow(), ZTimeSecondsToTicks(job->frame / job->framesPerSecond));
  if (endFrame != -1.0f) {
    job->endFrame = endFrame;
  } else {
    job->endFrame = job->mode & PlayLooping ? 1e38f : job->frameCount;
  }
  for (int i = 0, count = m_boneAnimData->GetTrackCount(job->trackSet); i < count; ++i) {
    const u32 track = m_boneAnimData->GetTrack(job->trackSet, i);
    const int bone = m_boneAnimData->GetTrackBone(track);
    if (bone < 0 || bone >= m_boneCount) continue;
    ZBoneAnimState& state = m_boneAnims[size_t(bone)];
    state.track = track;
    state.length = job->frameCount;
    m_boneJobs[size_t(bone)] = job->id;
  }
  ShowJobFrame(*job, false);
}

void ZLNKOBJ::ShowJobFrame(const ZLnkAnimJob& job, bool ended) {
  for (int bone = 0; bone < m_boneCount; ++bone) {
    if (m_boneJobs[size_t(bone)] != job.id) continue;
    m_boneAnims[size_t(bone)].currentFrame = job.frame;
    if (ended) m_boneJobs[size_t(bone)] = 0;
  }
}

void ZLNKOBJ::UpdateAnims() {
  const ZTime now = AnimNow();
  std::erase_if(m_jobs, [this, now](ZLnkAnimJob& job) {
    if (!job.trackSet) return false;
    // Fixed point, so that the frame does not drift with the rounding of frame times.
    const s64 rate = s64(job.framesPerSecond * 1024.0f);
    job.frame = float((rate * s64(ZTimeSub(now, job.startTime))) >> 10) / 1024.0f;
    const bool ended = job.frame >= job.endFrame;
    if (ended) job.frame = job.endFrame;
    ShowJobFrame(job, ended);
    return ended;
  });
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
  m_boneJobs.assign(size_t(m_boneCount), 0);
}

void ZLNKOBJ::CreateBoneObject() {
  const ZSkeletonData* skeleton = GetSkeleton();
  if (!skeleton) return;
  SetBoneCount(skeleton->boneCount);
  ZRenderBaseDll* renderer = GetRenderModule();
  if (renderer) SetBoneModifier(renderer->CreateBoneModifier(this, m_boneCount));
}

void ZLNKOBJ::ReadProperties(DBLK* block) {
  for (std::unique_ptr<ZLnkAnimSet>& set : m_ownSets)
    set = block->GetType() == DBLK_STRING ? LoadPackedAnimFile(block->GetString()) : nullptr;
  SetAnimSets(m_ownSets[0].get(), m_ownSets[1].get());
  block->NextGroup();
}

std::unique_ptr<ZLnkAnimSet> ZLNKOBJ::LoadPackedAnimFile(const char* fileName) {
  ZEngineDataBase* database = EngineDataBase();
  const u8* data = database ? database->GetAnimData() : nullptr;
  if (!fileName || !*fileName || !data) return nullptr;
  // The scene's packed animation data is one animation file: every set opens over all of it.
  if (!ChunkImageIsValid(data, database->GetAnimDataSize())) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: Unable to find packed anim file \"%s\"", fileName);
    return nullptr;
  }
  auto set = std::make_unique<ZLnkAnimSet>(fileName);
  set->AddRecordsOf(data);
  return set;
}

void ZLNKOBJ::PreInit() {
  ZSTDOBJ::PreInit();
  CreateBoneObject();
  if (m_boneCount == 0) return;
  ZEngineDataBase* database = EngineDataBase();
  m_boneAnimData = database
                       ? std::make_unique<ZLnkBoneAnims>(database->GetAnimData(), database->GetAnimDataSize())
                       : std::make_unique<ZLnkBoneAnims>(nullptr, 0);
  SetAnimState(m_boneAnimData.get());
  AddClassCall(EVENT_FRAME, 0);
}

void ZLNKOBJ::FrameUpdate() { UpdateAnims(); }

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
