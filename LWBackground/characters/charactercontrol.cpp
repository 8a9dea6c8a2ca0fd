/*
 * Answers each request to speak from a table of cells, one per category and team column, that hold
 * the time of the last line and the rest it needs. CanSpeak both tests and stamps a cell, so a yes
 * uses up the turn even if the caller then stays silent. SpeakLater fills a single pending slot
 * and switches the frame event on; OnFrameUpdate counts the delay down, switches the event off and
 * plays the line. ResetTable must run before the first request, and it empties the pending slot
 * too.
 */
#include "LWBackground/charactercontrol.h"

#include <cstdio>

#include "LWBackground/zlwactor.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"

ZROUT_CLASSINFO(ZGROUP_CharacterControl, "CharacterControl", "ZGROUP", 0, EVENT_INIT);

namespace {

// The breathing categories: they neither hold back the side's other lines nor are held by them.
constexpr s32 Inhale = 4, Exhale = 5;
constexpr s32 Generic = 23, Greeting = 31;
// The cover line is timed as the stay line.
constexpr s32 Cover = 35, Stay = 34;

}  // namespace

// Set-up ---------------------------------------------------------------------------------------------

void ZGROUP_CharacterControl::OnInit() {
  Publish();
  ResetTable();
}

// The reset also drops a line that was pending before the load. If the frame event is still on,
// the next OnFrameUpdate finds no delay and no actor, switches the event off and plays nothing.
bool ZGROUP_CharacterControl::LoadState(ZLoadGame* reader) {
  const bool loaded = ZRoutineBase::LoadState(reader);
  ModifyFlags(0, ~u32(ROUTINE_SAVEMARK));
  ResetTable();
  return loaded;
}

void ZGROUP_CharacterControl::Publish() {
  ZEngineDataBase* database = EngineDataBase();
  ZGEOM* geom = GetAttachedGeom();
  if (!database || !geom) return;
  database->GetSceneCom()->SetLongTyped(PublishedName, s32(ZGEOM::RefOf(geom)), COMTYPE_GEOMREF);
}

void ZGROUP_CharacterControl::SetCell(s32 category, int column, float interval) {
  m_table[category][column].interval = ZTimeSecondsToTicks(interval);
}

void ZGROUP_CharacterControl::SetCells(s32 category, std::initializer_list<int> columns, float interval) {
  for (int column : columns) SetCell(category, column, interval);
}

void ZGROUP_CharacterControl::SetLast(s32 category, std::initializer_list<int> columns, ZTime when) {
  for (int column : columns) m_table[category][column].lastSpoken = when;
}

void ZGROUP_CharacterControl::ResetTable() {
  const ZTime now = EngineNow();
  const ZTime longAgo = ZTimeSub(now, ZTimeSecondsToTicks(120.0f));
  for (auto& row : m_table) {
    for (Cell& cell : row) cell = {longAgo, ZTimeSecondsToTicks(3.0f)};
  }
  SetCells(Inhale, {0, 1, 2}, 0.3f);
  SetCells(Exhale, {0, 1, 2}, 0.3f);
  SetCells(8, {0, 2}, 0.5f);
  SetCells(9, {2}, 6.0f);
  for (s32 category : {13, 14, 15}) SetCells(category, {2}, 14.0f);
  SetCells(16, {0}, 12.0f);
  SetCells(20, {0, 1}, 15.0f);
  SetCells(22, {0}, 45.0f);
  // Stamped as spoken now, so the first line of this category has to wait out its full 45 seconds;
  // the generic and greeting lines below start the same way.
  SetLast(22, {0}, now);
  SetCells(Generic, {0, 1}, 30.0f);
  SetLast(Generic, {0, 1}, now);
  SetCells(25, {0, 1}, 27.0f);
  SetCells(26, {0}, 17.0f);
  SetCells(27, {0}, 2.0f);
  SetCells(28, {0}, 10.0f);
  SetCells(30, {1}, 26.0f);
  SetCells(Greeting, {0, 1}, 24.0f);
  SetLast(Greeting, {0, 1}, now);
  SetCells(32, {0}, 0.3f);
  // The last line is set 3 seconds ahead. With a rest of 0.3 seconds, column 0 is first allowed
  // 3.3 seconds after the reset.
  SetLast(32, {0}, ZTimeAddSeconds(now, 3.0f));
  SetCells(32, {2}, 0.5f);
  for (s32 category : {33, 34, 36, 37}) SetCells(category, {0}, 0.2f);
  // Holds back all categories, breathing included, for the first second after a reset.
  m_earliest = ZTimeAddSeconds(now, 1.0f);
  m_pendingActor = 0;
  m_pendingCategory = 0;
  m_pendingDelay = 0;
  m_pendingHasKey = false;
  m_pendingKey[0] = '\0';
}

