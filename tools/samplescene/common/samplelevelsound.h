// The sample level's sounds: the sample scene's hum and buzz, and the sounds the level's objects look
// up in the bank, each a short tone or burst of noise made here (16-bit mono PCM in the wave bank):
//   - footsteps: every character wears the material "Shoe" and the ground is of the material
//     "Default"; their mapping plays the set "Default" of two steps, which the hero's set holds too
//     (the hero's step on ground of a material without a mapping);
//   - the characters' set (squad member and guards): pain, death, the punch and the clothes' rustle;
//   - the hero's set: pain, death, being punched, the pickups (ammunition, first aid, a gun) and using
//     a first-aid kit;
//   - the rifle's set: the shot, the empty click and the reload;
//   - the HUD's announcer set: attention (a prompt with sound), charisma, target completed;
//   - the window toolkit's four sounds, found by name: scroll, select, show, hide (the front end's
//     menus have them too);
//   - the door's slide, which a PlaySound routine of the door plays when the door's open message comes.
// No sound carries an AI sound-event type: the guards hear none of them.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/zstdlib/ztypes.h"

class DBLKWriter;
class SceneWriter;

struct SampleLevelSound {
  // The wave bank's rate.
  static constexpr u32 Rate = 11025;
  // Objects of the bank the tests look for.
  static constexpr const char* CharactersSet = "Characters";
  static constexpr const char* HeroSet = "Hero";
  static constexpr const char* RifleSet = "Rifle";
  static constexpr const char* HudSet = "Hud";
  static constexpr const char* StepsSet = "Default";
  static constexpr const char* StepSounds[2] = {"Step_Left", "Step_Right"};
  static constexpr const char* ShotSound = "Rifle_Shot";
  static constexpr const char* PainSound = "Voice_Pain";
  // The hero's groan when the cold hurts him (the level's draught and frost floor).
  static constexpr const char* ColdPainSound = "Voice_ColdPain";
  static constexpr const char* DoorSound = "Door_Slide";
  static constexpr const char* PickupAmmoSound = "Item_Pickup_Ammo";

  // The bank offsets the level's objects are given: the characters', the hero's, the rifle's and the
  // HUD's sets (the HUD keeps its set in 16 bits), and the door's sound.
  struct Given {
    u32 characters = 0, hero = 0, rifle = 0, door = 0;
    u16 hud = 0;
    // The level's own sounds (Describe's extra) and the sets they make up, by name.
    std::map<std::string, u32> extra, sets;
  };
  // A sound a level adds of its own: its name in the bank, its wave's samples at the bank's rate, how
  // far (metres) it is heard at full volume and its volume (percent); an announcer's line joins the
  // HUD's set, and a sound naming a set of its own joins that set (Given::sets).
  struct Extra {
    std::string name;
    std::vector<s16> wave;
    float metres, volume;
    bool announcer = false;
    std::string set = {};
  };
  // A vehicle's engine running and its tyres rolling on the road, which make up the set VehicleSet
  // its mover plays from (a level passes them to Describe as extras).
  static constexpr const char* VehicleSet = "Vehicle";
  static std::vector<Extra> VehicleSounds();
  // Adds the hum and buzz sources (the buzz below the yard; neither for a yard of -1) and the scene's
  // three sound parts, whose bank holds the level's own sounds too.
  static Given Describe(SceneWriter& scene, int yard, const std::vector<Extra>& extra = {});
  // The sound parts of a menu scene: the window toolkit's four sounds, and the waves of the spoken
  // lines named (found by their names, as the maps find their spoken briefings).
  static void DescribeMenu(SceneWriter& scene, const std::vector<std::string>& spoken = {});
  // The section of a door's PlaySound routine: the sound, played where the door is whenever the
  // message comes (never at the start), following the door as it moves.
  static void WriteDoorSoundSection(DBLKWriter& w, u32 sound, u32 message);
};
