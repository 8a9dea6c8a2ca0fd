// Shared set-up of the hero's item and weapon suites: a hero with the engine's inventory routine,
// the level's standard bindings with a grenade weapon (kind 11), the inventory controller, its
// notices, pick-up sounds and hand actions written down, and its item clock set by the test.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "LWBackground/zlwhero.h"
#include "LWBackground/zlwinventorycontroller.h"
#include "tests/lwbackground/inventorytestsupport.h"

// The hero with its notices written down ("text colour announcer") and its clock set by the test.
// Hand actions are written down and, with performHandActions, started; a running action type can
// be pretended (runningAction at or above 0) and cancels are counted. Footsteps asked for are
// written down (true for the right foot) before they play.
class ItemHero : public ZLWHERO {
 public:
  static constexpr u32 TypeId = 0x2F0EC4;
  using ZLWHERO::ResolveContextAction;
  using ZLWHERO::WeaponStep;
  using ZLWHERO::ZLWHERO;
  void ShowItemNotice(const char* text, u32 colour, s32 announcer) override {
    if (!recordNotices) return ZLWHERO::ShowItemNotice(text, colour, announcer);
    notices.push_back(text);
    colours.push_back(colour);
    announcers.push_back(announcer);
  }
  float ItemSeconds() override { return now; }
  void PlayPickupSound(PickupSound which) override { sounds.push_back(which); }
  u32 PlayFootstep(bool rightFoot) override {
    footsteps.push_back(rightFoot);
    return ZLWHERO::PlayFootstep(rightFoot);
  }
  void DoHandAction(s32 type, u32 ref) override {
    handActions.push_back({type, ref});
    if (performHandActions) ZLWHERO::DoHandAction(type, ref);
  }
  s32 GetHandActionType() override {
    return runningAction >= 0 ? runningAction : ZLWHERO::GetHandActionType();
  }
  void CancelHandAction() override {
    cancels++;
    runningAction = -1;
    ZLWHERO::CancelHandAction();
  }
  std::vector<std::pair<s32, u32>> handActions;
  std::vector<std::string> notices;
  std::vector<u32> colours;
  std::vector<s32> announcers;
  std::vector<PickupSound> sounds;
  std::vector<bool> footsteps;
  float now = 0.0f;
  bool performHandActions = true;
  // Off: notices go to the player's HUD as the game shows them.
  bool recordNotices = true;
  s32 runningAction = -1;
  int cancels = 0;
};

class HeroItemsTest : public InventoryFixture {
 protected:
  static constexpr s32 ThrowableKind = 11;

  HeroItemsTest();

  // A weapon of the template lying loose with the rounds.
  ZItemWeapon* Loose(ZItemTemplateWeapon* gun, s32 rounds) { return MakeWeapon(gun, rounds, 0); }
  // The hero's carried rifle with the clip and, above 0, an ammunition item of the reserve.
  ZItemWeapon* CarryRifle(s32 clip, s32 reserve);
  // The count of the gun's ammunition item; -1 without one.
  s32 Reserve(ZItemTemplateWeapon* gun);
  s32 CountCarried(ZItemTemplate* itemTemplate);
  // The names of the templates of the hero's carried items, sorted.
  std::vector<std::string> HeroCarriedNames();

  ItemHero* lw = nullptr;
  ZGEOM_Inventory* lwInventory = nullptr;
  ZLWInventoryController controller;
  ZItemTemplateWeapon* nade = nullptr;
};
