/*
 * Builds the store as fixed walls with a separate door that can move, and ties that door to the
 * bomb box in front of it. The constructor adds the objects and keeps their indices, and Finish
 * uses these to write the properties that refer to other objects. The message id in m_activate is
 * the link: the door's one-shot keys and the bomb box are both given it, so the two must stay the
 * same.
 */
#include "tools/samplescene/depot/sampledepotstore.h"

#include <cmath>

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zgroup.h"
#include "tools/samplescene/common/samplescenemeshes.h"
#include "tools/scenewriter/matposkeys.h"
#include "tools/scenewriter/scenewriter.h"

namespace {

using Store = SampleDepotStore;

constexpr u32 WallColour = 0xFF8A7A62;
constexpr float WallThickness = 5;
// The doorway's half width and the door's half size (a plank across it).
constexpr float DoorwayHalf = 55;
constexpr ZVec3 DoorHalf = {4, 95, DoorwayHalf};
// The door falls flat in a third of a second.
constexpr u32 FallFrames = 8;

// The four walls, the west one with the doorway.
u32 WriteWalls(PrimBufferWriter& prims) {
  // The wall object gets no position of its own, so the boxes carry the store's place in the
  // parent's frame.
  const ZVec3 at = Store::StoreAt, half = Store::StoreHalf;
  SampleMesh walls;
  walls.Box({at.x + half.x, 0, at.z}, {WallThickness, half.y, half.z}, WallColour);
  walls.Box({at.x, 0, at.z - half.z}, {half.x, half.y, WallThickness}, WallColour);
  walls.Box({at.x, 0, at.z + half.z}, {half.x, half.y, WallThickness}, WallColour);
  // Half the length of the wall piece on each side of the doorway: (150 - 55) / 2 = 47.5, centred
  // 102.5 from the middle, so each piece runs from 55 to 150.
  const float side = (half.z - DoorwayHalf) / 2;
  for (float sign : {-1.0f, 1.0f})
    walls.Box({at.x - half.x, 0, at.z + sign * (DoorwayHalf + side)}, {WallThickness, half.y, side},
              WallColour);
  return walls.Write(prims, 0);
}

u32 WriteBox(PrimBufferWriter& prims, const ZVec3& half, u32 colour) {
  SampleMesh box;
  box.Box({0, 0, 0}, half, colour);
  return box.Write(prims, 0);
}

// The blown door turns about its foot until it lies flat, its top toward the store's back, and is
// thrown Flung along the way.
MatPosKeys FallKeys() {
  MatPosKeys keys{{}, {}, {}, 0, s32(FallFrames)};
  constexpr float QuarterTurn = 1.5707964f;
  // Both ends are included, giving nine keys, so the last one has the door fully turned and moved.
  for (u32 frame = 0; frame <= FallFrames; ++frame) {
    const float part = float(frame) / float(FallFrames);
    // A quaternion takes half the angle. At frame 4 the door has turned 45 degrees and moved 60
    // units.
    const float half = -QuarterTurn * part / 2;
    keys.frames.push_back(frame);
    keys.positions.push_back({Store::Flung * part, 0, 0});
    keys.rotations.push_back({0, 0, std::sin(half), std::cos(half)});
  }
  return keys;
}

}  // namespace

SampleDepotStore::SampleDepotStore(SceneWriter& scene, PrimBufferWriter& prims, int parent, int bindings) {
  scene[scene.Add(StoreName, GEOMTYPE_ZSTDOBJ, parent)].primitive = WriteWalls(prims);
  m_door = scene.Add(DoorName, GEOMTYPE_ZSTDOBJ, parent);
  scene[m_door].primitive = WriteBox(prims, DoorHalf, 0xFF5A3020);
  scene[m_door].position = DoorAt;
  scene[m_door].nodeFlags = ZBaseGeom::Dynamic;
  scene[m_door].routines = {{"MatPosAnim", 0.0f}};
  m_activate = scene.AddMessage("Activate");
  m_bombBox = SampleC4::AddBombBox(scene, parent, BombBoxName, BombBoxAt, BombBoxHalf);
  m_damage = SampleC4::AddVolume(scene, parent, "StoreDoorDamageBox", DamageAt, DamageHalf);
  // Kept as a member because Carried and Finish both need it after construction.
  m_c4 = std::make_unique<SampleC4>(scene, prims, parent, bindings,
                                    SampleC4::Blast{Radius, InnerRadius, MaxDamage, ShakeAmplitude});
}

std::vector<u32> SampleDepotStore::Carried(const SceneWriter& scene) const { return {m_c4->Template(scene)}; }

void SampleDepotStore::Finish(SceneWriter& scene) const {
  scene[m_door].properties =
      SceneWriter::Block([&](DBLKWriter& w) { WriteOneShotKeysSection(w, m_activate); });
  GiveKeys(scene, m_door, FallKeys());
  scene[m_bombBox].properties = SampleC4::BombBoxProperties(
      {BombBoxHalf, BombBoxHitPoints, scene.GeomRef(m_door), m_activate}, {scene.GeomRef(m_damage)});
  scene[m_damage].properties = SampleC4::VolumeProperties(DamageHalf);
  m_c4->Finish(scene);
}
