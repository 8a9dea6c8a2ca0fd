// A scene whose primitive part names records that drawing could not read is refused where it comes
// in: the load ends, naming the part's file and the byte of the record, and the error scene is asked
// for, so drawing never meets the damage.
#include <string>

#include "engine/drawing/zprimrecord.h"
#include "engine/zstdlib/zlittleendian.h"
#include "tests/enginedata/scenefixture.h"
#include "tools/scenewriter/primbufferwriter.h"

namespace {

using R = ZPrimRecord;

// A rock drawn with a chain of two meshes (a quad of two strips, then a triangle), and a lamp whose
// record is a point light.
struct RockPrimitives {
  PrimBufferWriter prims;
  u32 quad = 0, triangle = 0, light = 0;

  RockPrimitives() {
    quad = prims.Mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {1, 3, 2}});
    triangle = prims.Mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    prims.Chain({quad, triangle});
    ZLightRecord point;
    point.farRange = 100;
    light = prims.Light(LIGHTKIND_POINT, point);
  }
  // The 16-bit word of the quad's index block (0: the strip count; 1: the first strip's length).
  void SetQuadIndexWord(u32 word, u16 value) {
    prims.Set<u16>(prims.Get<u32>(quad, R::IndicesAt), 2 * word, value);
  }
};

struct PrimitiveDamage {
  const char* name;
  void (*damage)(RockPrimitives& rock);
  // What the load says of the damaged record, and the record.
  const char* what;
  u32 RockPrimitives::*record;
};

class DamagedPrimitivePart : public SceneLoadTest, public ::testing::WithParamInterface<PrimitiveDamage> {
 protected:
  void LoadRock(RockPrimitives& rock) {
    SceneWriter scene;
    int object = scene.Add("Rock", TestTypeStdObj);
    scene[object].primitive = rock.quad;
    int lamp = scene.Add("Lamp", TestTypeLight);
    scene[lamp].primitive = rock.light;
    scene.SetPart("prm", rock.prims.Part());
    WriteScene(scene, "Cave");
    LoadInOneFrame("Cave");
  }
};

TEST_F(DamagedPrimitivePart, ASceneWhoseRecordsFitLoads) {
  RockPrimitives rock;
  LoadRock(rock);
  EXPECT_NE(Find("Rock"), nullptr) << log.text();
  EXPECT_FALSE(log.Contains("Damaged primitive part")) << log.text();
}

TEST_P(DamagedPrimitivePart, IsRefusedAtLoadNamingTheFileAndTheRecord) {
  const PrimitiveDamage& damage = GetParam();
  RockPrimitives rock;
  damage.damage(rock);
  LoadRock(rock);
  EXPECT_EQ(database->GetRootGroup(), nullptr);
  const std::string line = "ERROR: Damaged primitive part " + EngineScenesFolder() +
                           "\\Cave.prm: the record at byte " + std::to_string(rock.*damage.record) + " " +
                           damage.what;
  EXPECT_TRUE(log.Contains(line)) << "expected: " << line << "\n" << log.text();
  EXPECT_TRUE(log.Contains("Execute Push Scene AllLevels\\ScratchedDisc")) << log.text();
}

INSTANTIATE_TEST_SUITE_P(
    Records, DamagedPrimitivePart,
    ::testing::Values(
        PrimitiveDamage{"StripPastItsIndexBlock", [](RockPrimitives& r) { r.SetQuadIndexWord(1, 40); },
                        "has its strip 0 reaching past its index block", &RockPrimitives::quad},
        PrimitiveDamage{"SecondStripPastItsIndexBlock", [](RockPrimitives& r) { r.SetQuadIndexWord(5, 4); },
                        "has its strip 1 reaching past its index block (9 words)", &RockPrimitives::quad},
        PrimitiveDamage{"IndexPastTheVertices", [](RockPrimitives& r) { r.SetQuadIndexWord(3, 4); },
                        "has its strip 0 naming a vertex past the 4 it has", &RockPrimitives::quad},
        PrimitiveDamage{"MoreStripsThanTheBlockHolds", [](RockPrimitives& r) { r.SetQuadIndexWord(0, 3); },
                        "has its strip 2 reaching past its index block", &RockPrimitives::quad},
        PrimitiveDamage{"IndexBlockPastTheEnd",
                        [](RockPrimitives& r) { r.prims.Set<u32>(r.quad, R::IndexWordsAt, 0x10000000); },
                        "has its index block (536870912 bytes at", &RockPrimitives::quad},
        PrimitiveDamage{"VerticesPastTheEnd",
                        [](RockPrimitives& r) { r.prims.Set<u32>(r.triangle, R::VerticesAt, 0x7FFFFFF0); },
                        "has its vertex array (108 bytes at 2147483632) past the part's end",
                        &RockPrimitives::triangle},
        PrimitiveDamage{"ADrawEntryNamed",
                        [](RockPrimitives& r) { r.prims.Set<u16>(r.triangle, R::DrawIdAt, 7); },
                        "names draw entry 7, which only drawing gives", &RockPrimitives::triangle},
        PrimitiveDamage{"NextRecordPastTheEnd",
                        [](RockPrimitives& r) {
                          r.triangle = r.prims.Size();
                          r.prims.Set<u32>(r.quad, R::NextAt, r.triangle);
                        },
                        "lies past the part's end", &RockPrimitives::triangle},
        PrimitiveDamage{"AChainThatDoesNotEnd",
                        [](RockPrimitives& r) { r.prims.Set<u32>(r.triangle, R::NextAt, r.quad); },
                        "starts a chain of records that does not end", &RockPrimitives::quad}),
    [](const ::testing::TestParamInfo<PrimitiveDamage>& info) { return std::string(info.param.name); });

}  // namespace
