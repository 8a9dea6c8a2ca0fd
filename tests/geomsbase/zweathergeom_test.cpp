// Weather geoms in a scene: the particle box's frame stamps and draw records, the cube grid's cells
// and batches, its neighbour masks, the "WeatherEffects" switch and the camera overlay's fades.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/camera/zcamera.h"
#include "engine/drawing/_wintel/renderd3d/zrenderd3ddll.h"
#include "engine/drawing/_wintel/renderd3d/ztextureentry.h"
#include "engine/drawing/_wintel/zprimcontrolwintel.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/drawing/ztexturedirectory.h"
#include "engine/drawing/zviewdrawcontext.h"
#include "engine/geomsbase/zcameraoverlay.h"
#include "engine/geomsbase/zcubegridparticles.h"
#include "engine/geomsbase/zparticlebox.h"
#include "engine/system/cconfiguration.h"
#include "engine/zstdlib/dblkwriter.h"
#include "engine/zstdlib/zmalloc.h"
#include "tests/geomsbase/geomtestsupport.h"
#include "tests/geomsbase/subboxwriter.h"
#include "tools/scenewriter/primbufferwriter.h"

namespace {

// Records what the weather hands to the primitives.
class RecordingContext : public ZViewDrawContext {
 public:
  // Keeps the source pointer, not a copy of what it points to. A test has to look at a record
  // before the weather geom fills it again in a later frame.
  ZViewPrimInst* AddPrimInst(u32 primitive, const void* source, const ZMat3&, const ZVec3& pos, u8,
                             bool) override {
    items.push_back({primitive, source, pos});
    return nullptr;
  }
  struct Item {
    u32 primitive;
    const void* source;
    ZVec3 pos;
  };
  // Valid only for items that came from a particle box or a cube grid. The camera overlay hands
  // over a ZOverlayBatch, which its test casts for itself.
  const ZParticleBoxRecord& Record(size_t i) const {
    return *static_cast<const ZParticleBoxRecord*>(items[i].source);
  }
  std::vector<Item> items;
};

// A properties block built by the caller, read by the geom.
template <class Fill>
void ReadBlock(ZGEOM* geom, Fill fill) {
  // The writer starts without a buffer, and the block it builds belongs to this function. It is
  // freed as soon as the geom has read it, so the DBLK must not be used after that.
  DBLKWriter writer(nullptr, 0);
  fill(writer);
  writer.WriteGroup();
  DBLK block(writer.GetBlock());
  geom->ReadProperties(&block);
  EngineFree(writer.GetBlock());
}

void WriteGrid(DBLKWriter& w, const SubBoxWriter& cells) {
  std::vector<u8> bytes = cells.Bytes(1);
  // The cell table goes in as one payload with a section of its own. The group written after it
  // closes that section, so the caller's next values fall into the following one.
  w.WritePayload(DBLK_DATA, bytes.data(), u32(bytes.size()));
  w.WriteGroup();
}

class WeatherTest : public GeomTest {
 protected:
  WeatherTest() { system->InstallConfiguration(&configuration); }
  // The configuration is a member and is destroyed after this body has run, so the system has to
  // let go of it here.
  ~WeatherTest() override { system->InstallConfiguration(nullptr); }

