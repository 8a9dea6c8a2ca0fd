/*
 * Gives draw-base tests a window whose views log each call they get, and writes the primitive and
 * light records those tests draw. The fixture's constructor empties the shared call list, installs
 * the renderer with its primitive buffer, then initialises the draw base. A view holds its own
 * record array only from Begin to End, so it can retire or take back records only in between.
 * Buffer records are appended at primEnd, which only grows, and are known by their byte offsets.
 */
#include "tests/drawing/drawbasetestsupport.h"

#include <cstring>

#include "engine/drawing/zprimheader.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/zstdlib/zlittleendian.h"
#include "engine/zstdlib/zmalloc.h"

// A room is a group (type bit 0x100000): its children leave it, rooms and all, when it goes.
ZGEOM_CLASSINFO(LitRoom, "ZROOM", 0x107F45, 0);

std::vector<std::string> g_viewCalls;

// Recording view ------------------------------------------------------------------------------------

RecordingDrawView::~RecordingDrawView() = default;

void RecordingDrawView::Begin() {
  Note("Begin");
  // View 0 tags its pages 1, view 1 tags them 2; the tag is one byte.
  m_records = std::make_unique<ZDrawArray<ViewRecord>>(GetDrawBase()->GetPagePool(), u8(GetViewIndex() + 1));
}

void RecordingDrawView::End() {
  Note("End");
  // The check lets End run on a view that has not begun.
  if (m_records) m_records->Clear();
  m_records.reset();
}

bool RecordingDrawView::RenderPass(int pass) {
  Note("RenderPass " + std::to_string(pass));
  // With passes at 3, passes 0 and 1 answer true and pass 2 answers false.
  return pass + 1 < passes;
}

void RecordingDrawView::Flush() {
  Note("Flush");
  cameras.clear();
}

void* RecordingDrawView::GetDrawEntry(u32 id) {
  // Only the low 12 bits count, so ids 0x5 and 0x1005 share one record. The pointer stays good
  // until that record is erased.
  auto found = entries.find(id & 0xFFF);
  return found == entries.end() ? nullptr : &found->second;
}

u8 RecordingDrawView::GetEntryLevel(u32 id) {
  auto found = entries.find(id & 0xFFF);
  return found == entries.end() ? 255 : found->second;
}

void RecordingDrawView::ReleaseEntry(ZDrawEntry* entry) {
  ++released;
  m_records->Free(entry);
}

ViewRecord* RecordingDrawView::RetireOwnRecord() {
  ViewRecord* record = m_records->New();
  GetDrawBase()->RetireEntry(record);
  return record;
}

// Fixture ---------------------------------------------------------------------------------------------

DrawBaseTest::DrawBaseTest(u32 nodes) : GeomTest(nodes) {
  // The list is global and would otherwise carry calls over from the test before.
  g_viewCalls.clear();
  system->SetEngineRunning(true);
  system->InstallRenderer(&renderer);
  primBuffer = static_cast<u8*>(EngineAlloc(PrimBufferBytes));
  memset(primBuffer, 0, PrimBufferBytes);
  StoreLE32(primBuffer + 4, PrimBufferBytes);
  renderer.SetPrimBuffer(primBuffer, PrimBufferBytes);
  window = std::make_unique<ZRenderDraw>();
  drawBase = new TestDrawBase();
  window->SetDrawBase(drawBase, true);
  // An arena of 1 MB holds what the tests make and keeps them quick.
  drawBase->SetMemorySize(1 << 20);
  drawBase->Init();
}

DrawBaseTest::~DrawBaseTest() {
  window.reset();
  system->InstallRenderer(nullptr);
}

u32 DrawBaseTest::AddPrimChain(const std::vector<PrimSpec>& records) {
  // primEnd starts at 64, so 0 is never a real offset and can mean an empty chain.
  u32 first = records.empty() ? 0 : primEnd;
  for (size_t i = 0; i < records.size(); ++i) {
    using R = ZPrimRecord;
    u8* record = primBuffer + primEnd;
    R::Put<u16>(record, R::TypeAt, records[i].type);
    R::Put<u32>(record, R::VisibleAt, records[i].visible);
    R::Put<u32>(record, R::AnimatedAt, records[i].animated);
    R::Put<u32>(record, R::MaterialWordAt, records[i].flags);
    record[R::LodMaskAt] = 0xFF;
    primEnd += PrimRecordBytes;
    // primEnd has already moved on, so it is the next record's offset: two records from 64 link 64
    // to 128, and 128 to 0.
    R::Put<u32>(record, R::NextAt, i + 1 < records.size() ? primEnd : 0);
  }
  return first;
}

u32 DrawBaseTest::AddLightRecord(const ZLightRecord& light) {
  static_assert(sizeof light <= PrimRecordBytes, "a light record fits a test record");
  memcpy(primBuffer + primEnd, &light, sizeof light);
  const u32 offset = primEnd;
  primEnd += PrimRecordBytes;
  return offset;
}

ZGEOM* DrawBaseTest::AddDrawable(const char* name, ZGEOM* parent) {
  ZGEOM* geom = Add(name, "RecordingGeom", parent);
  geom->GetNode()->SetPrimitive(AddPrimChain({PrimSpec{}}));
  return geom;
}

void DrawBaseTest::DiscardAll() {
  for (int kind = 0; kind < ZDrawBase::ARRAY_MATRICES; ++kind) {
    ZDrawArrayBase* array = drawBase->GetDrawArray(ZDrawBase::ArrayKind(kind));
    std::vector<void*> entries(array->GetCount());
    // The loop walks a copy of the pointers, so it does not depend on what discarding does to the
    // array.
    array->Enumerate(entries.data());
    for (void* entry : entries) {
      auto* record = static_cast<ZDrawEntry*>(entry);
      if (record->IsInUse()) drawBase->Discard(record);
    }
  }
  drawBase->RenderViews(window.get());
  drawBase->CollectGarbage(0, Frame());
}
