#include "tools/samplescene/level/samplelevelhazards.h"

#include <string>
#include <vector>

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zboxprimitive.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/zstdlib/dblkwriter.h"
#include "tools/samplescene/common/samplescenemeshes.h"
#include "tools/scenewriter/scenewriter.h"

namespace {

// The draught's mode that makes its damage cold; how long outside makes it forget the time inside.
constexpr s32 ColdMode = 0;
constexpr float DraughtGrace = 1.0f;

// A plate on the floor under the box, a little inside its edges.
u32 WritePlate(PrimBufferWriter& prims, ZVec3 half, u32 colour) {
  SampleMesh plate;
  plate.Quad({-half.x + 5, 1, -half.z + 5}, {2 * half.x - 10, 0, 0}, {0, 0, 2 * half.z - 10}, colour);
  return plate.Write(prims, 0);
}

// The plate and, over it, the hidden box the routine runs on; answers the box.
int AddHazard(SceneWriter& scene, PrimBufferWriter& prims, int hall, const char* name, ZVec3 at, ZVec3 half,
              u32 colour, const char* routine) {
  const int plate = scene.Add((std::string(name) + "Plate").c_str(), GEOMTYPE_ZSTDOBJ, hall);
  scene[plate].primitive = WritePlate(prims, half, colour);
  scene[plate].position = {at.x, 0, at.z};
  const int box = scene.Add(name, ZBoxPrimitive::TypeId, hall);
  scene[box].position = at;
  scene[box].nodeFlags = ZBaseGeom::Hidden;
  scene[box].routines = {{routine, 0.0f}};
  return box;
}

// The box's own section, then its routine's.
template <class Fill>
std::vector<u8> BoxWith(ZVec3 half, Fill routine) {
  return SceneWriter::Block([&](DBLKWriter& w) {
    for (float value : {half.x, half.y, half.z}) w.WriteFloat(value);
    w.WriteGroup();
    routine(w);
    w.WriteGroup();
  });
}

}  // namespace

SampleLevelHazards::SampleLevelHazards(SceneWriter& scene, PrimBufferWriter& prims, int hall) {
  m_draught = AddHazard(scene, prims, hall, DraughtName, DraughtAt, Half, 0xFF90C8F0, "ZGEOM_ZDamageBox2");
  m_frostFloor =
      AddHazard(scene, prims, hall, FrostFloorName, FrostFloorAt, Half, 0xFFE8F4FF, "ZGEOM_ZDamageBox");
  m_crusher =
      AddHazard(scene, prims, hall, CrusherName, CrusherAt, CrusherHalf, 0xFFC02020, "ZGEOM_ZKillBox");
}

void SampleLevelHazards::Finish(SceneWriter& scene, int hero) const {
  const u32 heroRef = scene.GeomRef(hero);
  scene[m_draught].properties = BoxWith(Half, [heroRef](DBLKWriter& w) {
    const u8 victims[4] = {u8(heroRef), u8(heroRef >> 8), u8(heroRef >> 16), u8(heroRef >> 24)};
    w.WritePayload(DBLK_GEOMREFTAB, victims, sizeof victims);
    w.WriteLong(ColdMode);
    w.WriteFloat(DraughtDelay);
    w.WriteBool(true);  // enabled
    w.WriteMsg(0);
    w.WriteFloat(DraughtGrace);
    w.WriteFloat(DraughtBite);
    w.WriteFloat(DraughtRate);
  });
  scene[m_frostFloor].properties = BoxWith(Half, [](DBLKWriter& w) { w.WriteBool(true); });  // cold
  scene[m_crusher].properties = BoxWith(CrusherHalf, [heroRef](DBLKWriter& w) {
    w.WriteLong(1);  // enabled
    w.WriteLong(0);  // kills rather than hurts
    w.WriteGeomRef(heroRef);
    w.WriteMsg(0);       // no trigger message
    w.WriteGeomRef(0);   // its own box
    w.WriteBool(false);  // leaves dropped weapons
  });
}
