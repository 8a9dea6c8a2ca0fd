// The processor-side render window's overlays: the statistics line with the triangle rate, and the
// timer table whose rows a click puts into selection groups.
#include <cstring>

#include "engine/drawing/_wintel/zrenderx86.h"
#include "engine/drawing/zcounters.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/linkreftab.h"
#include "platform/win/pwinkeys.h"

namespace {

constexpr ZTime RateInterval = 1024;  // ticks between two triangle-rate measurements

// The triangle rate: triangles drawn since the last measurement, its time and the last rate.
float g_trianglesCounted = 0.0f;
ZTime g_rateMeasured = 0;
float g_triangleRate = 0.0f;

// The timer table's click: 0 no button, 1 pressed and not yet handled, 2 handled (until release).
int g_clickState = 0;
// The group a Ctrl-click put timers into; new Ctrl-clicks join it.
u8 g_selectionGroup = 0;

u8 LowestFreeGroup(u8 used) {
  for (u8 bit = 1; bit <= ZRenderX86::AllTimerGroups; bit = u8(bit << 1)) {
    if (!(used & bit)) return bit;
  }
  return 0;
}

}  // namespace

float ZRenderX86::GetTriangleRate() { return g_triangleRate; }

void ZRenderX86::DrawStatistics(int row) {
  const s32* stats = GetFrameStats();
  float frameTime = SysInterface->GetFrameDuration();
  if (frameTime <= 0.0f) frameTime = 1.0f;
  int framesPerSecond = int(1.0f / frameTime + 0.5f);
  s32 triangles = stats[FRAMESTAT_TRIANGLES] + stats[FRAMESTAT_CHARACTER_TRIANGLES];
  s32 strips = stats[FRAMESTAT_STRIPS];
  float perStrip = strips ? float(triangles) / float(strips) : 0.0f;
  SysInterface->DebugText(0, row,
                          "Tri %5d Chr %5d Spr %5d FPS %3d(%3dHz) Strips %3d(%3.1f) Prims %3d(%d) Tex %3d "
                          "Bns %3d(%3d)",
                          stats[FRAMESTAT_TRIANGLES], stats[FRAMESTAT_CHARACTER_TRIANGLES],
                          stats[FRAMESTAT_SPRITES], framesPerSecond, GetRefreshRate(), strips,
                          double(perStrip), stats[FRAMESTAT_PRIMITIVES], stats[FRAMESTAT_PRIMITIVES_DRAWN],
                          stats[FRAMESTAT_TEXTURES], stats[FRAMESTAT_BONES], stats[FRAMESTAT_BONES_SKINNED]);

  g_trianglesCounted += float(triangles);
  ZTime now = SysInterface->GetEngineTime();
  ZTime elapsed = ZTime(u32(now) - u32(g_rateMeasured));
  if (elapsed > RateInterval) {
    g_triangleRate = g_trianglesCounted / (float(elapsed) / 1024.0f) * 0.000001f;
    g_trianglesCounted = 0.0f;
    g_rateMeasured = now;
  }
  SysInterface->DebugText(0, row - TriangleRateRowsUp, "%10.3f MTris/Sec", double(g_triangleRate));
}

// Timer table ---------------------------------------------------------------------------------------

ZCounter* ZRenderX86::TimerAt(int index) {
  LINKREFTAB* table = GetCounters()->GetTable();
  if (!table || index < 0) return nullptr;
  REFTABITER it;
  table->StartLoop(&it);
  for (uword* record; (record = table->GetNextRecordNoCheck(&it));) {
    if (index-- == 0) return ZCounters::Of(record);
  }
  return nullptr;
}

bool ZRenderX86::ClickTimer(int index, bool multiSelect) {
  ZCounter* timer = TimerAt(index);
  if (!timer) return false;
  if (timer->group) {
    // Out of its group: alone, the group goes with it; with Ctrl, the others keep it.
    u8 group = timer->group;
    bool othersRemain = false;
    for (int i = 0; ZCounter* other = TimerAt(i); ++i) {
      if (other == timer || other->group != group) continue;
      if (multiSelect) {
        othersRemain = true;
      } else {
        other->group = 0;
      }
    }
    if (multiSelect) g_selectionGroup = group;
    if (!(multiSelect && othersRemain)) m_usedTimerGroups &= u8(~group);
    timer->group = 0;
  } else if (m_usedTimerGroups != AllTimerGroups) {
    u8 group = multiSelect && g_selectionGroup ? g_selectionGroup : LowestFreeGroup(m_usedTimerGroups);
    timer->group = group;
    m_usedTimerGroups |= group;
    g_selectionGroup = group;
  }
  return true;
}

int ZRenderX86::DrawTimers(int firstRow) {
  int result = ZRenderDraw::DrawTimers(firstRow);
  if (!result) return 0;
  const float* mouse = GetRelativeMouse();
  int column = GetCharWidth() > 0 ? int((mouse[0] + 0.5f) * float(GetWidth()) / float(GetCharWidth())) : 0;
  int row = GetCharHeight() > 0 ? int((mouse[1] + 0.5f) * float(GetHeight()) / float(GetCharHeight())) : 0;

  if (!SysInterface->KeyDown(VK_LBUTTON)) {
    g_clickState = 0;
  } else if (g_clickState != 2) {
    g_clickState = 1;
  }
  bool multiSelect = SysInterface->KeyDown(VK_CONTROL);
  if (multiSelect) {
    SysInterface->DebugText(0, MultiSelectRow, "MultiSelect");
  } else {
    g_selectionGroup = 0;
  }
  if (g_clickState != 1 || column >= ClickableColumns || !IsCursorVisible()) return result;
  g_clickState = 2;
  int index = row - (firstRow + 1);
  if (!ClickTimer(index, multiSelect)) return firstRow + 1 + GetCounters()->GetCount();
  return row;
}