  ZParticleBox* AddBox(s32 particles = 8, u32 primitive = 77) {
    auto* box = static_cast<ZParticleBox*>(Add("rain", "ZParticleBox"));
    ReadBlock(box, [&](DBLKWriter& w) {
      // The values have no names and are known by their order alone. The first three are the
      // half-size and the eighth is the y velocity, -1 world unit per step, which makes -1 / 100 =
      // -0.01 in box units.
      for (float f : {100.f, 100.f, 100.f, 0.f, 0.f, 0.f, 0.f, -1.f, 0.f}) w.WriteFloat(f);
      w.WriteFloat(0.0f);
      w.WriteLong(particles);
      w.WriteFloat(10.0f);
      w.WriteFloat(2000.0f);
      w.WriteString("rain.tga");
      w.WriteLong(s32(primitive));
    });
    box->PreInit();
    return box;
  }
  // A row of open cubes along x, 200 units apart, with the given cells sheltered.
  ZCubeGridParticles* AddGrid(ZParticleBox* box, int cells, std::vector<int> sheltered = {}) {
    SubBoxWriter writer;
    for (int i = 0; i < cells; ++i) {
      bool covered = std::find(sheltered.begin(), sheltered.end(), i) != sheltered.end();
      // Cubes of half-size 100 placed 200 apart share a face: cell 0 ends at x = 100, where cell 1
      // begins.
      u16 index = writer.AddBox({200.0f * float(i), 0, 0}, 100.0f, covered ? SubBox::Sheltered : 0);
      // The cells form a chain along x only. Steps along y or z, or past either end of the row,
      // find no link.
      if (i > 0) writer.Link(u16(index - 1), SubBox::POS_X, index);
    }
    auto* grid = static_cast<ZCubeGridParticles*>(Add("grid", "ZCubeGridParticles"));
    ReadBlock(grid, [&](DBLKWriter& w) {
      WriteGrid(w, writer);
      // A null box is written as reference 0, which gives a grid that has no particle box.
      w.WriteGeomRef(box ? Ref(box) : 0);
      // Becomes the top byte of the record's colour: 128 is 0x80, which with 0x112233 gives
      // 0x80112233.
      w.WriteLong(128);
      w.WriteLong(0x112233);
    });
    return grid;
  }
  // The box moves its particles once and hands out a limited number of records per counted frame.
  // A test that wants another step, or more records, has to call this first.
  void NextFrame() { system->CountFrame(); }

