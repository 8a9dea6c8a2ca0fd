// The static mesh handler and its drawers: the drawer chosen per instance, the vertices copied and
// tweened into the strip vertex buffer, the strips drawn by the headless OpenGL backend.
#include "engine/drawing/_wintel/renderd3d/zstripsdrawerd3d.h"

#include "engine/drawing/_wintel/renderd3d/zmeshhandlerd3d.h"
#include "tests/renderd3d/stripdrawertest.h"

namespace {

// A quad over the left half of the screen (clip space, identity transforms), facing the camera
// (counter-clockwise: the device culls clockwise triangles).
std::vector<ZStripVertex> LeftHalf(u32 colour) {
  return {StripVertex({-1, 1, 0.5f}, colour), StripVertex({-1, -1, 0.5f}, colour),
          StripVertex({0, 1, 0.5f}, colour), StripVertex({0, -1, 0.5f}, colour)};
}

TEST_F(StripDrawerTest, AOneStripMeshCoversItsPixelsInAnOpenGlFrame) {
  ASSERT_TRUE(Open(false));
  PrimBufferWriter writer;
  const u32 mesh = WriteMesh(writer, {LeftHalf(0xFFFF0000)}, {{0, 1, 2, 3}});
  Install(writer);
  ASSERT_NE(MakeDrawer(mesh), nullptr);
  ASSERT_NE(dynamic_cast<ZStripsDrawerD3D*>(drawer.get()), nullptr);
  EXPECT_FALSE(drawer->Relight(drawBase, nullptr, 0)) << "one frame needs no further update";
  const std::vector<u32> pixels = DrawFrame();
  ASSERT_EQ(pixels.size(), 64u * 48u);
  for (int y : {2, 24, 45}) {
    // Stored at half intensity and modulated twice.
    EXPECT_EQ(pixels[size_t(y) * 64 + 5] & 0xFFFFFF, 0xFE0000u) << "row " << y;
    EXPECT_EQ(pixels[size_t(y) * 64 + 28] & 0xFFFFFF, 0xFE0000u) << "row " << y;
    EXPECT_EQ(pixels[size_t(y) * 64 + 36] & 0xFFFFFF, 0u) << "row " << y;
    EXPECT_EQ(pixels[size_t(y) * 64 + 60] & 0xFFFFFF, 0u) << "row " << y;
  }
}

}  // namespace
