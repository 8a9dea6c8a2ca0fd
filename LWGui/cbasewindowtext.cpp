// CBaseWindow: alignment of texts, the help prompt line, texts of buttons and groups, the
// multiplayer header, zone codes and the small helpers the window classes share.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "LWBackground/cprofilestore.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwlevelcontroller.h"
#include "LWBackground/zonscreendisplay.h"
#include "LWGui/cbasewindow.h"
#include "engine/audio/soundengine/zsounddllbase.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsextend/zctrliklnkobj.h"
#include "engine/system/zoptionnumber.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinput.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/zstring.h"
#include "engine/zwindows/zbutton.h"
#include "engine/zwindows/zcharobj.h"
#include "engine/zwindows/zcontrol.h"
#include "engine/zwindows/zfont.h"
#include "engine/zwindows/zlineobj.h"
#include "engine/zwindows/zwindows.h"

namespace {

// Measures, places and fills the texts of a window, and holds the helpers for its levels, options
// and player displays. Widths are taken line by line from the font; they decide where a dependent
// geom stands and how a row is centred. Pairs are only registered at first and move when AlignAll
// runs. The help line grows by appending to the caller's string, steered by the last focus and
// m_canPop. Leaving for a zone turns its number into a level name, hands that to the level
// controller and then starts the leave transition. Other players' displays are recorded when
// hidden, so that restoring can give their modes back.
constexpr const char* HelpSection = "Menu/HelpText";

// Calls f for each geom directly below the geom.
template <class F>
void ForEachChild(ZGEOM* geom, F f) {
  ZBaseGeom* node = geom ? geom->GetNode() : nullptr;
  // The next sibling is read after f has run, so f may move or change the child but must not
  // unlink or delete it.
  for (ZBaseGeom* child = node ? node->GetFirstChild() : nullptr; child; child = child->GetNextSibling()) {
    if (ZGEOM* object = child->GetOwner()) f(object);
  }
}

ZCHAROBJ* AsText(ZGEOM* geom) { return dynamic_cast<ZCHAROBJ*>(geom); }

// The text object a master is measured by: itself, or a group's "Normal" or else "Text" child.
ZCHAROBJ* TextObjectOf(ZGEOM* master, bool* isChild) {
  *isChild = false;
  // A text object is measured itself. Only a group is searched, "Normal" before "Text", and
  // isChild then tells the caller that the text's position is relative to the group.
  if (ZCHAROBJ* text = AsText(master)) return text;
  auto* group = AsWinGroup(master);
  if (!group) return nullptr;
  ZGEOM* child = group->FindChild("Normal");
  if (!child) child = group->FindChild("Text");
  *isChild = child != nullptr;
  return AsText(child);
}

// The width of the widest line of the text object's text, each line measured as GetTextWidth
// measures the whole text: advances less the kerning of each pair.
float WidestLine(ZCHAROBJ* text) {
  // The text must not be null, which the callers check first. Without a font the width is 0, which
  // AlignNow takes as nothing to align.
  ZFONT* font = text->GetFont();
  if (!font) return 0.0f;
  s64 widest = 0, width = 0;
  u32 previous = 0;
  for (const char* cursor = text->GetText(); *cursor;) {
    const u32 code = Utf8DecodeChar(&cursor);
    if (code == '\n') {
      widest = width > widest ? width : widest;
      width = 0;
      // Clearing the previous character keeps kerning from being applied across a line break.
      previous = 0;
      continue;
    }
    // Advances of 10 and 12 with a kerning of 2 give a line of 20.
    if (previous) width -= font->GetKerning(previous, code);
    width += font->GetGlyph(code).advance;
    previous = code;
  }
  // The last line has no line break to close it, so it is compared here.
  return float(width > widest ? width : widest);
}

}  // namespace

const char* CBaseWindow::LocalizedText(const char* section, const char* key) {
  ZEngineDataBase* database = EngineDataBase();
  const char* text = database ? database->GetLocaleText(section, key) : nullptr;
  // A missing translation shows up on screen as its key, and callers can append the result without
  // a null test.
  return text ? text : key;
}

void CBaseWindow::PublishWindow(const char* name) {
  ZEngineDataBase* database = EngineDataBase();
  ZGEOM* window = GetWindow();
  if (database && window && name)
    database->GetSceneCom()->SetLongTyped(name, s32(ZGEOM::RefOf(window)), COMTYPE_GEOMREF);
}

u32 CBaseWindow::FindNamedRef(const char* name) { return ZGEOM::RefOf(ZLWGameData::FindNamed(name)); }

// Alignment ---------------------------------------------------------------------------------------------

