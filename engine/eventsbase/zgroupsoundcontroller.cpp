/*
 * Holds two lists of room refs read from the properties and publishes the group's own ref in the
 * scene's values. The room test then compares the sizes of the two lists to decide which of them
 * rules.
 */
#include "engine/eventsbase/zgroupsoundcontroller.h"

#include "engine/camera/zcamera.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/reftab.h"

ZROUT_CLASSINFO(ZGROUP_SoundController, "SoundController", "ZGROUP", 0, EVENT_KEEPDATA);

namespace {

constexpr int RoomRecords = 8;

}  // namespace

ZGROUP_SoundController::ZGROUP_SoundController()
    : m_inclusion(new REFTAB(RoomRecords, 0)), m_exclusion(new REFTAB(RoomRecords, 0)) {}

// Defaulted here, where REFTAB is a complete type; the header only declares it, and the unique_ptr
// members need the full type to delete their tables.
ZGROUP_SoundController::~ZGROUP_SoundController() = default;

void ZGROUP_SoundController::ReadProperties(DBREAD* reader) {
  ZRoutineBase::ReadProperties(reader);
  m_inclusion->Clear();
  m_exclusion->Clear();
  reader->GetRefTab(m_inclusion.get());
  reader->GetRefTab(m_exclusion.get());
  if (ZEngineDataBase* database = EngineDataBase())
    database->GetSceneCom()->SetIntTyped("Sound_Controller", s32(ZGEOM::RefOf(GetAttachedGeom())),
                                         COMTYPE_GEOMREF);
}

bool ZGROUP_SoundController::IsGeomIncluded(ZGEOM* room) {
  if (!room || room == ZCAMERA::GetDefaultRoom()) return false;
  uword ref = ZGEOM::RefOf(room);
  // One exclusion against two inclusions lets an unlisted room pass; two against two does not,
  // since equal counts leave the decision to the inclusion list.
  if (m_exclusion->GetCount() < m_inclusion->GetCount()) return !m_exclusion->Contains(ref);
  return m_inclusion->Contains(ref);
}
