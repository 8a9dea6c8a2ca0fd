// The checked view of the primitive buffer and its one rule (offset 0 names nothing, a span past
// the end is a failed check naming the offset and the size, TrySpan answers empty), and the readers
// that go through it: the draw base's record header and the strip drawers' mesh record.
#include "engine/drawing/zprimbufferview.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/drawing/_wintel/renderd3d/zmeshrecordd3d.h"
#include "engine/drawing/_wintel/renderd3d/zrenderd3ddll.h"
#include "engine/drawing/_wintel/zprimcontrolwintel.h"
#include "engine/drawing/zprimheader.h"
#include "tests/enginedata/enginetestsupport.h"
#include "tools/scenewriter/primbufferwriter.h"

namespace {

using R = ZPrimRecord;

// The view over a plain block of 64 bytes.
class PrimBufferViewTest : public ::testing::Test {
 protected:
  CoreEnvironment core;
  LogCapture log;
  std::vector<u8> bytes = std::vector<u8>(64, 0);
  // Built after bytes, because members are initialised in declaration order and this one takes the
  // vector's pointer and size. Resizing bytes in a test would leave the view on freed storage.
  ZPrimBufferView view{bytes.data(), u32(bytes.size())};
};

TEST_F(PrimBufferViewTest, OffsetZeroNamesNothingAndIsNotAFault) {
  // In counting mode a failed check is tallied and the test runs on, so it can make its lookups
  // first and then show that none of them tripped a check.
  ScopedFatalHook hook(ScopedFatalHook::Count);
  EXPECT_EQ(view.Span(0, 4), nullptr);
  EXPECT_EQ(view.Header(0), nullptr);
  EXPECT_EQ(view.TrySpan(0, 4), nullptr);
  EXPECT_EQ(ZPrimBufferView().Span(0, 4), nullptr) << "not without a buffer either";
  EXPECT_EQ(hook.calls(), 0);
  EXPECT_EQ(log.text(), "");
}

TEST_F(PrimBufferViewTest, SpansInsideTheBufferAreItsBytes) {
  // 8 + 56 is exactly 64: a span may end at the buffer's size. The empty span at 64 passes by the
  // same sum.
  EXPECT_EQ(view.Span(8, 56), bytes.data() + 8) << "up to the last byte";
  EXPECT_EQ(view.Span(64, 0), bytes.data() + 64) << "no bytes at the end";
  EXPECT_EQ(view.Header(48), bytes.data() + 48);
  EXPECT_EQ(view.TrySpan(60, 4), bytes.data() + 60);
  EXPECT_EQ(view.BufferWords(), bytes.data());
}

// One refused span: what becomes the test's name, offset and bytes are the arguments of Span.
struct PastTheEnd {
  const char* what;
  u64 offset;
  u64 bytes;
  u32 size;  // of the buffer; 0: none installed
};

class SpanPastTheEndTest : public PrimBufferViewTest, public ::testing::WithParamInterface<PastTheEnd> {};

TEST_P(SpanPastTheEndTest, IsAFailedCheckNamingTheOffsetTheSizeAndTheCaller) {
  const PastTheEnd& c = GetParam();
  // A size of 0 selects the default view, so the message expected below ends in "(0 bytes)".
  const ZPrimBufferView buffer = c.size ? ZPrimBufferView(bytes.data(), c.size) : ZPrimBufferView();
  ScopedFatalHook hook;
  EXPECT_CHECK_FAILS(buffer.Span(c.offset, c.bytes), ZPrimBufferView::SpanCheck);
  const std::string line = std::to_string(c.bytes) + " bytes at primitive offset " +
                           std::to_string(c.offset) + " reach past the primitive buffer's end (" +
                           std::to_string(c.size) + " bytes)";
  EXPECT_TRUE(log.Contains("ERROR: " + line)) << log.text();
  EXPECT_TRUE(log.Contains("zprimbufferview_test.cpp"))
      << "the check names the reader's line: " << log.text();
  // This hook has its own count, so the failure provoked above does not spoil the zero expected
  // below.
  ScopedFatalHook counting(ScopedFatalHook::Count);
  EXPECT_EQ(buffer.TrySpan(c.offset, c.bytes), nullptr);
  EXPECT_EQ(counting.calls(), 0) << "TrySpan answers empty without the check";
}

// The first two cases miss the end by one byte: 60 + 5 and 64 + 1 are both 65. The wrapping case
// adds 8 to 2^64 - 5, which comes to 3 in 64 bits, so comparing the plain sum with 64 would let it
// through.
INSTANTIATE_TEST_SUITE_P(Spans, SpanPastTheEndTest,
                         ::testing::Values(PastTheEnd{"OneBytePastTheEnd", 60, 5, 64},
                                           PastTheEnd{"StartingAtTheEnd", 64, 1, 64},
                                           PastTheEnd{"StartingBeyondTheEnd", 200, 0, 64},
                                           PastTheEnd{"SizeThatWouldWrapAround", 8, ~u64(0) - 4, 64},
                                           PastTheEnd{"NoBufferInstalled", 16, 4, 0}),
                         [](const ::testing::TestParamInfo<PastTheEnd>& info) {
                           // GoogleTest accepts letters, digits and underscores in a generated
                           // name, so what has to be a single word and differ between the cases.
                           return std::string(info.param.what);
                         });

// A header takes 16 bytes, so one at 56 would end at 72.
TEST_F(PrimBufferViewTest, AHeaderCutShortByTheEndIsAFailedCheck) {
  ScopedFatalHook hook;
  EXPECT_CHECK_FAILS(view.Header(56), ZPrimBufferView::SpanCheck);
  EXPECT_TRUE(log.Contains("16 bytes at primitive offset 56"));
  // A buffer shorter than its own header words.
  const ZPrimBufferView tiny(bytes.data(), 4);
  EXPECT_CHECK_FAILS(tiny.BufferWords(), ZPrimBufferView::SpanCheck);
}

// The lambda changes the word in the buffer and asks the same view again, so the view has to read
// it afresh on each call. The answer is held between 8 and the buffer's size; where the buffer is
// shorter than 8 bytes, its size wins.
TEST_F(PrimBufferViewTest, RuntimeRecordsBeginBehindTheHeaderWordsAndInsideTheBuffer) {
  const auto staticEnd = [&](u32 word) {
    R::Put<u32>(bytes.data(), R::StaticEndAt, word);
    return view.StaticEnd();
  };
  EXPECT_EQ(staticEnd(40), 40u);
  EXPECT_EQ(staticEnd(0), 8u) << "an empty scene's buffer: never over its own header words";
  EXPECT_EQ(staticEnd(4), 8u);
  EXPECT_EQ(staticEnd(1000), 64u) << "a word past the end stops at the end";
  EXPECT_EQ(ZPrimBufferView(bytes.data(), 4).StaticEnd(), 4u) << "shorter than its header words";
  EXPECT_EQ(ZPrimBufferView().StaticEnd(), 0u);
}

TEST_F(PrimBufferViewTest, ContainsAndOffsetOfStayInsideTheBuffer) {
  EXPECT_TRUE(view.Contains(bytes.data()));
  EXPECT_TRUE(view.Contains(bytes.data() + 63));
  EXPECT_FALSE(view.Contains(bytes.data() + 64));
  // The view object serves as an address outside the vector's storage. OffsetOf answers 0 for it,
  // the same offset that names nothing.
  EXPECT_FALSE(view.Contains(&view));
  EXPECT_EQ(view.OffsetOf(bytes.data() + 40), 40u);
  EXPECT_EQ(view.OffsetOf(&view), 0u);
  EXPECT_FALSE(ZPrimBufferView().Contains(bytes.data()));
}

TEST_F(PrimBufferViewTest, ADamagedBlockIsReportedWithItsRecord) {
  // The block would end at 60 + 16 = 76. The arguments give the offset before the size, while the
  // message prints the size first.
  view.ReportDamagedBlock(24, "bone groups", 60, 16);
  EXPECT_TRUE(
      log.Contains("ERROR: Primitive record 24: its bone groups (16 bytes at 60) lies past the primitive "
                   "buffer's end (64 bytes)"));
}

// The readers, over the running renderer module's buffer ------------------------------------------

class PrimBufferReaderTest : public EngineTest {
 protected:
  PrimBufferReaderTest() {
    renderer.SetPrimControl(new ZPrimControlWintel());
    system->InstallRenderer(&renderer);
  }
  // The destructor's body runs before the members are destroyed, so the system lets go of the
  // renderer while it still exists.
  ~PrimBufferReaderTest() override { system->InstallRenderer(nullptr); }

