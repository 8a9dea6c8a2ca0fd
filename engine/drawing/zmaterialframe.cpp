/*
 * Resolves the frame index of an animated texture to a texture and then to the draw entry kept for
 * it, answering null wherever a link of that path is absent.
 */
#include "engine/drawing/zmaterialframe.h"

#include "engine/drawing/_wintel/renderd3d/ztextureentry.h"
#include "engine/drawing/zdrawbase.h"
#include "engine/drawing/zrenderbasedll.h"
#include "engine/drawing/zrenderdraw.h"

int ZMaterialFrame::GetFrameCount() const {
  if (!texture) return 0;
  return texture->frames && texture->frames[0] ? int(texture->frames[0]) : 1;
}

ZTextureEntry* ZMaterialFrame::GetFrameTexture(int n) const {
  if (n == 0 || !texture) return texture;
  if (n < 0 || n >= GetFrameCount()) return nullptr;
  ZRenderBaseDll* renderer = GetRenderModule();
  // Word 0 of the list is the count, so frame n sits at word n + 1: with a count of 3, frames 1
  // and 2 read words 2 and 3.
  return renderer ? renderer->GetTexture(texture->frames[1 + n]) : nullptr;
}

ZTextureDrawEntry* ZMaterialFrame::GetFrameEntry() const {
  ZTextureEntry* shown = GetFrameTexture(frame);
  ZRenderDraw* window = FirstRenderWindow();
  ZDrawBase* drawBase = window ? window->GetDrawBase() : nullptr;
  ZDrawEntry* entry = shown && shown->drawId && drawBase ? drawBase->GetDrawItem(shown->drawId) : nullptr;
  return entry && entry->kind == DRAWKIND_TEXTURE ? static_cast<ZTextureDrawEntry*>(entry) : nullptr;
}
