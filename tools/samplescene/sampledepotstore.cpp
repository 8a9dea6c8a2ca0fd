#include "tools/samplescene/sampledepotstore.h"

#include <cmath>

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zboxprimitive.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsextend/zgeomitemstate.h"
#include "engine/geomsextend/zitem.h"
#include "engine/geomsextend/zitemtemplate.h"
#include "tools/samplescene/samplescenemeshes.h"
#include "tools/scenewriter/matposkeys.h"
#include "tools/scenewriter/scenewriter.h"
#include "tools/scenewriter/weaponwriter.h"

namespace {

using Store = SampleDepotStore;

constexpr u32 WallColour = 0xFF8A7A62;
constexpr float WallThickness = 5;
// The doorway's half width and the door's half size (a plank across it).
constexpr float DoorwayHalf = 55;
constexpr ZVec3 DoorHalf = {4, 95, DoorwayHalf};
// The door falls flat in a third of a second.
constexpr u32 FallFrames = 8;
// The brick of C4 as it lies or is held.
constexpr ZVec3 BrickHalf = {8, 4, 12};
constexpr u32 BrickColour = 0xFFC8B888;
// The states the brick shows in (normal and shown) and the armed state, as item-state masks.
constexpr s32 BrickStates = 1 << IS_NORMAL | 1 << IS_SHOW;
constexpr s32 ArmedStates = 1 << IS_ACTIVATE;
// The C4 a pickup is worth and the most the hero may carry.
constexpr s32 C4Pickup = 1, C4Most = 3;

// The four walls, the west one with the doorway.
u32 WriteWalls(PrimBufferWriter& prims) {
  const ZVec3 at = Store::StoreAt, half = Store::StoreHalf;
  SampleMesh walls;
  walls.Box({at.x + half.x, 0, at.z}, {WallThickness, half.y, half.z}, WallColour);
  walls.Box({at.x, 0, at.z - half.z}, {half.x, half.y, WallThickness}, WallColour);
  walls.Box({at.x, 0, at.z + half.z}, {half.x, half.y, WallThickness}, WallColour);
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
  for (u32 frame = 0; frame <= FallFrames; ++frame) {
    const float part = float(frame) / float(FallFrames);
    const float half = -QuarterTurn * part / 2;
    keys.frames.push_back(frame);
    keys.positions.push_back({Store::Flung * part, 0, 0});
    keys.rotations.push_back({0, 0, std::sin(half), std::cos(half)});
  }
  return keys;
}

// A hidden box volume of the half size with its middle at the point given on the ground.
int AddVolume(SceneWriter& scene, int parent, const char* name, const ZVec3& at, const ZVec3& half) {
  const int box = scene.Add(name, ZBoxPrimitive::TypeId, parent);
  scene[box].position = at + ZVec3{0, half.y, 0};
  scene[box].nodeFlags = ZBaseGeom::Hidden;
  return box;
}

void WriteHalf(DBLKWriter& w, const ZVec3& half) {
  for (float value : {half.x, half.y, half.z}) w.WriteFloat(value);
  w.WriteGroup();
}

// An item-state routine's section: the states, whether its copy stands for the item, copied into
// the item at once, kept for good, removed with the states it serves when autoRemove.
void WriteItemStateSection(DBLKWriter& w, s32 states, bool main, bool autoRemove) {
  w.WriteLong(states);
  w.WriteBool(main);
  w.WriteLong(ZGEOM_ItemState::DEST_ITEM);
  w.WriteFloat(0);
  w.WriteFloat(0);
  w.WriteBool(false);
  w.WriteBool(autoRemove);
  w.WriteString("");
  w.WriteGeomRef(0);
  w.WriteBool(false);
  w.WriteGroup();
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
  m_bombBox = AddVolume(scene, parent, BombBoxName, BombBoxAt, BombBoxHalf);
  scene[m_bombBox].routines = {{"HitpointControl", 0.0f}, {"ZBombDamageList", 0.0f}};
  m_damage = AddVolume(scene, parent, "StoreDoorDamageBox", DamageAt, DamageHalf);
  AddC4(scene, prims, parent, bindings);
}

void SampleDepotStore::AddC4(SceneWriter& scene, PrimBufferWriter& prims, int parent, int bindings) {
  const int armoury = scene.Add("C4Armoury", GEOMTYPE_ZGROUP, parent);
  m_c4 = scene.Add(C4Name, ZItemTemplate::TypeId, armoury);
  const u32 brick = WriteBox(prims, BrickHalf, BrickColour);
  m_brick = scene.Add("C4Brick", GEOMTYPE_ZSTDOBJ, m_c4);
  scene[m_brick].routines = {{"ItemState", 0.0f}};
  m_charge = scene.Add("C4Charge", GEOMTYPE_ZSTDOBJ, m_c4);
  scene[m_charge].routines = {
      {"ItemState", 0.0f}, {"ZLWItemBomb", 0.0f}, {"Explode", 0.0f}, {"ShakeCamera", 0.0f}};
  for (int index : {armoury, m_c4, m_brick, m_charge}) scene[index].nodeFlags = ZBaseGeom::Inactive;
  for (int index : {m_brick, m_charge}) scene[index].primitive = brick;
  m_binding = scene.Add("C4Binding", GEOMTYPE_ZGROUP, bindings);
  scene[m_binding].routines = {{"InventoryBinding", 0.0f}};
  // The hero's item, the brick's copy in his hand and the charge's copy as it is armed.
  scene.ReserveObjects(ZItem::TypeId, 1);
  scene.ReserveObjects(GEOMTYPE_ZSTDOBJ, 2);
}

std::vector<u32> SampleDepotStore::Carried(const SceneWriter& scene) const { return {scene.GeomRef(m_c4)}; }

void SampleDepotStore::Finish(SceneWriter& scene) const {
  scene[m_door].properties =
      SceneWriter::Block([&](DBLKWriter& w) { WriteOneShotKeysSection(w, m_activate); });
  GiveKeys(scene, m_door, FallKeys());
  // The box's own section; its hit points (none but a blast's are lost: no least damage), which,
  // once gone, send the door its message; not hidden by them, a safe point. Then its damage list.
  const u32 door = scene.GeomRef(m_door), damage = scene.GeomRef(m_damage);
  scene[m_bombBox].properties = SceneWriter::Block([&](DBLKWriter& w) {
    WriteHalf(w, BombBoxHalf);
    w.WriteFloat(BombBoxHitPoints);
    w.WriteFloat(0);
    w.WriteGeomRef(door);
    w.WriteMsg(m_activate);
    w.WriteBool(false);
    w.WriteBool(true);
    w.WriteGroup();
    WeaponWriter::WriteRefTab(w, {damage});
    w.WriteGroup();
  });
  scene[m_damage].properties = SceneWriter::Block([&](DBLKWriter& w) { WriteHalf(w, DamageHalf); });
  scene[m_c4].properties =
      SceneWriter::Block([](DBLKWriter& w) { WeaponWriter::WriteTemplateSections(w, IH_ONEHANDED); });
  scene[m_brick].properties =
      SceneWriter::Block([](DBLKWriter& w) { WriteItemStateSection(w, BrickStates, true, true); });
  // The charge: its state, then the countdown's (no light, blast or tick of its own), the explosion
  // on the countdown's message and the camera's shake on the same.
  const u32 blow = scene.AddMessage("EXPLODE_explode");
  scene[m_charge].properties = SceneWriter::Block([blow](DBLKWriter& w) {
    WriteItemStateSection(w, ArmedStates, false, false);
    for (int i = 0; i < 3; ++i) w.WriteGeomRef(0);
    w.WriteGroup();
    w.WriteFloat(Radius);
    w.WriteFloat(InnerRadius);
    w.WriteFloat(MaxDamage);
    w.WriteLong(0);
    w.WriteBool(false);
    w.WriteMsg(blow);
    w.WriteSndRef(0);
    w.WriteLong(0);
    w.WriteBool(true);
    w.WriteGroup();
    w.WriteFloat(ShakeAmplitude);
    w.WriteMsg(blow);
    w.WriteBool(false);
    w.WriteFloat(0);  // the cameras' own reach
    w.WriteGroup();
  });
  scene[m_binding].properties = WeaponWriter::BindingBlock(scene.GeomRef(m_c4), C4Kind, C4Pickup, C4Most);
}
