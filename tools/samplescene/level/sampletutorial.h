// The tutorial, the zone "C01A" a new profile plays first: the sample level's rooms, door, hero, squad
// member and guards (SampleLevel), taught in acts. The tutorial's caretaker (the routine of its group
// "CareTaker") runs the acts: the level's script (SampleTutorialScript) reports each act it sees done
// and the caretaker starts the next; the caretaker also shows the walking hint to a hero who has not
// moved from his start after a while. Hint areas along the way show each act's hint in the HUD's hint
// box as the hero reaches them:
//
//   the start    walk to the rounds (the HUD's area of the level's first hint);
//   the rounds   a squad order: the stay order holds the squad member while the hero walks on;
//   the doorway  fire at guard A in the yard;
//   the door     use: open the store's door with the use key and go in;
//   the dummy    punch: knock down the unarmed dummy in the store's corner by the door;
//   the bomb box C4: lay the charge the hero carries (SampleC4) in the bomb box by the store's
//                right wall with the use key and stand back: the HUD counts the charge's
//                ten seconds down, the blast breaks the box, and the box's break message
//                (SampleTutorialScript::BrokenMessage) tells the level's script.
//
// Once the box is broken the script opens the tutorial's sewer menu, which in this zone
// keeps the results at once and leaves for the film that closes the area (the level controller's next
// level, "MC01B": SampleTvStudio), which leads to the hub of area 2.
#pragma once

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/zstdlib/ztypes.h"
#include "engine/zstdlib/zvec3.h"
#include "tools/samplescene/common/samplenames.h"

class LocaleNode;
class PrimBufferWriter;
class SampleC4;
class SampleWindowScene;
class SceneWriter;

class SampleTutorial : public SampleTutorialNames {
 public:
  static constexpr const char* Code = "C01A";
  static constexpr const char* CareTakerName = "CareTaker";
  static constexpr const char* SewerMenuName = "SewerMenu";

  // A hint area: the hint it shows, its key below "Hints/PC", its text, and where it stands in the
  // world (a box of the half size, its bottom on the floor).
  struct HintArea {
    s32 hint;
    const char* key;
    const char* text;
    ZVec3 at, half;
  };
  // The first hint, which the HUD's area at the hero's start shows as the level starts.
  static constexpr s32 StartHint = 37;
  static constexpr const char* StartHintKey = "EnterLevel";
  static constexpr const char* StartHintText = "Walk to the rounds: W A S D";
  // The caretaker's hint for a hero who stays at his start.
  static constexpr s32 MoveHint = 17;
  static constexpr const char* MoveHintKey = "MoveMent";
  static constexpr const char* MoveHintText = "Move with W A S D";
  // The act boxes the script watches: the walk ends in the first, the use of the door in the second.
  static constexpr ZVec3 WalkBoxAt = {150, 0, -120}, WalkBoxHalf = {100, 150, 60};
  static constexpr ZVec3 StoreBoxAt = {0, 0, 1450}, StoreBoxHalf = {400, 150, 200};
  // The dummy the hero punches, in the store's corner left of the door (out of the yard's sight).
  static constexpr const char* DummyName = "Dummy";
  static constexpr ZVec3 DummyAt = {-280, 0, 1330};
  // The bomb box by the store's right wall, where the hero lays the C4 (its middle on the ground and
  // half size), and the ground its blast may hurt characters on: about the box, so a hero who stays
  // by the charge is hurt and one who stood back is not.
  static constexpr const char* BombBoxName = "BombBox";
  static constexpr ZVec3 BombBoxAt = {280, 0, 1440}, BombBoxHalf = {70, 100, 80};
  static constexpr ZVec3 DamageAt = BombBoxAt, DamageHalf = {150, 150, 150};
  // The blast (SampleC4::Blast) and the box's hit points, which any blast within its reach takes.
  static constexpr float BlastRadius = 400, BlastInnerRadius = 100, BlastDamage = 120, BombBoxHitPoints = 50;
  static constexpr float BlastShake = 2.0f;
  // The hint areas of the acts after the walk, in their order: the squad order where the walk ends,
  // fire at the yard's doorway, use before the store's door, punch by the dummy, lay the C4 at the
  // bomb box.
  static constexpr HintArea HintAreas[5] = {
      {18, "ControlOneLarkspurWarden", "Squad: 3 holds, 1 follows", WalkBoxAt, WalkBoxHalf},
      {6, "Shoot", "Aim: mouse. Fire: left button", {0, 0, 350}, {400, 150, 100}},
      {39, "GateHint8E", "Open the door with E", {0, 0, 1050}, {400, 150, 100}},
      {3, "Punch", "Punch him with Q", DummyAt, {200, 150, 200}},
      {23, "Demo_PlaceC4", "Lay the C4 with E, then stand back", BombBoxAt, {150, 150, 150}},
  };

  // Adds the caretaker, the hint areas, the act boxes, the script's object, the bomb box, the C4's
  // template (its binding in the list of inventory bindings) and the sewer menu (to the level's
  // window system, its font drawn with the texture id).
  SampleTutorial(SceneWriter& scene, PrimBufferWriter& prims, u32 fontTexture, int windowSystem,
                 int bindings);
  ~SampleTutorial();
  // The templates the hero carries an item of from the start: the C4's.
  std::vector<u32> Carried(const SceneWriter& scene) const;
  // The characters the tutorial names, by their indices in the scene (the dummy: ActorWriter::Dummy).
  struct Cast {
    int hero, squaddie, guardA, dummy;
  };
  // Fills the objects' properties: call once the scene holds every object.
  void Finish(const Cast& cast);
  // The hints' texts and the C4's name, below the level locale's root.
  static void AddLocale(LocaleNode& root);
  // The tutorial's scene is the sample level's (SampleLevel::WriteTutorial), its script
  // SampleTutorialScript's.

 private:
  SceneWriter& m_scene;
  std::unique_ptr<SampleWindowScene> m_windows;
  std::unique_ptr<SampleC4> m_c4;
  int m_caretaker = -1, m_script = -1, m_walkBox = -1, m_storeBox = -1, m_sewerMenu = -1;
  int m_bombBox = -1, m_damage = -1;
  int m_hintAreas[std::size(HintAreas)] = {};
};
