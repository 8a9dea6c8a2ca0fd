#include "engine/drawing/zrenderdraw.h"

#include "engine/drawing/zdrawbase.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/linkreftab.h"

namespace {

constexpr int RootGeomRecords = 8;
constexpr int SortBeforeEqual = 0;

ZEngineDataBase* DataBase() { return SysInterface ? SysInterface->GetEngine() : nullptr; }

ZRenderDraw* RenderWindowFrom(ZWindowObject* object) {
  for (; object; object = object->GetNext()) {
    if (auto* window = dynamic_cast<ZRenderDraw*>(object)) return window;
  }
  return nullptr;
}

}  // namespace

ZRenderDraw::ZRenderDraw()
    : m_drawBase(new ZDrawBase()), m_rootGeoms(new SORTLINKREFTAB(RootGeomRecords, 0)) {
  // Render windows stand behind the window objects already there, which keep the window's messages
  // and the mouse.
  ZWindowObject* head = SysInterface ? SysInterface->GetWindowObjects() : nullptr;
  if (head != this || !GetNext()) return;
  SysInterface->UnlinkWindowObject(this);
  ZWindowObject* last = SysInterface->GetWindowObjects();
  while (last->GetNext()) last = last->GetNext();
  last->SetNext(this);
  SetNext(nullptr);
}

ZRenderDraw::~ZRenderDraw() {
  delete m_rootGeoms;
  delete m_drawBase;
}

void ZRenderDraw::RequestFlush() {
  if (m_drawBase) m_drawBase->RequestFlush();
}

void ZRenderDraw::RestoreDrawBase() {
  m_drawBase->Release();
  if (!m_drawBase->IsActive()) m_drawBase->Init();
}

void ZRenderDraw::ReleaseDrawBase() { m_drawBase->Release(); }

void ZRenderDraw::FlushDrawBase() { m_drawBase->Flush(); }

void ZRenderDraw::SetRootGeomTable(SORTLINKREFTAB* table) {
  if (table == m_rootGeoms) return;
  delete m_rootGeoms;
  m_rootGeoms = table;
}

void ZRenderDraw::AddRootGeom(ZGEOM* geom, float sortValue) {
  ZEngineDataBase* database = DataBase();
  u32 ref = database && geom ? database->RefFromGeom(geom) : 0;
  if (!ref || !m_rootGeoms || m_rootGeoms->Contains(ref)) return;
  m_rootGeoms->AddSorted(ref, sortValue, SortBeforeEqual);
}

u32 ZRenderDraw::GetRootGeom(int index) {
  if (!m_rootGeoms) return 0;
  ZEngineDataBase* database = DataBase();
  REFTABITER it;
  m_rootGeoms->StartLoop(&it);
  while (uword* record = m_rootGeoms->GetNextRecordNoCheck(&it)) {
    if (!database || !database->GeomFromRef(s32(record[0]))) m_rootGeoms->RemoveAt(&it);
  }
  return index >= 0 && index < m_rootGeoms->GetCount() ? u32(m_rootGeoms->GetAt(index)) : 0;
}

ZRenderDraw* FirstRenderWindow() { return RenderWindowFrom(SysInterface ? SysInterface->GetWindowObjects() : nullptr); }

ZRenderDraw* NextRenderWindow(ZRenderDraw* window) { return window ? RenderWindowFrom(window->GetNext()) : nullptr; }
