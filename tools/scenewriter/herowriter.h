// The game's hero as scenes place it: the animation set it plays (the named animations at 25
// frames a second: no side runs, no backward close-combat walk, a swim idle of a single frame), and
// its property block as a player, for the sample scene and the tests alike.
#pragma once

#include <functional>
#include <vector>

#include "engine/zstdlib/ztypes.h"
#include "tools/scenewriter/weaponwriter.h"

class DBLKWriter;

struct HeroWriter {
  // The file name the hero's properties give its animation set under in the scene's animation part.
  static constexpr const char* AnimFile = "Hero.anm";
  // The engine's inventory routine the hero carries his items in.
  static constexpr const char* InventoryRoutine = "Inventory";

  // A named animation of the set: its travel along the animation's z over its cycle, and its last
  // frame.
  struct Anim {
    const char* name;
    float travel;
    s32 lastFrame = 24;
  };
  // The set's animations, in the set's order; the characters' set plays them too.
  static const std::vector<Anim>& Anims();

  // The animation set file: each animation holds the pelvis still.
  static std::vector<u8> AnimationSet();
  // The hero's sections: the animation set (by its file name), the linked, IK and control objects,
  // the hands, the player's sound set (a sound bank offset; 0 has none) and the player number; then
  // the sections of the hero's routines, when given.
  static std::vector<u8> Block(s32 player = 1, const char* animFile = AnimFile, u32 soundSet = 0,
                               const std::function<void(DBLKWriter&)>& routineSections = {});
  // The inventory routine's section: the items (GeomRefs of templates) the hero carries from the
  // start, made as the routine starts; a weapon's template gives a weapon with a full magazine and
  // an ammunition template one magazine of rounds (a second merges into the first).
  static void WriteInventorySection(DBLKWriter& w, const std::vector<u32>& initialItems);

  // Magazines of the rifle's rounds the armed hero carries besides the one in the rifle.
  static constexpr s32 StartMagazines = 2;
  // Gives the hero the inventory routine as his first routine, so that its section comes first
  // after the hero's own.
  static void AddInventory(SceneWriter& scene, int hero);
  // The block of a hero with the inventory routine (AddInventory) who carries the armoury's rifle
  // and StartMagazines of its rounds, and one item of each further template given (GeomRefs). The
  // armoury's objects are named by GeomRef: write it once every object before them in the tree is
  // in the scene. A split screen's heroes are players 1-4.
  static std::vector<u8> ArmedBlock(const SceneWriter& scene, const WeaponWriter::Armoury& armoury,
                                    const char* animFile = AnimFile, u32 soundSet = 0, s32 player = 1,
                                    const std::vector<u32>& moreItems = {});
};
