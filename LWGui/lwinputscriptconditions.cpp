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
//   shown <name>                       the object of that name is in the scene and not hidden (a
//                                      film's title while its cut plays)
//   sound <name>                       a sound of that name in the scene's sound bank plays (a cut
//                                      sequence's speech while it is said)
// What a condition names and cannot be found makes it not hold.
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>

#include "LWBackground/zgameosd.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwhero.h"
#include "LWBackground/zonscreendisplay.h"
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
#include "engine/zstdlib/zstring.h"
#include "engine/zwindows/zcharobj.h"

namespace {

// The first geom of the shown name (case ignored) in the scene, depth first.
ZGEOM* FindInGroup(ZGROUP* group, const std::string& name) {
  for (ZBaseGeom* node = group->GetFirstChild(); node; node = node->GetNextSibling()) {
    ZGEOM* geom = node->GetOwner();
    if (!geom) continue;
    if (StrCmpNoCase(geom->GetShownName(), name.c_str()) == 0) return geom;
    if (auto* child = dynamic_cast<ZGROUP*>(geom)) {
      if (ZGEOM* found = FindInGroup(child, name)) return found;
    }
  }
  return nullptr;
}

ZGEOM* FindInScene(const std::string& name) {
  ZEngineDataBase* database = EngineDataBase();
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  return root && !name.empty() ? FindInGroup(root, name) : nullptr;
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
    return widgets && ShownNumberHolds(widgets->itemText.get(), argument);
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

const HealthCondition Health;
const TextBoxCondition Notice("notice", [](const ZOnScreenDisplay::Widgets& w) -> const ZOSDTextBox* {
  return w.noticeBox.get();
});
const TextBoxCondition Hint("hint", [](const ZOnScreenDisplay::Widgets& w) -> const ZOSDTextBox* {
  return w.hintBox.get();
});
const WindowCondition Window;
const RoundsCondition Rounds;
const BombTimerCondition BombTimer;
const ShownCondition Shown;
const SoundCondition Sound;

}  // namespace
