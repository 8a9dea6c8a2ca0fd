/*
 * Places the depot's crates as solid obstacles, lays a hidden box marker over each, and adds two
 * guards bound to the cover guard's script. The constructor sets all of this at once, with no
 * finishing pass; the crates' indices are kept for the yard's collision volumes, built later.
 * WriteScripts must also run, since the guards hold only the script's file name.
 */
#include "tools/samplescene/depot/sampledepotcover.h"

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zboxprimitive.h"
#include "engine/geomsbase/zgroup.h"
#include "tools/samplescene/common/samplescenemeshes.h"
#include "tools/samplescene/depot/sampledepotcoverguard.h"
#include "tools/scenewriter/collisionwriter.h"
#include "tools/scenewriter/scenewriter.h"

namespace {

std::vector<u8> MarkerProperties(const ZVec3& half) {
  return SceneWriter::Block([&half](DBLKWriter& w) {
    for (float value : {half.x, half.y, half.z}) w.WriteFloat(value);
    w.WriteGroup();
  });
}

// A character looks against its z axis: these look north-west, towards the hero's side of the yard.
constexpr float Diagonal = 0.70710678f;
constexpr ZMat3 LookingNorthWest = {{{Diagonal, 0, -Diagonal}, {0, 1, 0}, {-Diagonal, 0, -Diagonal}}};

}  // namespace

SampleDepotCover::SampleDepotCover(SceneWriter& scene, PrimBufferWriter& prims,
                                   ObjectCollisionWriter& collision, int parent, ActorWriter::Kit& kit) {
  SampleMesh crate;
  crate.Box({0, 0, 0}, CrateHalf, 0xFF6A5030);
  // One mesh, written with its collision, serves every crate.
  const u32 mesh = crate.Write(prims, 0, &collision);
  int n = 0;
  for (const ZVec3& at : CratesAt) {
    const int index = scene.Add("Crate", GEOMTYPE_ZSTDOBJ, parent);
    scene[index].primitive = mesh;
    scene[index].position = at;
    scene[index].nodeFlags = SampleSolidClasses;
    m_crates.push_back(index);
    const int marker = scene.Add("coverboxl_crate" + std::to_string(++n), ZBoxPrimitive::TypeId, parent);
    // A crate's origin is at its foot, the marker's at its middle, hence the lift: were
    // CrateHalf.y 40, a crate at height 0 would get a marker centred at 40, spanning 0 to 80.
    scene[marker].position = at + ZVec3{0, CrateHalf.y, 0};
    scene[marker].properties = MarkerProperties(CrateHalf);
    scene[marker].nodeFlags = ZBaseGeom::Hidden;
  }
  scene[scene.Add(CoverListName, GEOMTYPE_ZGROUP)].routines = {{"ZGEOM_LWCoverList", 0.0f}};
  for (int g = 0; g < 2; ++g) {
    const int guard = ActorWriter::Enemy(scene, kit, parent, GuardNames[g], GuardsAt[g]);
    scene[guard].matrix = LookingNorthWest;
    // The empty list binds no scene objects, so this needn't wait for later ones.
    scene[guard].script = SampleScriptBlock(SampleDepotCoverGuard::FileName, {});
  }
}

bool SampleDepotCover::WriteScripts(const std::string& projectFolder) {
  return SampleDepotCoverGuard::Write(projectFolder);
}
