#include "tools/samplescene/common/samplec4.h"

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zboxprimitive.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsextend/zgeomitemstate.h"
#include "engine/geomsextend/zitem.h"
#include "engine/geomsextend/zitemtemplate.h"
#include "tools/samplescene/common/sampleblast.h"
#include "tools/samplescene/common/samplescenemeshes.h"
#include "tools/scenewriter/scenewriter.h"
#include "tools/scenewriter/weaponwriter.h"

namespace {

// The brick of C4 as it lies or is held.
constexpr ZVec3 BrickHalf = {8, 4, 12};
constexpr u32 BrickColour = 0xFFC8B888;
// The states the brick shows in (normal and shown) and the armed state, as item-state masks.
constexpr s32 BrickStates = 1 << IS_NORMAL | 1 << IS_SHOW;
constexpr s32 ArmedStates = 1 << IS_ACTIVATE;
// The C4 a pickup is worth and the most the hero may carry.
constexpr s32 C4Pickup = 1, C4Most = 3;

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

SampleC4::SampleC4(SceneWriter& scene, PrimBufferWriter& prims, int parent, int bindings, const Blast& blast)
    : m_blast(blast) {
  const int armoury = scene.Add("C4Armoury", GEOMTYPE_ZGROUP, parent);
  m_template = scene.Add(TemplateName, ZItemTemplate::TypeId, armoury);
  SampleMesh mesh;
  mesh.Box({0, 0, 0}, BrickHalf, BrickColour);
  m_brickMesh = mesh.Write(prims, 0);
  m_brick = scene.Add("C4Brick", GEOMTYPE_ZSTDOBJ, m_template);
  scene[m_brick].routines = {{"ItemState", 0.0f}};
  m_charge = scene.Add("C4Charge", GEOMTYPE_ZSTDOBJ, m_template);
  scene[m_charge].routines = {
      {"ItemState", 0.0f}, {"ZLWItemBomb", 0.0f}, {"Explode", 0.0f}, {"ShakeCamera", 0.0f}};
  for (int index : {armoury, m_template, m_brick, m_charge}) scene[index].nodeFlags = ZBaseGeom::Inactive;
  for (int index : {m_brick, m_charge}) scene[index].primitive = m_brickMesh;
  m_binding = scene.Add("C4Binding", GEOMTYPE_ZGROUP, bindings);
  scene[m_binding].routines = {{"InventoryBinding", 0.0f}};
  // The hero's item, the brick's copy in his hand and the charge's copy as it is armed.
  scene.ReserveObjects(ZItem::TypeId, 1);
  scene.ReserveObjects(GEOMTYPE_ZSTDOBJ, 2);
}

u32 SampleC4::Template(const SceneWriter& scene) const { return scene.GeomRef(m_template); }

int SampleC4::AddPickup(SceneWriter& scene, int parent, const char* name, const ZVec3& at) {
  const int pickup = scene.Add(name, ZItem::TypeId, parent);
  scene[pickup].position = at;
  scene[pickup].nodeFlags = ZBaseGeom::Dynamic | ZBaseGeom::RoomAssign;
  scene[scene.Add("Brick", GEOMTYPE_ZSTDOBJ, pickup)].primitive = m_brickMesh;
  m_pickups.push_back(pickup);
  return pickup;
}

void SampleC4::Finish(SceneWriter& scene) const {
  scene[m_template].properties =
      SceneWriter::Block([](DBLKWriter& w) { WeaponWriter::WriteTemplateSections(w, IH_ONEHANDED); });
  scene[m_brick].properties =
      SceneWriter::Block([](DBLKWriter& w) { WriteItemStateSection(w, BrickStates, true, true); });
  // The charge: its state, then the countdown's (no light, blast or tick of its own), the explosion
  // on the countdown's message and the camera's shake on the same.
  const u32 blow = scene.AddMessage("EXPLODE_explode");
  scene[m_charge].properties = SceneWriter::Block([blow, blast = m_blast](DBLKWriter& w) {
    WriteItemStateSection(w, ArmedStates, false, false);
    for (int i = 0; i < 3; ++i) w.WriteGeomRef(0);
    w.WriteGroup();
    SampleBlast{blast.radius, blast.innerRadius, blast.maxDamage, blast.shakeAmplitude}.WriteSections(w,
                                                                                                      blow);
  });
  scene[m_binding].properties = WeaponWriter::BindingBlock(Template(scene), Kind, C4Pickup, C4Most);
  // A pickup's own section is empty; its item's names the template.
  for (int pickup : m_pickups)
    scene[pickup].properties = SceneWriter::Block([&](DBLKWriter& w) {
      w.WriteGroup();
      w.WriteGeomRef(Template(scene));
      w.WriteGroup();
    });
}

int SampleC4::AddVolume(SceneWriter& scene, int parent, const char* name, const ZVec3& at,
                        const ZVec3& half) {
  const int box = scene.Add(name, ZBoxPrimitive::TypeId, parent);
  scene[box].position = at + ZVec3{0, half.y, 0};
  scene[box].nodeFlags = ZBaseGeom::Hidden;
  return box;
}

std::vector<u8> SampleC4::VolumeProperties(const ZVec3& half) {
  return SceneWriter::Block([&](DBLKWriter& w) { WriteHalf(w, half); });
}

int SampleC4::AddBombBox(SceneWriter& scene, int parent, const char* name, const ZVec3& at,
                         const ZVec3& half) {
  const int box = AddVolume(scene, parent, name, at, half);
  scene[box].routines = {{"HitpointControl", 0.0f}, {"ZBombDamageList", 0.0f}};
  return box;
}

std::vector<u8> SampleC4::BombBoxProperties(const BombBox& box, const std::vector<u32>& damageBoxes) {
  // The box's own section; its hit points (no least damage), which, once gone, send the target its
  // message; not hidden by them, a safe point. Then its damage list.
  return SceneWriter::Block([&](DBLKWriter& w) {
    WriteHalf(w, box.half);
    w.WriteFloat(box.hitPoints);
    w.WriteFloat(0);
    w.WriteGeomRef(box.target);
    w.WriteMsg(box.message);
    w.WriteBool(false);
    w.WriteBool(true);
    w.WriteGroup();
    WeaponWriter::WriteRefTab(w, damageBoxes);
    w.WriteGroup();
  });
}
