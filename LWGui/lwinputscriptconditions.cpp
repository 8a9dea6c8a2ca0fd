// The game's states an input script can wait for (see zinputscriptcondition.h), looked up in the
// running scene at every check, so a script may name what a level has not made yet:
//   health <character> <op> <number>  the hero's health or another character's hit points, compared
//                                      with <, <=, =, >= or >
//   notice <text>                      a line of the first player's notice box holds the text
//   hint <text>                        a line of the first player's hint box holds the text
//   window <name>                      the game window of that name is open and takes keys (not
//                                      opening, closing or busy; a file window also while its
//                                      message waits for an answer)
//   rounds <op> <number>               the rounds the first player's display shows loaded in the
//                                      weapon in hand (the first number of "loaded / carried")
//   bombtimer <op> <number>            the seconds the first player's display shows left on a laid
//                                      charge, while it shows them
//   mapicon <texture name>             player 1's display shows the map and on it an icon
//                                      drawn with the texture its table names so ("imgBlowupRed")
//   shown <name>                       the object of that name is in the scene and not hidden (a
//                                      film's title while its cut plays)
//   sound <name>                       a sound of that name in the scene's sound bank plays (a cut
//                                      sequence's speech while it is said)
//   says <name> <text>                 a text object of that name shows a text that holds the text
//                                      (a wrapping text as it was given, before its lines were broken)
//   clock <player> <text>              the match line of player <player>'s display (1-4: its clocks
//                                      and points) is shown and holds the text
//   settled                            the player has something before him to act on: a game window
//                                      open to keys, or, with no window on its way in or out and no
//                                      level change pending, a scene other than the front end and a
//                                      hub (which show their windows): a level or a film
// What a condition names and cannot be found makes it not hold.
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>

#include "LWBackground/zgameosd.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwhero.h"
#include "LWBackground/zlwlevelcontroller.h"
#include "LWBackground/zonscreendisplay.h"
#include "LWBackground/zosdicon.h"
#include "LWBackground/zosdtextbox.h"
#include "LWGui/cbasewindow.h"
#include "engine/audio/soundengine/zdllsound.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zactor.h"
#include "engine/system/zinputscriptcondition.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/zstring.h"
#include "engine/zwindows/zcharobj.h"
#include "engine/zwindows/zlineobj.h"

namespace {

// Whether a geom of the shown name (case ignored) in the group, depth first, passes the test.
template <class Test>
bool AnyInGroup(ZGROUP* group, const std::string& name, const Test& test) {
  for (ZBaseGeom* node = group->GetFirstChild(); node; node = node->GetNextSibling()) {
    ZGEOM* geom = node->GetOwner();
    if (!geom) continue;
    if (StrCmpNoCase(geom->GetShownName(), name.c_str()) == 0 && test(geom)) return true;
    if (auto* child = dynamic_cast<ZGROUP*>(geom); child && AnyInGroup(child, name, test)) return true;
  }
  return false;
}

template <class Test>
bool AnyInScene(const std::string& name, const Test& test) {
  ZEngineDataBase* database = EngineDataBase();
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  return root && !name.empty() && AnyInGroup(root, name, test);
}

// The first geom of the shown name (case ignored) in the scene, depth first.
ZGEOM* FindInScene(const std::string& name) {
  ZGEOM* found = nullptr;
  AnyInScene(name, [&found](ZGEOM* geom) { return (found = geom) != nullptr; });
  return found;
}

// "<name> <op> <number>", three words: the parts; false when the text is not of that form.
struct Comparison {
  std::string name;
  std::string op;
  float value = 0.0f;

