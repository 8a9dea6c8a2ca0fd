#include "engine/drawing/zrenderdraw.h"

#include <algorithm>

#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zsysinterface.h"

ZRenderDraw* ZRenderDraw::GetRenderWindow(int n) {
  if (!SysInterface || n < 1) return nullptr;
  for (ZWindowObject* object = SysInterface->GetWindowObjects(); object; object = object->GetNext()) {
    auto* window = dynamic_cast<ZRenderDraw*>(object);
    if (window && --n == 0) return window;
  }
  return nullptr;
}

ZRenderDraw::RootGeom* ZRenderDraw::FindRoot(u32 ref) {
  auto found =
      std::find_if(m_roots.begin(), m_roots.end(), [ref](const RootGeom& root) { return root.ref == ref; });
  return found == m_roots.end() ? nullptr : &*found;
}

void ZRenderDraw::SortRoots() {
  std::stable_sort(m_roots.begin(), m_roots.end(),
                   [](const RootGeom& a, const RootGeom& b) { return a.sortValue < b.sortValue; });
}

void ZRenderDraw::AddRootGeom(ZGEOM* geom, s32 sortValue) {
  u32 ref = ZGEOM::RefOf(geom);
  if (!ref) return;
  if (RootGeom* root = FindRoot(ref)) {
    root->sortValue = sortValue;
  } else {
    m_roots.push_back({ref, sortValue});
  }
  SortRoots();
}

bool ZRenderDraw::RemoveRootGeom(ZGEOM* geom) {
  u32 ref = ZGEOM::RefOf(geom);
  auto kept =
      std::remove_if(m_roots.begin(), m_roots.end(), [ref](const RootGeom& root) { return root.ref == ref; });
  bool found = kept != m_roots.end();
  m_roots.erase(kept, m_roots.end());
  return ref && found;
}

bool ZRenderDraw::HasRootGeom(ZGEOM* geom) {
  u32 ref = ZGEOM::RefOf(geom);
  return ref && FindRoot(ref);
}

bool ZRenderDraw::SetRootGeomSort(ZGEOM* geom, s32 sortValue) {
  RootGeom* root = FindRoot(ZGEOM::RefOf(geom));
  if (!root) return false;
  root->sortValue = sortValue;
  SortRoots();
  return true;
}

std::vector<ZGEOM*> ZRenderDraw::GetRootGeoms() {
  std::vector<ZGEOM*> geoms;
  std::erase_if(m_roots, [](const RootGeom& root) { return !ZGEOM::RefAlive(root.ref); });
  for (const RootGeom& root : m_roots) geoms.push_back(ZGEOM::GeomOf(root.ref));
  return geoms;
}

bool ZRenderDraw::GetClientSize(int* width, int* height) {
  if (width) *width = GetWidth();
  if (height) *height = GetHeight();
  return true;
}
