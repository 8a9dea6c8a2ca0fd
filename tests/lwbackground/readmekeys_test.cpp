// The README's key table against the single-player action map the program loads: every row names
// the keys the map binds to the actions the row describes, and every key or mouse button the map
// binds to a play action is in the table or in the sentence after it. A key moved in the map, or a
// row changed in the README, fails here until the other follows.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "LWBackground/zdefaultactiontables.h"
#include "engine/system/zinputactionbase.h"
#include "testpaths.h"

namespace {

using Binding = std::pair<std::string, std::string>;  // action, key node

struct KeyRow {
  const char* keys;  // the README row's first cell, as written
  std::vector<Binding> bindings;
};

std::vector<Binding> ItemSlots() {
  std::vector<Binding> slots;
  for (int i = 0; i < 10; ++i)
    slots.push_back({"TapSelectItem" + std::to_string(i), "K_F" + std::to_string(i + 1)});
  return slots;
}

// What each row of the README's table promises. Mouse motion and the quick save keys are read
// outside the action map, so their rows bind nothing in it.
const std::vector<KeyRow>& Rows() {
  static const std::vector<KeyRow> rows = {
      {"W, A, S, D",
       {{"HoldMoveForward1", "K_W"},
        {"HoldMoveLeft1", "K_A"},
        {"HoldMoveBackward1", "K_S"},
        {"HoldMoveRight1", "K_D"},
        {"WalkModifier", "K_LSHIFT"}}},
      {"mouse", {}},
      {"E", {{"TapUse", "K_E"}}},
      {"Q", {{"TapCloseCombat", "K_Q"}}},
      {"left mouse button",
       {{"HoldFire", "M_LBUTTON"}, {"TapFire", "M_LBUTTON"}, {"HoldPrecisionAim", "M_RBUTTON"}}},
      {"R", {{"TapReload", "K_R"}}},
      {"middle mouse button held, mouse wheel",
       {{"HoldInventoryWheelMode", "M_MBUTTON"},
        {"PC_TapMWheelUp", "M_WHEEL_UP"},
        {"PC_TapMWheelDown", "M_WHEEL_DOWN"}}},
      {"F1 to F10", ItemSlots()},
      {"Space, Left Ctrl", {{"TapJump", "K_SPACE"}, {"HoldJump", "K_SPACE"}, {"HoldCrouch", "K_LCONTROL"}}},
      {"1", {{"HoldFormFormation", "K_1"}}},
      {"2", {{"HoldAttack", "K_2"}}},
      {"3", {{"HoldDefend", "K_3"}}},
      {"Escape", {{"TapActivateMenu", "K_ESCAPE"}}},
      {"M", {{"TapActivateMap", "K_M"}}},
      {"P", {{"Resurrect", "K_P"}}},
      {"Ctrl+S, Ctrl+L", {}},
  };
  return rows;
}

// The sentence after the table, and the bindings it names.
constexpr const char* AlsoBindsSentence = "The map also binds G (drop the item in hand) and F12 (help mode)";
const std::vector<Binding> AlsoBound = {{"TapDropItem", "K_G"}, {"TapToggleHelpMode", "K_F12"}};

std::string ReadReadme() {
  std::ifstream file(testpaths::Readme);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The first cells of the table under "| Key | Action |", in order.
std::vector<std::string> TableKeys(const std::string& readme) {
  std::vector<std::string> keys;
  std::istringstream lines(readme.substr(readme.find("| Key | Action |")));
  std::string line;
  std::getline(lines, line);  // the head
  std::getline(lines, line);  // its rule
  while (std::getline(lines, line) && line.rfind("| ", 0) == 0) {
    const size_t end = line.find(" |", 2);
    keys.push_back(line.substr(2, end - 2));
  }
  return keys;
}

// Every (action, key or mouse node) the single-player table binds to a play action: cheats, debug
// keys, sequences and the controller's nodes are not the README's.
std::set<Binding> PlayBindings() {
  std::set<Binding> bindings;
  const ZInputActionDesc* row =
      ZDefaultActionTables::Receiver(ZDefaultActionTables::SinglePlayer)->GetActionTable();
  for (; row->name; ++row) {
    const std::string name = row->name;
    if (name.rfind("Cheat", 0) == 0 || (row->flags & (ACTIONDESC_DEBUGKEY | ACTIONDESC_SEQUENCE)) != 0)
      continue;
    for (const std::string& node : SplitActionList(row->keys, '+')) {
      if (node.rfind("K_", 0) == 0 || node.rfind("M_", 0) == 0) bindings.insert({name, node});
    }
  }
  return bindings;
}

TEST(ReadmeKeysTest, TheReadmesKeyTableMatchesTheDefaultActionMap) {
  const std::string readme = ReadReadme();
  ASSERT_NE(readme.find("| Key | Action |"), std::string::npos) << "no key table in " << testpaths::Readme;

  std::vector<std::string> promised;
  for (const KeyRow& row : Rows()) promised.push_back(row.keys);
  EXPECT_EQ(TableKeys(readme), promised) << "the README's rows changed: say here what each binds";
  EXPECT_NE(readme.find(AlsoBindsSentence), std::string::npos);

  std::set<Binding> described(AlsoBound.begin(), AlsoBound.end());
  for (const KeyRow& row : Rows()) described.insert(row.bindings.begin(), row.bindings.end());
  const std::set<Binding> bound = PlayBindings();
  for (const Binding& binding : described) {
    EXPECT_TRUE(bound.count(binding)) << binding.second << " is not bound to " << binding.first;
  }
  for (const Binding& binding : bound) {
    EXPECT_TRUE(described.count(binding))
        << "the README does not name " << binding.second << " for " << binding.first;
  }
}

}  // namespace
