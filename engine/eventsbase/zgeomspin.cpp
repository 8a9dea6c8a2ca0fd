/*
 * Each frame turns the geom's local matrix by a fixed rate, then corrects the result so that
 * rounding errors cannot build up and tilt it off its spin axis. The correction relies on how far
 * each matrix row lies along and across the axis, recorded when the properties are read. The start
 * message registers for frame updates; the stop message lets the geom turn on until StopTicks have
 * passed.
 */
#include "engine/eventsbase/zgeomspin.h"

#include <cmath>

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/dbread.h"

ZROUT_CLASSINFO(ZGEOM_Spin, "Spin", "ZGEOM", 0, EVENT_INIT | EVENT_DEINIT | EVENT_FRAME | EVENT_MESSAGE);

namespace {

ZMat3 LocalMatrix(ZGEOM* owner) {
  ZMat3 matrix;
  matrix.SetIdentity();
  if (owner && owner->GetNode()) matrix = owner->GetNode()->GetMat();
  return matrix;
}

}  // namespace

void ZGEOM_Spin::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  float degrees[3] = {};
  // A missing angle counts as 0 and its entry is not consumed, so the start switch after the
  // angles can still be read.
  for (float& axis : degrees) axis = NextEntryIs(reader, DBLK_FLOAT) ? float(reader->GetFloat()) : 0.0f;
  m_rotation = ZVec3{degrees[0], degrees[1], degrees[2]} * DegreesToRadians;
  // The class mask registers for frames by default; a 0 here withdraws that, and the geom stands
  // still until the start message.
  if (NextEntryIs(reader, DBLK_LONG) && reader->GetInt() == 0) ClearTimerFlags(EVENT_FRAME, false);
  m_stopping = m_starting = m_running = false;
  m_msgStart = EngineMessageId("MSG_StartAnimation");
  m_msgStop = EngineMessageId("MSG_StopAnimation");
  KeepRowsAboutAxis(LocalMatrix(owner));
}

void ZGEOM_Spin::KeepRowsAboutAxis(const ZMat3& matrix) {
  m_axis = m_rotation;
  m_axis.NormalizeUnlessZero();
  for (int row = 0; row < 3; ++row) {
    float along = Vec3Dot(matrix.r[row], m_axis);
    m_along[row] = along;
    // For a unit row the two parts form a right triangle: along 0.5 gives across 0.866. Rounding
    // can push along slightly past 1, where the root would be NaN, so that case gives 0.
    m_across[row] = std::fabs(along) >= 1.0f ? 0.0f : std::sqrt(1.0f - along * along);
  }
}

int ZGEOM_Spin::OnMessage(u16 message, uword data) {
  (void)data;
  if (IsMessage(message, m_msgStart)) {
    // A repeated start while running keeps the first switch time.
    if (!m_starting && !m_running) {
      m_switchTime = EngineNow();
      m_starting = m_running = true;
    }
    UpdateTimer(EVENT_FRAME);
  } else if (IsMessage(message, m_msgStop)) {
    m_stopping = true;
    m_starting = m_running = false;
    m_switchTime = EngineNow();
  }
  return 0;
}

void ZGEOM_Spin::OnFrameUpdate() {
  ZGEOM* owner = GetAttachedGeom();
  if (!owner) return;
  ZTime since = ZTimeSub(EngineNow(), m_switchTime);
  // Neither phase scales the turn: the geom spins at full rate while starting and stopping, and
  // only the flags and the registration change.
  if (m_stopping) {
    if (since > StopTicks) {
      // The geom still turns in this last frame.
      m_stopping = false;
      ClearTimerFlags(EVENT_FRAME, false);
    }
  } else if (m_starting && since > StartTicks) {
    m_starting = false;
  }
  float step = SysInterface ? SysInterface->GetTimeDelta() : 0.0f;
  ZMat3 matrix = LocalMatrix(owner);
  // The rate is per sixtieth of a second, which keeps the speed independent of the frame rate: at
  // 2 degrees, a frame of 0.05 s turns by 0.05 * 60 * 2 = 6 degrees.
  Mat3RotateRowsEuler(matrix, m_rotation * (step * 60.0f));
  KeepAxis(&matrix);
  owner->SetMat(matrix);
}

void ZGEOM_Spin::KeepAxis(ZMat3* matrix) {
  // Without an axis there is nothing to keep the rows about.
  if (m_axis.LengthSq() == 0.0f) return;
  for (int row = 0; row < 3; ++row) {
    ZVec3& r = matrix->r[row];
    // Only the direction around the axis is taken from the turned row; both lengths come from the
    // recorded values, so the row keeps its angle to the axis.
    ZVec3 across = r - m_axis * Vec3Dot(r, m_axis);
    across.SetLength(m_across[row]);
    r = m_axis * m_along[row] + across;
  }
  // Copies are passed because the call writes the matrix these rows belong to.
  ZVec3 forward = matrix->r[0];
  ZVec3 up = matrix->r[1];
  Mat3FromDirection(*matrix, &forward, &up);
}

bool ZGEOM_Spin::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  writer->Write(m_rotation);
  WriteFlag(writer, m_stopping);
  WriteFlag(writer, m_starting);
  WriteFlag(writer, m_running);
  writer->Write(m_msgStart)->Write(m_msgStop)->Write(s32(m_switchTime));
  writer->Write(m_along)->Write(m_across)->Write(m_axis);
  return true;
}

bool ZGEOM_Spin::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  reader->Read(&m_rotation);
  ReadFlag(reader, &m_stopping);
  ReadFlag(reader, &m_starting);
  ReadFlag(reader, &m_running);
  reader->Read(&m_msgStart);
  reader->Read(&m_msgStop);
  s32 switchTime = 0;
  // The time was written as an s32, so it is read into a local of that width before it goes to the
  // member.
  reader->Read(&switchTime);
  m_switchTime = switchTime;
  reader->Read(&m_along);
  reader->Read(&m_across);
  reader->Read(&m_axis);
  return true;
}
