// The render window: construction, the window list, root geoms, the draw base and sizes. The frame
// and the text grid: zrenderdrawframe.cpp; the console variables: zrenderdrawconsole.cpp.
#include "engine/drawing/zrenderdraw.h"

#include <cmath>

#include "engine/camera/zcamera.h"
#include "engine/drawing/zdrawbase.h"
#include "engine/drawing/zviewbase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/system/zsysmem.h"
#include "engine/zstdlib/cconsolecommand.h"
#include "engine/zstdlib/linkreftab.h"

namespace {

constexpr int RootGeomsPerBlock = 8;
constexpr u32 DrawingColour = 0x8040F0;
constexpr int LockedReserve = 204800;  // arena bytes a lend leaves to the draw base

SORTLINKREFTAB* NewRootGeomTable() { return new SORTLINKREFTAB(RootGeomsPerBlock, 0); }

// The window list mixes window kinds, so this walks on to the first object that is a render
// window. The search includes the object passed in, so NextRenderWindow has to start from
// GetNext() or it would find the same window again.
ZRenderDraw* RenderWindowFrom(ZWindowObject* object) {
  for (; object; object = object->GetNext()) {
    if (auto* window = dynamic_cast<ZRenderDraw*>(object)) return window;
  }
  return nullptr;
}

// The record of the geom's GeomRef; null when the geom is not shown.
uword* FindRootRecord(SORTLINKREFTAB* table, ZGEOM* geom) {
  // A ref of 0 means there is nothing to look up, so the table is not searched.
  u32 ref = ZGEOM::RefOf(geom);
  return ref ? table->FindRecord(ref) : nullptr;
}

}  // namespace

ZRenderDraw::ZRenderDraw()
    : m_rootGeoms(NewRootGeomTable()), m_drawBase(new ZDrawBase()), m_ownsDrawBase(true) {
  // The base linked the window at the head; it moves in front of the first render window.
  if (SysInterface && SysInterface->GetWindowObjects() == this) {
    // Walks to the last object ahead of the first other render window, or to the list's end when
    // there is none. With the list this, A, R it ends with previous = A and at = R, giving A,
    // this, R. When a render window already follows, previous stays this and nothing moves. The
    // newest window thus becomes render window 1.
    ZWindowObject* previous = this;
    ZWindowObject* at = GetNext();
    while (at && !dynamic_cast<ZRenderDraw*>(at)) {
      previous = at;
      at = at->GetNext();
    }
    if (previous != this) {
      // Unlink before linking in again, or the list would reach this window from two places. Both
      // neighbours were saved by the walk, so the relinking does not depend on what the unlink
      // leaves in this window's own link.
      SysInterface->UnlinkWindowObject(this);
      previous->SetNext(this);
      SetNext(at);
    }
  }
  RegisterConsoleVariables();
  BuildDetailTable(GetLevelOfDetail());
}

ZRenderDraw::~ZRenderDraw() {
  // An owned draw base is deleted; a borrowed one is only released, since its owner still holds
  // it.
  if (m_ownsDrawBase) {
    delete m_drawBase;
  } else if (m_drawBase) {
    m_drawBase->Release();
  }
  delete m_rootGeoms;
  UnregisterConsoleVariables();
}

// Numbers start at 1. For n = 2 the loop steps once and stops; n below 1 or past the last render
// window gives null.
ZRenderDraw* ZRenderDraw::GetRenderWindow(int n) {
  ZRenderDraw* window = n >= 1 ? FirstRenderWindow() : nullptr;
  while (window && --n > 0) window = NextRenderWindow(window);
  return window;
}

ZRenderDraw* FirstRenderWindow() {
  return RenderWindowFrom(SysInterface ? SysInterface->GetWindowObjects() : nullptr);
}

ZRenderDraw* NextRenderWindow(ZRenderDraw* window) {
  return window ? RenderWindowFrom(window->GetNext()) : nullptr;
}

// Detail table ----------------------------------------------------------------------------------------

