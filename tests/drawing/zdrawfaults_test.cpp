// The objects whose drawing met a failed check: the one whose work failed is logged once and drawn
// no more, every other object goes on; the program's case, without a fatal-error hook.
#include "engine/drawing/zdrawfaults.h"

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/zstdlib/zmalloc.h"
#include "tests/drawing/drawbasetestsupport.h"

namespace {

class DrawFaultsTest : public DrawBaseTest {
 protected:
  DrawFaultsTest() : m_hook(FatalErrorHook) { FatalErrorHook = nullptr; }
  ~DrawFaultsTest() override { FatalErrorHook = m_hook; }

  // Draws the object through the guard with a failed check in its work; answers the guard's answer.
  bool DrawFailing(const ZBaseGeom* node, u32 primitive = 0) {
    return faults.Guard(node, primitive, [&] {
      ++worked;
      Z_CHECK(worked < 0);
    });
  }
  bool DrawWell(const ZBaseGeom* node, u32 primitive = 0) {
    return faults.Guard(node, primitive, [&] { ++worked; });
  }
  int Stops() const {
    int count = 0;
    for (size_t at = log.text().find("ERROR: The drawing of"); at != std::string::npos;
         at = log.text().find("ERROR: The drawing of", at + 1))
      ++count;
    return count;
  }

  ZDrawFaults faults;
  LogCapture log;
  int worked = 0;

 private:
  FatalErrorHookFn m_hook;
};

TEST_F(DrawFaultsTest, AnObjectWhoseWorkFailsACheckIsLoggedOnceAndDrawnNoMore) {
  ZBaseGeom* rock = AddDrawable("Rock")->GetNode();
  ZBaseGeom* stone = AddDrawable("Stone")->GetNode();
  EXPECT_FALSE(DrawFailing(rock));
  EXPECT_TRUE(log.Contains("ERROR: The drawing of Rock stopped at the failed check worked < 0 ("))
      << log.text();
  EXPECT_TRUE(faults.IsStopped(rock));
  EXPECT_FALSE(DrawWell(rock));
  EXPECT_FALSE(DrawFailing(rock));
  EXPECT_EQ(worked, 1) << "its work does not run again";
  EXPECT_TRUE(DrawWell(stone)) << "the others go on";
  EXPECT_FALSE(DrawFailing(nullptr, 300)) << "a primitive drawn without a node";
  EXPECT_TRUE(log.Contains("ERROR: The drawing of primitive 300 stopped")) << log.text();
  EXPECT_TRUE(DrawWell(nullptr, 301));
  EXPECT_EQ(Stops(), 2);
}

TEST_F(DrawFaultsTest, ANodeGivenOtherPrimitivesOrTheNextScenesBufferIsDrawnAgain) {
  ZBaseGeom* rock = AddDrawable("Rock")->GetNode();
  ZBaseGeom* stone = AddDrawable("Stone")->GetNode();
  DrawFailing(rock);
  DrawFailing(stone);
  rock->SetPrimitive(AddPrimChain({PrimSpec{}}));
  EXPECT_TRUE(DrawWell(rock));
  EXPECT_FALSE(DrawWell(stone));
  // Another scene's buffer: the stone's primitive there is other records.
  auto* next = static_cast<u8*>(EngineAlloc(PrimBufferBytes));
  memset(next, 0, PrimBufferBytes);
  renderer.SetPrimBuffer(next, PrimBufferBytes);
  EXPECT_TRUE(DrawWell(stone));
}

}  // namespace
