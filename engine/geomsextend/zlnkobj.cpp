#include "engine/geomsextend/zlnkobj.h"

#include <cstring>

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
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