void ZRenderDraw::BuildDetailTable(int level) {
  static constexpr float Thresholds[DetailLevels][8] = {
      {0.5f, 1, 2, 4, 8, 16, 32, 64},
      {2, 4, 8, 16, 32, 64, 128, 256},
      {4, 8, 16, 32, 64, 128, 256, 256},
  };
  // Menus may pass any value; the options limit it the same way.
  const float* thresholds = Thresholds[level < 0 ? 0 : level >= DetailLevels ? DetailLevels - 1 : level];
  // Entry i stands for the value i + 1 and holds the index of the first threshold not below it, at
  // most 7. For entry 9 (value 10), level 0 gives 5, level 1 gives 3 and level 2 gives 2.
  for (int i = 0; i < 256; ++i) {
    int detail = 0;
    while (detail < 7 && !(float(i + 1) <= thresholds[detail])) ++detail;
    m_detailTable[i] = u8(detail);
  }
}

int ZRenderDraw::GetLevelOfDetail() { return SysInterface ? SysInterface->GetSettings().levelOfDetail : 1; }

// Draw base -------------------------------------------------------------------------------------------

void ZRenderDraw::SetDrawBase(ZDrawBase* drawBase, bool owned) {
  if (drawBase != m_drawBase) {
    if (m_ownsDrawBase) delete m_drawBase;
    m_drawBase = drawBase;
  }
  // Set even when the draw base stays the same, so a call with the current one changes only who
  // deletes it.
  m_ownsDrawBase = owned;
}

void ZRenderDraw::ReleaseViews() {
  if (m_drawBase) m_drawBase->ReleaseViewsOf(this);
  m_deviceReady = 0;
}

bool ZRenderDraw::BeginFrame() {
  if (m_drawBase && m_drawBase->NeedsGarbageFlush()) m_drawBase->Flush();
  return true;
}

void ZRenderDraw::RequestFlush() {
  if (m_drawBase) m_drawBase->RequestFlush();
}

int ZRenderDraw::GetSkinnedNodes(ZBaseGeom** out) {
  return m_drawBase ? m_drawBase->GetSkinnedNodes(out) : 0;
}

void ZRenderDraw::RestoreDrawBase() {
  if (!m_drawBase) return;
  // Stays in scope to the end of the function, so it covers Init and a view made in the loop
  // below.
  ZSysMemColour tag(DrawingColour);
  m_drawBase->Release();
  if (m_drawBase->IsActive()) return;
  m_drawBase->Init();
  // If view 0 exists after Init there is nothing to rebuild. Otherwise the first root geom added
  // creates it and the others join it.
  if (m_drawBase->GetView(0)) return;
  REFTABITER it;
  m_rootGeoms->StartLoop(&it);
  while (uword* record = m_rootGeoms->GetNextRecordNoCheck(&it)) {
    // A record whose geom is gone is passed over here, not removed; GetRootGeom does the removing.
    if (ZGEOM* geom = ZGEOM::GeomOf(u32(record[0]))) AddToFirstView(geom);
  }
}

void ZRenderDraw::ReleaseDrawBase() {
  if (m_drawBase) m_drawBase->Release();
}

void ZRenderDraw::FlushDrawBase() {
  if (m_drawBase) m_drawBase->Flush();
}

// Lends the caller most of the draw base's largest free block. The window remembers a single
// block, so UnlockDrawBaseGeomsBuffer must come before the next lend.
int ZRenderDraw::LockDrawBaseGeomsBuffer(void** out) {
  *out = nullptr;
  if (!m_drawBase) return 0;
  m_drawBase->Flush();
  m_drawBase->Flush();
  u32 largest = m_drawBase->GetLargestFree();
  // Compared before subtracting because the unsigned difference would wrap. A largest block of
  // 1048576 bytes lends 843776 (824 Kb); one of 204800 or less lends nothing, and the caller gets
  // null and 0.
  u32 size = largest > u32(LockedReserve) ? largest - LockedReserve : 0;
  void* block = size ? m_drawBase->Alloc(size) : nullptr;
  m_lockedBuffer = block;
  m_lockedSize = block ? int(size) : 0;
  *out = block;
  SysCom->SetSource(ZSRC)->Printf("ZRenderDraw::LockDrawBaseGeomsBuffer size %dKb\n", m_lockedSize / 1024);
  return m_lockedSize;
}

void ZRenderDraw::UnlockDrawBaseGeomsBuffer() {
  // Handed back with the same size it was allocated with, which is why the lend keeps
  // m_lockedSize.
  if (m_lockedBuffer && m_drawBase) m_drawBase->Free(m_lockedBuffer, u32(m_lockedSize));
  m_lockedBuffer = nullptr;
  m_lockedSize = 0;
}

ZViewBase* ZRenderDraw::CreateView(int key) {
  return m_drawBase ? m_drawBase->CreateView(this, key) : nullptr;
}