void CBaseWindow::Align(u32 master, u32 dependent) {
  // Nothing moves here; the pair waits for AlignAll. The test comes before the write, so a full
  // table stays as it is.
  if (m_alignCount >= MaxAlignPairs) {
    SysCom->SetSource(ZSRC)->Printf(
        "%s", "CBaseWindow::Align, to few elements in depent array, increase it. error.");
    return;
  }
  m_alignPairs[m_alignCount][0] = master;
  m_alignPairs[m_alignCount][1] = dependent;
  ++m_alignCount;
}

void CBaseWindow::AlignAll() {
  // Pairs run in the order they were registered, and each reads its master's present position. In
  // a chain the pair that moves a geom must therefore be registered before the pair that uses that
  // geom as master.
  for (int i = 0; i < m_alignCount; ++i) AlignNow(m_alignPairs[i][0], m_alignPairs[i][1]);
}

void CBaseWindow::AlignNow(u32 masterRef, u32 dependentRef) {
  ZGEOM* master = ZGEOM::GeomOf(masterRef);
  ZGEOM* dependent = ZGEOM::GeomOf(dependentRef);
  if (!master || !dependent) return;
  bool isChild = false;
  ZCHAROBJ* text = TextObjectOf(master, &isChild);
  if (!text || !text->GetText() || !*text->GetText()) {
    SysCom->SetSource(ZSRC)->Printf(
        "CBaseWindow::AlignNow, Text pointer is 0, for master %s, please report to.", master->GetShownName());
    return;
  }
  const float width = WidestLine(text);
  // A width of 0, from a missing font or a text of line breaks alone, leaves the dependent where
  // it is.
  if (width == 0.0f) return;
  // A master at x 100 with a widest line of 80 puts the dependent at 100 + 80 + 10 = 190. If the
  // text is a child at x 5 in the master group, its offset is added and the result is 195.
  float x = master->GetNode()->GetPos().x + width + AlignGap;
  if (isChild) x += text->GetNode()->GetPos().x;
  const ZVec3 old = dependent->GetNode()->GetPos();
  // The distance is kept because moving a group carries its children along. A group going from 50
  // to 190 moves by 140, so a child at 0 is set to -140 and stays in place on the screen.
  const float moved = x - old.x;
  dependent->SetPos({x, old.y, old.z});
  if (!AsWinGroup(dependent)) return;
  // Only the "*Locked" children move with the group.
  ForEachChild(dependent, [moved](ZGEOM* child) {
    // A nonzero compare means no match, so children without a name and those not ending in
    // "Locked" are shifted back.
    if (!child->GetName() || WildcardCompare(child->GetName(), "*Locked") != 0) {
      const ZVec3 at = child->GetNode()->GetPos();
      child->SetPos({at.x - moved, at.y, at.z});
    }
  });
}

void CBaseWindow::CentreRow(ZWINGROUP* group, bool use640) {
  if (!group) return;
  ZGEOM* previous = nullptr;
  ForEachChild(group, [&](ZGEOM* child) {
    // Hidden children are passed over without becoming the previous one, so they leave no gap in
    // the row.
    if (child->GetNode()->Has(ZBaseGeom::Hidden)) return;
    // The previous child already has its final place here, so the row builds up from left to
    // right. The first visible child is not moved.
    if (previous) AlignNow(ZGEOM::RefOf(previous), ZGEOM::RefOf(child));
    previous = child;
  });
  if (!previous) return;
  float width = 0.0f, height = 0.0f;
  ZWINDOWS::ScreenSize(&width, &height);
  const float span = use640 ? LayoutWidth : width;
  // The last visible child has to be a text object, since its right edge stands for the width of
  // the row, counted from the group's origin.
  const float right = TextRightEdge(previous);
  const ZVec3 at = group->GetNode()->GetPos();
  // With a span of 640 and a right edge of 240 the group goes to x 200, leaving 200 free on both
  // sides.
  group->SetPos({(span - right) / 2.0f, at.y, at.z});
}

float CBaseWindow::TextRightEdge(ZGEOM* geom) {
  ZCHAROBJ* text = AsText(geom);
  if (!text || !text->GetText()) return 0.0f;
  return text->GetNode()->GetPos().x + float(text->GetTextWidth(u32(strlen(text->GetText()))));
}

// Texts of buttons and groups ---------------------------------------------------------------------------

void CBaseWindow::SetGroupText(ZGEOM* group, const char* text) {
  if (!AsWinGroup(group)) return;
  // Only direct children are reached, and each text among them gets the same string; texts in
  // nested groups keep theirs.
  ForEachChild(group, [text](ZGEOM* child) {
    if (ZCHAROBJ* line = AsText(child)) line->SetText(text);
  });
}

