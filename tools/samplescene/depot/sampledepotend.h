// The depot's end: the windows the hero reaches by climbing into the opened manhole in the pen
// (SampleDepotSewer), in a window system of their own over the level. The manhole's opener opens the
// sewer menu ("rSEWERMENU", the save-point form of the sewer menu), whose one button leaves the depot
// through the menu's command 2, the window it hands over to:
//
//   the sub-zone "C02B" of the hub (its scene Scene, loaded by the sub-zone's loader), entered as a
//     sub-zone is, climbing out of its sewer, at the hero's start: climbing in at the manhole sets
//     the zone's flag ("C02B_Flag", with a notice), and the window handed over to is the sub-zone
//     completed screen (SampleSubZoneEnd), whose "Continue" keeps the results in the profile and,
//     through the auto-save screen, leads back to the area's hub;
//   the depot started on its own (SampleDepot, a scene of no zone): a link menu that says the level
//     is complete and leads back to the game menu.
//
// The same window system holds the menus every level opens over its play (SampleLevelMenus): the
// in-game menu Escape opens once the opening cut sequence is over, and the dead menu the hero opens
// when he has died. The windows that leave the depot darken the screen first, with the scene's
// screen fader (SampleScreenFader).
//
// The menu offers neither continue (the depot started on its own has no next zone) nor quick save
// (the level has no quick-save screen).
#pragma once

#include <memory>

#include "engine/zstdlib/ztypes.h"
#include "tools/samplescene/common/samplenames.h"

class LocaleNode;
class PrimBufferWriter;
class SampleLevelMenus;
class SampleSubZoneEnd;
class SampleWindowScene;
class SceneWriter;

class SampleDepotEnd {
 public:
  enum class Kind { OnItsOwn, SubZone };
  // The sub-zone the depot stands for, its flag and the scene the sub-zone's loader loads.
  static constexpr const char* Code = SampleHubNames::Depot.code;
  static constexpr const char* Flag = "C02B_Flag";
  static constexpr const char* Scene = SampleHubNames::Depot.scene;
  static constexpr const char* SystemName = "DepotZWindows";
  static constexpr const char* SewerMenuName = "SewerMenu";
  // The link menu the depot started on its own ends on.
  static constexpr const char* EndMenuName = "DepotEnd";
  // The sub-zone's hero climbs out of the sewer at this marker of the depot's room.
  static constexpr const char* SewerExitName = "MO_Sewer_HeroPos_01";
  // The texts: the sewer menu's title and button, and the notice of the won zone (a key of the
  // depot's own section).
  static constexpr const char* SewerTitleText = "The sewer";
  static constexpr const char* LeaveText = "Leave the depot";
  static constexpr const char* TakenKey = "DepotTaken";
  static constexpr const char* TakenText = "The depot is ours";

  // Adds the window system and its windows to the depot's scene (their font drawn with the texture
  // id, a texture of the small bitmap font the scene holds).
  SampleDepotEnd(SceneWriter& scene, PrimBufferWriter& prims, u32 fontTexture, Kind kind);
  ~SampleDepotEnd();
  // Fills the windows' properties: call once the scene holds every object.
  void Finish();
  // The windows' texts, below the level locale's root.
  static void AddLocale(LocaleNode& root);

 private:
  // The window command 2 hands over to.
  int AddEndMenu(int system);

  std::unique_ptr<SampleWindowScene> m_windows;
  std::unique_ptr<SampleLevelMenus> m_menus;
  std::unique_ptr<SampleSubZoneEnd> m_completed;
  int m_sewerMenu = -1, m_leave = -1, m_next = -1, m_back = -1, m_heroPlace = -1, m_sewerExit = -1;
};
