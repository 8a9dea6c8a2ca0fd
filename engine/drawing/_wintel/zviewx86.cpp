/*
 * Runs a view's passes over its sorted draw entries and counts what those entries hold. Passes
 * share the walk position kept by the base class, so pass 0 has to come first and later passes go
 * on from where the last one stopped. The statistics read the whole sort table on their own and
 * leave that position alone.
 */
#include "engine/drawing/_wintel/zviewx86.h"

#include <algorithm>

#include "engine/drawing/_wintel/zpriminstdrawentryx86.h"
#include "engine/drawing/zprimcontrolbase.h"
#include "engine/drawing/zprimstrips.h"
#include "engine/drawing/zrenderbasedll.h"
#include "engine/drawing/zrenderdraw.h"

ZViewX86::ZViewX86(ZRenderDraw* window, ZDrawBase* drawBase, u32 index, u32 key, void* first)
    : ZViewBaseX86(window, drawBase, index, key), m_first(first) {}

bool ZViewX86::RenderPass(int pass) {
  if (pass == 0) RewindEntries();
  return RenderNextEntries();
}

bool ZViewX86::CountStrips(u32 primitive, u32* strips, u32* triangles) {
  *strips = *triangles = 0;
  ZPrimControlBase* control = GetRendererPrimControl();
  u32 words = 0;
  // Primitive 0 means none, so it yields no block and both counts stay 0.
  const u8* block = control && primitive ? control->GetIndexBlock(primitive, &words) : nullptr;
  if (!block) return false;
  ZPrimStrips walk(block, words);
  const u8* indices = nullptr;
  u32 length = 0;
  while (walk.Next(&indices, &length)) {
    // A strip of 5 indices adds 3 triangles; one of 2 or fewer still counts as a strip but adds
    // none, since the unsigned subtraction would wrap.
    ++*strips;
    *triangles += length > 2 ? length - 2 : 0;
  }
  return true;
}

void ZViewX86::AddFrameStatistics() {
  ZViewBaseX86::AddFrameStatistics();
  ZRenderDraw* window = GetRenderWindow();
  if (!window) return;
  const ZViewSortTable& table = GetSortTable();
  for (u32 i = 0; i < table.Count(); ++i)
    AddEntryStatistics(table.At(i).key, table.At(i).inst, window->GetFrameStats());
}

void ZViewX86::AddEntryStatistics(u32 key, const ZViewPrimInst* item, s32* stats) {
  const ZPrimInstEntry* shared = item ? item->shared : nullptr;
  const ZPrimEntry* prim = shared ? shared->prim : nullptr;
  if (!prim) return;
  const u32 kind = key & KindMask;
  // Sprite counts come from the instance's draw entry, so this kind is handled before the strip
  // lookup.
  if (kind == 2) {
    if (const auto* entry = static_cast<const ZPrimInstDrawEntryX86*>(shared->device))
      stats[FRAMESTAT_SPRITES] += s32(entry->SpriteCount(item));
    return;
  }
  u32 strips = 0, triangles = 0;
  if ((kind != 0 && kind != 1) || !CountStrips(prim->primitive, &strips, &triangles)) return;
  if (kind == 0) {
    stats[FRAMESTAT_STRIPS] += s32(strips);
    stats[FRAMESTAT_TRIANGLES] += s32(triangles);
  } else {
    stats[FRAMESTAT_CHARACTERS] += 1;
    stats[FRAMESTAT_SPRITES] += s32(strips);
    stats[FRAMESTAT_CHARACTER_TRIANGLES] += s32(triangles);
  }
}

void ZViewX86::LimitViewport(const float rect[4]) {
  ZRenderDraw* window = GetRenderWindow();
  if (!window) return;
  const float x0 = std::clamp(rect[0], 0.0f, 1.0f), y0 = std::clamp(rect[1], 0.0f, 1.0f);
  // The lower bound x0 or y0 keeps the size from going negative: x from 0.5 to 0.25 becomes 0.5 to
  // 0.5, width 0.
  const float x1 = std::clamp(rect[2], x0, 1.0f), y1 = std::clamp(rect[3], y0, 1.0f);
  const float width = ViewWidth(), height = ViewHeight();
  window->SetViewport(float(GetViewport().left) + width * x0, float(GetViewport().top) + height * y0,
                      width * (x1 - x0), height * (y1 - y0));
}
