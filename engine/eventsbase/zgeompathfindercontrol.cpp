/*
 * Holds one open or closed state for a list of boxes and pushes it to the level's pathfinder.
 * Messages change the state first and then push it, so the state is right even while no pathfinder
 * is found. The pathfinder is looked up by its scene value at start and again on loading, and is
 * kept as a reference that is resolved at each push. Loading runs in two stages: the properties
 * and saved state are read first, and the push waits for the pass after.
 */
#include "engine/eventsbase/zgeompathfindercontrol.h"

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/pathfinder/zpathfinder3.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dbread.h"

ZROUT_CLASSINFO(ZGEOM_PathfinderControl, "PathfinderControl", "ZGEOM", 0,
                EVENT_INIT | EVENT_START | EVENT_DEINIT | EVENT_MESSAGE | EVENT_KEEPDATA);

void ZGEOM_PathfinderControl::ReadRoutineProperties(ZGEOM*, DBREAD* reader) { ReadFields(reader); }

void ZGEOM_PathfinderControl::ReadFields(DBREAD* reader) {
  if (!reader) return;
  m_msgToggle = reader->GetWord();
  m_msgOpen = reader->GetWord();
  m_msgClose = reader->GetWord();
  // LoadState runs this again on the same object, so boxes from the first read must go, even when
  // no table follows.
  m_boxes.Clear();
  if (NextEntryIs(reader, DBLK_GEOMREFTAB)) reader->GetRefTab(&m_boxes);
  m_open = reader->GetBool();
}

void ZGEOM_PathfinderControl::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  auto* source = dynamic_cast<ZGEOM_PathfinderControl*>(other);
  if (!source) return;
  m_msgToggle = source->m_msgToggle;
  m_msgOpen = source->m_msgOpen;
  m_msgClose = source->m_msgClose;
  m_open = source->m_open;
  m_boxes.Clear();
  AppendRefTab(&m_boxes, &source->m_boxes);
}

void ZGEOM_PathfinderControl::FindPathfinder() {
  ZEngineDataBase* database = EngineDataBase();
  s32 ref = 0;
  if (database) database->GetSceneCom()->GetLongValue(ZPathfinder3::SceneValueName, &ref);
  m_pathfinder = u32(ref);
}

ZPathfinder3* ZGEOM_PathfinderControl::Pathfinder() const {
  ZGEOM* geom = GeomOfRef(s32(m_pathfinder));
  return geom && geom->IsKindOf(ZPathfinder3::TypeId) ? dynamic_cast<ZPathfinder3*>(geom) : nullptr;
}

void ZGEOM_PathfinderControl::OnStart() {
  FindPathfinder();
  Apply();
}

int ZGEOM_PathfinderControl::OnMessage(u16 message, uword) {
  if (IsMessage(message, m_msgToggle)) {
    m_open = !m_open;
    Apply();
  } else if (IsMessage(message, m_msgOpen)) {
    m_open = true;
    Apply();
  } else if (IsMessage(message, m_msgClose)) {
    m_open = false;
    Apply();
  }
  return 1;
}

void ZGEOM_PathfinderControl::Apply() {
  ZPathfinder3* pathfinder = Pathfinder();
  if (!pathfinder) {
    // The state is kept all the same, and saved with the game.
    if (!m_warned) {
      ZGEOM* owner = GetAttachedGeom();
      SysCom->SetSource(ZSRC)->Printf("WARNING: PathfinderControl on %s finds no pathfinder (%s)",
                                      owner ? owner->GetShownName() : "<NONAME>",
                                      ZPathfinder3::SceneValueName);
      m_warned = true;
    }
    return;
  }
  for (int i = 0; i < m_boxes.GetCount(); ++i) {
    ZGEOM* box = GeomOfRef(s32(m_boxes.GetAt(i)));
    // A box that is gone or has no node is skipped; the others still get the state.
    if (!box || !box->GetNode()) continue;
    ZMat3 mat;
    ZVec3 position;
    box->GetWorldMatPos(&mat, &position);
    pathfinder->SetBoxState(position, box->GetNode()->GetBoundSize(), m_open);
  }
}

bool ZGEOM_PathfinderControl::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  WriteFlag(writer, m_open);
  return true;
}

bool ZGEOM_PathfinderControl::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  u32 size = 0;
  if (u8* kept = GetDataBlock(&size)) {
    DBREAD properties(kept, kept + size);
    ReadFields(&properties);
  }
  FindPathfinder();
  // Must follow ReadFields, which sets m_open to the initial state: a door that starts closed but
  // was saved open would otherwise load closed.
  ReadFlag(reader, &m_open);
  return true;
}

void ZGEOM_PathfinderControl::PostLoad(int pass) {
  if (pass == 0) Apply();
}
