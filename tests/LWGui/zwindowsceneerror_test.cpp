// The error scene's window names the failed scene below the scenes folder, however the folder's
// separators and letters were written; a scene elsewhere keeps its whole name.
#include "LWGui/zwindowsceneerror.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ShownCase {
  const char* file;
  const char* folder;
  const char* shown;
};

class SceneErrorShownName : public ::testing::TestWithParam<ShownCase> {};

TEST_P(SceneErrorShownName, IsThePartBelowTheScenesFolder) {
  const ShownCase& c = GetParam();
  EXPECT_EQ(ZWINDOW_SceneError::ShownSceneName(c.file, c.folder), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SceneErrorShownName,
    ::testing::Values(ShownCase{"/p/SCENES\\Singleplayer\\C01A\\Loader.gms", "/p/SCENES",
                                "Singleplayer\\C01A\\Loader.gms"},
                      ShownCase{"\\p\\scenes\\Town.gms", "/P/SCENES/", "Town.gms"},
                      ShownCase{"D:Town.gms", "D:", "Town.gms"},
                      // A folder whose name only begins the same, and a scene elsewhere.
                      ShownCase{"/p/SCENES2\\Town.gms", "/p/SCENES", "/p/SCENES2\\Town.gms"},
                      ShownCase{"C:\\Levels\\Town.gms", "/p/SCENES", "C:\\Levels\\Town.gms"},
                      ShownCase{"Town.gms", "", "Town.gms"}, ShownCase{"", "/p/SCENES", ""}));

}  // namespace
