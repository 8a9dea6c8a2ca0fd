#include "engine/zwindows/zwindowskeymaps.h"

#include <deque>
#include <string>
#include <vector>

const char* const ZWindowsKeyMaps::KeyActionNames[NavigationCount] = {"ZW_DOWN1",  "ZW_UP1",    "ZW_LEFT1",
                                                                      "ZW_RIGHT1", "ZW_SELECT", "ZW_CANCEL"};
const char* const ZWindowsKeyMaps::PadActionNames[NavigationCount] = {
    "ZW_PAD_DOWN", "ZW_PAD_UP", "ZW_PAD_LEFT", "ZW_PAD_RIGHT", "ZW_PAD_SELECT", "ZW_PAD_CANCEL"};

namespace {

const char* const MapNames[ZWindowsKeyMaps::MapCount] = {"ZWINDOWSKEYS_1", "ZWINDOWSKEYS_2", "ZWINDOWSKEYS_3",
                                                         "ZWINDOWSKEYS_4", "ZWINDOWSKEYS_ALL"};

// The controller's navigation: pad directions, cross and triangle, by key code order.
const char* const PadButtons[ZWindowsKeyMaps::NavigationCount] = {"DOWN",  "UP",    "LEFT",
                                                                  "RIGHT", "CROSS", "TRIANGLE"};
constexpr int CancelIndex = 5;

// One map's table; its texts live as long as the table.
class KeyMapTable : public ZActionMapReceiver {
 public:
  explicit KeyMapTable(int id) { id == ZWindowsKeyMaps::MapCount ? BuildAll() : BuildPlayer(id); }
  // The table points into the texts: never copied.
  KeyMapTable(const KeyMapTable&) = delete;
  KeyMapTable& operator=(const KeyMapTable&) = delete;
  const ZInputActionDesc* GetActionTable() override { return m_table.data(); }
  bool StartsEnabled() override { return true; }

 private:
  const char* Keep(const std::string& text) { return m_texts.emplace_back(text).c_str(); }
  void Add(const std::string& name, s32 mode, const std::string& keys) {
    m_table.push_back({Keep(name), mode, Keep(keys), "0", nullptr, nullptr, 0});
  }
  void AddGroup(const std::string& name, const std::string& members) {
    m_table.push_back({Keep(name), ACTIVATION_NONE, nullptr, "0", Keep(members), nullptr, ACTIONDESC_GROUP});
  }
  void AddPad(const std::string& prefix, int player) {
    for (int i = 0; i < ZWindowsKeyMaps::NavigationCount; ++i) {
      const std::string node = "GC" + std::to_string(player) + "_" + PadButtons[i];
      Add(prefix + "PAD_" +
              (i == 4             ? "SELECT"
               : i == CancelIndex ? "CANCEL"
                                  : PadButtons[i]),
          i == CancelIndex ? ACTIVATION_TAP : ACTIVATION_HOLD, node);
    }
  }
  void End() { m_table.push_back({nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0}); }

  void BuildPlayer(int player) {
    const char* rows[][2] = {
        {"ZW_DOWN1", "K_DOWN"},    {"ZW_UP1", "K_UP"},         {"ZW_LEFT1", "K_LEFT"},
        {"ZW_RIGHT1", "K_RIGHT"},  {"ZW_DOWN2", "K_NUMPAD2"},  {"ZW_UP2", "K_NUMPAD8"},
        {"ZW_LEFT2", "K_NUMPAD4"}, {"ZW_RIGHT2", "K_NUMPAD6"}, {"ZW_SELECT", "K_RETURN"},
        {"ZW_CANCEL", "K_ESCAPE"}, {"ZW_CANCEL2", "K_ESCAPE"}, {"ZW_APPLY_CHANGES", "K_RETURN"}};
    for (auto& row : rows) {
      const bool tap = std::string(row[0]).starts_with("ZW_CANCEL");
      Add(row[0], tap ? ACTIVATION_TAP : ACTIVATION_HOLD, row[1]);
    }
    AddPad("ZW_", player);
    End();
  }

  void BuildAll() {
    const char* arrows[] = {"K_DOWN", "K_UP", "K_LEFT", "K_RIGHT"};
    const char* directions[] = {"DOWN", "UP", "LEFT", "RIGHT"};
    for (int player = 1; player <= 4; ++player) {
      const std::string prefix = "ZW" + std::to_string(player) + "_";
      for (int suffix = 0; suffix < 2; ++suffix) {
        for (int i = 0; i < 4; ++i)
          Add(prefix + directions[i] + (suffix ? "2" : ""), ACTIVATION_HOLD, arrows[i]);
      }
      Add(prefix + "SELECT", ACTIVATION_HOLD, "K_RETURN");
      Add(prefix + "SELECT2", ACTIVATION_HOLD, "K_RETURN");
      Add(prefix + "CANCEL", ACTIVATION_TAP, "K_ESCAPE");
      Add(prefix + "CANCEL2", ACTIVATION_TAP, "K_ESCAPE");
      Add(prefix + "APPLY_CHANGES", ACTIVATION_HOLD, "K_RETURN");
      AddPad(prefix, player);
    }
    // Each group action joins the four players' actions of its name ("ZW1_DOWN+ZW2_DOWN+...").
    auto members = [](const std::vector<std::string>& names) {
      std::string text;
      for (int player = 1; player <= 4; ++player) {
        for (const std::string& name : names) {
          // Appended piece by piece: GCC 12 takes the joined temporaries for an overflow (a false
          // alarm that comes and goes with what its compiler run inlines).
          if (!text.empty()) text += '+';
          text += "ZW";
          text += std::to_string(player);
          text += '_';
          text += name;
        }
      }
      return text;
    };
    for (int suffix = 1; suffix <= 2; ++suffix) {
      for (const char* direction : directions) {
        const std::string own = suffix == 1 ? direction : std::string(direction) + "2";
        AddGroup("ZW_" + std::string(direction) + std::to_string(suffix), members({own}));
      }
    }
    AddGroup("ZW_SELECT", members({"SELECT", "SELECT2"}));
    AddGroup("ZW_CANCEL", members({"CANCEL", "CANCEL2"}));
    AddGroup("ZW_APPLY_CHANGES", members({"APPLY_CHANGES"}));
    for (int i = 0; i < ZWindowsKeyMaps::NavigationCount; ++i) {
      const std::string name = ZWindowsKeyMaps::PadActionNames[i];
      AddGroup(name, members({name.substr(3)}));
    }
    End();
  }

  std::deque<std::string> m_texts;
  std::vector<ZInputActionDesc> m_table;
};

// Made while the program starts, before the memory system exists: the tables take C-heap blocks
// and live as long as the program. Made at the first use, they would come from the memory system
// and still hold its blocks when it reports what was not freed at exit.
KeyMapTable Tables[ZWindowsKeyMaps::MapCount] = {KeyMapTable(1), KeyMapTable(2), KeyMapTable(3),
                                                 KeyMapTable(4), KeyMapTable(5)};

}  // namespace

const char* ZWindowsKeyMaps::MapName(int id) {
  return id >= 1 && id <= MapCount ? MapNames[id - 1] : nullptr;
}

ZActionMapReceiver* ZWindowsKeyMaps::Receiver(int id) {
  if (id < 1 || id > MapCount) return nullptr;
  return &Tables[id - 1];
}
