// A failed check met while a frame draws one object of the running engine: the object's drawing
// stops, logged once, and the frame, the scene and the game go on. The sample scene's crate is
// damaged in the primitive buffer after its load checked it (as only data changed while the scene
// runs could be): its record names a draw entry it was never given.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/drawing/zprimbufferview.h"
#include "engine/drawing/zprimrecord.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zmalloc.h"
#include "tools/samplescene/scene/samplescene.h"
#include "tools/scenerun/sceneplayer.h"

namespace {

std::vector<std::string> g_lines;

// Kept in the C heap: the lines outlive the engine.
void KeepLine(const char* line) {
  ZLibraryAllocScope cHeap;
  g_lines.emplace_back(line);
}

int LinesWith(const std::string& part) {
  return int(std::count_if(g_lines.begin(), g_lines.end(),
                           [&](const std::string& line) { return line.find(part) != std::string::npos; }));
}

ZBaseGeom* Node(const char* path) {
  ZEngineDataBase* database = EngineDataBase();
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  ZGEOM* geom = root ? root->FindChild(path) : nullptr;
  return geom ? geom->GetNode() : nullptr;
}

class DamagedDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    project = std::filesystem::temp_directory_path() / ("lw-damageddrawing-" + std::to_string(getpid()));
    ASSERT_TRUE(SampleScene::Write(project.string()));
    g_lines.clear();
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(project, ignored);
  }
  std::filesystem::path project;
};

TEST_F(DamagedDrawing, StopsTheDrawingOfThatObjectAloneAndOnce) {
  ScenePlayer player(project.string(), KeepLine);
  ASSERT_TRUE(player.Play(SampleScene::Name, 2));
  // Loaded again and not drawn yet: the load's check has passed the crate.
  ASSERT_TRUE(player.Play(SampleScene::Name, 0));
  ZBaseGeom* crate = Node("Hall\\Crate");
  ASSERT_NE(crate, nullptr);
  u8* header = RendererPrimBuffer().Header(crate->GetPrimitive());
  ASSERT_NE(header, nullptr);
  ZPrimRecord::Put<u16>(header, ZPrimRecord::DrawIdAt, 4000);

  ASSERT_TRUE(player.Run(20)) << "the frames go on";
  EXPECT_EQ(LinesWith("ERROR: The drawing of Crate stopped at the failed check entry && entry->kind == "
                      "DRAWKIND_PRIM"),
            1);
  EXPECT_EQ(LinesWith("ERROR: The drawing of"), 1) << "no other object stopped";
  ZBaseGeom* pyramid = Node("Hall\\Pyramid");
  ASSERT_NE(pyramid, nullptr);
  EXPECT_TRUE(pyramid->Has(ZBaseGeom::HasDrawEntry)) << "the rest of the hall is drawn";
  EXPECT_FALSE(crate->Has(ZBaseGeom::HasDrawEntry)) << "the crate is drawn no more";
}

}  // namespace