  // The scene's records and nothing behind them: the last record ends at the buffer's end.
  void InstallExactly() { scene.Install(&renderer, scene.Size()); }

  ZRenderD3DDll renderer;
  PrimBufferWriter scene;
};

TEST_F(PrimBufferReaderTest, TheModuleHandsOutItsBufferAsTheView) {
  EXPECT_FALSE(RendererPrimBuffer().IsInstalled());
  scene.Mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  // The 32 spare bytes show that the view's size is that of the whole installed buffer, not of the
  // scene's records alone.
  scene.Install(&renderer, scene.Size() + 32);
  const ZPrimBufferView view = RendererPrimBuffer();
  EXPECT_TRUE(view.Contains(renderer.GetPrimBuffer()));
  EXPECT_EQ(view.GetSize(), scene.Size() + 32);
}

TEST_F(PrimBufferReaderTest, RecordHeadersOfOtherTypesNeedOnlyTheirCommonHeader) {
  // A constant light is shorter than a drawn record's draw fields: at the buffer's end it is still
  // read, and reads as not drawn.
  ZLightRecord sun;
  sun.kind = u8(LIGHTKIND_CONSTANT);
  u32 light = scene.Light(LIGHTKIND_CONSTANT, sun);
  InstallExactly();
  ScopedFatalHook hook;
  u8* record = ZPrimHeader::At(light);
  ASSERT_NE(record, nullptr);
  const ZPrimHeader header(record);
  EXPECT_EQ(header.GetType(), PRIMTYPE_LIGHT);
  EXPECT_EQ(header.GetMaterialWord(), 0u);
  EXPECT_FALSE(header.IsHidden());
  EXPECT_EQ(ZPrimHeader::At(0), nullptr);
}

TEST_F(PrimBufferReaderTest, ADrawnRecordWhoseDrawFieldsAreCutShortIsAFailedCheck) {
  // The record is one byte short of the draw fields and the buffer ends right behind it. At can
  // read the type from the common header, but the longer span a drawn type needs no longer fits.
  u32 lines = scene.Zeros(ZPrimHeader::DrawFieldBytes - 1);
  scene.Set<u16>(lines, R::TypeAt, PRIMTYPE_LINES);
  InstallExactly();
  ScopedFatalHook hook;
  EXPECT_CHECK_FAILS(ZPrimHeader::At(lines), ZPrimBufferView::SpanCheck);
  // A header cut short by the end.
  EXPECT_CHECK_FAILS(ZPrimHeader::At(scene.Size() - 8), ZPrimBufferView::SpanCheck);
}

TEST_F(PrimBufferReaderTest, AMeshRecordRefusesBlocksOfItsDataThatDoNotFitAndSaysSo) {
  u32 mesh = scene.Mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  u32 skinned = scene.Record(PRIMTYPE_SKINNED, R::SkinnedBytes, 0, 0, 0, 0);
  InstallExactly();
  u8* start = renderer.GetPrimBuffer();
  // The offsets are damaged after installing because scene.Size() has its final value once both
  // records are written. The planes need 48 bytes where 8 are left, and the four groups need 32
  // where 16 are left.
  R::Put<u32>(start + mesh, R::BoundsAt, scene.Size() - 8);
  R::Put<u32>(start + skinned, ZMeshRecordD3D::GroupCountAt, 4);
  R::Put<u32>(start + skinned, ZMeshRecordD3D::GroupsAt, scene.Size() - 16);
  ScopedFatalHook hook(ScopedFatalHook::Count);

  ZVec3 normals[2];
  float distances[2];
  EXPECT_FALSE(ZMeshRecordD3D(mesh).GetCullPlanes(normals, distances));
  EXPECT_TRUE(log.Contains("ERROR: Primitive record " + std::to_string(mesh) +
                           ": its cull planes (48 bytes at " + std::to_string(scene.Size() - 8) + ")"))
      << log.text();
  // Starting at 99 shows that a refusal writes the count back to 0, so a caller looping over it
  // does nothing.
  u32 groups = 99;
  EXPECT_EQ(ZMeshRecordD3D(skinned).GetBoneGroups(&groups), nullptr);
  EXPECT_EQ(groups, 0u);
  EXPECT_TRUE(
      log.Contains("ERROR: Primitive record " + std::to_string(skinned) + ": its bone groups (32 bytes"));
  EXPECT_EQ(hook.calls(), 0) << "damaged scene data is refused, not a failed check";
}

TEST_F(PrimBufferReaderTest, AMeshRecordRefusesStripsThatDoNotStartOnASixteenBitBoundary) {
  u32 mesh = scene.Mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  u32 words = scene.Get<u32>(mesh, R::IndexWordsAt);
  u32 block = scene.Get<u32>(mesh, R::IndicesAt);
  // The same strips one byte further on.
  u32 moved = scene.Zeros(words * 2 + 4) + 1;
  std::vector<u8> strips(words * 2);
  InstallExactly();
  u8* start = renderer.GetPrimBuffer();
  memcpy(strips.data(), start + block, strips.size());
  memcpy(start + moved, strips.data(), strips.size());
  // Accepting the strips at their first place shows that the refusal below comes from the odd
  // offset and not from their contents.
  EXPECT_NE(ZMeshRecordD3D(mesh).GetStrips(3), nullptr);
  R::Put<u32>(start + mesh, R::IndicesAt, moved);
  EXPECT_EQ(ZMeshRecordD3D(mesh).GetStrips(3), nullptr);
}

TEST_F(PrimBufferReaderTest, AMeshRecordCutShortByTheEndIsAFailedCheck) {
  // The type says skinned but the record has just a mesh record's length, which is shorter. With
  // the buffer ending there, constructing the reader is enough to fail the check, before a field
  // is asked for.
  u32 skinned = scene.Record(PRIMTYPE_SKINNED, R::MeshBytes, 0, 0, 0, 0);
  InstallExactly();
  ScopedFatalHook hook;
  EXPECT_CHECK_FAILS((void)ZMeshRecordD3D(skinned), ZPrimBufferView::SpanCheck);
}

}  // namespace
