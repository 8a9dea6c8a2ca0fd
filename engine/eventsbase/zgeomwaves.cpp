/*
 * Keeps the parameters of a travelling wave and a table of per-geom records for one routine.
 * Reading and copying end the same way: store the values, make a fresh table, then offer the geom
 * to AddWaveGeom. FreeTable serves the destructor, the deinit event and each remake, and clears
 * the pointer so that a second call does nothing.
 */
#include "engine/eventsbase/zgeomwaves.h"

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zmalloc.h"

ZROUT_CLASSINFO(ZGEOM_Waves, "Waves", "ZGEOM", 0, EVENT_INIT | EVENT_DEINIT | EVENT_FRAME);

ZGEOM_Waves::~ZGEOM_Waves() { FreeTable(); }

void ZGEOM_Waves::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  float wavelength = float(reader->GetFloat());
  m_amplitude = float(reader->GetFloat());
  float period = float(reader->GetFloat());
  for (float& param : m_params) param = float(reader->GetFloat());
  m_sharedVertices = reader->GetInt();
  // Metres become engine units by the factor 100: a wavelength of 2 gives 2 pi / 200, about 0.0314
  // per unit.
  m_waveNumber = TwoPi / (wavelength * 100.0f);
  m_angularFrequency = TwoPi / period;
  MakeTable();
  AddWaveGeom(owner);
}

void ZGEOM_Waves::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  auto* waves = dynamic_cast<ZGEOM_Waves*>(other);
  if (!waves) return;
  m_waveNumber = waves->m_waveNumber;
  m_amplitude = waves->m_amplitude;
  m_angularFrequency = waves->m_angularFrequency;
  for (int i = 0; i < ParamCount; ++i) m_params[i] = waves->m_params[i];
  m_sharedVertices = waves->m_sharedVertices;
  MakeTable();
  AddWaveGeom(GetAttachedGeom());
}

void ZGEOM_Waves::AddGroupChildren(ZGROUP* group) {
  for (ZBaseGeom* child = group ? group->GetFirstChild() : nullptr; child; child = child->GetNextSibling()) {
    if (ZGEOM* geom = child->GetOwner()) AddWaveGeom(geom);
  }
}

void ZGEOM_Waves::MakeTable() {
  FreeTable();
  m_table = new REFTAB(TableRecords, RecordWords);
}

void ZGEOM_Waves::FreeTable() {
  if (!m_table) return;
  REFTABITER it;
  m_table->StartLoop(&it);
  while (uword* record = m_table->GetNextRecordNoCheck(&it)) {
    // Shared vertices are not the table's to free, so the buffer in word 1 is released only
    // without the flag.
    if (!m_sharedVertices) EngineFree(reinterpret_cast<void*>(record[1]));
    EngineFree(reinterpret_cast<void*>(record[2]));
  }
  delete m_table;
  m_table = nullptr;
}
