// The characters of a level: the hero, squad members of the hero's team and guards of the enemy
// team, all of one figure (FigureWriter) drawn with their role's texture, playing the characters'
// animation set (CharacterAnimWriter) and armed from the armoury (WeaponWriter).
//
// How a scene places them:
//   1. The animation part holds the characters' set: AnimDirectory({{CharacterAnimWriter::AnimFile,
//      CharacterAnimWriter::AnimationSet()}, ...}); keep the directory's bytes.
//   2. ActorWriter::Kit kit = ActorWriter::WriteKit(scene, prims, directory, textures) writes the
//      three figures and the move-type records into the primitives and adds the armoury; the texture
//      part holds the role textures under the ids given (FigureWriter::AddTexture). Set kit.soundSet
//      to the scene's sound set of the AI characters.
//   3. Hero(...), SquadMember(...) and Guard(...) add each character in a group of its own below the
//      parent, standing at the position and facing -z; shots hit the characters. Every group above a
//      character's own group stays at the origin. A guard's patrol markers are groups added beside it under
//      the names given, for its script to walk between. The level's pathfinder comes before the characters in
//      the tree: an actor takes it when it starts.
//   4. AmmoPickup(...) lays rounds of the rifle's ammunition for the hero to pick up.
//   5. Once every object is in the scene, Finish(scene, kit) gives the characters, the pickups and
//      the armoury their property blocks: they name one another by GeomRef, which objects added
//      earlier in the tree would move.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/zstdlib/zvec3.h"
#include "tools/scenewriter/characteranims.h"
#include "tools/scenewriter/figurewriter.h"
#include "tools/scenewriter/weaponwriter.h"

class DBLKWriter;
class PrimBufferWriter;
class SceneWriter;

// The engine actor's and the game actor's sections of an AI character's block.
struct ActorSpec {
  // 0: the hero's team; 1: the enemy's.
  s32 team = 1;
  u32 weaponTemplate = 0;  // GeomRef of the weapon template, 0 for none
  bool weaponInHand = false;
  CharacterAnimWriter::MoveTypes moveTypes;
  std::string animSet = CharacterAnimWriter::AnimFile;
  s32 soundSet = 0;  // the scene's footstep and voice set (a sound bank offset); 0 has none
  // The sections of the character's routines, which follow its own in the block; none when empty.
  std::function<void(DBLKWriter&)> routineSections;
};

class ActorWriter {
 public:
  static constexpr s32 HeroTeam = 0;
  static constexpr s32 EnemyTeam = 1;
  // Hostile to nobody, and nobody's enemy.
  static constexpr s32 CivilianTeam = 2;

  struct Kit {
    u32 figure[3] = {};  // the skinned records, by FigureWriter::Role
    CharacterAnimWriter::MoveTypes moveTypes;
    WeaponWriter::Armoury armoury;
    // The AI characters' and the hero's sound sets (sound bank offsets); 0 for a scene without one.
    s32 soundSet = 0;
    u32 heroSoundSet = 0;
    // The sections of the routines the scene gives its squad members (ActorSpec::routineSections).
    std::function<void(DBLKWriter&)> squadRoutineSections;
    // The characters added so far (Finish gives them their blocks).
    struct Placed {
      int index;
      FigureWriter::Role role;
      bool civilian = false;  // of CivilianTeam, unarmed, without the squad's routines
    };
    std::vector<Placed> characters;
    // The ammunition pickups added so far, with their rounds.
    std::vector<std::pair<int, s32>> pickups;
  };

  // The texture ids by role (FigureWriter::Roles' order); the armoury goes below armouryParent.
  static Kit WriteKit(SceneWriter& scene, PrimBufferWriter& prims, const std::vector<u8>& animDirectory,
                      const u16 textures[3], int armouryParent = -1);

  // Each answers the character's index in the scene (Guard with its markers').
  // The hero carries the armoury's rifle and its rounds in his inventory (HeroWriter::ArmedBlock).
  static int Hero(SceneWriter& scene, Kit& kit, int parent, const std::string& name, const ZVec3& at);
  // Of the hero's team, unarmed, for the hero to recruit.
  static int SquadMember(SceneWriter& scene, Kit& kit, int parent, const std::string& name, const ZVec3& at);
  // Of CivilianTeam, unarmed, dressed as the squad.
  static int Civilian(SceneWriter& scene, Kit& kit, int parent, const std::string& name, const ZVec3& at);
  // Of CivilianTeam, unarmed, dressed as a guard: a figure to practise fighting on, whom nobody takes
  // for an enemy (the squad leaves him alone, aimed fire does not seek him out).
  static int Dummy(SceneWriter& scene, Kit& kit, int parent, const std::string& name, const ZVec3& at);
  // Of the enemy team, the rifle in hand (the scene reserves room for the rifle the character makes
  // as it starts, WeaponWriter::ReserveWielded).
  static int Enemy(SceneWriter& scene, Kit& kit, int parent, const std::string& name, const ZVec3& at);
  // An enemy whose markers stand at the two points. Answers the guard's and the markers' indices
  // (for the guard's script block).
  struct GuardPlaced {
    int guard;
    int markers[2];
  };
  static GuardPlaced Guard(SceneWriter& scene, Kit& kit, int parent, const std::string& name, const ZVec3& at,
                           const std::string& markerA, const ZVec3& pointA, const std::string& markerB,
                           const ZVec3& pointB);

  // An ammunition pickup of the rifle's rounds lying at the position; answers its index. The scene
  // gives it a primitive to show it by.
  static int AmmoPickup(SceneWriter& scene, Kit& kit, int parent, const std::string& name, const ZVec3& at,
                        s32 rounds = WeaponWriter::Magazine);

  static void Finish(SceneWriter& scene, const Kit& kit);

  // An AI character's property block.
  static std::vector<u8> Block(const ActorSpec& spec);
};