ZViewBase* ZRenderDraw::GetView(int key) { return m_drawBase ? m_drawBase->GetView(key) : nullptr; }

bool ZRenderDraw::RemoveView(ZViewBase* view) { return m_drawBase && m_drawBase->RemoveView(view); }

void ZRenderDraw::RenderViews() {
  if (!m_drawBase) return;
  m_drawBase->RenderViews(this);
  m_drawBase->PostRender(this);
}

void ZRenderDraw::ReleaseNodeDrawItem(ZBaseGeom* node) {
  if (m_drawBase) m_drawBase->ReleaseDrawItem(node);
}

void ZRenderDraw::MarkNodeDrawItemChanged(ZBaseGeom* node) {
  if (m_drawBase) m_drawBase->MarkDrawItemChanged(node);
}

void ZRenderDraw::ReleaseNodeDrawItemAlways(ZBaseGeom* node) {
  if (m_drawBase) m_drawBase->ReleaseDrawItemAlways(node);
}

// Root geoms ------------------------------------------------------------------------------------------

void ZRenderDraw::SetRootGeomTable(SORTLINKREFTAB* table) {
  // Without this test the table would be deleted and then stored again. The window owns the table
  // it is given, and null is replaced by an empty one, so the other methods use m_rootGeoms
  // unchecked.
  if (table == m_rootGeoms) return;
  delete m_rootGeoms;
  m_rootGeoms = table ? table : NewRootGeomTable();
}

// Ownership passes to the caller; the window goes on with an empty table.
SORTLINKREFTAB* ZRenderDraw::TakeRootGeomTable() {
  SORTLINKREFTAB* table = m_rootGeoms;
  m_rootGeoms = NewRootGeomTable();
  return table;
}

// Callers must have checked m_drawBase. View 0 is made on first use and covers the whole window.
void ZRenderDraw::AddToFirstView(ZGEOM* geom) {
  ZViewBase* view = m_drawBase->GetView(0);
  if (!view && (view = m_drawBase->CreateView(this, 0))) view->SetViewport({0, 0, GetWidth(), GetHeight()});
  if (view) view->AddCamera(geom);
}

void ZRenderDraw::AddRootGeom(ZGEOM* geom, float sortValue) {
  u32 ref = ZGEOM::RefOf(geom);
  // A geom already shown keeps its old sort value; ResortRootGeom is the way to change it.
  if (!ref || m_rootGeoms->FindRecord(ref)) return;
  m_rootGeoms->AddSorted(ref, sortValue, 0);
  NotifyRootGeom(geom);
  // With an inactive draw base the geom is only recorded in the table; RestoreDrawBase adds it to
  // the view later.
  if (m_drawBase && m_drawBase->IsActive()) AddToFirstView(geom);
}

// Cameras are the geoms that take a window's size.
void ZRenderDraw::NotifyRootGeom(ZGEOM* geom) {
  if (auto* camera = dynamic_cast<ZCAMERA*>(geom)) camera->SetViewportFromWindow(this);
}

std::vector<ZGEOM*> ZRenderDraw::GetRootGeoms() {
  std::vector<ZGEOM*> geoms;
  // Ends at the first ref of 0. Every GetRootGeom call walks the whole table, so the cost grows
  // with the square of the count.
  for (int n = 0; u32 ref = GetRootGeom(n); ++n) geoms.push_back(ZGEOM::GeomOf(ref));
  return geoms;
}

u32 ZRenderDraw::GetRootGeom(int n) {
  REFTABITER it;
  m_rootGeoms->StartLoop(&it);
  // Dead refs are dropped before indexing, so n counts live geoms only: with A, a dead ref and C,
  // index 1 gives C.
  while (uword* record = m_rootGeoms->GetNextRecordNoCheck(&it)) {
    if (!ZGEOM::RefAlive(u32(record[0]))) m_rootGeoms->RemoveAt(&it);
  }
  return u32(m_rootGeoms->GetAt(n));
}

float ZRenderDraw::GetRootGeomSort(int n) {
  // Called for its pruning alone, so that index n means the same geom here as in GetRootGeom.
  GetRootGeom(n);
  uword* record = n >= 0 ? m_rootGeoms->GetRecordAt(n) : nullptr;
  return record ? m_rootGeoms->GetSortValue(record) : 0.0f;
}

