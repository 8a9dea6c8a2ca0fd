// The screen fader of a scene's windows: a black square over the screen, above the windows and
// below the pointer, whose FadeToBlack routine scales it over the screen and fades it. It is
// published under the name the windows look for (CBaseWindow::ScreenFaderName): a window leaving
// for another level darkens the screen with it and asks for the level once it is black.
//
// A level opens on it: the cover is black as the level starts and a small script on it fades it
// away at once, in OpeningMilliseconds. A menu scene keeps it clear until a window darkens it; the
// game menu's script turns it black as the scene starts and clears it as a level's does when the
// scene before was left on black (CBaseWindow::LeftOnBlackName, after a level), and leaves it clear
// otherwise (the program's first start). Started clear, the menu shows even where its script fails.
#pragma once

#include <string>

#include "LWGui/cbasewindow.h"
#include "engine/zstdlib/ztypes.h"
#include "tools/samplescene/common/samplewindowscene.h"

struct SampleScreenFader {
  static constexpr const char* Name = CBaseWindow::ScreenFaderName;
  // How long a level takes to come out of black, and how long a window takes to darken the screen.
  static constexpr s32 OpeningMilliseconds = 500;
  static constexpr s32 ClosingMilliseconds = CBaseWindow::LevelFadeMilliseconds;
  // The compiled script that fades a level's cover away, as the script block names it.
  static constexpr const char* ScriptFile = "SCRIPTS\\SampleOpening.ppo";
  // The menu's, which does so only after a level.
  static constexpr const char* MenuScriptFile = "SCRIPTS\\SampleMenuOpening.ppo";
  // Drawn above every window object but the pointer.
  static constexpr s32 Layer = 15;

  // Clear, black clearing, or clear but black clearing after a level.
  enum class Start { Clear, Black, BlackAfterLevel };
  // Adds the cover to the window system of the index, drawn with the black texture of the id (the
  // scene's own by default, SampleWindowScene::CoverTexture); answers the cover.
  static int Add(SampleWindowScene& s, int system, Start start,
                 u32 texture = SampleWindowScene::CoverTexture);
  // The scripts, op by op.
  static std::string ScriptFileBytes();
  static std::string MenuScriptFileBytes();
  // Writes the scripts below the project folder; false when one could not be written.
  static bool WriteScript(const std::string& projectFolder);
};
