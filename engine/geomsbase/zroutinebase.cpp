#include "engine/geomsbase/zroutinebase.h"

#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zstring.h"

namespace {

// Every geom is a ZGEOM; other classes are found by name along the geom's chain of class records.
bool IsOfClass(ZGEOM* geom, const char* className) {
  if (!className || StrCmpNoCase(className, "ZGEOM") == 0) return true;
  for (ZGEOMCLASSINFO* info = geom->GetClassInfo(); info; info = info->GetParent()) {
    if (StrCmpNoCase(info->GetName(), className) == 0) return true;
  }
  return false;
}

}  // namespace

ZRoutineBase::ZRoutineBase() { ModifyFlags(ROUTINE_LIBRARY, ~0u); }

int ZRoutineBase::HandleEvent(u32 type, uword first, uword second) {
  // Deinit reaches every routine, so that one on a wrong owner can still let go of what it holds.
  if (type == EVENT_DEINIT) {
    OnDeinit();
    return 0;
  }
  if (!m_ownerFits) return 0;
  SetUpWithoutProperties();
  switch (type) {
    case EVENT_INIT:
      OnInit();
      break;
    case EVENT_START:
      OnStart();
      break;
    case EVENT_TIMER:
      OnTimer();
      break;
    case EVENT_FRAME:
      OnFrameUpdate();
      break;
    case EVENT_MESSAGE:
      OnMessage(u16(first), second);
      break;
    case EVENT_FLAG:
      OnFlag(second != 0);
      break;
    default:
      break;
  }
  return 0;
}

void ZRoutineBase::ReadProperties(DBREAD* reader) {
  m_setUp = true;
  UpdateFrameRoute();
  if (m_ownerFits) ReadRoutineProperties(m_geom, reader);
}

void ZRoutineBase::SetUpWithoutProperties() {
  if (m_setUp) return;
  DBREAD none(nullptr, nullptr);
  ZRoutineBase::ReadProperties(&none);
}

void ZRoutineBase::SetUpFromKeptSection(u32 dataBlock) {
  if (m_setUp) return;
  SetDataBlockIndex(dataBlock);
  u32 size = 0;
  u8* kept = GetDataBlock(&size);
  if (!kept) {
    SetUpWithoutProperties();
    return;
  }
  DBREAD reader(kept, kept + size);
  ZRoutineBase::ReadProperties(&reader);
}

void ZRoutineBase::CopyFrom(ZEventBase*) {
  m_setUp = true;
  UpdateFrameRoute();
}

bool ZRoutineBase::Load(ZLoadGame* reader) {
  const SavedRecord record = ReadSavedRecord(reader);
  // A routine the restore made again (a run-time copy of a scene routine) comes back with no
  // properties: they are its template's, kept with the scene under the index its record names. They
  // are read before the record is taken, so what reading them registers is overwritten by the save.
  SetUpFromKeptSection(u32(record.dataBlock));
  TakeSavedRecord(record);
  return true;
}

const char* ZRoutineBase::GetName() { return m_info ? m_info->GetShortName() : nullptr; }

void ZRoutineBase::SetClassInfo(ZROUTCLASSINFO* info, s32 priority) {
  m_info = info;
  if (!info) return;
  SetEventMask(info->GetEventMask());
  SetPriority(priority == -1 ? s32(info->GetPriority()) : priority);
  if (m_geom) CheckOwnerClass();
}

void ZRoutineBase::Detach() {
  m_geom = nullptr;
  m_ownerFits = false;
  UpdateFrameRoute();
  SetOwner(nullptr);
}

bool ZRoutineBase::Attach(ZGEOM* geom) {
  if (m_geom == geom) return true;
  if (m_geom) m_geom->DetachEvent(this);
  m_geom = geom;
  SetOwner(geom);
  CheckOwnerClass();
  return true;
}

void ZRoutineBase::CheckOwnerClass() {
  const char* ownerClass = m_info ? m_info->GetOwnerName() : nullptr;
  m_ownerFits = m_geom && IsOfClass(m_geom, ownerClass);
  UpdateFrameRoute();
  if (m_ownerFits || !m_geom) return;
  SysCom->SetSource(ZSRC)->Printf(
      "WARNING: Routine %s on %s needs an owner of class %s; it does nothing there",
      GetName() ? GetName() : "", m_geom->GetShownName(), ownerClass);
}
