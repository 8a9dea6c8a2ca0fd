#include "tools/scenewriter/actorwriter.h"

#include "LWBackground/zlwactor.h"
#include "LWBackground/zlwhero.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/eventsbase/zgeomprojectile.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsextend/zitemammo.h"
#include "engine/zstdlib/dblkwriter.h"
#include "tools/scenewriter/herowriter.h"
#include "tools/scenewriter/primbufferwriter.h"
#include "tools/scenewriter/scenewriter.h"

namespace {

// A character stands in a group of its own, as levels place them: the group stands at the position
// and moves with the character, which stands at the group's origin. So the group's box, worked out
// as the scene loads, is the character's box where the character stands.
int AddCharacter(SceneWriter& scene, ActorWriter::Kit& kit, int parent, const std::string& name,
                 const ZVec3& at, u32 typeId, FigureWriter::Role role) {
  const int group = scene.Add(name + "Place", GEOMTYPE_ZGROUP, parent);
  // Characters move between rooms: the scene keeps each one's group in the room it stands in, else
  // no room draws it.
  scene[group].nodeFlags = ZBaseGeom::Dynamic | ZBaseGeom::RoomAssign;
  scene[group].position = at;
  const int index = scene.Add(name, typeId, group);
  // A shot stops at a character's body (the tree class of solid geoms).
  scene[index].nodeFlags = ZGEOM_Projectile::SolidClass;
  scene[index].primitive = kit.figure[int(role)];
  kit.characters.push_back({index, role});
  return index;
}

// Of CivilianTeam and unarmed, in the role's clothes.
int AddCivilian(SceneWriter& scene, ActorWriter::Kit& kit, int parent, const std::string& name,
                const ZVec3& at, FigureWriter::Role role) {
  const int index = AddCharacter(scene, kit, parent, name, at, ZLWActor::TypeId, role);
  kit.characters.back().civilian = true;
  return index;
}

}  // namespace

ActorWriter::Kit ActorWriter::WriteKit(SceneWriter& scene, PrimBufferWriter& prims,
                                       const std::vector<u8>& animDirectory, const u16 textures[3],
                                       int armouryParent) {
  Kit kit;
  for (FigureWriter::Role role : FigureWriter::Roles)
    kit.figure[int(role)] = FigureWriter::Write(prims, textures[int(role)]);
  kit.moveTypes = CharacterAnimWriter::WriteMoveTypes(prims, animDirectory);
  kit.armoury = WeaponWriter::Add(scene, prims, armouryParent);
  return kit;
}

int ActorWriter::Hero(SceneWriter& scene, Kit& kit, int parent, const std::string& name, const ZVec3& at) {
  const int hero = AddCharacter(scene, kit, parent, name, at, ZLWHERO::TypeId, FigureWriter::Role::Hero);
  HeroWriter::AddInventory(scene, hero);
  return hero;
}

int ActorWriter::SquadMember(SceneWriter& scene, Kit& kit, int parent, const std::string& name,
                             const ZVec3& at) {
  return AddCharacter(scene, kit, parent, name, at, ZLWActor::TypeId, FigureWriter::Role::Squad);
}

int ActorWriter::Civilian(SceneWriter& scene, Kit& kit, int parent, const std::string& name,
                          const ZVec3& at) {
  return AddCivilian(scene, kit, parent, name, at, FigureWriter::Role::Squad);
}

int ActorWriter::Dummy(SceneWriter& scene, Kit& kit, int parent, const std::string& name, const ZVec3& at) {
  return AddCivilian(scene, kit, parent, name, at, FigureWriter::Role::Guard);
}

int ActorWriter::Enemy(SceneWriter& scene, Kit& kit, int parent, const std::string& name, const ZVec3& at) {
  const int enemy = AddCharacter(scene, kit, parent, name, at, ZLWActor::TypeId, FigureWriter::Role::Guard);
  WeaponWriter::ReserveWielded(scene);
  return enemy;
}

ActorWriter::GuardPlaced ActorWriter::Guard(SceneWriter& scene, Kit& kit, int parent, const std::string& name,
                                            const ZVec3& at, const std::string& markerA, const ZVec3& pointA,
                                            const std::string& markerB, const ZVec3& pointB) {
  GuardPlaced placed;
  placed.guard = Enemy(scene, kit, parent, name, at);
  int n = 0;
  for (auto [marker, point] : {std::pair{&markerA, pointA}, std::pair{&markerB, pointB}}) {
    const int index = scene.Add(*marker, GEOMTYPE_ZGROUP, parent);
    scene[index].position = point;
    scene[index].opensLevel = false;
    placed.markers[n++] = index;
  }
  return placed;
}

int ActorWriter::AmmoPickup(SceneWriter& scene, Kit& kit, int parent, const std::string& name,
                            const ZVec3& at, s32 rounds) {
  const int index = scene.Add(name, ZItemAmmo::TypeId, parent);
  scene[index].position = at;
  kit.pickups.emplace_back(index, rounds);
  return index;
}

void ActorWriter::Finish(SceneWriter& scene, const Kit& kit) {
  WeaponWriter::WriteProperties(scene, kit.armoury);
  const u32 ammo = scene.GeomRef(kit.armoury.ammo);
  for (auto [index, rounds] : kit.pickups)
    scene[index].properties = WeaponWriter::AmmoPickupBlock(ammo, rounds);
  const u32 rifle = scene.GeomRef(kit.armoury.rifle);
  for (const Kit::Placed& placed : kit.characters) {
    ActorSpec spec;
    spec.moveTypes = kit.moveTypes;
    spec.soundSet = kit.soundSet;
    switch (placed.role) {
      case FigureWriter::Role::Hero:
        scene[placed.index].properties =
            HeroWriter::ArmedBlock(scene, kit.armoury, CharacterAnimWriter::AnimFile, kit.heroSoundSet);
        continue;
      case FigureWriter::Role::Squad:
        spec.team = placed.civilian ? CivilianTeam : HeroTeam;
        if (!placed.civilian) spec.routineSections = kit.squadRoutineSections;
        break;
      case FigureWriter::Role::Guard:
        if (placed.civilian) {
          spec.team = CivilianTeam;
          break;
        }
        spec.team = EnemyTeam;
        spec.weaponTemplate = rifle;
        spec.weaponInHand = true;
        break;
    }
    scene[placed.index].properties = Block(spec);
  }
}

std::vector<u8> ActorWriter::Block(const ActorSpec& spec) {
  return SceneWriter::Block([&spec](DBLKWriter& w) {
    // The linked object's animation set, then the IK, control and hands sections.
    w.WriteString(spec.animSet.c_str());
    for (int section = 0; section < 4; section++) w.WriteGroup();
    // The engine actor's: no activate or deactivate message, no reference table, the sound set, no
    // speech, its walk and run records.
    w.WriteMsg(0);
    w.WriteMsg(0);
    w.WriteEmpty(DBLK_GEOMREFTAB);
    w.WriteLong(spec.soundSet);
    w.WriteLong(0);
    w.WriteLong(s32(spec.moveTypes.walk));
    w.WriteLong(s32(spec.moveTypes.run));
    w.WriteGroup();
    // The game actor's: the team, the weapon and whether it is in hand; no second weapon and no
    // move types of its own.
    w.WriteLong(0);
    w.WriteLong(spec.team);
    w.WriteGeomRef(spec.weaponTemplate);
    w.WriteLong(spec.weaponInHand ? 1 : 0);
    w.WriteLong(0);
    w.WriteLong(0);
    w.WriteGroup();
    if (spec.routineSections) spec.routineSections(w);
  });
}