void CBaseWindow::SetGroupText(u32 groupRef, const char* text) {
  SetGroupText(ZGEOM::GeomOf(groupRef), text);
}

float CBaseWindow::GroupTextWidth(ZGEOM* group) {
  float widest = 0.0f;
  ForEachChild(group, [&widest](ZGEOM* child) {
    // Hidden text children count too, so the width fits whichever of them is shown later.
    if (ZCHAROBJ* line = AsText(child); line && line->GetText()) widest = std::max(widest, WidestLine(line));
  });
  return widest;
}

void CBaseWindow::SetButtonText(ZGEOM* button, const char* text) {
  // A null geom or one that is no button fails the cast and is left alone.
  if (dynamic_cast<ZBUTTON*>(button)) SetGroupText(button, text);
}

void CBaseWindow::SetButtonText(u32 buttonRef, const char* text) {
  SetButtonText(ZGEOM::GeomOf(buttonRef), text);
}

void CBaseWindow::SetButtonAlign(u32 buttonRef, u8 alignment) {
  ZGEOM* button = ZGEOM::GeomOf(buttonRef);
  if (!dynamic_cast<ZBUTTON*>(button)) return;
  ForEachChild(button, [alignment](ZGEOM* child) {
    if (auto* object = dynamic_cast<ZWINOBJ*>(child)) object->SetAlign(alignment);
  });
}

// count is the end of the range, not its last index: with min 0 and count 5, index 2 gives 1 and
// index 0 wraps to 4.
int CBaseWindow::StepDown(int min, int index, int count) { return index - 1 < min ? count - 1 : index - 1; }

// With min 0 and count 5, index 3 gives 4 and index 4 wraps to 0.
int CBaseWindow::StepUp(int min, int index, int count) { return index + 1 >= count ? min : index + 1; }

void CBaseWindow::ShowBackground(const char* name) {
  ZWINDOWS* system = GetWindowSystem();
  auto* pictures = dynamic_cast<ZGROUP*>(system ? system->FindChild("BackGroundPictures") : nullptr);
  ZGEOM* picture = pictures && name ? pictures->FindChild(name) : nullptr;
  // Stored before the null test, so an unknown name also drops the earlier background instead of
  // keeping it.
  m_backgroundRef = ZGEOM::RefOf(picture);
  if (!picture) return;
  picture->Activate();
  picture->SetHidden(true);
  float width = 0.0f, height = 0.0f;
  ZWINDOWS::ScreenSize(&width, &height);
  // The size is a factor against the layout frame: a screen of 1280 by 896 gives 2 and 2. A
  // picture that is no window object is only centred.
  if (auto* object = dynamic_cast<ZWINOBJ*>(picture))
    object->SetSize(width / LayoutWidth, height / LayoutHeight);
  picture->SetPos({width / 2.0f, height / 2.0f, picture->GetNode()->GetPos().z});
}

// Help prompt -------------------------------------------------------------------------------------------

void CBaseWindow::AppendPrompt(zstring* text, const char* key) {
  *text += " ";
  *text += LocalizedText(HelpSection, key);
}

void CBaseWindow::SetHelpPrompt(zstring* text) {
  // The prompt follows the focus remembered in m_lastFocusRef, so that has to be up to date before
  // the help line is built.
  ZCONTROL* focus = AsControl(ZGEOM::GeomOf(m_lastFocusRef));
  if (!focus) return;
  static constexpr const char* Keys[] = {"ControlPromptSelect", "ControlPromptToggle",
                                         "ControlPromptChangeSettings"};
  const s32 kind = focus->GetPromptType();
  // Types 1 to 3 pick entries 0 to 2, so type 2 gives the toggle prompt; any other type adds
  // nothing.
  if (kind >= 1 && kind <= 3) AppendPrompt(text, Keys[kind - 1]);
}

void CBaseWindow::AppendTrailingGap(zstring* text) {
  ZLWLevelController* controller = LevelController();
  // The gap goes with the back prompt: a window that cannot be popped gets neither. Without a
  // level controller the gap is added.
  if (!m_canPop) return;
  if (controller) {
    if (controller->IsMenuLevel()) return;
    auto* player = dynamic_cast<ZCTRLIKLNKOBJ*>(GetPlayerObject());
    // A missing player object, or one of another class, counts as alive and does not suppress the
    // gap.
    if (player && player->IsDead() && !controller->IsMultiplayer()) return;
    const bool statisticsUp = controller->IsMultiplayer() && controller->IsMultiplayerStatisticsShown();
    // A completed level drops the gap except in the hub or while the multiplayer statistics are
    // up.
    if (!controller->IsHub() && controller->IsLevelCompleted() && !statisticsUp) return;
  }
  *text += "     ";
}

