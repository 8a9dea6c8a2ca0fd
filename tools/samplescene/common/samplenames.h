// The names the sample's scenes share: what one scene's writer needs of another scene (a scene it
// leads to, a room's path, the menus' colours, a texture's number) stands here, so that no scene's
// writer includes another's. Each scene's own header takes its names over from here (SampleScene
// derives from SampleSceneNames, SampleHub from SampleHubNames, ...), so the tests and the scenes
// still name them after the scene: SampleScene::HallPath, SampleHub::SubZones.
#pragma once

#include <vector>

#include "engine/zstdlib/ztypes.h"
#include "tools/scenewriter/fontwriter.h"

// The sample scene's rooms and camera (SampleScene).
struct SampleSceneNames {
  // The object paths the tests look for.
  static constexpr const char* HallPath = "Hall";
  static constexpr const char* YardPath = "Yard";
  // The camera's near plane: nearer than the HUD's texts, which the window toolkit places 6 units in
  // front of the camera drawing them.
  static constexpr float CameraNear = 5;

  // Where the camera starts: in the hall facing the door, or in the yard beside the buzzing sound
  // source (to hear it near).
  enum class CameraStart { Hall, BesideBuzz };
};

// The front end's loader scene and the look of its menus, which every scene's windows share
// (SampleFrontEnd).
struct SampleFrontEndNames {
  // Scene names, as the engine requests them below the project's SCENES folder.
  static constexpr const char* LoaderScene = "StartLoader";
  // The picture the loading screens show above their text: one square quad of its texture (the
  // loader's second), its side in pixels.
  static constexpr const char* LoaderPicture = "LoadPicture";
  static constexpr u32 LoaderPictureTexture = 2;
  static constexpr int LoaderPictureSide = 32;
  // The picture's resource data, as the loaders' primitive parts hold it behind its record.
  static std::vector<u8> LoaderPictureData() {
    const float side = float(LoaderPictureSide);
    return PictureResourceData({{0, 0, 0, 0, 1, 1, 0, side, side, 0xFFFFFFFF}},
                               {{LoaderPictureTexture, 1, 0}});
  }

  // The menus' texts are white; the focused button's text takes the focus colour.
  struct Rgb {
    int r, g, b;
  };
  static constexpr Rgb TextColour = {255, 255, 255};
  static constexpr Rgb FocusColour = {255, 200, 40};
};

// What the sample level's characters look like, which the other levels' characters share
// (SampleLevel).
struct SampleLevelNames {
  // The HUD's letters are drawn this many times as tall as its font's.
  static constexpr int TextHeightScale = 2;
  // The group the characters stand in.
  static constexpr const char* CharactersName = "Characters";
  // The characters' textures, one per role, after the sample scene's.
  static constexpr u16 RoleTextures[3] = {20, 21, 22};
};

// The tutorial's scene, which a new profile starts on (SampleTutorial).
struct SampleTutorialNames {
  static constexpr const char* Scene = "Singleplayer\\C01A\\C01A-Tutorial";
};

// The credits film, which the last news leads to (SampleCredits).
struct SampleCreditsNames {
  // The film stands where the chooser's first film (its command 11) leads.
  static constexpr const char* FilmScene = "Cutscenes\\MovieCuts\\LW_MC10\\Loader";
};

// The multiplayer arena's scene and its loader, which the front end writes, and the names its script
// shares: the players' heroes and the bunkers (SampleArena).
struct SampleArenaNames {
  // The scene's name: the level the king-of-the-hill set-up window starts for its first map. Its
  // parts are <project folder>/SCENES/LW_MP_Arena.*. "LW_MP" in it makes the level controller run
  // it as a multiplayer map of the level "KH04", the name the statistics screen's "Play again"
  // loads again (through LoaderScene).
  static constexpr const char* Name = "LW_MP_Arena";
  // The loading screen the level controller starts for the first map, which swaps itself for the
  // arena.
  static constexpr const char* LoaderScene = "MultiPlayer\\Demo_01\\Loader";
  // A variant of the arena holds one to MaxPlayers heroes.
  static constexpr int MaxPlayers = 4;
  // Per player, from player 1: his hero's own name, and the scene value naming the hero, under which
  // the game controller looks for him. The players' skins are groups at the scene's root named
  // "Hero1" to "Hero6": no hero is named so, or a lookup by name could take one for the other.
  static constexpr const char* HeroNames[MaxPlayers] = {"Fighter1", "Fighter2", "Fighter3", "Fighter4"};
  static constexpr const char* HeroValueNames[MaxPlayers] = {"Hero0", "Hero1", "Hero2", "Hero3"};
  // The bunkers, west and east.
  static constexpr int Bunkers = 2;
  static constexpr const char* BunkerNames[Bunkers] = {"BunkerWest", "BunkerEast"};
};

// The hub's area and its sub-zones, which the hub, the front end's shortcuts, the news that leads to
// the hub and each sub-zone's end name (SampleHub).
struct SampleHubNames {
  // The area, its hub zone and the scenes the level controller asks for.
  static constexpr const char* Area = "C02";
  static constexpr const char* AreaTitle = "Area 2: the valley";
  // The area of the tutorial, the zone a new profile starts in.
  static constexpr const char* FirstArea = "C01";
  static constexpr const char* Zone = "C02R";
  static constexpr const char* HubLoader = "Singleplayer\\C02RB\\Loader";
  static constexpr const char* HubScene = "Singleplayer\\C02RB\\Camp";
  // A sub-zone of the area: its code, the scene its loader loads and its texts.
  struct SubZone {
    const char* code;
    const char* scene;
    const char* title;     // on both maps
    const char* titleKey;  // the title's locale key, which the zone map's button shows
    const char* summary;   // the briefing on its objectives page
  };
  // The store, the sample level played as a sub-zone (SampleSubZoneEnd), and the depot
  // (SampleDepotEnd).
  static constexpr SubZone SubZones[2] = {
      {"C02A", "Singleplayer\\C02A\\C02A-Store", "The store", "Menu/GoToAnotherZone/SubZoneTitle/C02A",
       "The enemy holds the store by the road. Go through the hall into the yard and beat its two "
       "guards, then open the door at the yard's end and go into the store room behind it. Their "
       "fuel depot stands at its back wall: pick up the C4 in the room, lay it by the tanks and "
       "stand back."},
      {"C02B", "Singleplayer\\C02B\\C02B-Depot", "The depot", "Menu/GoToAnotherZone/SubZoneTitle/C02B",
       "Their convoys stop at the depot at dusk. Raise our flag on the pole north of where you come "
       "up: that takes the current off the pen's gate. Open the gate and leave through the sewer in "
       "the pen."},
  };
  static constexpr const SubZone& Store = SubZones[0];
  static constexpr const SubZone& Depot = SubZones[1];
};

// The names of the window every level's end opens, which other windows' buttons share
// (SampleLevelEndWindow).
struct SampleLevelEndWindowNames {
  static constexpr const char* BackKey = "Menu/Sample/BackToMenu";
  static constexpr const char* BackTextEn = "Back to the menu";
};