  bool Read(const std::string& text) {
    std::istringstream words(text);
    std::string number, extra;
    if (!(words >> name >> op >> number) || (words >> extra)) return false;
    if (op != "<" && op != "<=" && op != "=" && op != ">=" && op != ">") return false;
    char* end = nullptr;
    value = strtof(number.c_str(), &end);
    return end != number.c_str() && !*end && std::isfinite(value);
  }
  bool Holds(float amount) const {
    if (op == "<") return amount < value;
    if (op == "<=") return amount <= value;
    if (op == "=") return amount == value;
    if (op == ">=") return amount >= value;
    return amount > value;
  }
};

class HealthCondition : public ZInputScriptCondition {
 public:
  HealthCondition() : ZInputScriptCondition("health", "<character> <, <=, =, >= or > <number>") {}
  bool Reads(const std::string& argument) const override { return Comparison().Read(argument); }
  bool Holds(const std::string& argument) const override {
    Comparison comparison;
    if (!comparison.Read(argument)) return false;
    ZGEOM* geom = FindInScene(comparison.name);
    if (auto* hero = dynamic_cast<ZLWHERO*>(geom)) return comparison.Holds(hero->GetHealth());
    if (auto* actor = dynamic_cast<ZActor*>(geom)) return comparison.Holds(float(actor->GetHitPoints()));
    return false;
  }
};

// The row's text as its objects show it, one after the other.
std::string RowText(const ZOSDText* row) {
  std::string text;
  for (int index = 0; const ZCHAROBJ* object = row->GetTextObject(index); ++index) {
    if (object->GetText()) text += object->GetText();
  }
  return text;
}

// The first player's display, while there is one.
const ZOnScreenDisplay::Widgets* FirstDisplayWidgets() {
  ZLWGameData* data = ZLWGameData::Get();
  ZGameOSD* osd = data ? data->GetGameOSD(0) : nullptr;
  ZOnScreenDisplay* display = osd ? osd->GetDisplay() : nullptr;
  return display ? display->GetWidgets() : nullptr;
}

// A line of one of the first player's text boxes (the notices', the hint box) holds the text while
// the box is shown.
class TextBoxCondition : public ZInputScriptCondition {
 public:
  using Box = const ZOSDTextBox* (*)(const ZOnScreenDisplay::Widgets&);
  TextBoxCondition(const char* name, Box box) : ZInputScriptCondition(name, "<text>"), m_box(box) {}
  bool Reads(const std::string& argument) const override { return !argument.empty(); }
  bool Holds(const std::string& argument) const override {
    const ZOnScreenDisplay::Widgets* widgets = FirstDisplayWidgets();
    const ZOSDTextBox* box = widgets ? m_box(*widgets) : nullptr;
    if (!box || !box->IsVisible()) return false;
    for (int row = 0; row < box->GetUsedRows() && row < box->GetRowCount(); ++row) {
      if (box->GetRow(row) && RowText(box->GetRow(row)).find(argument) != std::string::npos) return true;
    }
    return false;
  }

