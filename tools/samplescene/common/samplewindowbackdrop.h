// What the windows drawn over a running level lie on, so that their texts read over whatever the
// level shows: a shade, black at ShadeAlpha, drawn with a texture of that alpha (ShadeTexture pixels).
//
//   pictures   the window system's group "BackGroundPictures" holds the shade under each name the
//              level's windows choose (CBaseWindow::ShowBackground): the link menus' (Name), the file
//              windows' ("SinglePlayer") and the option windows' ("Options"). A window shows its
//              picture over the whole screen while it is open.
//   panel      a window whose own code chooses no picture (the sewer menu and the sub-zone completed
//              screen) carries the shade in its overlay, under its texts, over the layout's 640 x 448.
//   cover      the missing-controller dialog's "BlackSquare", which the dialog spreads over the screen.
//
// The shade is the texture's own alpha, not the object's: a window's fade sets its overlay's objects'
// alpha to opaque once it is open.
#pragma once

#include "engine/zstdlib/ztypes.h"

class SampleWindowScene;
class TexturePackWriter;

struct SampleWindowBackdrop {
  // The picture the link menus over a level name as their background.
  static constexpr const char* Name = "Level";
  // How much of the level's picture the shade keeps: a quarter of its light, so that white and the
  // focus colour stand out of the brightest level pixel by well over 4.5 to 1.
  static constexpr u32 ShadeAlpha = 0xC0;

  // Adds the pictures to the window system of the index, drawn with the shade texture of the id.
  static void AddPictures(SampleWindowScene& s, int system, u32 texture);
  // Adds the panel to a window's overlay (the index), under every text it holds.
  static int AddPanel(SampleWindowScene& s, int overlay, u32 texture);
  // Adds the dialog's cover to its overlay.
  static int AddCover(SampleWindowScene& s, int overlay, u32 texture);
  // The shade texture, given the id.
  static void AddTexture(TexturePackWriter& pack, u32 id);
};
