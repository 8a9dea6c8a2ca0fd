// A fight quick-saved in one run and quick-loaded in a second run of the same folder plays on as it
// did. The saving run plays into the fight, saves (Ctrl+S) and plays the fight's steps on; the
// loading run loads (Ctrl+L) at LoadAt and plays the same steps at the same frames after the load:
// the frame after the load is the saved frame again (the save came before its update), and a save
// on it holds the first save's bytes, but for quicksavebytes.h's exceptions. Some frames on, both show the
// same fight: the console's "Dir" (which only prints) gives the places and flags of the fight's objects, and
// the conditions the runs then wait for (a hit, a fall) hold as many frames after the load as after the save.
// The second save holds the first one's bytes, but for quicksavebytes.h's exceptions.
//
// The whole scene tree and the screenshot taken with "Dir" are compared only where asked
// (Fight::wholeScene; Fight::samePicture for the screenshot alone).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/programrun.h"
#include "tests/program/quicksavebytes.h"

namespace FightSave {

constexpr int LoadAt = 20;
// The saved frame again.
constexpr int ResumedAt = LoadAt + 1;

struct Step {
  int after;  // frames after the save
  std::string action;
};

// The script's text of a frame this many frames after the save: "+n" from a wait, or absolute.
using FrameText = std::function<std::string(int)>;

struct Fight {
  std::vector<Step> steps;           // the player's, after the save
  int lookAfter = 0;                 // the frames after the save at which "Dir" and a screenshot look
  std::vector<std::string> waits;    // conditions that come to hold after the look, in their order
  std::vector<std::string> objects;  // the fight's objects as "Dir" names them ("ZGROUP::HeroPlace")
  bool wholeScene = false;           // every object's place and the picture the same too
  bool samePicture = false;          // the picture the same, without the whole scene
  int within = 400;                  // the frames each wait may take

  // The script from the save on: the steps, the look, the waits one after the other, and the end.
  std::string FromTheSave(const FrameText& frame) const {
    std::string text;
    for (const Step& step : steps) text += frame(step.after) + " " + step.action + "\n";
    text += frame(lookAfter) + " console Dir\n" + frame(lookAfter) + " tap Ctrl+F12\n";
    for (size_t i = 0; i < waits.size(); ++i)
      text += (i ? std::string("+1") : frame(lookAfter + 1)) + " wait " + waits[i] + " within " +
              std::to_string(within) + "\n";
    // Without a wait the end is counted from the save.
    return text + (waits.empty() ? frame(lookAfter + 2) : std::string("+2")) + " end\n";
  }
  // The loading run's script after the start's own steps.
  std::string Loading(const std::string& start = "") const {
    return start + ProgramRun::Step(LoadAt, "tap Ctrl+L") + ProgramRun::Step(ResumedAt, "tap Ctrl+S") +
           FromTheSave([](int n) { return std::to_string(ResumedAt + n); });
  }
};

// The lines the console's "Dir" printed: the scene's tree with every object's place and flags
// ("ZGROUP::HeroPlace [ x, y, z] (flags)"), and no other line of the log.
inline std::string PrintedTree(const ProgramRun& run) {
  std::istringstream lines(run.Output());
  std::string line, tree;
  while (std::getline(lines, line)) {
    const size_t place = line.find(" [");
    if (line.find("::") < place && line.find("] (", place) != std::string::npos) tree += line + "\n";
  }
  return tree;
}

// The tree's lines of the object (its places and flags), in their order.
inline std::string LinesOf(const std::string& tree, const std::string& object) {
  std::istringstream lines(tree);
  std::string line, out;
  while (std::getline(lines, line)) {
    if (line.find(" " + object + " [") != std::string::npos) out += line + "\n";
  }
  return out;
}

// What a run showed of the fight after the save (or the load) at the frame given.
struct Look {
  std::string tree;
  TgaPicture picture;
  std::vector<int> held;  // the frames after the save at which the waits held

  Look(const ProgramRun& run, const Fight& fight, int savedAt)
      : tree(PrintedTree(run)), picture(run.Screenshot("pic0001.tga")) {
    for (const std::string& wait : fight.waits) held.push_back(run.FrameTheWaitHeld(wait) - savedAt);
  }
};

inline void ExpectSameLook(const Fight& fight, const Look& saved, const Look& loaded) {
  EXPECT_EQ(loaded.held, saved.held) << "the waits hold as long after the load as after the save";
  for (const std::string& object : fight.objects) {
    EXPECT_FALSE(LinesOf(saved.tree, object).empty()) << object;
    EXPECT_EQ(LinesOf(loaded.tree, object), LinesOf(saved.tree, object)) << object;
  }
  if (fight.wholeScene) EXPECT_EQ(loaded.tree, saved.tree) << FirstDifferingLine(loaded.tree, saved.tree);
  if (fight.wholeScene || fight.samePicture)
    EXPECT_EQ(loaded.picture.DifferingPixels(saved.picture, 8), 0) << "the same picture";
}

// Runs the saving script, whose save is at the frame the function reads from its output, then the
// loading one (after the start's steps) in the same folder, and expects the same fight.
inline void ExpectTheSameFight(ProgramRun& run, const Fight& fight, const std::string& saving,
                               const std::function<int(const ProgramRun&)>& savedAt,
                               const std::string& loadingStart = "") {
  ASSERT_EQ(run.Script(saving).Run(), 0) << run.Output();
  const QuickSaveBytes::Buffers first = QuickSaveBytes::QuickSave(run);
  const Look saved(run, fight, savedAt(run));
  ASSERT_FALSE(saved.picture.empty()) << run.Output();
  ASSERT_FALSE(saved.tree.empty()) << run.Output();

  ASSERT_EQ(run.Script(fight.Loading(loadingStart)).Run(), 0) << run.Output();
  EXPECT_FALSE(run.OutputContains("ERROR")) << run.Output();
  EXPECT_EQ(run.OutputCount("Execute Pop Scene"), 1) << "the quick load replaced the level";
  ExpectSameLook(fight, saved, Look(run, fight, ResumedAt));
  QuickSaveBytes::ExpectSavedAgain(first, QuickSaveBytes::QuickSave(run));
}

}  // namespace FightSave