bool ZRenderDraw::RemoveRootGeom(ZGEOM* geom) {
  uword* record = FindRootRecord(m_rootGeoms, geom);
  if (!record) return false;
  m_rootGeoms->RemoveRecord(record);
  if (ZViewBase* view = GetView(0)) view->RemoveCamera(geom);
  return true;
}

void ZRenderDraw::ClearRootGeoms() { m_rootGeoms->Clear(); }

bool ZRenderDraw::ContainsRootGeom(ZGEOM* geom) { return FindRootRecord(m_rootGeoms, geom) != nullptr; }

bool ZRenderDraw::ResortRootGeom(ZGEOM* geom, float sortValue) {
  uword* record = FindRootRecord(m_rootGeoms, geom);
  if (!record) return false;
  m_rootGeoms->Resort(record, sortValue);
  return true;
}

bool ZRenderDraw::SaveRootGeoms(ZSaveGame* writer) {
  FlushDrawBase();
  writer->Write(m_rootGeoms);
  return true;
}

bool ZRenderDraw::LoadRootGeoms(ZLoadGame* reader) {
  FlushDrawBase();
  // Read into a separate table so that a failed load leaves the current root geoms untouched.
  SORTLINKREFTAB* table = NewRootGeomTable();
  reader->Read(table);
  if (reader->HasFailed()) {
    delete table;
    return false;
  }
  SetRootGeomTable(table);
  return true;
}

// Sizes and positions -------------------------------------------------------------------------------

void ZRenderDraw::SetSize(int width, int height) {
  m_width = width;
  m_height = height;
}

bool ZRenderDraw::GetClientSize(int* width, int* height) {
  if (width) *width = GetWidth();
  if (height) *height = GetHeight();
  return true;
}

// The cell is 5 by 6 units times the font scale, cut to whole pixels: a scale of 1.5 gives 7 by 9.
int ZRenderDraw::GetCharWidth() { return int(5.0f * m_fontSize[0]); }

int ZRenderDraw::GetCharHeight() { return int(6.0f * m_fontSize[1]); }

int ZRenderDraw::GetTextColumns() {
  int width = GetCharWidth();
  // A scale below 0.2 truncates to a width of 0, and this test then avoids dividing by it. A 640
  // pixel window with 7 pixel characters has 91 columns.
  return width > 0 ? GetWidth() / width : 0;
}

int ZRenderDraw::GetTextRows() {
  int height = GetCharHeight();
  return height > 0 ? GetHeight() / height : 0;
}

void ZRenderDraw::SetFontSize(const float size[2]) {
  auto fits = [](float scale) { return scale >= FontSizeRange.low && scale <= FontSizeRange.high; };
  // Both scales are tested before either is stored, so a bad pair changes nothing. A NaN fails the
  // comparisons and is refused too.
  if (!fits(size[0]) || !fits(size[1])) {
    SysCom->SetSource(ZSRC)->Printf("Error: Font size must be from %g to %g", FontSizeRange.low,
                                    FontSizeRange.high);
    return;
  }
  m_fontSize[0] = size[0];
  m_fontSize[1] = size[1];
  // The column and row counts follow from the font size, so a grid made for the old size cannot be
  // kept.
  FreeTextGrid();
}

void ZRenderDraw::GetFontSize(float size[2]) {
  size[0] = m_fontSize[0];
  size[1] = m_fontSize[1];
}

void ZRenderDraw::GetCursorPos(s32 position[2]) {
  position[0] = m_cursorPos[0];
  position[1] = m_cursorPos[1];
}

void ZRenderDraw::GetCursorPos3(s32 position[3]) {
  GetCursorPos(position);
  position[2] = 0;
}

void ZRenderDraw::SnapToPixels(float position[2]) {
  float width = float(GetWidth()), height = float(GetHeight());
  // Positions are fractions of the window. At width 640, 0.3333 is pixel 213.3, cut to 213 and
  // returned as 0.3328. A window without size leaves the position as it is.
  if (width > 0.0f) position[0] = std::trunc(width * position[0]) / width;
  if (height > 0.0f) position[1] = std::trunc(height * position[1]) / height;
}

s32 ZRenderDraw::SetRedrawFlag(s32 value) {
  // The old value is returned so that a caller can put it back afterwards.
  s32 previous = m_redrawFlag;
  m_redrawFlag = value;
  return previous;
}

void ZRenderDraw::DrawMemoryDisplay() { ShowMemoryDisplay(SysMem ? SysMem->GetReadout() : nullptr, 8192); }
