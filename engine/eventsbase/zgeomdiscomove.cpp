/*
 * Swings a geom about a base point. Each frame advances two phases per axis by the frame time,
 * averages their sines, scales them into an offset from the base and then turns the geom. OnInit
 * takes the base, so it has to run before the first frame update. Speeds and amplitude are saved
 * along with the phases, so a loaded game goes on in mid-swing.
 */
#include "engine/eventsbase/zgeomdiscomove.h"

#include <cmath>

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zmat3.h"

ZROUT_CLASSINFO(ZGEOM_DiscoMove, "DiscoMove", "ZGEOM", 0, EVENT_INIT | EVENT_DEINIT | EVENT_FRAME);

void ZGEOM_DiscoMove::ReadRoutineProperties(ZGEOM*, DBREAD* reader) {
  for (ZVec3& speed : m_speeds) {
    speed.x = float(reader->GetFloat()) * DegreesToRadians;
    speed.y = float(reader->GetFloat()) * DegreesToRadians;
    speed.z = 0.0f;
  }
  for (int axis = 0; axis < 3; ++axis) m_amplitude[axis] = float(reader->GetFloat());
  m_faceTravel = reader->GetInt() != 0;
  m_target = reader->GetInt();
}

void ZGEOM_DiscoMove::OnInit() {
  for (ZVec3& phase : m_phases) phase = {};
  m_previous = {};
  ZGEOM* owner = GetAttachedGeom();
  if (owner && owner->GetNode()) m_base = owner->GetNode()->GetPos();
}

void ZGEOM_DiscoMove::OnFrameUpdate() {
  ZGEOM* owner = GetAttachedGeom();
  if (!owner) return;
  // Speeds count per tenth of a second, so a frame of 0.02 s gives k = 0.2. Without a system
  // interface k is 0 and the phases stand still.
  float k = (SysInterface ? SysInterface->GetTimeDelta() : 0.0f) * 10.0f;
  ZVec3 offset;
  for (int axis = 0; axis < 3; ++axis) {
    m_phases[axis].x += m_speeds[axis].x * k;
    m_phases[axis].y += m_speeds[axis].y * k;
    // Phases at 90 and 30 degrees give (1 + 0.5) x 0.5, which is 0.75 of the amplitude.
    offset[axis] = (std::sin(m_phases[axis].x) + std::sin(m_phases[axis].y)) * 0.5f * m_amplitude[axis];
  }
  ZVec3 p = m_base + offset;
  owner->SetPos(p);
  Face(owner, p);
}

void ZGEOM_DiscoMove::Face(ZGEOM* owner, const ZVec3& p) {
  ZVec3 centre;
  ZMat3 matrix;
  // A target whose centre can be found takes precedence; the travel direction counts when there is
  // none.
  if (WorldBoundCentre(GeomOfRef(m_target), &centre)) {
    ZVec3 direction = centre - p;
    Mat3FromDirection(matrix, &direction, nullptr);
    owner->SetRootTM(matrix, p);
  } else if (m_faceTravel) {
    ZVec3 direction = p - m_previous;
    m_previous = p;
    Mat3FromDirection(matrix, &direction, nullptr);
    owner->SetMat(matrix);
  }
}

bool ZGEOM_DiscoMove::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  for (const ZVec3& phase : m_phases) writer->Write(phase);
  for (const ZVec3& speed : m_speeds) writer->Write(speed);
  writer->Write(m_amplitude);
  WriteFlag(writer, m_faceTravel);
  writer->Write(m_target)->Write(m_previous)->Write(m_base);
  return true;
}

// Reads in the order SaveState writes, so the two must change together.
bool ZGEOM_DiscoMove::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  for (ZVec3& phase : m_phases) reader->Read(&phase);
  for (ZVec3& speed : m_speeds) reader->Read(&speed);
  reader->Read(&m_amplitude);
  ReadFlag(reader, &m_faceTravel);
  reader->Read(&m_target);
  reader->Read(&m_previous);
  reader->Read(&m_base);
  return true;
}
