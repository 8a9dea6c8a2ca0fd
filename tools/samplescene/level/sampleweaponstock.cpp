/*
 * Puts a shotgun, its displays and the selector that swaps it into a scene, in two passes. The
 * constructor adds the objects and keeps the indices of those that still lack properties; Finish
 * turns these indices into references and writes the property blocks. AddLocale touches no scene
 * and can run without a stock, but its leaves carry the templates' names, so the texts follow when
 * a template is renamed.
 */
#include "tools/samplescene/level/sampleweaponstock.h"

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsextend/zitemtemplateammo.h"
#include "engine/geomsextend/zitemtemplateweapon.h"
#include "engine/zwindows/zwinevent.h"
#include "tools/samplescene/common/samplescenemeshes.h"
#include "tools/scenewriter/localewriter.h"
#include "tools/scenewriter/scenewriter.h"

namespace {

constexpr u32 StandColour = 0xFF707070;
constexpr u32 RifleColour = 0xFF304030;
constexpr u32 ShotgunColour = 0xFF7A4020;
// A piece lies across its stand, pointing into the room; a stack is three pieces on one another.
constexpr ZVec3 StandHalf = {22, 15, 12};
// At 26 against the stand's 22, a piece juts out 4 beyond the stand at either end.
constexpr ZVec3 PieceHalf = {26, 3, 4};

// The first piece goes at twice the stand's half height, y 30, and each further one a full piece
// height of 8 up: a stack of three uses 30, 38 and 46.
u32 WriteDisplayMesh(PrimBufferWriter& prims, u32 colour, int pieces) {
  SampleMesh mesh;
  mesh.Box({0, 0, 0}, StandHalf, StandColour);
  for (int piece = 0; piece < pieces; ++piece)
    mesh.Box({0, 2 * StandHalf.y + float(piece) * 2 * PieceHalf.y, 0}, PieceHalf, colour);
  return mesh.Write(prims, 0);
}

int AddGroup(SceneWriter& scene, const char* name, int parent, const char* routine) {
  const int group = scene.Add(name, GEOMTYPE_ZGROUP, parent);
  scene[group].routines = {{routine, 0.0f}};
  return group;
}

}  // namespace

// The armoury is copied into the member because Finish still needs its round.
SampleWeaponStock::SampleWeaponStock(SceneWriter& scene, PrimBufferWriter& prims,
                                     const WeaponWriter::Armoury& armoury, int room, int windowSystem)
    : m_armoury(armoury) {
  m_ammo = scene.Add(ShotgunAmmoName, ZItemTemplateAmmo::TypeId, armoury.group);
  m_shotgun = scene.Add(ShotgunName, ZItemTemplateWeapon::TypeId, armoury.group);
  for (int index : {m_ammo, m_shotgun}) scene[index].nodeFlags = ZBaseGeom::Inactive;
  m_binding = AddGroup(scene, "ShotgunBinding", armoury.bindings, "InventoryBinding");
  // Parent -1 puts the list at the scene's root, apart from the armoury's bindings.
  const int listed = AddGroup(scene, AvailableListName, -1, "RegisterSceneValName");
  m_listed = AddGroup(scene, "ShotgunBinding", listed, "InventoryBinding");

  const int rack = scene.Add(RackName, GEOMTYPE_ZGROUP, room);
  scene[rack].position = RackAt;
  // Three meshes serve four displays: both loose shotguns share one.
  const u32 rifle = WriteDisplayMesh(prims, RifleColour, 1);
  const u32 shotgun = WriteDisplayMesh(prims, ShotgunColour, 1);
  const u32 shotguns = WriteDisplayMesh(prims, ShotgunColour, 3);
  // The shotgun's single piece stands where its stack does: the stock never shows both.
  const struct {
    const char* name;
    u32 mesh;
    int place;
  } displays[] = {{"AKSingle", rifle, 0},
                  {"ShotgunSingle", shotgun, 1},
                  {"ShotgunMany", shotguns, 1},
                  {"ShotgunManySingle", shotgun, 2}};
  for (const auto& display : displays) {
    const int index = scene.Add(display.name, GEOMTYPE_ZSTDOBJ, rack);
    scene[index].primitive = display.mesh;
    // Places 0, 1 and 2 give z 0, 70 and 140 from the rack; stands 24 deep leave gaps of 46.
    scene[index].position = {0, 0, float(display.place) * DisplaySpacing};
  }

  // The stock never opens its window: the routine watches the hero each frame.
  m_selector = scene.Add(SelectorName, WINTYPE_ZWINDOW, windowSystem);
  scene[m_selector].routines = {{"ZWINDOW_InventorySelector", 0.0f}};
}

void SampleWeaponStock::Finish(SceneWriter& scene) const {
  // The references form a chain: the armoury's round goes into the ammunition, the ammunition into
  // the shotgun, and the shotgun into both bindings.
  scene[m_ammo].properties = WeaponWriter::AmmoBlock(scene.GeomRef(m_armoury.round));
  scene[m_shotgun].properties = WeaponWriter::RifleBlock(scene.GeomRef(m_ammo));
  const u32 shotgun = scene.GeomRef(m_shotgun);
  scene[m_binding].properties =
      WeaponWriter::BindingBlock(shotgun, ShotgunKind, WeaponWriter::Magazine, ShotgunMost);
  // Differs from the armoury's binding only in the rounds: two magazines here, one there.
  scene[m_listed].properties = WeaponWriter::BindingBlock(shotgun, ShotgunKind, ShotgunRounds, ShotgunMost);
  scene[m_selector].properties = SceneWriter::Block([](DBLKWriter& w) {
    w.WriteGroup();     // the window group's section
    w.WriteGeomRef(0);  // no control has the focus
    w.WriteGroup();
    w.WriteGroup();  // the routine reads no properties
  });
}

void SampleWeaponStock::AddLocale(LocaleNode& root) {
  LocaleNode& items = root.Node("Items").Node("ShortNames");
  items.Leaf(ShotgunName, ShotgunShortName);
  items.Leaf(ShotgunAmmoName, ShotgunAmmoShortName);
  root.Node("Menu").Node("UseActions").Leaf("PickUp", PickUpText);
}
