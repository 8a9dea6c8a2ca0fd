// The characters' weapon: a rifle and its ammunition as a level keeps them, inactive templates in an
// armoury group that the characters' weapons and the pickups are made from. The rifle's shots fly as
// copies of a round (a group with a projectile routine) that the ammunition template makes at the
// start.
//
// The rifle's muzzle flash is a group of the armoury (WeaponFlashWriter): its light each rifle copies
// and switches on at the box "PosBox_Light" of the template for the frame of a shot, and its fire and
// smoke each shot emits at the muzzle where the level has a particle controller.
//
// The armoury also holds the level's inventory bindings, the list the game counts the hero's
// equipment by (published as the scene value "ZListInventoryBinding"): the rifle is the primary
// weapon of the rifle kind, with the rounds a pickup is worth and the most the hero may carry.
#pragma once

#include <string>
#include <vector>

#include "engine/geomsextend/zitemtemplateweapon.h"
#include "engine/zstdlib/zvec3.h"
#include "tools/scenewriter/scenewriter.h"

class PrimBufferWriter;

struct WeaponWriter {
  static constexpr const char* ArmouryName = "Armoury";
  static constexpr const char* RoundName = "RifleRound";
  static constexpr const char* AmmoName = "RifleAmmo";
  // The rifle template's name is its class: the game knows the assault rifle by it (its icon, its
  // place on the inventory wheel, its rounds on the hand's panel).
  static constexpr const char* RifleName = "RifleKalasnikovAK2K";
  // The rifle's flash group and the children the weapon code looks up in it and in the template.
  static constexpr const char* FlashName = "RifleFlash";
  static constexpr const char* FlashFireName = "MuzzleFire";
  static constexpr const char* FlashSmokeName = "Smoke";
  static constexpr const char* FlashLightName = "Omni01";
  static constexpr const char* LightBoxName = "PosBox_Light";
  // The flash light: a warm yellow that lights the walls and characters within its far range.
  static constexpr u32 FlashColour = 0xFFFFC850;
  static constexpr float FlashMultiplier = 2.0f, FlashNear = 40.0f, FlashFar = 400.0f;
  // Rounds in a magazine, and a round's damage near and far.
  static constexpr s32 Magazine = 30;
  static constexpr float NearDamage = 25.0f, FarDamage = 10.0f;
  // Within 20 m a shot does the near damage; beyond 60 m the far (metres; the template keeps units).
  static constexpr float NearRange = 20.0f, FarRange = 60.0f;
  static constexpr float ShotsPerMinute = 450.0f;
  // How far a shot kicks the view while aiming precisely, in degrees.
  static constexpr float RecoilAngle = 2.0f;

  // The list of the inventory bindings and the rifle's binding in it.
  static constexpr const char* BindingsName = "ZListInventoryBinding";
  static constexpr const char* RifleBindingName = "RifleBinding";
  // The rifle's kind code (a primary weapon), the rounds a pickup is worth, and the most rounds
  // (clip and ammunition together) the hero may carry.
  static constexpr s32 RifleKind = 6;
  static constexpr s32 RiflePickup = Magazine;
  static constexpr s32 RifleMost = 6 * Magazine;

  // Where the armoury's objects stand in the scene.
  struct Armoury {
    int group = -1;
    int round = -1;
    int ammo = -1;
    int rifle = -1;
    int flash = -1;
    int bindings = -1;
    int rifleBinding = -1;
    // The rifle's sound set (a sound bank offset); 0 has none.
    u32 rifleSoundSet = 0;
  };
  // Adds the armoury group below the parent (-1: the root group) with the round, the two templates
  // and the rifle's flash (its light written into prims), all inactive, and the list of the inventory
  // bindings. Their properties name one another by GeomRef: give them with WriteProperties once every
  // object before them in the tree is in the scene.
  static Armoury Add(SceneWriter& scene, PrimBufferWriter& prims, int parent = -1);
  static void WriteProperties(SceneWriter& scene, const Armoury& armoury);
  // The template of a gun that a post or a vehicle turns onto its aim, the item's z axis: added below
  // the parent, inactive, with the muzzle box at the point given (in the item's frame) that sends
  // its shots along that axis (a weapon's shots leave along the negated x axis of its muzzle box).
  // Answers its index; it takes a RifleBlock once every object is in the scene.
  static int AddMountedGun(SceneWriter& scene, int parent, const std::string& name, const ZVec3& muzzle);
  // Reserves what a character holding the rifle makes as it starts: the weapon in its hands and the
  // weapon's copy of the flash light.
  static void ReserveWielded(SceneWriter& scene);

  // The property blocks (sections of the group, the item template, then the kind's own).
  // How a gun of the armoury's kind fires: its magazine, its rounds' damage near and far, its rate.
  // The defaults are the rifle's; other guns (a mounted cannon) give their own.
  struct Firing {
    s32 magazine = Magazine;
    float nearDamage = NearDamage, farDamage = FarDamage;
    float shotsPerMinute = ShotsPerMinute;
    s32 kind = ZItemTemplateWeapon::Rifle;  // a thrown weapon gives Grenade or Molotov
  };
  static std::vector<u8> RoundBlock();
  // The round's sections (the group's and its projectile routine's), for a round whose further
  // routines' sections follow. A round that is not put away at its impact stays for what its own
  // routines do there (a fire bomb burns on).
  static void WriteRoundSections(DBLKWriter& w, bool putAway = true);
  static std::vector<u8> AmmoBlock(u32 roundRef) { return AmmoBlock(roundRef, Firing()); }
  static std::vector<u8> AmmoBlock(u32 roundRef, const Firing& firing);
  static std::vector<u8> RifleBlock(u32 ammoRef, u32 soundSet = 0, u32 flashRef = 0) {
    return RifleBlock(ammoRef, soundSet, flashRef, Firing());
  }
  static std::vector<u8> RifleBlock(u32 ammoRef, u32 soundSet, u32 flashRef, const Firing& firing);
  // The section of an inventory binding's routine: the template's kind and its rounds.
  static std::vector<u8> BindingBlock(u32 templateRef, s32 kind, s32 pickup, s32 most);
  // The group's section (empty) and an item template's: the hands it needs (ZItemHands), small, no
  // pictures; the sections of the template's kind follow.
  static void WriteTemplateSections(DBLKWriter& w, s32 hands);
  // A table of GeomRefs, as property sections name several objects.
  static void WriteRefTab(DBLKWriter& w, const std::vector<u32>& refs);
  // An ammunition pickup: an item of the ammunition template holding the rounds.
  static std::vector<u8> AmmoPickupBlock(u32 ammoRef, s32 rounds);
};
