// Every menu a player reaches from the game menu, walked with real keys: each press of each button
// must lead, within ten seconds of game time, to a window, a level, a film or the program's end,
// never to a screen with no window and no level. The walk is split by the game menu's first press,
// so its runs share out over the suite's shards; each prints the graph it walked.
#include "tests/program/menucrawl.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

struct CrawlShard {
  const char* name;
  std::vector<std::string> firstPresses;
  MenuCrawl::Setup setup;
};

// Its name where a failure names the part.
void PrintTo(const CrawlShard& shard, std::ostream* out) { *out << shard.name; }

// The options windows a level's in-game menu leads to are walked from the arena's (and the front
// end's from the game menu); the walks through the other levels take them as walked.
const std::set<std::string> LevelOptionWindows = {"GraphicsMenu", "MouseMenu", "SoundMenu", "AutoSaveMenu"};

// The arena is played by two: the second player's controller is plugged in before the game menu,
// and he joins with square once the set-up window is open.
MenuCrawl::Setup TwoPlayers() {
  return {{"UseGameController"}, {"5 plug 1"}, {{"Multiplayer", {"+2 pad 1 x 1", "+5 pad 1 x 0"}}}, {}};
}

// A walk through levels that leaves the level options windows, and the windows named, to the others.
MenuCrawl::Setup Walked(std::set<std::string> windows) {
  windows.insert(LevelOptionWindows.begin(), LevelOptionWindows.end());
  return {{}, {}, {}, windows};
}

class MenuCrawlProgram : public ::testing::TestWithParam<CrawlShard> {};

TEST_P(MenuCrawlProgram, EveryPressLeadsSomewhere) {
  MenuCrawl crawl(GetParam().firstPresses, GetParam().setup);
  crawl.Walk();
  std::printf("The walk of %s in %d runs:\n%s", GetParam().name, crawl.Runs(), crawl.GraphText().c_str());
  for (const std::string& failure : crawl.Failures()) ADD_FAILURE() << failure;
}

INSTANTIATE_TEST_SUITE_P(ByFirstPress, MenuCrawlProgram,
                         ::testing::Values(CrawlShard{"Options", {"Options"}, {}},
                                           CrawlShard{"Campaign", {"Campaign"}, Walked({"NewMenu"})},
                                           CrawlShard{
                                               "Profiles", {"NewProfile", "LoadProfile", "Quit"}, Walked({})},
                                           CrawlShard{"Multiplayer", {"Multiplayer"}, TwoPlayers()}),
                         [](const ::testing::TestParamInfo<CrawlShard>& info) { return info.param.name; });

}  // namespace
