#include "engine/drawing/zrenderdraw.h"

#include <algorithm>

#include "engine/drawing/zdrawbase.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zsysinterface.h"

namespace {

ZRenderDraw* RenderWindowFrom(ZWindowObject* object) {
  for (; object; object = object->GetNext()) {
    if (auto* window = dynamic_cast<ZRenderDraw*>(object)) return window;
  }
  return nullptr;
}

}  // namespace

ZRenderDraw::ZRenderDraw() : m_drawBase(new ZDrawBase()) {
  // The base linked the window at the head; it moves in front of the first render window.
  if (!SysInterface || SysInterface->GetWindowObjects() != this) return;
  ZWindowObject* previous = this;
  ZWindowObject* at = GetNext();
  while (at && !dynamic_cast<ZRenderDraw*>(at)) {
    previous = at;
    at = at->GetNext();
  }
  if (previous == this) return;
  SysInterface->UnlinkWindowObject(this);
  previous->SetNext(this);
  SetNext(at);
}

ZRenderDraw::~ZRenderDraw() { delete m_drawBase; }

ZRenderDraw* ZRenderDraw::GetRenderWindow(int n) {
  if (!SysInterface || n < 1) return nullptr;
  for (ZWindowObject* object = SysInterface->GetWindowObjects(); object; object = object->GetNext()) {
    auto* window = dynamic_cast<ZRenderDraw*>(object);
    if (window && --n == 0) return window;
  }
  return nullptr;
}

// Root geoms ----------------------------------------------------------------------------------------

ZRenderDraw::RootGeom* ZRenderDraw::FindRoot(u32 ref) {
  auto found =
      std::find_if(m_roots.begin(), m_roots.end(), [ref](const RootGeom& root) { return root.ref == ref; });
  return found == m_roots.end() ? nullptr : &*found;
}

void ZRenderDraw::SortRoots() {
  std::stable_sort(m_roots.begin(), m_roots.end(),
                   [](const RootGeom& a, const RootGeom& b) { return a.sortValue < b.sortValue; });
}

void ZRenderDraw::DropGoneRoots() {
  std::erase_if(m_roots, [](const RootGeom& root) { return !ZGEOM::RefAlive(root.ref); });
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
  DropGoneRoots();
  std::vector<ZGEOM*> geoms;
  for (const RootGeom& root : m_roots) geoms.push_back(ZGEOM::GeomOf(root.ref));
  return geoms;
}

u32 ZRenderDraw::GetRootGeom(int index) {
  DropGoneRoots();
  return index >= 0 && size_t(index) < m_roots.size() ? m_roots[size_t(index)].ref : 0;
}

s32 ZRenderDraw::GetRootGeomSort(int index) {
  DropGoneRoots();
  return index >= 0 && size_t(index) < m_roots.size() ? m_roots[size_t(index)].sortValue : 0;
}

ZRootGeomTable* ZRenderDraw::TakeRootGeomTable() {
  auto* table = new ZRootGeomTable{std::move(m_roots)};
  m_roots.clear();
  return table;
}

void ZRenderDraw::SetRootGeomTable(ZRootGeomTable* table) {
  m_roots = table ? std::move(table->entries) : std::vector<RootGeom>();
  delete table;
}

void ZRenderDraw::SaveRootGeoms(ZSaveGame* writer) {
  FlushDrawBase();
  writer->Write(u32(m_roots.size()));
  for (const RootGeom& root : m_roots) writer->Write(root.ref)->Write(float(root.sortValue));
}

bool ZRenderDraw::LoadRootGeoms(ZLoadGame* reader) {
  FlushDrawBase();
  u32 count = 0;
  reader->Read(&count);
  std::vector<RootGeom> roots;
  // A damaged count ends at the buffer's end, where every read fails.
  for (u32 i = 0; i < count && !reader->HasFailed(); ++i) {
    u32 ref = 0;
    float sortValue = 0.0f;
    reader->Read(&ref);
    reader->Read(&sortValue);
    // Sort values are whole numbers kept as floats; anything else is damage.
    if (!(sortValue >= -2147483648.0f && sortValue < 2147483648.0f)) return false;
    roots.push_back({ref, s32(sortValue)});
  }
  if (reader->HasFailed()) return false;
  m_roots = std::move(roots);
  SortRoots();
  return true;
}

// Draw base -----------------------------------------------------------------------------------------

void ZRenderDraw::RequestFlush() {
  if (m_drawBase) m_drawBase->RequestFlush();
}

void ZRenderDraw::RestoreDrawBase() {
  m_drawBase->Release();
  if (!m_drawBase->IsActive()) m_drawBase->Init();
}

void ZRenderDraw::ReleaseDrawBase() { m_drawBase->Release(); }

void ZRenderDraw::FlushDrawBase() { m_drawBase->Flush(); }

bool ZRenderDraw::GetClientSize(int* width, int* height) {
  if (width) *width = GetWidth();
  if (height) *height = GetHeight();
  return true;
}

ZRenderDraw* FirstRenderWindow() {
  return RenderWindowFrom(SysInterface ? SysInterface->GetWindowObjects() : nullptr);
}

ZRenderDraw* NextRenderWindow(ZRenderDraw* window) {
  return window ? RenderWindowFrom(window->GetNext()) : nullptr;
}