 private:
  Box m_box;
};

// A number the display shows first in a text, compared as "<op> <number>" says; false without the
// text or a number in it.
bool ShownNumberHolds(const ZOSDText* text, const std::string& argument) {
  Comparison comparison;
  if (!comparison.Read("shown " + argument) || !text) return false;
  const std::string shown = RowText(text);
  char* end = nullptr;
  const long number = strtol(shown.c_str(), &end, 10);
  return end != shown.c_str() && comparison.Holds(float(number));
}

class RoundsCondition : public ZInputScriptCondition {
 public:
  RoundsCondition() : ZInputScriptCondition("rounds", "<, <=, =, >= or > <number>") {}
  bool Reads(const std::string& argument) const override { return Comparison().Read("rounds " + argument); }
  bool Holds(const std::string& argument) const override {
    const ZOnScreenDisplay::Widgets* widgets = FirstDisplayWidgets();
    // A hidden text keeps what it showed last: an empty hand shows no rounds.
    return widgets && widgets->itemText->IsVisible() && ShownNumberHolds(widgets->itemText.get(), argument);
  }
};

class BombTimerCondition : public ZInputScriptCondition {
 public:
  BombTimerCondition() : ZInputScriptCondition("bombtimer", "<, <=, =, >= or > <seconds>") {}
  bool Reads(const std::string& argument) const override { return Comparison().Read("bomb " + argument); }
  bool Holds(const std::string& argument) const override {
    const ZOnScreenDisplay::Widgets* widgets = FirstDisplayWidgets();
    const ZOSDIconPanel* timer = widgets ? widgets->bombTimer.get() : nullptr;
    return timer && timer->IsVisible() && ShownNumberHolds(timer->GetText(), argument);
  }
};

// An argument of one name, without blanks.
bool IsOneName(const std::string& argument) {
  return !argument.empty() && argument.find_first_of(" \t") == std::string::npos;
}

class WindowCondition : public ZInputScriptCondition {
 public:
  WindowCondition() : ZInputScriptCondition("window", "<name>") {}
  bool Reads(const std::string& argument) const override { return IsOneName(argument); }
  bool Holds(const std::string& argument) const override {
    ZGEOM* geom = FindInScene(argument);
    bool open = false;
    if (geom) {
      geom->ForEachEvent([&open](ZEventBase* routine) {
        auto* window = dynamic_cast<CBaseWindow*>(routine);
        open = window && window->IsOpen() && window->GetStatus() == CBaseWindow::STATUS_OPEN &&
               window->TakesKeys();
        return !window;  // the geom's window routine answers
      });
    }
    return open;
  }
};

class MapIconCondition : public ZInputScriptCondition {
 public:
  MapIconCondition() : ZInputScriptCondition("mapicon", "<texture name>") {}
  bool Reads(const std::string& argument) const override { return IsOneName(argument); }
  bool Holds(const std::string& argument) const override {
    // As the map windows find it: a hub's display has no HUD controller of play.
    ZEngineDataBase* database = EngineDataBase();
    s32 ref = 0;
    if (database) database->GetSceneCom()->GetLongValue(ZOnScreenDisplay::PublishedNames[0], &ref);
    auto* display = dynamic_cast<ZOnScreenDisplay*>(ZGEOM::GeomOf(u32(ref)));
    const ZOnScreenDisplay::Widgets* widgets = display ? display->GetWidgets() : nullptr;
    const ZOSDTexture* texture = display ? display->Texture(argument.c_str()) : nullptr;
    // Out of the map mode the icons' widgets keep what they showed last, undrawn.
    if (!widgets || !texture || !texture->handle || display->GetMode() != ZOnScreenDisplay::ModeMap)
      return false;
    for (const auto& icon : widgets->mapIcons)
      if (icon->IsVisible() && icon->GetTexture() == texture->handle) return true;
    return false;
  }
};

// The game windows of the scene, as a press leaves them.
struct WindowsState {
  bool open = false;    // one is open and takes keys
  bool moving = false;  // one opens, closes or hands over to the next level
};

void GatherWindows(ZGROUP* group, WindowsState* state) {
  for (ZBaseGeom* node = group->GetFirstChild(); node; node = node->GetNextSibling()) {
    ZGEOM* geom = node->GetOwner();
    if (!geom) continue;
    geom->ForEachEvent([state](ZEventBase* routine) {
      auto* window = dynamic_cast<CBaseWindow*>(routine);
      if (!window) return true;
      if (window->IsOpen() && window->GetStatus() == CBaseWindow::STATUS_OPEN && window->TakesKeys())
        state->open = true;
      // A closed window may keep its busy mark until it opens again: only one on its way counts.
      const s32 status = window->GetStatus();
      const bool still = status == CBaseWindow::STATUS_CLOSED || status == CBaseWindow::STATUS_PARTED;
      if ((window->IsBusy() && !still) || window->IsLevelChangePending() || window->IsWaitingForBlack())
        state->moving = true;
      return false;
    });
    if (auto* child = dynamic_cast<ZGROUP*>(geom)) GatherWindows(child, state);
  }
}

class SettledCondition : public ZInputScriptCondition {
 public:
  SettledCondition() : ZInputScriptCondition("settled", "(no words)") {}
  bool Reads(const std::string& argument) const override { return argument.empty(); }
  bool Holds(const std::string&) const override {
    ZEngineDataBase* database = EngineDataBase();
    ZROOM* root = database ? database->GetRootGroup() : nullptr;
    if (!root || !database->GetSceneName()[0]) return false;
    WindowsState state;
    GatherWindows(root, &state);
    if (state.open) return true;
    if (state.moving) return false;
    // Without a window: a level or a film plays; the front end and a hub are their windows.
    ZLWGameData* data = ZLWGameData::Get();
    const ZLWLevelController* controller = data ? data->levelController : nullptr;
    return controller && !controller->GetIdentity().menuLevel && !controller->GetIdentity().hub;
  }
};

class ShownCondition : public ZInputScriptCondition {
 public:
  ShownCondition() : ZInputScriptCondition("shown", "<name>") {}
  bool Reads(const std::string& argument) const override { return IsOneName(argument); }
  bool Holds(const std::string& argument) const override {
    ZGEOM* geom = FindInScene(argument);
    const ZBaseGeom* node = geom ? geom->GetNode() : nullptr;
    return node && !(node->GetFlags() & ZBaseGeom::Hidden);
  }
};

class SoundCondition : public ZInputScriptCondition {
 public:
  SoundCondition() : ZInputScriptCondition("sound", "<name>") {}
  bool Reads(const std::string& argument) const override { return IsOneName(argument); }
  bool Holds(const std::string& argument) const override {
    auto* module = dynamic_cast<ZDllSound*>(EngineSoundModule());
    return module && module->IsPlaying(argument.c_str());
  }
};

class SaysCondition : public ZInputScriptCondition {
 public:
  SaysCondition() : ZInputScriptCondition("says", "<name> <text>") {}
  bool Reads(const std::string& argument) const override { return Split(argument, nullptr, nullptr); }
  bool Holds(const std::string& argument) const override {
    std::string name, text;
    if (!Split(argument, &name, &text)) return false;
    // Windows share their objects' names: any text object of the name will do.
    return AnyInScene(name, [&text](ZGEOM* geom) {
      const char* shown = nullptr;
      if (auto* wrapping = dynamic_cast<ZLINEOBJ*>(geom)) {
        shown = wrapping->GetUnwrappedText();
      } else if (auto* object = dynamic_cast<ZCHAROBJ*>(geom)) {
        shown = object->GetText();
      }
      return shown && std::string(shown).find(text) != std::string::npos;
    });
  }