  CConfiguration configuration;
  RecordingContext context;
  ZMat3 identity = [] {
    ZMat3 m;
    m.SetIdentity();
    return m;
  }();
};

TEST_F(WeatherTest, ParticleBoxReadsItsPropertiesAndBoundsTheParticleCount) {
  struct Case {
    s32 asked;
    int kept;
  } cases[] = {{-5, 0}, {12, 12}, {70000, ParticleSet::MaxParticles}};
  for (const Case& c : cases) {
    ZParticleBox* box = AddBox(c.asked);
    EXPECT_EQ(box->Particles().Count(), c.kept) << c.asked;
    EXPECT_EQ(box->GetPrimitiveId(), 77u);
    // Velocities are in box units: -1 world unit per step over a half-size of 100.
    if (c.kept) {
      EXPECT_FLOAT_EQ(box->Particles().Velocity(0).y, -0.01f);
    }
  }
  EXPECT_TRUE(log.Contains("70000 particles"));
}

TEST_F(WeatherTest, ThinBoxAxisGivesNoSpawnVelocity) {
  auto* box = static_cast<ZParticleBox*>(Add("thin", "ZParticleBox"));
  ReadBlock(box, [&](DBLKWriter& w) {
    // The y half-size is 0 while all the velocity values are 1. Dividing by it would give
    // infinity, so the box must use a velocity of 0 on that axis.
    for (float f : {100.f, 0.f, 100.f, 1.f, 1.f, 1.f, 1.f, 1.f, 1.f}) w.WriteFloat(f);
    // The integer comes straight after nine floats, where AddBox writes a tenth float first. The
    // count must still be read as 4, and the 99 after it must not replace it.
    w.WriteLong(4);
    w.WriteLong(99);  // an old extra integer, overwritten
    w.WriteFloat(1.0f);
    w.WriteFloat(500.0f);
    // Writes an integer, three floats and an integer where AddBox writes the texture's name. They
    // have to be skipped whole, or the primitive id after them would not come out as 5.
    for (int i = 0; i < 5; ++i) i == 0 || i == 4 ? w.WriteLong(0) : w.WriteFloat(0.0f);  // old texture
    w.WriteLong(5);
  });
  box->PreInit();
  ASSERT_EQ(box->Particles().Count(), 4);
  EXPECT_EQ(box->GetParticleDepth(), 500.0f);
  EXPECT_EQ(box->GetPrimitiveId(), 5u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(box->Particles().Velocity(i).y, 0.0f);
    // A position worked out with the zero half-size could turn into infinity or NaN, which the
    // velocity check alone would not show.
    EXPECT_TRUE(std::isfinite(box->Particles().Particle(i).pos.y));
  }
}

TEST_F(WeatherTest, BoxStepsOncePerFrameAndHandsOutFourRecords) {
  system->SetFrameDuration(1.0f / 60.0f);
  ZParticleBox* box = AddBox();
  ZCubeGridParticles* grid = AddGrid(box, 1);
  // Opens a frame of its own for the draws below, which then share one step and one set of
  // records.
  NextFrame();
  float before = box->Particles().Particle(0).pos.y;
  // Two views and a grid in one frame.
  box->CustomDraw(&context, nullptr);
  box->UpdateCustom();
  box->CustomDraw(&context, nullptr);
  // The grid takes its record from the same box, so this is the third of the four. That is why
  // Record(2) below has a cell count.
  grid->DrawCells(&context, nullptr, 0, identity, {});
  float after = box->Particles().Particle(0).pos.y;
  float moved = before - after;
  // A particle that passes 0 comes back at the top. From 0.005 it goes to 0.995, a difference of
  // -0.99, and adding 1 gives the true 0.01.
  if (moved < 0) moved += 1.0f;
  EXPECT_NEAR(moved, 0.01f, 1e-5f) << "one step of 1/60 s";
  box->CustomDraw(&context, nullptr);
  box->CustomDraw(&context, nullptr);  // the fifth draw
  // Five draws were asked for: two, the grid's, and two more. The box has four records a frame, so
  // the fifth adds nothing.
  ASSERT_EQ(context.items.size(), 4u);
  EXPECT_EQ(context.items[0].primitive, 77u);
  EXPECT_EQ(context.Record(0).count, 8);
  EXPECT_EQ(context.Record(0).marker, -1);
  EXPECT_EQ(context.Record(2).cellCount, 1);
  NextFrame();
  box->UpdateCustom();
  box->CustomDraw(&context, nullptr);
  // Four items from the last frame and one from this one.
  EXPECT_EQ(context.items.size(), 5u) << "a new frame hands out records again";
  EXPECT_NE(box->Particles().Particle(0).pos.y, after);
}

TEST_F(WeatherTest, VisibleCellsGoOutInBatchesOf32) {
  ZParticleBox* box = AddBox();
  struct Case {
    int cells;
    std::vector<s32> batches;
  } cases[] = {{1, {1}}, {100, {32, 32, 32, 4}}, {200, {32, 32, 32, 32}}};
  for (const Case& c : cases) {
    ZCubeGridParticles* grid = AddGrid(box, c.cells);
    // All three grids draw through the same box. Without a new frame the records used up by one
    // case would be lacking in the next.
    NextFrame();
    context.items.clear();
    // The limit of 128 is four records of 32 cells. From 200 cells the first 128 are sent and the
    // other 72 are left out, while 100 cells go out as 3 * 32 + 4.
    EXPECT_EQ(grid->DrawCells(&context, nullptr, 0, identity, {}), std::min(c.cells, 128));
    std::vector<s32> sent;
    for (size_t i = 0; i < context.items.size(); ++i) sent.push_back(context.Record(i).cellCount);
    EXPECT_EQ(sent, c.batches) << c.cells;
    EXPECT_EQ(context.Record(0).colour, 0x80112233u);
    EXPECT_EQ(context.Record(0).farDepth, 2000.0f);
    // Cells keep their order: the first batch starts with the first cell.
    EXPECT_EQ(context.Record(0).cells[0].basis[0], (ZVec3{-100, -100, -100}));
  }
}

TEST_F(WeatherTest, PlanesCullCells) {
  ZParticleBox* box = AddBox();
  ZCubeGridParticles* grid = AddGrid(box, 10);
  // Inward normal +x at x = 500 (n . q + w >= 0 inside): cells centred at 600.. are seen; the cell
  // at 400 reaches 500 with a face and is culled by its corners.
  ZPlane keepRight = {{1, 0, 0}, -500.0f};
  NextFrame();
  EXPECT_EQ(grid->DrawCells(&context, &keepRight, 1, identity, {}), 7);
  EXPECT_EQ(context.Record(0).planeCount, 1);
  // The first cell left is the one at 600, whose low corner is at 600 - 100 = 500.
  EXPECT_EQ(context.Record(0).cells[0].basis[0].x, 500.0f);
}

TEST_F(WeatherTest, CellsLoseTheMaskBitsOfShelteredNeighbours) {
  ZParticleBox* box = AddBox();
  ZCubeGridParticles* grid = AddGrid(box, 3, {2});
  ASSERT_EQ(grid->OpenCellCount(), 2);
  // The sheltered cell is two cubes away and does not count for this one. Sides without a
  // neighbour keep their bits as well: only a sheltered neighbour takes a bit away.
  EXPECT_EQ(grid->Basis(0).neighbourMask, 0x0FFFFFFFu);
  // The same numbering as in the particle path masks, x + 3y + 9z with the centre at (1, 1, 1).
  // One cube up x is (2, 1, 1), bit 14.
  const u32 plusX = 1u << (2 + 3 + 9);
  EXPECT_EQ(grid->Basis(1).neighbourMask, 0x0FFFFFFFu & ~plusX);
  // Following the links: none past the row's end.
  const SubBox& first = grid->Cells().Cell(0);
  EXPECT_EQ(ZCubeGridParticles::FindNeighbour(grid->Cells(), first, 1, 0, 0), &grid->Cells().Cell(1));
  EXPECT_EQ(ZCubeGridParticles::FindNeighbour(grid->Cells(), first, -1, 0, 0), nullptr);
  // The step along x succeeds, but no cell is linked in y from there. A diagonal neighbour needs
  // every link on the way.
  EXPECT_EQ(ZCubeGridParticles::FindNeighbour(grid->Cells(), first, 1, 1, 0), nullptr);
}

TEST_F(WeatherTest, WeatherEffectsOffDrawsNothing) {
  ZParticleBox* box = AddBox();
  ZCubeGridParticles* grid = AddGrid(box, 3);
  // Switched off after the box and grid have been set up, so drawing itself has to look at the
  // option.
  configuration.SetFloatOption("WeatherEffects", 0.0f);
  NextFrame();
  EXPECT_EQ(grid->DrawCells(&context, nullptr, 0, identity, {}), 0);
  auto* overlay = static_cast<ZCameraOverlay*>(Add("overlay", "ZCameraOverlay"));
  auto* camera = static_cast<ZCAMERA*>(Add("camera", "ZCAMERA"));
  EXPECT_FALSE(overlay->DrawOverlay(&context, camera, 1.0f / 60.0f));
  EXPECT_TRUE(context.items.empty());
}

TEST_F(WeatherTest, GridWithoutParticleBoxDrawsAsAStandardObject) {
  ZCubeGridParticles* grid = AddGrid(nullptr, 2);
  EXPECT_EQ(grid->GetParticleBox(), nullptr);
  // Both cubes in the table are open, yet the count is 0: without a particle box the grid has no
  // cells to draw.
  EXPECT_EQ(grid->OpenCellCount(), 0);
  EXPECT_EQ(grid->DrawCells(&context, nullptr, 0, identity, {}), 0);
}

class OverlayTest : public WeatherTest {
 protected:
  ZCameraOverlay* AddOverlay(std::vector<int> sheltered, u32 primitive = 0) {
    SubBoxWriter writer;
    for (int i = 0; i < 3; ++i) {
      bool covered = std::find(sheltered.begin(), sheltered.end(), i) != sheltered.end();
      // Unlike AddGrid, this sets no links between the cells, so a face against the next cube is
      // not treated as hidden.
      writer.AddBox({200.0f * float(i), 0, 0}, 100.0f, covered ? SubBox::Sheltered : 0);
    }
    auto* overlay = static_cast<ZCameraOverlay*>(Add("overlay", "ZCameraOverlay"));
    ReadBlock(overlay, [&](DBLKWriter& w) {
      WriteGrid(w, writer);
      w.WriteBool(true);
      for (float f : {0.f, 10.f, 0.f, 1.f, 0.5f}) w.WriteFloat(f);
      w.WriteLong(2);
      w.WriteLong(0);  // becomes 1
      // Two ranges in degrees: looking up, the fade runs from 40 to 90, and looking down, from 80
      // to 90.
      for (float f : {40.f, 90.f, 80.f, 90.f}) w.WriteFloat(f);
      // The primitive that the batch is drawn with. The one set on the node below is another: its
      // texture gives the scale of the coordinates.
      w.WriteLong(9);
    });
    overlay->GetNode()->SetPrimitive(primitive);
    overlay->PreInit();
    return overlay;
  }
  // Forward direction at the elevation (degrees, up positive) looking along +z.
  static ZVec3 Forward(float degrees) {
    // The factor is pi / 180. At 90 degrees the direction is straight up, (0, 1, 0), and at 0 it
    // lies along +z.
    float a = degrees * 0.017453292f;
    return {0.0f, std::sin(a), std::cos(a)};
  }
};

TEST_F(OverlayTest, ShelterFactor) {
  ZCameraOverlay* overlay = AddOverlay({0});
  EXPECT_EQ(overlay->GetShelterFactor({10, 0, 0}, Forward(0)), 1.0f) << "inside a sheltered cell";
  EXPECT_EQ(overlay->GetShelterFactor({5000, 0, 0}, Forward(0)), 0.0f) << "far from shelter";
  // Above the roof (y = 100): the distance to the roof and the facing of its normal decide.
  struct Case {
    float height;
    float elevation;
    float factor;
  } cases[] = {{120, 90, 1.0f}, {180, 90, 0.7f}, {120, -90, 0.0f}, {240, 90, 0.1f}, {260, 90, 0.0f}};
  // With d the height above the roof, looking up gives (150 - d) / 100, kept within 0 and 1.
  // Height 180 gives (150 - 80) / 100 = 0.7 and 240 gives 0.1, while 120 and 260 are cut to 1 and
  // 0. Looking down from 120 gives 0, although the roof is just as near.
  for (const Case& c : cases)
    EXPECT_NEAR(overlay->GetShelterFactor({0, c.height, 0}, Forward(c.elevation)), c.factor, 1e-4f)
        << c.height << " " << c.elevation;
}

TEST_F(OverlayTest, PitchFade) {
  ZCameraOverlay* overlay = AddOverlay({});
  struct Case {
    float degrees;
    float fade;
  } cases[] = {{0, 0}, {40, 0}, {65, 0.5f}, {90, 1}, {-80, 0}, {-85, 0.5f}, {-90, 1}};
  // The fade is the angle's place in its range: 65 up gives (65 - 40) / (90 - 40) = 0.5, and 85
  // down gives (85 - 80) / (90 - 80) = 0.5. Down to 80 degrees nothing fades, though 80 degrees up
  // would.
  for (const Case& c : cases) EXPECT_NEAR(overlay->PitchFade(Forward(c.degrees)), c.fade, 1e-3f) << c.degrees;
}

TEST_F(OverlayTest, DrawsItsCellsWithTheFadedColour) {
  ZCameraOverlay* overlay = AddOverlay({0});
  auto* camera = static_cast<ZCAMERA*>(Add("camera", "ZCAMERA"));
  struct Case {
    const char* name;
    ZVec3 pos;
    float elevation;
    u32 alpha;
  } cases[] = {{"open", {5000, 0, 0}, 0, 255},
               {"sheltered", {10, 0, 0}, 0, 0},
               {"straight up", {5000, 0, 0}, 90, 0},
               {"65 degrees up", {5000, 0, 0}, 65, 127}};
  for (const Case& c : cases) {
    ZMat3 mat;
    ZVec3 forward = Forward(c.elevation);
    // The first row is the view direction. It lies in the y-z plane for any elevation, so the x
    // axis is at right angles to it even straight up, and the cross product completes the matrix.
    mat.r[0] = forward;
    mat.r[2] = {1, 0, 0};
    mat.r[1] = Vec3Cross(mat.r[0], mat.r[2]);
    camera->SetMatPos(mat, c.pos);
    context.items.clear();
    // Full fading still counts as drawing: the batch goes out with alpha 0 and the call returns
    // true.
    ASSERT_TRUE(overlay->DrawOverlay(&context, camera, 1.0f / 60.0f)) << c.name;
    // Shelter and pitch both take alpha away from 255. Half faded at 65 degrees, 255 * 0.5 = 127.5
    // is cut to 127.
    EXPECT_EQ(overlay->GetStreakColour() >> 24, c.alpha) << c.name;
    ASSERT_EQ(context.items.size(), 1u);
    EXPECT_EQ(context.items[0].primitive, 9u);
    EXPECT_EQ(context.items[0].pos, (ZVec3{0, 0, 1000}));
    const auto* batch = static_cast<const ZOverlayBatch*>(context.items[0].source);
    ASSERT_EQ(batch->cellCount, 2);
    EXPECT_EQ(batch->depth, 1e38f);
    // The last corner of the last cell is checked, so the colour has to reach the whole batch and
    // not just its first corner.
    EXPECT_EQ(batch->cells[1].colours[3], overlay->GetStreakColour());
    for (const ZOverlayCell& cell : overlay->Cells())
      for (int k = 0; k < 2; ++k) EXPECT_LT(std::fabs(cell.uv[0][k]), 1.0f) << c.name;
  }
}

}  // namespace