void CBaseWindow::BuildHelpText(zstring* text) {
  SetHelpPrompt(text);
  if (m_canPop) AppendPrompt(text, "ControlPromptBack");
  AppendTrailingGap(text);
}

void CBaseWindow::BuildHelpTextWithCancel(zstring* text) {
  SetHelpPrompt(text);
  if (m_canPop) AppendPrompt(text, "ControlPromptBack");
  // Unlike the back prompt, this one does not depend on m_canPop.
  AppendPrompt(text, "ControlPromptCancel");
  AppendTrailingGap(text);
}

// Multiplayer header ------------------------------------------------------------------------------------

void CBaseWindow::SetupMultiplayerHeader() {
  ZWINGROUP* overlay = GetOverlay();
  ZCHAROBJ* header = AsText(overlay ? overlay->FindChild("HeaderText") : nullptr);
  if (!header) {
    SysCom->SetSource(ZSRC)->Printf(
        "%s", "CBaseWindow::SetupMultiplayerHeader, did not find charobj: HeaderText, plz tell");
    return;
  }
  // The scene's own header text is kept once, on the first call. Reading it again later would pick
  // up the player number added below and append a second one.
  if (!m_headerKept) {
    snprintf(m_headerText, sizeof(m_headerText), "%s", header->GetText() ? header->GetText() : "");
    m_headerKept = true;
  }
  // The kept header takes at most 127 characters, so at least 129 bytes remain for the player
  // suffix; a longer one is cut by snprintf.
  char text[HeaderTextSize * 2];
  snprintf(text, sizeof(text), "%s", m_headerText);
  ZLWLevelController* controller = LevelController();
  if (controller && controller->IsMultiplayerStatisticsShown()) {
    const size_t used = strlen(text);
    snprintf(text + used, sizeof(text) - used, " %s %i", LocalizedText("Menu/Multiplayer", "Player"),
             int(controller->GetLocalPlayer()));
  }
  // Set in both cases, so a header that carried a player number returns to the plain text once the
  // statistics are gone.
  header->SetText(text);
}

// Levels and zones --------------------------------------------------------------------------------------

void CBaseWindow::GoToLevel(const char* name) {
  // Without a controller the name is dropped, but the window leaves all the same.
  if (ZLWLevelController* controller = LevelController()) controller->SetNextLevel(name);
  LeaveForNextLevel();
}

void CBaseWindow::LeaveForNextLevel() {
  m_levelChangePending = true;
  StartLeave();
  // The status is read after StartLeave, which may change it: the screen darkens only if the
  // window is now giving way.
  if (m_status == STATUS_GIVINGWAY) StartLevelFade();
}

// out must hold 5 bytes and is left untouched when the result is false.
bool CBaseWindow::ZoneCode(int number, char* out) {
  // Two digits at most: another number would put a character that is no digit in the code.
  if (number < 0 || number > 99) return false;
  // 21 has the tens digit 2 and the unit 1, giving "C02A"; 29 gives "C02I" and 30 gives "C03R".
  out[0] = 'C';
  out[1] = '0';
  out[2] = char('0' + number / 10);
  // A whole ten is the area's hub; the sub-zones count from A.
  out[3] = number % 10 == 0 ? 'R' : char('A' - 1 + number % 10);
  out[4] = '\0';
  return true;
}

void CBaseWindow::GoToZone(int number) {
  char code[5];
  if (ZoneCode(number, code)) GoToLevel(code);
}

int CBaseWindow::ZoneNumber(const char* code) {
  if (!code || strlen(code) < 4 || code[2] < '0' || code[2] > '9') return 0;
  const int area = (code[2] - '0') * 10;
  // R is tested before the letters, because as a letter it would count as 18.
  if (code[3] == 'R') return area;
  // 64 is the character before 'A', so A counts as 1: "C08B" gives 80 + 2 = 82.
  return area + (code[3] - 64);
}

namespace {

// A zone number; the menus compare it with theirs.
const ZOptionNumber StartZone("StartZone", AnyNumberRange);

}  // namespace

s32 CBaseWindow::StartZoneOption(bool* given) {
  zstring text;
  s32 zone = 0;
  const bool found = StartZone.Given(&text);
  // given tells an absent option from a zone of 0. It reports only that the option is present, not
  // that its text was a number.
  if (given) *given = found;
  if (found) StartZone.Take(text.c_str(), &zone);
  return zone;
}