float ZGROUP_CharacterControl::GetInterval(s32 category, s32 column) const {
  if (!ValidCategory(category) || column < 0 || column >= ColumnCount) return 0.0f;
  return ZTimeToSeconds(m_table[category][column].interval);
}

bool ZGROUP_CharacterControl::ValidCategory(s32 category) {
  return category >= 0 && category < CategoryCount;
}

// Permission --------------------------------------------------------------------------------------------

bool ZGROUP_CharacterControl::CanSpeak(s32 category, s32 teamId) {
  if (!ValidCategory(category)) {
    ZLOG("WARNING: CharacterControl::CanSpeak() called with unknown speech category %d", int(category));
    return false;
  }
  const ZTime now = EngineNow();
  // Wrapping times compare by their signed difference.
  if (s32(ZTimeSub(now, m_earliest)) <= 0) return false;
  // From here on both categories use one cell, so a cover line holds back a stay line and the
  // other way round.
  if (category == Cover) category = Stay;
  const int column = ColumnOf(teamId);
  Cell& cell = m_table[category][column];
  // The signed comparison also covers a last line set in the future: the difference is then
  // negative, below the rest, and the answer is no. A refusal leaves the table as it was.
  if (s32(ZTimeSub(now, cell.lastSpoken)) < s32(cell.interval)) return false;
  cell.lastSpoken = now;
  // Small talk should not follow straight on another line. A category 8 line by team 0 at 100
  // seconds holds that team's generic line back until 130 and its greeting until 124.
  if (category != Inhale && category != Exhale) {
    m_table[Generic][column].lastSpoken = now;
    m_table[Greeting][column].lastSpoken = now;
  }
  return true;
}

// Delayed lines ------------------------------------------------------------------------------------------

void ZGROUP_CharacterControl::SpeakLater(ZLWActor* actor, s32 category, s32 delayMs, const char* nameKey) {
  m_pendingActor = ZGEOM::RefOf(actor);
  m_pendingCategory = category;
  m_pendingDelay = delayMs;
  m_pendingHasKey = nameKey != nullptr;
  // A key longer than 63 characters is cut to fit the buffer. Whether a key was given at all is
  // kept apart, so that null and an empty key stay different when the line is played.
  std::snprintf(m_pendingKey, sizeof m_pendingKey, "%s", nameKey ? nameKey : "");
  UpdateTimer(EVENT_FRAME);
}

void ZGROUP_CharacterControl::OnFrameUpdate() {
  if (m_pendingDelay > 0) {
    const double frameMs = SysInterface ? double(SysInterface->GetTimeDelta()) * 1000.0 : 0.0;
    // The remainder loses its fraction each frame, so a line may fall due slightly early: 100 ms
    // less a frame of 16.7 ms leaves 83, not 83.3.
    const double left = double(m_pendingDelay) - frameMs;
    // Truncated toward zero; a frame time that is no number ends the wait rather than keeping it.
    m_pendingDelay = left > 0.0 ? s32(left) : 0;
  }
  if (m_pendingDelay > 0) return;
  // Switched off before the line is played, so that a SpeakLater made during the playing keeps the
  // frame event it asked for.
  ClearTimerFlags(EVENT_FRAME, false);
  PlayPendingLine();
}

void ZGROUP_CharacterControl::PlayPendingLine() {
  auto* actor = dynamic_cast<ZLWActor*>(ZGEOM::GeomOf(m_pendingActor));
  m_pendingActor = 0;
  if (!actor) return;
  actor->PlaySound_Enum_On_Screen(m_pendingCategory, m_pendingHasKey ? m_pendingKey : nullptr, false);
}
