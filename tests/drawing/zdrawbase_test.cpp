// The draw base: draw ids, the garbage ring and its collection, the views it drives through a frame,
// the flush and the lifecycle.
#include "engine/drawing/zdrawbase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/drawing/zviewbase.h"
#include "tests/drawing/drawbasetestsupport.h"

namespace {

using Calls = std::vector<std::string>;

// Draw ids ---------------------------------------------------------------------------------------------

TEST_F(DrawBaseTest, DrawIdsStartAtOneAndAFreedIdIsTheNextIssued) {
  ZDrawEntry* a = drawBase->NewPrimInstEntry();
  ZDrawEntry* b = drawBase->NewPrimInstEntry();
  EXPECT_EQ(drawBase->AllocDrawId(a), 1);
  EXPECT_EQ(drawBase->AllocDrawId(b), 2);
  // One entry may hold several ids: a has both 1 and 3.
  EXPECT_EQ(drawBase->AllocDrawId(a), 3);
  EXPECT_EQ(drawBase->GetDrawItem(2), b);
  // 0x1002 & 0xFFF is 2, so the bits above the id do not disturb the lookup.
  EXPECT_EQ(drawBase->GetDrawItem(0x1002), b) << "only the low 12 bits name the id";
  drawBase->FreeDrawId(2);
  EXPECT_EQ(drawBase->GetDrawItem(2), nullptr);
  EXPECT_EQ(drawBase->GetDrawIdsInUse(), 2);
  EXPECT_EQ(drawBase->AllocDrawId(b), 2);
  // Id 2 was issued again, so all three are in use and each must be freed once.
  for (u32 id : {1u, 2u, 3u}) drawBase->FreeDrawId(id);
  drawBase->FreePrimInstEntry(static_cast<ZPrimInstEntry*>(a));
  drawBase->FreePrimInstEntry(static_cast<ZPrimInstEntry*>(b));
}

TEST_F(DrawBaseTest, TheIdAfter4095InUseIsFatalAndIdZeroIsNeverIssued) {
  ZDrawEntry* entry = drawBase->NewPrimInstEntry();
  // Starting at 1 leaves out id 0, so MaxDrawIds - 1 ids are issued and the table is full
  // afterwards.
  for (int i = 1; i < ZDrawBase::MaxDrawIds; ++i) ASSERT_EQ(drawBase->AllocDrawId(entry), i);
  {
    ScopedFatalHook hook;
    EXPECT_CHECK_FAILS(drawBase->AllocDrawId(entry), "idLeft");
  }
  // This hook counts the failure and lets the call go on, which makes the return value 0 visible.
  // The first hook sits in its own block so that it is gone by now.
  ScopedFatalHook counting(ScopedFatalHook::Count);
  EXPECT_EQ(drawBase->AllocDrawId(entry), 0) << "with a hook that returns, no id";
  EXPECT_EQ(counting.calls(), 1);
  // With every other id taken, 7 is the only one that can be issued.
  drawBase->FreeDrawId(7);
  EXPECT_EQ(drawBase->AllocDrawId(entry), 7) << "a freed id can be had again";
  for (int i = 1; i < ZDrawBase::MaxDrawIds; ++i) drawBase->FreeDrawId(u32(i));
  EXPECT_EQ(drawBase->GetDrawIdsInUse(), 0);
  drawBase->FreePrimInstEntry(static_cast<ZPrimInstEntry*>(entry));
}

TEST_F(DrawBaseTest, FreeingAnIdThatIsNotInUseIsAFailedCheck) {
  ScopedFatalHook hook;
  // Id 0 is never issued and 5 has not been issued yet. Both fail the same check.
  EXPECT_CHECK_FAILS(drawBase->FreeDrawId(0), "inUse");
  EXPECT_CHECK_FAILS(drawBase->FreeDrawId(5), "inUse");
}

// Garbage ring -------------------------------------------------------------------------------------------

TEST_F(DrawBaseTest, ADiscardedRecordStaysForTheFrameOfItsDiscardAndSevenMore) {
  ZGEOM* lamp = Add("lamp");
  ZLightEntry* light = drawBase->AcquireLight(lamp->GetNode());
  ASSERT_NE(light, nullptr);
  // The id is noted now because the collector sets the node's id back to 0 when it releases the
  // record.
  u16 id = lamp->GetNode()->GetDrawId();
  drawBase->DiscardLight(light);
  EXPECT_EQ(drawBase->GetPendingGarbage(), 1);
  // Age 0 is the frame of the discard itself. The record outlasts KeptFrames runs of the frame and
  // goes in the one after them.
  for (u32 age = 0; age < ZDrawBase::KeptFrames; ++age) {
    RunFrame();
    ASSERT_EQ(drawBase->GetPendingGarbage(), 1) << "age " << age;
    NextFrame();
  }
  RunFrame();
  EXPECT_EQ(drawBase->GetPendingGarbage(), 0);
  // Releasing the record also empties its array slot, its entry in the id table and the id kept in
  // the node.
  EXPECT_EQ(Count(ZDrawBase::ARRAY_LIGHTS), 0);
  EXPECT_EQ(drawBase->GetDrawItem(id), nullptr);
  EXPECT_EQ(lamp->GetNode()->GetDrawId(), 0);
}

TEST_F(DrawBaseTest, ARecordTouchedAgainIsSkippedByTheCollectorAndKeepsItsId) {
  ZGEOM* lamp = Add("lamp");
  ZLightEntry* light = drawBase->AcquireLight(lamp->GetNode());
  u16 id = lamp->GetNode()->GetDrawId();
  drawBase->DiscardLight(light);
  EXPECT_TRUE(light->IsInRing());
  // The node still leads to its discarded record, so acquiring revives that one and does not make
  // a second.
  EXPECT_EQ(drawBase->AcquireLight(lamp->GetNode()), light);
  EXPECT_FALSE(light->IsInRing()) << "touching takes it out of the ring";
  EXPECT_TRUE(light->IsInUse());
  // The frame given is 100 ahead, far past the age at which waiting records go. Only having left
  // the ring can save this one.
  drawBase->CollectGarbage(0, Frame() + 100);
  EXPECT_EQ(drawBase->GetPendingGarbage(), 0);
  EXPECT_EQ(drawBase->GetDrawItem(id), light);
  EXPECT_EQ(Count(ZDrawBase::ARRAY_LIGHTS), 1);
  DiscardAll();
}

s64 g_cycles = 0;
// Each reading moves the clock on by 100, so the time the collector measures depends only on how
// often it looks. The counter is not reset, and only differences between readings matter.
s64 TestClock() { return g_cycles += 100; }

TEST_F(DrawBaseTest, TheBudgetStopsTheCollectorOnlyWhileFewRecordsWait) {
  drawBase->SetCycleClock(&TestClock);
  auto retire = [&](int count) {
    for (int i = 0; i < count; ++i) drawBase->RetireEntry(drawBase->NewPrimInstEntry());
  };
  NextFrame();
  retire(10);
  // The readings after the start give 100, 200 and 300 cycles. The first two are within 250, so
  // two of the ten records are released.
  drawBase->CollectGarbage(250, Frame());
  EXPECT_EQ(drawBase->GetPendingGarbage(), 8) << "two records within 250 cycles";
  // CollectAbove + 18 records now wait. Eighteen go regardless of the budget, then two more within
  // it, which leaves CollectAbove - 2.
  retire(ZDrawBase::CollectAbove + 10);
  drawBase->CollectGarbage(250, Frame());
  EXPECT_EQ(drawBase->GetPendingGarbage(), ZDrawBase::CollectAbove - 2)
      << "above the limit the budget does not count; below it two more fit";
  // A budget of 0 means no budget at all: everything goes, although fewer than CollectAbove
  // records wait.
  drawBase->CollectGarbage(0, Frame());
  EXPECT_EQ(drawBase->GetPendingGarbage(), 0);
  EXPECT_EQ(Count(ZDrawBase::ARRAY_PRIMINSTS), 0);
}

TEST_F(DrawBaseTest, ADiscardAboveTheLimitReleasesWhatWasDiscardedBeforeThisFrame) {
  // These fill the ring exactly to the limit, so the one discard after NextFrame is what exceeds
  // it.
  for (int i = 0; i < ZDrawBase::CollectAbove; ++i) drawBase->RetireEntry(drawBase->NewPrimInstEntry());
  NextFrame();
  drawBase->Discard(drawBase->NewPrimInstEntry());
  EXPECT_EQ(drawBase->GetPendingGarbage(), 1) << "only this frame's record stays";
  // The ring is far below the limit again, so this discard only adds its record.
  drawBase->Discard(drawBase->NewPrimInstEntry());
  EXPECT_EQ(drawBase->GetPendingGarbage(), 2);
  DiscardAll();
}

TEST_F(DrawBaseTest, AFullRingReleasesThisFramesRecordsRatherThanOverwrite) {
  // All of these belong to the current frame, so there are no older records to make room with. The
  // ring has to release some of them early to stay below RingSlots.
  for (int i = 0; i < ZDrawBase::RingSlots + 5; ++i) drawBase->RetireEntry(drawBase->NewPrimInstEntry());
  EXPECT_LT(drawBase->GetPendingGarbage(), ZDrawBase::RingSlots);
  drawBase->CollectGarbage(0, Frame());
  // A record overwritten in the ring would never be released and would still be counted here.
  EXPECT_EQ(Count(ZDrawBase::ARRAY_PRIMINSTS), 0) << "every record was released exactly once";
}

TEST_F(DrawBaseTest, AViewsOwnRecordsGoBackToThatView) {
  drawBase->CreateView(window.get(), 3);
  RecordingDrawView* view = View(3);
  // The view's records go through the same ring as the others, but the collector hands them back
  // to the view, which counts them in released.
  view->RetireOwnRecord();
  view->RetireOwnRecord();
  drawBase->CollectGarbage(0, Frame());
  EXPECT_EQ(view->released, 2);
}

TEST_F(DrawBaseTest, ManyWaitingRecordsFlushTheNextFrame) {
  // This clears any request left from the set-up, so the checks below see only what the test
  // itself asks for.
  drawBase->Flush();
  EXPECT_FALSE(drawBase->NeedsGarbageFlush());
  drawBase->RequestFlush();
  EXPECT_TRUE(drawBase->NeedsGarbageFlush());
  drawBase->Flush();
  // One record short of FlushFrom must not ask for a flush. The next one reaches the limit.
  for (int i = 0; i < ZDrawBase::FlushFrom - 1; ++i) drawBase->RetireEntry(drawBase->NewPrimInstEntry());
  EXPECT_FALSE(drawBase->NeedsGarbageFlush());
  drawBase->RetireEntry(drawBase->NewPrimInstEntry());
  EXPECT_TRUE(drawBase->NeedsGarbageFlush());
  EXPECT_TRUE(log.Contains("NOTIFY: Flushing due garbage count 1aab"));
  // The test does not call Flush here: BeginFrame sees the request, and the flush empties the ring
  // and clears it.
  window->BeginFrame();
  EXPECT_EQ(drawBase->GetPendingGarbage(), 0) << "the window's frame flushed";
  EXPECT_FALSE(drawBase->NeedsGarbageFlush());
}

// Views --------------------------------------------------------------------------------------------------

TEST_F(DrawBaseTest, ViewsAreFoundByKeyAndKeyZeroIsTheFirst) {
  ZViewBase* a = drawBase->CreateView(window.get(), 7);
  ZViewBase* b = drawBase->CreateView(window.get(), 9);
  // Key 0 is no key of its own but stands for the first view in the list.
  EXPECT_EQ(drawBase->GetView(0), a) << "even though no view was made with key 0";
  EXPECT_EQ(drawBase->GetView(9), b);
  EXPECT_EQ(drawBase->GetView(8), nullptr);
  EXPECT_EQ(a->GetViewIndex(), 0u);
  EXPECT_EQ(b->GetViewIndex(), 1u);
  // Each recorded call starts with the view's index, not with its key.
  EXPECT_EQ(g_viewCalls, (Calls{"0:Begin", "1:Begin"})) << "views of an active draw base begin at once";
  EXPECT_TRUE(drawBase->NeedsGarbageFlush()) << "a new view asks for a flush";
}

TEST_F(DrawBaseTest, ARemovedViewFreesItsSlotForTheNextView) {
  ZViewBase* a = drawBase->CreateView(window.get(), 1);
  ZViewBase* b = drawBase->CreateView(window.get(), 2);
  ZViewBase* c = drawBase->CreateView(window.get(), 3);
  // The Begin calls are dropped so that only what RemoveView causes is looked at.
  g_viewCalls.clear();
  EXPECT_TRUE(drawBase->RemoveView(a));
  EXPECT_EQ(std::count(g_viewCalls.begin(), g_viewCalls.end(), "0:Flush"), 1) << "flushed before it left";
  EXPECT_EQ(g_viewCalls.back(), "0:End");
  // A view's place in the list and its index are two things. c moves to place 0, while the freed
  // index 0 goes to the next view made.
  EXPECT_EQ(drawBase->GetViewAt(0), c) << "the last view took the hole";
  EXPECT_EQ(drawBase->GetViewAt(1), b);
  EXPECT_EQ(drawBase->CreateView(window.get(), 4)->GetViewIndex(), 0u);
  // This view was constructed directly and never entered in the draw base's list, so RemoveView
  // has nothing to remove and answers false.
  RecordingDrawView stranger(window.get(), drawBase, 5, 5);
  EXPECT_FALSE(drawBase->RemoveView(&stranger));
}

TEST_F(DrawBaseTest, AThirtyThirdViewIsFatal) {
  // The keys start at 1, because key 0 would mean the first view.
  for (int i = 0; i < ZDrawBase::MaxViews; ++i) ASSERT_NE(drawBase->CreateView(window.get(), i + 1), nullptr);
  ScopedFatalHook hook;
  EXPECT_CHECK_FAILS(drawBase->CreateView(window.get(), 99), "index < MaxViews");
}

TEST_F(DrawBaseTest, TheViewsOfOneWindowAreReleasedAndSizedAlone) {
  ZRenderDraw other;
  drawBase->CreateView(window.get(), 1);
  drawBase->CreateView(&other, 2);
  drawBase->CreateView(window.get(), 3);
  // Only the view on the other window takes the new size. View 1 keeps the width of its own
  // window.
  drawBase->SetViewportOf(&other, 320, 200);
  EXPECT_EQ(View(2)->GetViewport().right, 320);
  EXPECT_EQ(View(1)->GetViewport().right, window->GetWidth());
  drawBase->ReleaseViewsOf(window.get());
  EXPECT_EQ(drawBase->GetViewCount(), 1);
  // Only the view with key 2 is left, so it is now the first one as well.
  EXPECT_EQ(drawBase->GetView(0), drawBase->GetView(2));
}

TEST_F(DrawBaseTest, AFrameRunsTheWindowsViewsInOrderWhileAnyWantsAnotherPass) {
  ZRenderDraw other;
  drawBase->CreateView(window.get(), 1);
  drawBase->CreateView(&other, 2);
  drawBase->CreateView(window.get(), 3);
  // One view that wants a second pass is enough: view 0 is run through pass 1 too, as the list
  // below shows.
  View(3)->passes = 2;
  g_viewCalls.clear();
  drawBase->RenderViews(window.get());
  // Each step goes through all views concerned before the next begins. View 1 belongs to the other
  // window and takes part only in OnFrameUpdate. The skinned keys are marked before the first pass
  // and restored after the last, so they stay marked throughout all passes.
  EXPECT_EQ(g_viewCalls, (Calls{"0:RenderCameras", "2:RenderCameras", "0:UpdateEntries", "2:UpdateEntries",
                                "0:OnFrameUpdate", "1:OnFrameUpdate", "2:OnFrameUpdate", "0:MarkSkinnedKeys",
                                "2:MarkSkinnedKeys", "0:RenderPass 0", "2:RenderPass 0", "0:RenderPass 1",
                                "2:RenderPass 1", "0:RestoreSkinnedKeys", "2:RestoreSkinnedKeys"}));
  EXPECT_FALSE(drawBase->IsRendering());
}

TEST_F(DrawBaseTest, TheViewsReportTheirStatisticsOnlyWhileDebugTextIsShown) {
  drawBase->CreateView(window.get(), 1);
  g_viewCalls.clear();
  drawBase->PostRender(window.get());
  EXPECT_TRUE(g_viewCalls.empty());
  system->EnableDebugOptions();
  window->PrintAt(0, 0, "x");
  drawBase->PostRender(window.get());
  EXPECT_EQ(g_viewCalls, (Calls{"0:AddFrameStatistics"}));
}

TEST_F(DrawBaseTest, CameraDistanceAndLevelComeFromTheViewsThatHoldTheId) {
  drawBase->CreateView(window.get(), 1);
  drawBase->CreateView(window.get(), 2);
  ZGEOM* lamp = Add("lamp");
  lamp->SetPos({100, 0, 0});
  drawBase->AcquireLight(lamp->GetNode());
  u16 id = lamp->GetNode()->GetDrawId();
  // Without a view that holds the id the distance is a huge value, so the nearest-view search has
  // a start that real distances fall below. The level is 0 in that case.
  EXPECT_GT(drawBase->GetCameraDistance(id), 1e18f) << "no view holds it";
  EXPECT_EQ(drawBase->GetMinViewLevel(id), 0);
  View(1)->SetCameraPosition({0, 0, 0});
  View(1)->entries[id] = 255;
  View(2)->SetCameraPosition({70, 40, 0});
  View(2)->entries[id] = 6;
  // The lamp is 100 from view 1. From view 2 it is 30 and 40 away along two axes, which makes 50,
  // and the smaller distance wins. The level is likewise the lower of 255 and 6.
  EXPECT_FLOAT_EQ(drawBase->GetCameraDistance(id), 50.0f);
  EXPECT_EQ(drawBase->GetMinViewLevel(id), 6);
  drawBase->RemoveIdFromViews(id);
  lamp->GetNode()->SetDrawId(0);
  EXPECT_TRUE(View(1)->entries.empty()) << "the views forgot the id";
  DiscardAll();
}

// Flush and lifecycle ----------------------------------------------------------------------------------

TEST_F(DrawBaseTest, AFlushGivesTheViewsTheirCamerasBack) {
  drawBase->CreateView(window.get(), 1);
  ZGEOM* camera = Add("camera");
  // The camera is handed straight to the view, so the list checked below can only have survived
  // the flush by being given back.
  View(1)->AddCamera(camera);
  g_viewCalls.clear();
  drawBase->Flush();
  EXPECT_EQ(g_viewCalls, (Calls{"0:Flush", "0:BeginDrawList"}));
  EXPECT_EQ(View(1)->cameras, (std::vector<ZGEOM*>{camera}));
  EXPECT_TRUE(drawBase->IsInitialised());
  // The sentinel record is in use after the flush too, and carries the highest stamp a u32 can
  // hold.
  EXPECT_TRUE(drawBase->GetSentinelGeomEntry()->IsInUse());
  EXPECT_EQ(drawBase->GetSentinelGeomEntry()->stamp, 0xFFFFFFFFu);
}

TEST_F(DrawBaseTest, AFlushThatFindsRecordsLeftLogsThemAndIsFatal) {
  ZGEOM* camera = Add("camera");
  // The camera and the geom are acquired without a view that would let go of them, so they are
  // still in their arrays when Flush checks that these are empty.
  drawBase->AcquireCamera(camera);
  drawBase->AcquireGeom(nullptr, AddDrawable("box")->GetNode());
  {
    ScopedFatalHook hook;
    EXPECT_CHECK_FAILS(drawBase->Flush(), "empty");
  }
  EXPECT_TRUE(log.Contains("ZDrawBase::Flush ERROR"));
  EXPECT_TRUE(log.Contains("Cameras 1"));
  EXPECT_TRUE(log.Contains("Geom 1"));
  // The log lists arrays with nothing left in them as well.
  EXPECT_TRUE(log.Contains("Lights 0"));
  DiscardAll();
}

TEST_F(DrawBaseTest, ALightNoViewHoldsIsDiscardedByTheFlush) {
  drawBase->AcquireLight(Add("lamp")->GetNode());
  // Unlike the camera and geom above, a light without a view does not make the flush fail: its
  // record, its id and its entry in the frame list all go.
  drawBase->Flush();
  EXPECT_EQ(Count(ZDrawBase::ARRAY_LIGHTS), 0);
  EXPECT_EQ(drawBase->GetDrawIdsInUse(), 0);
  EXPECT_EQ(drawBase->GetFrameList(ZDrawBase::LIST_LIGHTS).GetCount(), 0u);
}

TEST_F(DrawBaseTest, AReleasedDrawBaseEndsItsViewsAndCanStartAgain) {
  drawBase->CreateView(window.get(), 1);
  // The block is deliberately not freed, so Release is tried with an allocation outstanding.
  void* block = drawBase->Alloc(64);
  EXPECT_NE(block, nullptr);
  g_viewCalls.clear();
  drawBase->Release();
  // Release flushes while the views are still there and ends them afterwards, so they can give up
  // their records first.
  EXPECT_EQ(g_viewCalls, (Calls{"0:Flush", "0:BeginDrawList", "0:End"}));
  EXPECT_FALSE(drawBase->IsActive());
  EXPECT_FALSE(drawBase->HasFrameBuffers());
  EXPECT_EQ(drawBase->GetViewCount(), 0);
  // A second Release in a row is allowed and does not stop Init from working.
  drawBase->Release();
  drawBase->Init();
  EXPECT_TRUE(drawBase->IsActive());
  EXPECT_NE(drawBase->AcquireLight(Add("lamp")->GetNode()), nullptr) << "arrays and ids work again";
  DiscardAll();
}

}  // namespace
