// ZLNKOBJ in saved games, after the standard object's part: the cut-sequence byte, the second flag,
// the owner name, the bone modifier's state, the jobs with their callbacks, the bone slots, the root
// pose, the blend start frame and the anim sound channels. Jobs and slots are written field by field
// with their pointer words 0; pointers are saved as pointer items, jobs of slots by their position
// in the job table. A record that does not fit the object (a pointer outside its block, a header of
// no open set, a position past the jobs, another bone count than none) fails the load.
#include <cmath>
#include <cstring>

#include "engine/drawing/zbonemodifybase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/enginedata/zsavepointer.h"
#include "engine/geomsextend/zlnkboneanims.h"
#include "engine/geomsextend/zlnkobj.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/linkreftab.h"

namespace {

// More jobs or callbacks than a record could sensibly hold mark it damaged.
constexpr s32 MaxSavedJobs = 4096;
constexpr s32 MaxSavedCallbacks = 65536;

// A pointer the reader can place again: the owner name may lie outside the scene's blocks (a name
// given at run time), which is saved as none.
const void* Placeable(const void* pointer) {
  s32 kind;
  u32 offset;
  ZSavePointer::Encode(pointer, &kind, &offset);
  return kind == ZSavePointer::Unknown ? nullptr : pointer;
}

bool Finite(const ZLnkAnimJob& job) {
  for (float value : {job.previousFrame, job.frame, job.frameCopy, job.endFrame, job.startTime, job.speed,
                      job.callbackFrame, job.requestedStart, job.requestedEnd, job.startOffset})
    if (!std::isfinite(value)) return false;
  return true;
}

bool Fail(ZLNKOBJ* object, const char* what) {
  ZLOG("ERROR: The saved linked object %s does not fit: %s", object->GetShownName(), what);
  return false;
}

}  // namespace

bool ZLNKOBJ::Save(ZSaveGame* writer) {
  if (!ZSTDOBJ::Save(writer)) return false;
  writer->WriteBytes(&m_inCutSequence, 1);
  writer->WriteBools(m_secondFlag != 0);
  writer->WritePointer(Placeable(m_ownerName));
  if (m_boneModifier) {
    m_boneModifier->Save(writer);
  } else {
    // The state of an object without a modifier: one with its bone count and nothing else.
    ZBoneModifyBase none(nullptr, m_boneCount);
    none.Save(writer);
  }
  const std::vector<ZLnkAnimJob*> jobs = GetJobs();
  writer->WriteInt32(s32(jobs.size()));
  for (ZLnkAnimJob* job : jobs) {
    writer->WriteInt32(s32(RecordOf(job)[0]));
    SaveJob(writer, job);
  }
  for (const ZLnkBoneSlot& slot : m_slots) {
    u8 raw[ZLnkBoneSlot::RawBytes];
    slot.WriteRaw(raw);
    writer->WriteBytes(raw, sizeof raw);
    writer->WritePointer(slot.track);
    writer->WritePointer(slot.fitRecord);
    s32 position = 0;
    for (size_t i = 0; i < jobs.size() && slot.job; ++i) {
      if (jobs[i] == slot.job) position = s32(i + 1);
    }
    writer->WriteInt32(position);
  }
  writer->Write(m_rootPose.mat)->Write(m_rootPose.pos);
  writer->Write(m_blendStartFrame);
  for (u32 ref : m_soundChannels) writer->WriteInt32(s32(ref));
  return true;
}

void ZLNKOBJ::SaveJob(ZSaveGame* writer, ZLnkAnimJob* job) {
  u8 raw[ZLnkAnimJob::RawBytes];
  job->WriteRaw(raw);
  writer->WriteBytes(raw, sizeof raw);
  writer->WritePointer(job->header);
  writer->WritePointer(job->fitTable);
  writer->WriteInt32(job->callbacks ? job->callbacks->GetCount() : 0);
  if (!job->callbacks) return;
  REFTABITER it;
  job->callbacks->StartLoop(&it);
  while (uword* record = job->callbacks->GetNextRecordNoCheck(&it)) {
    writer->Write(job->callbacks->GetSortValue(record));
    writer->Write(u32(record[1]));
    writer->WriteInt32(s32(record[0]));
    writer->WriteInt32(CallbackToId(WordLoad<ZLnkAnimCallback>(record + 1, sizeof(uword))));
  }
}

bool ZLNKOBJ::Load(ZLoadGame* reader) {
  if (!ZSTDOBJ::Load(reader)) return false;
  StopAllAnimJobs();
  CreateBoneObject();
  reader->ReadBytes(&m_inCutSequence, 1);
  bool second = false;
  reader->ReadBools(&second);
  m_secondFlag = second ? 1 : 0;
  const auto* owner = static_cast<const char*>(reader->ReadPointer());
  ZGEOM* parent = GetParent();
  m_ownerName = owner ? owner : (parent && parent->GetName() ? parent->GetName() : "<NONAME>");
  bool fits = LoadModifierState(reader);
  s32 count = 0;
  reader->Read(&count);
  if (fits && (count < 0 || count > MaxSavedJobs)) fits = Fail(this, "job count");
  std::vector<ZLnkAnimJob*> jobs;
  for (s32 i = 0; fits && i < count; ++i) {
    s32 key = 0;
    reader->Read(&key);
    fits = LoadJob(reader, u32(key));
    if (fits) jobs.push_back(GetJobs().back());
  }
  fits = fits && LoadSlots(reader, jobs);
  if (fits) {
    reader->Read(&m_rootPose.mat);
    reader->Read(&m_rootPose.pos);
    reader->Read(&m_blendStartFrame);
    for (u32& ref : m_soundChannels) {
      s32 value = 0;
      reader->Read(&value);
      ref = u32(value);
    }
  }
  if (!fits || reader->HasFailed()) {
    StopAllAnimJobs();
    CreateBoneObject();
    return false;
  }
  RestoreBoneStates();
  LoadAnimSounds();
  return true;
}