void CBaseWindow::LockButtons(bool (*locked)(s32 id, s32 limit), s32 limit) {
  ZWINGROUP* overlay = GetOverlay();
  auto* buttons = dynamic_cast<ZGROUP*>(overlay ? overlay->FindChild("Buttons") : nullptr);
  for (ZBaseGeom* node = buttons ? buttons->GetFirstChild() : nullptr; node; node = node->GetNextSibling()) {
    // The control's value serves as the command id for the test. Controls are only disabled here,
    // so a later call with another limit does not enable them again.
    if (ZCONTROL* control = AsControl(node->GetOwner()); control && locked(control->GetValue(), limit))
      control->Disable();
  }
}

// Without an engine database auto-save counts as on, and the profile store is not asked.
bool CBaseWindow::IsAutoSaveEnabled() { return !EngineDataBase() || !CProfileStore::IsAutoSaveDisabled(); }

u32 CBaseWindow::AutoSaveWarning() {
  return IsAutoSaveEnabled() ? 0 : FindNamedRef("AutoSaveDisabledWarning");
}

void CBaseWindow::SetAutoSaveEnabled(bool on) {
  // The stored value has the opposite sense: turning auto-save on writes 0 to "AutoSaveDisabled".
  if (ZEngineDataBase* database = EngineDataBase())
    database->GetGlobalCom()->SetBoolTyped("AutoSaveDisabled", on ? 0 : 1, COMTYPE_BOOL);
}

bool CBaseWindow::HasLevelQuickSave() {
  ZEngineDataBase* database = EngineDataBase();
  s32 value = 0;
  if (database) database->GetGlobalCom()->GetLongValue("SaveGameOnThisLevel", &value);
  return value != 0;
}

u32 CBaseWindow::FindLocalizedSound(const char* section, const char* key) {
  ZEngineDataBase* database = EngineDataBase();
  ZSoundDllBase* sound = EngineSoundModule();
  if (!database || !sound || !section || !key) return 0;
  // The database is asked directly, since LocalizedText would return the key for a missing entry
  // and a wave of that name would be searched for.
  const char* text = database->GetLocaleText(section, key);
  if (!text) return 0;
  char wave[256];
  // The buffer holds the star and up to 254 characters of the text; anything longer is cut.
  snprintf(wave, sizeof(wave), "*%s", text);
  return sound->FindWave(wave);
}

void CBaseWindow::AcceptActiveController() {
  if (SysInput) SysInput->SetChosenController(SysInput->GetActiveController());
}

void CBaseWindow::HideOtherHuds() {
  ZEngineDataBase* database = EngineDataBase();
  if (!database || !InMultiplayer()) return;
  for (int n = 0; n < 4; ++n) {
    s32 ref = 0;
    database->GetSceneCom()->GetLongValue(ZOnScreenDisplay::PublishedNames[n], &ref);
    auto* hud = dynamic_cast<ZOnScreenDisplay*>(ZGEOM::GeomOf(u32(ref)));
    // The window's own display must be known by now, or it would be taken for another player's. A
    // slot already recorded is skipped: a second call would otherwise save the text mode as the
    // mode to return to.
    if (!hud || hud == GetHud() || m_otherHudRefs[n]) continue;
    m_otherHudRefs[n] = u32(ref);
    m_otherHudModes[n] = s32(hud->GetMode());
    hud->SetMode(ZOnScreenDisplay::ModeText);
  }
}

void CBaseWindow::RestoreOtherHuds() {
  for (int n = 0; n < 4; ++n) {
    if (auto* hud = dynamic_cast<ZOnScreenDisplay*>(ZGEOM::GeomOf(m_otherHudRefs[n])))
      hud->SetMode(u32(m_otherHudModes[n]));
    // Clearing the reference frees the slot for the next hiding and keeps a repeated restore from
    // setting an old mode again.
    m_otherHudRefs[n] = 0;
  }
}

void CBaseWindow::FindScreenHud() {
  if (GetHud()) return;
  ZEngineDataBase* database = EngineDataBase();
  if (!database) return;
  // A player number outside 1 to 4 falls back to player 1. Names are indexed from 0, so player 3
  // reads entry 2.
  const int player = m_player >= 1 && m_player <= 4 ? m_player : 1;
  s32 ref = 0;
  database->GetSceneCom()->GetLongValue(ZOnScreenDisplay::PublishedNames[player - 1], &ref);
  // The reference is stored only if it resolves to a display, so a failed search leaves m_hudRef
  // unchanged and the next call tries again.
  if (dynamic_cast<ZOnScreenDisplay*>(ZGEOM::GeomOf(u32(ref)))) m_hudRef = u32(ref);
}
