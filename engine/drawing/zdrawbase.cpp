#include "engine/drawing/zdrawbase.h"

#include <algorithm>

#include "engine/drawing/zviewbase.h"
#include "engine/zstdlib/zmalloc.h"

ZDrawBase::~ZDrawBase() {
  for (View& view : m_views) delete view.view;
}

void ZDrawBase::Release() { m_active = false; }

void* ZDrawBase::Alloc(u32 size) { return EngineAlloc(size); }

void ZDrawBase::Free(void* block, u32) { EngineFree(block); }

ZViewBase* ZDrawBase::CreateView(ZRenderDraw* window, int key) {
  RequestFlush();
  ZViewBase* view = CreateViewObject(window, int(m_views.size()), key);
  if (view) m_views.push_back({view, window, key});
  return view;
}

ZViewBase* ZDrawBase::GetView(int key) {
  if (key == 0) return m_views.empty() ? nullptr : m_views.front().view;
  auto found =
      std::find_if(m_views.begin(), m_views.end(), [key](const View& view) { return view.key == key; });
  return found == m_views.end() ? nullptr : found->view;
}

bool ZDrawBase::RemoveView(ZViewBase* view) {
  Flush();
  auto found =
      std::find_if(m_views.begin(), m_views.end(), [view](const View& each) { return each.view == view; });
  if (found == m_views.end()) return false;
  delete found->view;
  m_views.erase(found);
  RequestFlush();
  return true;
}

void ZDrawBase::ReleaseViewsOf(ZRenderDraw* window) {
  for (auto it = m_views.begin(); it != m_views.end();) {
    if (it->window != window) {
      ++it;
      continue;
    }
    delete it->view;
    it = m_views.erase(it);
  }
  Flush();
}