bool ZLNKOBJ::LoadModifierState(ZLoadGame* reader) {
  ZBoneModifyBase none(nullptr, 0);
  ZBoneModifyBase* modifier = m_boneModifier ? m_boneModifier : &none;
  if (!modifier->Load(reader)) return Fail(this, "bone modifier");
  // An object saved after all its jobs were stopped (a hero that has died) had neither bone slots nor
  // a modifier: it comes back so, whatever its skeleton holds.
  if (modifier->GetBoneCount() == 0 && m_boneCount != 0) {
    StopAllAnimJobs();
    return true;
  }
  if (modifier->GetBoneCount() != m_boneCount) return Fail(this, "bone count");
  return true;
}

bool ZLNKOBJ::LoadJob(ZLoadGame* reader, u32 key) {
  u8 raw[ZLnkAnimJob::RawBytes];
  reader->ReadBytes(raw, sizeof raw);
  const auto* header = static_cast<const ZAnimRecord*>(reader->ReadPointer());
  const auto* fit = static_cast<const ZBoneOffset*>(reader->ReadPointer());
  if (reader->HasFailed() || !header || !SetOf(header)) return Fail(this, "animation header");
  // A fit table is read for every bone: only the sets' own tables are.
  if (fit && fit != m_fitTables[0] && fit != m_fitTables[1] && fit != m_storedFits[0] &&
      fit != m_storedFits[1])
    return Fail(this, "fit table");
  if (!m_jobs) m_jobs = new LINKREFTAB(JobRecordsPerBlock, JobWords);
  auto* job = new (m_jobs->Add(uword(key)) + 1) ZLnkAnimJob{};
  job->ReadRaw(raw);
  job->header = header;
  job->fitTable = fit;
  job->owner = this;
  if (!Finite(*job) || job->boneCount < ZLnkAnimJob::Queued || job->boneCount > m_boneCount ||
      (job->frameCount != header->LastFrame() - header->FirstFrame() && job->frameCount != 0))
    return Fail(this, "job");
  s32 callbacks = 0;
  reader->Read(&callbacks);
  if (callbacks < 0 || callbacks > MaxSavedCallbacks) return Fail(this, "callback count");
  for (s32 i = 0; i < callbacks; ++i) {
    float at = 0.0f;
    u32 always = 0;
    s32 user = 0, id = 0;
    reader->Read(&at);
    reader->Read(&always);
    reader->Read(&user);
    reader->Read(&id);
    if (reader->HasFailed() || !std::isfinite(at)) return Fail(this, "callback");
    // After the records of equal frames, so that the table keeps its saved order.
    job->InsertCallback(at, IdToCallback(id), uword(u32(user)), always != 0, true);
  }
  return true;
}

bool ZLNKOBJ::LoadSlots(ZLoadGame* reader, const std::vector<ZLnkAnimJob*>& jobs) {
  for (ZLnkBoneSlot& slot : m_slots) {
    u8 raw[ZLnkBoneSlot::RawBytes];
    reader->ReadBytes(raw, sizeof raw);
    slot = ZLnkBoneSlot{};
    slot.ReadRaw(raw);
    slot.track = static_cast<const u8*>(reader->ReadPointer());
    slot.fitRecord = static_cast<const ZBoneOffset*>(reader->ReadPointer());
    s32 position = 0;
    reader->Read(&position);
    if (reader->HasFailed() || !std::isfinite(slot.frame)) return Fail(this, "bone slot");
    if (position < 0 || size_t(position) > jobs.size()) return Fail(this, "job position");
    slot.job = position ? jobs[size_t(position) - 1] : nullptr;
    const size_t bone = size_t(&slot - m_slots.data());
    if (slot.fitRecord && (!slot.job || slot.fitRecord != slot.job->fitTable + bone))
      return Fail(this, "fit record");
    if (!(slot.flags & ZLnkBoneSlot::Driven)) continue;
    // A driven bone follows a track of its job's animation.
    const ZAnimFile* set = slot.job ? SetOf(slot.job->header) : nullptr;
    bool found = false;
    for (u32 i = 0, count = set ? set->GetTrackCount(slot.job->header) : 0; i < count && !found; ++i)
      found = set->GetTrack(slot.job->header, i) == slot.track;
    if (!found) return Fail(this, "track");
  }
  return true;
}

void ZLNKOBJ::RestoreBoneStates() {
  for (ZLnkBoneSlot& slot : m_slots) {
    const ZAnimFile* set = slot.job && slot.track ? SetOf(slot.job->header) : nullptr;
    slot.trackHandle = set ? m_ownAnimState->TrackFor(slot.track, *set) : 0;
  }
  ShowBones();
}
