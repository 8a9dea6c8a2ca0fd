// The player's HUD in the sample scene: the hero standing in the hall (player 1, without a mesh of
// its own, driven by the player's keys through its aiming helper and the default action map, as in
// a level), the HUD controller of player 1, its on-screen display drawn by the hall's camera (which
// the hero takes as its own), the display's textures and font, and a hint area around the hero that
// shows the level's first hint once the scene runs.
//
// The display draws what its textures give: the health bar, the frames, the item icon and the texts;
// the other textures of its table stay empty and draw nothing.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/zstdlib/ztypes.h"
#include "engine/zstdlib/zvec3.h"
#include "tools/samplescene/common/samplenames.h"

class LocaleNode;
class PrimBufferWriter;
class SceneWriter;
class TexturePackWriter;

class SampleSceneHud {
 public:
  // The object paths the tests look for.
  static constexpr const char* HeroPath = "Hall\\HeroPlace\\Hero";
  static constexpr const char* DisplayPath = "HUD";
  static constexpr const char* ControllerPath = "HUDControl";
  // The rifle's crosshair, which the display draws at the aim point (in pixels about its centre:
  // four green bars from 3 to 11 pixels out); the mounted gun's (bars from 6 to 16 pixels out about
  // a dot) and the shotgun's (from 9 to 15) in the same colour.
  static constexpr const char* CrossHairName = "chRifle";
  static constexpr const char* MountedGunCrossHairName = "chMountedGun";
  static constexpr const char* ShotgunCrossHairName = "chShotgun";
  static constexpr int CrossHairs = 3;
  static constexpr u32 CrossHairColour = 0xFF40FF60;
  // Where the hero stands: on the hall's floor, to the right of the camera's first view.
  static constexpr ZVec3 HeroAt = {150, 0, -250};
  // The hint the area shows (the one a level shows as it starts) and its text.
  static constexpr s32 Hint = 37;
  static constexpr const char* HintKey = "EnterLevel";
  static constexpr const char* HintText = "Welcome to the sample scene";
  // The texture of the small bitmap font the display's texts use.
  static constexpr u32 FontTexture = 8;
  // The white square the health bar is drawn with; other pictures take their colour on it.
  static constexpr u32 BarTexture = 5;
  // The windows over the level (SampleLevelEndWindow) draw their pointer with this texture.
  static constexpr u32 PointerTexture = 11;
  // Black throughout: the level's screen fader (SampleScreenFader) is drawn with it.
  static constexpr u32 BlackTexture = 13;
  // The shade the windows over the level lie on (SampleWindowBackdrop).
  static constexpr u32 ShadeTexture = 14;

  // A texture of the display's table (by its name there) that the scene's pack gives under the id,
  // and the size the table says it has.
  struct Texture {
    const char* name;
    u32 id;
    s32 width, height;
  };

  // A hint area's properties: a box primitive of the half size whose hint-box routine shows the hint
  // once the hero (a scene reference) stands inside.
  static std::vector<u8> HintAreaProperties(ZVec3 half, s32 hint, u32 hero);
  // Adds an ARGB picture (rows from the top) of the size to the pack under the id and the name.
  static void AddTexture(TexturePackWriter& pack, u32 id, const char* name, const std::vector<u32>& pixels,
                         s32 width, s32 height);
  // The HUD's textures and the font's.
  static void AddTextures(TexturePackWriter& pack);
  // The hint texts.
  static void AddLocale(LocaleNode& root);
  // The HUD controller's properties with the announcers' sound set (a sound bank offset; 0 has none)
  // and the player it serves (0 for the first).
  static std::vector<u8> ControllerProperties(u16 soundSet = 0, s32 playerIndex = 0);

  // Writes the font into prims and adds the objects: the hero below the hall (or, where the camera
  // starts beside the buzzing source, below the yard beside it: the player is who hears), the
  // display, its text group and font, the crosshairs, the controller, the hint area. The font's
  // letters are drawn textHeightScale times as tall (the display's texts, its notices among them).
  // The hero and the hint area stand in the room of the path given, the hall unless another is named.
  SampleSceneHud(SceneWriter& scene, PrimBufferWriter& prims, SampleSceneNames::CameraStart start,
                 int textHeightScale = 1, const char* roomPath = SampleSceneNames::HallPath);
  // A split screen's HUD: the display, its texts, crosshair and controller of player 1-4 for a hero
  // the scene placed itself. Its crosshair is drawn for the rifle and for weapons aimed as the
  // shotgun is (the west team's primary weapon). The objects of players after the first carry the player's
  // number after their names ("HUD2", "HUDControl2"); there is no hint area.
  SampleSceneHud(SceneWriter& scene, PrimBufferWriter& prims, int hero, s32 player, int textHeightScale);
  // A hub's display: player 1's, with no hero of its own (no crosshair is shown there), which the
  // map windows draw their icons with. Its table also names the textures given, which the scene's
  // pack holds with the display's own (AddTextures). Its widgets keep their sprites in the holder of
  // the scene's window system.
  SampleSceneHud(SceneWriter& scene, PrimBufferWriter& prims, std::vector<Texture> more);
  // Writes what names other objects of the scene (the display's font and text group, the area's
  // hero): call it once the scene holds every object.
  void Finish(SceneWriter& scene) const;

 private:
  // The display, its texts, crosshair and controller, their names ended by the suffix.
  void AddDisplay(SceneWriter& scene, PrimBufferWriter& prims, int textHeightScale,
                  const std::string& suffix);

  int m_hero, m_display = -1, m_font = -1, m_textGroup = -1, m_area = -1;
  std::array<int, CrossHairs> m_crossHairs = {};
  s32 m_player = 1;
  bool m_splitScreen = false;
  u32 m_fontResource = 0;
  std::vector<Texture> m_moreTextures;
};
