#include "engine/drawing/zviewbase.h"

#include "engine/drawing/zrenderdraw.h"

ZViewBase::ZViewBase(ZRenderDraw* window, ZDrawBase* drawBase, u32 index, u32 key)
    : m_window(window), m_drawBase(drawBase), m_index(index), m_key(key) {
  if (window) m_viewport = {0, 0, window->GetWidth(), window->GetHeight()};
}