namespace {

TEST_F(OverlayTest, LostReferencePlaneCallsTheFatalHookAndDrawsNothing) {
  ZCameraOverlay* overlay = AddOverlay({});
  auto* camera = static_cast<ZCAMERA*>(Add("camera", "ZCAMERA"));
  // A camera without a view direction meets no plane, not even its own reference's.
  ZMat3 flat = {};
  camera->SetMatPos(flat, {5000, 0, 0});
  ScopedFatalHook hook(ScopedFatalHook::Count);
  EXPECT_FALSE(overlay->DrawOverlay(&context, camera, 1.0f / 60.0f));
  // One call for the whole draw, after which nothing is handed to the primitives.
  EXPECT_EQ(hook.calls(), 1);
  EXPECT_TRUE(context.items.empty());
  // A usable camera next frame draws again.
  ZMat3 upright;
  upright.SetIdentity();
  camera->SetMatPos(upright, {5000, 0, 0});
  // The failed draw must leave nothing behind that stops the next one, and the hook's count stays
  // at 1.
  EXPECT_TRUE(overlay->DrawOverlay(&context, camera, 1.0f / 60.0f));
  EXPECT_EQ(hook.calls(), 1);
}

}  // namespace

namespace {

// A texture table whose only texture is id 12, the overlay's streaks.
struct StreakTextures : ZTextureDirectory {
  // Every id but 12 gives null, so a primitive with another material has no texture size to offer.
  ZTextureEntry* GetEntry(u32 id, u32) override { return id == 12 ? &streaks : nullptr; }
  ZTextureEntry streaks;
};

TEST_F(OverlayTest, ScalesItsCoordinatesByItsPrimitivesTextureSize) {
  auto* renderer = new ZRenderD3DDll();
  renderer->SetPrimControl(new ZPrimControlWintel());
  system->InstallRenderer(renderer);
  StreakTextures textures;
  textures.streaks.width = 64;
  textures.streaks.height = 32;
  // The renderer now points at an object on the stack, so it is taken out again before the test
  // ends.
  renderer->SetTextureDirectory(&textures);
  PrimBufferWriter prims;
  u32 textured = prims.Mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  // Id 12 is the one that StreakTextures knows, so this mesh leads to the 64 x 32 entry. The plain
  // mesh keeps the material it was made with and falls back to 1 x 1.
  prims.Set<u16>(textured, ZPrimRecord::MaterialIdAt, 12);
  u32 plain = prims.Mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  prims.Install(renderer, 0x1000);
  auto* camera = static_cast<ZCAMERA*>(Add("camera", "ZCAMERA"));
  camera->SetMatPos(identity, {5000, 0, 0});

  struct Case {
    const char* name;
    u32 primitive;
    float width, height;  // of the texture repeated
  } cases[] = {{"no primitive", 0, 1, 1}, {"no texture", plain, 1, 1}, {"64 x 32", textured, 64, 32}};
  for (const Case& c : cases) {
    ZCameraOverlay* overlay = AddOverlay({}, c.primitive);
    ASSERT_TRUE(overlay->DrawOverlay(&context, camera, 1.0f / 60.0f)) << c.name;
    // From the first corner the second lies one screen width across and the fourth the aspect
    // down, both turned by the roll; the screen holds (screen size / texture size) repeats.
    float sx = float(ZRenderDraw::DefaultWidth) / c.width, sy = float(ZRenderDraw::DefaultHeight) / c.height;
    const float(*uv)[2] = overlay->Cells()[0].uv;
    // Each axis is divided by its own number of repeats first. Otherwise the unequal scales of a
    // 64 x 32 texture would distort the turned edge, and its length would change with the roll.
    EXPECT_NEAR(std::hypot((uv[1][0] - uv[0][0]) / sx, (uv[1][1] - uv[0][1]) / sy), 1.0f, 1e-3f) << c.name;
    // The height of a 4:3 screen measured in screen widths, 3 / 4.
    EXPECT_NEAR(std::hypot((uv[3][0] - uv[0][0]) / sx, (uv[3][1] - uv[0][1]) / sy), 0.75f, 1e-3f) << c.name;
  }
  // Taken down in this order: the textures leave the renderer, the renderer leaves the system, and
  // only then is it deleted, so nothing installed points at a freed object.
  renderer->SetTextureDirectory(nullptr);
  system->InstallRenderer(nullptr);
  delete renderer;
}

}  // namespace
