// The sample's credits: the film that rolls the credits text of its locale ("CreditList" of "All")
// up the screen and, when the roll has gone through all its lines, returns to the front end; and
// the two windows of the menu scene that lead to it. The level controller opens "CreditsMenu"
// instead of the game menu when the menu scene starts after the last area ("StartupParam" 6, also
// given as the program option); its "Credits" button opens the film chooser, whose "Credits" button
// starts the film.
#pragma once

#include <string>

#include "engine/zstdlib/zvec3.h"
#include "tools/samplescene/common/samplenames.h"

class LocaleNode;
class SampleWindowScene;

// The film's scene is SampleCreditsNames'.
class SampleCredits : public SampleCreditsNames {
 public:
  static constexpr const char* MenuName = "CreditsMenu";
  static constexpr const char* RollName = "CreditsRoll";
  static constexpr const char* ChooserName = "FilmMenu";
  static constexpr int ChooserCredits = 11;
  // The credits text, one line a line; a line that begins with a blank is a name, shown without it.
  static constexpr const char* Text =
      "LarkspurWarden\n"
      " a sample of the engine\n"
      "\n"
      "Programs\n"
      " the project's developers\n"
      "Scenes, pictures and sounds\n"
      " the sample's writers\n"
      "\n"
      "Thank you for watching";
  // Where the windows' titles and buttons stand in the menus' layout of 640 x 448 pixels.
  static constexpr ZVec3 TitleAt = {280, 120, 0};
  static constexpr ZVec3 ButtonAt = {280, 200, 0};

  // Writes the film below the project folder's SCENES folder; false when a file could not be written.
  static bool Write(const std::string& projectFolder);
  // Adds the two windows to the menu scene's window system; the blocks naming their objects are
  // filled when the scene is written, which must come before this object goes.
  SampleCredits(SampleWindowScene& s, int system);
  // Adds their texts below the menu locale's "Menu" node.
  static void AddLocale(LocaleNode& menu);

 private:
  SampleWindowScene& m_scene;
  int m_chooser = -1;
  int m_button = -1;
};