 private:
  // The first word and the rest after the blank that ends it; false without either.
  static bool Split(const std::string& argument, std::string* name, std::string* text) {
    const size_t blank = argument.find(' ');
    if (blank == 0 || blank == std::string::npos || blank + 1 >= argument.size()) return false;
    if (name) *name = argument.substr(0, blank);
    if (text) *text = argument.substr(blank + 1);
    return true;
  }
};

class ClockCondition : public ZInputScriptCondition {
 public:
  ClockCondition() : ZInputScriptCondition("clock", "<player 1-4> <text>") {}
  bool Reads(const std::string& argument) const override { return Split(argument, nullptr, nullptr); }
  bool Holds(const std::string& argument) const override {
    int player = 0;
    std::string text;
    if (!Split(argument, &player, &text)) return false;
    ZLWGameData* data = ZLWGameData::Get();
    ZGameOSD* osd = data ? data->GetGameOSD(player - 1) : nullptr;
    ZOnScreenDisplay* display = osd ? osd->GetDisplay() : nullptr;
    const ZOnScreenDisplay::Widgets* widgets = display ? display->GetWidgets() : nullptr;
    const ZOSDText* line = widgets ? widgets->timerText.get() : nullptr;
    return line && line->IsVisible() && RowText(line).find(text) != std::string::npos;
  }

 private:
  // The player's number (1-4) and the text after the blank that ends it; false without either.
  static bool Split(const std::string& argument, int* player, std::string* text) {
    if (argument.size() < 3 || argument[0] < '1' || argument[0] > '4' || argument[1] != ' ') return false;
    if (player) *player = argument[0] - '0';
    if (text) *text = argument.substr(2);
    return true;
  }
};

const HealthCondition Health;
const TextBoxCondition Notice("notice", [](const ZOnScreenDisplay::Widgets& w) -> const ZOSDTextBox* {
  return w.noticeBox.get();
});
const TextBoxCondition Hint("hint", [](const ZOnScreenDisplay::Widgets& w) -> const ZOSDTextBox* {
  return w.hintBox.get();
});
const WindowCondition Window;
const MapIconCondition MapIcon;
const RoundsCondition Rounds;
const BombTimerCondition BombTimer;
const ShownCondition Shown;
const SoundCondition Sound;
const SaysCondition Says;
const ClockCondition Clock;
const SettledCondition Settled;

}  // namespace
