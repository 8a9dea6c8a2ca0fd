/*
 * Builds the hero's animation set and property block as bytes, and equips him with a rifle and
 * ammunition. ArmedBlock gathers the item references and hands Block a callback that writes the
 * inventory section after the hero's own. That section is matched by AddInventory, which puts the
 * routine on the hero in the scene; the two calls belong together.
 */
#include "tools/scenewriter/herowriter.h"

#include <cstring>

#include "tools/scenewriter/animfixtures.h"
#include "tools/scenewriter/scenewriter.h"
#include "tools/scenewriter/weaponwriter.h"

namespace {

// Backward moves have negative travel, while side moves are positive both left and right. A row
// without a third value ends at frame 24; Swim_Stand gives 0 for its single frame.
const std::vector<HeroWriter::Anim> HeroAnims = {
    {"Std_Pose", 0},
    {"Stand", 0},
    {"Stand_Do_Nothing_L", 0},
    {"Stand_Do_Nothing_R", 0},
    {"Sneak_Stand", 0},
    {"Swim_Stand", 0, 0},
    {"CC_Stand_01", 0},
    {"Walk_Forward", 60},
    {"Walk_Backward", -60},
    {"Run_Forward", 100},
    {"Run_Backwards", -100},
    {"Sneak_Walk_Forward", 40},
    {"Sneak_Walk_Backward", -40},
    {"Sneak_Walk_Left", 40},
    {"Sneak_Walk_Right", 40},
    {"Sneak_Run_Forward", 80},
    {"Sneak_Run_Backward", -80},
    {"Sneak_Run_Left", 80},
    {"Sneak_Run_Right", 80},
    {"Swim_Forward", 50},
    {"Swim_Run_Backward", -50},
    {"Swim_Run_Left", 50},
    {"Swim_Run_Right", 50},
    {"CC_Walk_Forward", 30},
    {"CC_Walk_Left", 30},
    {"CC_Walk_Right", 30},
    {"UB_Command_Attack", 0},
    {"UB_Command_Attack_Rifle", 0},
    {"Aim_MachineGunPKMSN2", 0},
    {"UB_Aim_Pistol_FirstPerson", 0},
};

// Copies the bits without converting the number: 60.0f becomes 0x42700000, not 60.
u32 FloatBits(float value) {
  u32 bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

}  // namespace

const std::vector<HeroWriter::Anim>& HeroWriter::Anims() { return HeroAnims; }

std::vector<u8> HeroWriter::AnimationSet() {
  AnimFileBuilder file;
  // The track is added once and its index shared by every animation, so a new row in HeroAnims
  // needs no track of its own.
  const u32 pelvis = file.AddTrack(StillTrack(file, 2, 24, {0, 90, 0}));
  for (const Anim& row : HeroAnims) {
    AnimFileBuilder::SetAnim anim;
    anim.name = row.name;
    anim.lastFrame = row.lastFrame;
    anim.words[2] = FloatBits(row.travel);
    anim.tracks = {{"Pelvis", pelvis}};
    file.AddSetAnimation(anim);
  }
  return file.Build();
}

std::vector<u8> HeroWriter::Block(s32 player, const char* animFile, u32 soundSet,
                                  const std::function<void(DBLKWriter&)>& routineSections) {
  return SceneWriter::Block([&](DBLKWriter& w) {
    w.WriteString(animFile);
    for (int i = 0; i < 3; i++) w.WriteGroup();
    w.WriteLong(0);
    w.WriteGroup();
    // Without a sound set only the reference is left out; the groups around it are still written,
    // so the later sections keep their places.
    if (soundSet) w.WriteSndRef(soundSet);
    w.WriteGroup();
    w.WriteLong(player);
    w.WriteGroup();
    if (routineSections) routineSections(w);
  });
}

void HeroWriter::WriteInventorySection(DBLKWriter& w, const std::vector<u32>& initialItems) {
  WeaponWriter::WriteRefTab(w, initialItems);
  w.WriteGroup();
}

void HeroWriter::AddInventory(SceneWriter& scene, int hero) {
  auto& routines = scene[hero].routines;
  // Inserting at the front moves existing routines back. Each call adds another entry, so call it
  // once for a hero.
  routines.insert(routines.begin(), {InventoryRoutine, 0.0f});
}

std::vector<u8> HeroWriter::ArmedBlock(const SceneWriter& scene, const WeaponWriter::Armoury& armoury,
                                       const char* animFile, u32 soundSet, s32 player,
                                       const std::vector<u32>& moreItems) {
  std::vector<u32> items = {scene.GeomRef(armoury.rifle)};
  // The ammunition template is repeated once per magazine: with two magazines and one further item
  // the list holds four references, the rifle first.
  for (s32 i = 0; i < StartMagazines; ++i) items.push_back(scene.GeomRef(armoury.ammo));
  items.insert(items.end(), moreItems.begin(), moreItems.end());
  return Block(player, animFile, soundSet, [&items](DBLKWriter& w) { WriteInventorySection(w, items); });
}
