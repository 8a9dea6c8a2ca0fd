// The icons the hub's maps show, drawn by the hub's display (SampleSceneHud): a mission's marker in
// two colours, green while it is to be done and red once it is done, as the display picks them; the
// sewer entrance and the hero of the objectives page's legend.
//
//   primary target  a ring about a dot (the flag of a sub-zone, the sub-zone itself on the zone map)
//   blow up         a burst: a diamond with a cross of rays
//   sewer           a manhole cover: a pale blue disc with three bars
//   hero            a yellow arrow pointing up
#pragma once

#include <vector>

#include "engine/zstdlib/ztypes.h"
#include "tools/samplescene/common/samplescenehud.h"

class TexturePackWriter;

struct SampleHubIcons {
  // The colours of a mission's icon, 0xRRGGBB: to be done, and done.
  static constexpr u32 OpenColour = 0x30D040;
  static constexpr u32 DoneColour = 0xE03030;
  // An icon's side in pixels: the display centres it on its place, 20 pixels each way.
  static constexpr s32 Side = 40;

  // The icons as the display's table names them, with their ids in the hub's texture pack.
  static std::vector<SampleSceneHud::Texture> Textures();
  static void AddTextures(TexturePackWriter& pack);
};
