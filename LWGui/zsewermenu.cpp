/*
 * Drives two menus with one class, told apart by m_isSewer: the menu that a message opens during
 * play, and the completed screen with its table of statistics. LoadInit resets the offered buttons
 * and looks up the windows; Open fills the table, narrows the buttons by the profile's progress
 * and links them for focus. The continue command records the results, picks the next level and
 * leaves either through the auto-save window or directly. The three show flags are shared by
 * messages, saved state and progress checks, and must be settled before LayoutButtons turns them
 * into visible buttons.
 */
#include "LWGui/zsewermenu.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "LWBackground/cprofilestore.h"
#include "LWBackground/zgameosd.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwhero.h"
#include "LWBackground/zlwlevelcontroller.h"
#include "LWBackground/zonscreendisplay.h"
#include "engine/audio/soundengine/zsounddllbase.h"
#include "engine/enginedata/sceneref.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zwindows/zcharobj.h"
#include "engine/zwindows/zcontrol.h"
#include "engine/zwindows/zwindows.h"
#include "engine/zwindows/zwingroup.h"

namespace {

// The sound groups that fade when the completed screen comes up (effects and speech), and how long.
constexpr int FlagRaisedFadeMask = 5;
constexpr float FlagRaisedFadeSeconds = 4.0f;
// The start-up parameter the front end reads as "the game was finished".
constexpr s32 StartupGameComplete = 6;
constexpr float SeparatorWidth = 260.0f;
constexpr float SeparatorHeight = 0.5f;
// Table columns: labels on the left, the values right-aligned under the names.
constexpr float LabelX = 0.0f;
constexpr float PlayerX = 300.0f;
constexpr float SquadX = 520.0f;
constexpr float FirstRowY = 28.0f;
constexpr float RowStep = 20.0f;
constexpr float SeparatorRestY = 12.0f;
// Set 12 units beyond the first row's y of 28, and moved by the same step as the rows, so the line
// keeps that distance to the latest row.
constexpr float SeparatorBelowRowY = 40.0f;

// Looks at the type before reading, so a property of another type yields 0 and is not consumed.
u32 ReadRef(DBREAD* reader) {
  const int type = reader->PeekType();
  return type == DBLK_GEOMREF || type == DBLK_LONG ? u32(reader->GetInt()) : 0;
}

// Gives null when there is no game data or when the first hero is of another class, so callers
// test the result.
ZLWHERO* Hero() {
  ZLWGameData* data = ZLWGameData::Get();
  return data ? dynamic_cast<ZLWHERO*>(data->GetHero(0)) : nullptr;
}

ZGameOSD* HudController() {
  ZLWGameData* data = ZLWGameData::Get();
  return data ? data->GetGameOSD(0) : nullptr;
}

void SetHidden(u32 ref, bool hidden) {
  if (ZGEOM* geom = ZGEOM::GeomOf(ref)) geom->SetHidden(hidden);
}

// Visits direct children that have an owner. The next sibling is read only after f returns, so f
// must not unlink or delete the child it is given.
template <class F>
void ForEachChild(ZGEOM* geom, F f) {
  ZBaseGeom* node = geom ? geom->GetNode() : nullptr;
  for (ZBaseGeom* child = node ? node->GetFirstChild() : nullptr; child; child = child->GetNextSibling()) {
    if (ZGEOM* object = child->GetOwner()) f(object);
  }
}

// The walk cannot stop early, so the test on found is what makes the first of several equal names
// win.
ZGEOM* FindChildNamed(ZGEOM* group, const char* name) {
  ZGEOM* found = nullptr;
  ForEachChild(group, [&](ZGEOM* child) {
    if (!found && !std::strcmp(child->GetShownName(), name)) found = child;
  });
  return found;
}

}  // namespace

// Set-up ----------------------------------------------------------------------------------------------

void ZSewerMenu::ReadRoutineProperties(ZGEOM*, DBREAD* reader) {
  // The properties are read in sequence: the element references, the second command's window, then
  // the flag. Changing this order would assign the values to the wrong fields.
  for (u32& ref : m_elementRefs) ref = ReadRef(reader);
  m_command2WindowRef = ReadRef(reader);
  // A flag that is absent or of another type selects the completed screen.
  m_isSewer = reader->PeekType() == DBLK_LONG && reader->GetInt() != 0;
}

void ZSewerMenu::CopyFrom(ZEventBase* other) {
  if (auto* source = dynamic_cast<ZSewerMenu*>(other)) {
    // Only what ReadRoutineProperties sets is copied. The show flags and the table's references
    // are left for LoadInit to build for this object.
    for (int i = 0; i < ElementRefCount; ++i) m_elementRefs[i] = source->m_elementRefs[i];
    m_command2WindowRef = source->m_command2WindowRef;
    m_isSewer = source->m_isSewer;
  }
  CBaseWindow::CopyFrom(other);
}

void ZSewerMenu::OnInit() {
  // While the base initialises, an Activate call must not run LoadInit; OnStart does that
  // afterwards.
  m_initialising = true;
  CBaseWindow::OnInit();
  m_initialising = false;
  PublishWindow(m_isSewer ? "rSEWERMENU" : "SubzoneCompletedMenu");
}

void ZSewerMenu::OnStart() { LoadInit(); }

void ZSewerMenu::Activate() {
  CBaseWindow::Activate();
  if (!m_initialising) LoadInit();
}

// Runs at start and again on an Activate after initialisation, so each step must be repeatable:
// flags, cell list and row counters are reset rather than added to.
void ZSewerMenu::LoadInit() {
  ResetOptions();
  if (m_isSewer) LayoutBars();
  SetStatusLayout(STATUS_CLOSED, false);
  CProfileStore::PutLong("SaveGameOnThisLevel", 0);
  ZLWLevelController* controller = LevelController();
  if (controller && !controller->IsHub()) EnableFrameUpdates(true);
  m_autoSaveWindowRef = LiveSceneRef("AutoSaveWindow");
  m_quickSaveWindowRef = LiveSceneRef("QuickSaveWindow");
  m_quickSaveConfirmationRef = LiveSceneRef("QuickSaveConfirmation");
  // The header, help group and statistics table below belong to the completed screen alone.
  if (m_isSewer) return;
  SetCanPop(false);
  if (ZWINGROUP* overlay = GetOverlay())
    SetGroupText(FindChildNamed(overlay, "HeaderText"), LocalizedText("Menu/Headers", "SubZoneCompleted"));
  SetHelpGroup("HelpGroup4");
  FindStatsGroup();
  ClearStats();
}

// Collects texts and lines in the order in which they stand under GameStats. That order is the one
// in which PlaceCell hands the texts out, and children beyond MaxCells or MaxSeparators are left
// alone.
void ZSewerMenu::FindStatsGroup() {
  ZGEOM* content = FindChildNamed(GetOverlay(), "WindowContent");
  ZGEOM* group = FindChildNamed(content, "GameStats");
  m_statsGroupRef = ZGEOM::RefOf(group);
  // Without this reset a second LoadInit would append the same cells again.
  m_cellCount = 0;
  int separators = 0;
  for (u32& ref : m_separatorRefs) ref = 0;
  ForEachChild(group, [&](ZGEOM* child) {
    // Texts are tested first, so one that is also a ZWINOBJ is not taken for a separator and
    // resized.
    if (auto* text = AsCharObj(child)) {
      if (m_cellCount < MaxCells) m_cellRefs[m_cellCount++] = ZGEOM::RefOf(text);
    } else if (auto* line = dynamic_cast<ZWINOBJ*>(child)) {
      if (separators < MaxSeparators) {
        m_separatorRefs[separators++] = ZGEOM::RefOf(line);
        line->SetSize(SeparatorWidth, SeparatorHeight);
      }
    }
  });
}

void ZSewerMenu::ResetOptions() {
  // B comes back as well: a save-point-only entrance took it away.
  m_showC = true;
  m_showB = true;
  m_showA = true;
  // Defaults by level: C05A goes without B, and C01A and C06A keep A alone. NarrowOptions may take
  // away more when the window opens.
  if (IsLevel("C05A")) m_showB = false;
  if (IsLevel("C01A") || IsLevel("C06A")) {
    m_showC = false;
    m_showB = false;
  }
  if (!m_isSewer) m_showC = false;
}

bool ZSewerMenu::IsLevel(const char* name) {
  ZLWLevelController* controller = LevelController();
  return controller && !std::strcmp(controller->GetLevelName(), name);
}

u16 ZSewerMenu::Msg(const char* name) const { return EngineMessageId(name); }

// Saved state -----------------------------------------------------------------------------------------

bool ZSewerMenu::SaveState(ZSaveGame* writer) {
  CBaseWindow::SaveState(writer);
  // LoadState reads these values in the same order and widths, so the two must change together.
  // m_isSewer is not saved and keeps the value from the properties.
  writer->Write(u8(m_showC))->Write(u8(m_showB))->Write(u8(m_showA));
  for (u32 ref : m_elementRefs) writer->Write(ref);
  writer->Write(m_command2WindowRef);
  return true;
}

bool ZSewerMenu::LoadState(ZLoadGame* reader) {
  if (!CBaseWindow::LoadState(reader)) return false;
  u8 showC = 1, showB = 1, showA = 1;
  reader->Read(&showC);
  reader->Read(&showB);
  reader->Read(&showA);
  for (u32& ref : m_elementRefs) reader->Read(&ref);
  reader->Read(&m_command2WindowRef);
  m_showC = showC != 0;
  m_showB = showB != 0;
  m_showA = showA != 0;
  return true;
}

// Messages and commands ---------------------------------------------------------------------------------

int ZSewerMenu::OnMessage(u16 message, uword data) {
  // Message 0 goes to the base before any comparison, so it can never match an id looked up by
  // name. The completed screen leaves all its messages to the base.
  if (!m_isSewer || message == 0) return CBaseWindow::OnMessage(message, data);
  if (message == Msg("CheckInsideEnter")) {
    ZLWLevelController* controller = LevelController();
    ZWINDOWS* system = GetWindowSystem();
    // One trigger serves two cases: on a completed level it brings up the completed screen with
    // its music cue, otherwise it pauses game and sound and opens this menu.
    if (controller && controller->IsLevelCompleted()) {
      if (system) system->PushWindow(ZGEOM::GeomOf(LiveSceneRef("SubzoneCompletedMenu")));
      SendFromWindow(ZLWGameData::FindNamed(ZLWLevelController::PublishedName), Msg("Msg_Music_FlagRaised"));
      if (ZSoundDllBase* sound = EngineSoundModule())
        sound->FadeOutGroups(FlagRaisedFadeMask, FlagRaisedFadeSeconds);
    } else {
      if (ZEngineDataBase* database = EngineDataBase()) database->SetPaused(true);
      if (ZSoundDllBase* sound = EngineSoundModule()) sound->Pause(true);
      if (system) system->PushWindow(GetWindow());
    }
    // A fire button still held from play must not fire once the game goes on.
    if (ZLWHERO* hero = Hero()) hero->SetFirePressed(false);
    return 0;
  }
  if (message == Msg("Msg_SavePointOnlyEnter")) {
    // Leaves C as the only button. The flags take effect when Open next lays the buttons out.
    m_showC = true;
    m_showB = false;
    m_showA = false;
    return 0;
  }
  if (message == Msg("Msg_SavePointOnlyLeave")) {
    // The flags from before the entrance were not kept, so they are worked out again from the
    // level.
    ResetOptions();
    return 0;
  }
  if (message == Msg("Msg_OpenWindow") && IsLevel("C01A")) {
    // The tutorial has no save point: its exit records the results and goes straight on.
    CaptureResults();
    Continue();
    return 0;
  }
  return CBaseWindow::OnMessage(message, data);
}

bool ZSewerMenu::OnCommand(u32 id) {
  if (CBaseWindow::OnCommand(id)) return true;
  // A busy window refuses the command before anything is recorded or reported.
  if (IsBusy()) return false;
  if (id != CommandContinue && id != CommandOther && id != CommandQuickSave) return false;
  // Results are captured before the zone is reported, and leaving comes last. A quick save reports
  // the zone but skips the capture.
  if (id != CommandQuickSave) CaptureResults();
  if (ZLWLevelController* controller = LevelController()) controller->OnZoneCompleted();
  if (id == CommandContinue) Continue();
  if (id == CommandOther) RequestClose(m_command2WindowRef);
  if (id == CommandQuickSave) RequestClose(m_quickSaveWindowRef);
  return true;
}

// Results and the next level ------------------------------------------------------------------------------

void ZSewerMenu::CaptureResults() {
  ZLWLevelController* controller = LevelController();
  if (!controller) return;
  CPlayerProfile* profile = controller->GetProfile();
  if (ZGameOSD* hud = HudController()) {
    profile->GetStats()->SetCharismaExperience(hud->GetCharismaExperience());
    profile->GetStats()->SetCharismaLevel(hud->GetCharismaLevel());
    if (ZOnScreenDisplay* display = hud->GetDisplay()) {
      u32 stats[ZOnScreenDisplay::StatCount] = {};
      display->GetStats(stats);
      // Copies raw 32-bit values, because the entry at index 3 holds the bits of a float. The
      // record must have room for StatCount values.
      if (s32* record = profile->GetStats()->GetAreaRecord(controller->GetSubLevelIndex()))
        std::memcpy(record, stats, sizeof stats);
    }
  }
  profile->CaptureInventory();
  profile->SetResumeZone();
}

void ZSewerMenu::Continue() {
  ChooseNextLevel();
  ZLWLevelController* controller = LevelController();
  if (IsAutoSaveEnabled()) {
    ZWINDOWS* system = GetWindowSystem();
    // With windows on the stack the auto-save window is given to RequestClose. With none, as can
    // happen when the exit message of C01A comes straight here, it is pushed instead.
    if (system && !system->GetWindowStack().empty())
      RequestClose(m_autoSaveWindowRef);
    else if (system)
      system->PushWindow(ZGEOM::GeomOf(m_autoSaveWindowRef));
    return;
  }
  if (!controller) return;
  // Reached only with auto-save off. By now ChooseNextLevel has set the next level, so the profile
  // is stored after that choice.
  controller->GetProfile()->Store(false);
  if (IsLevel("C01A")) controller->StartNextLevel();
}

// From C03B an unfinished area leads to C03R, made by putting the digit 3 into C09R, and a
// finished one leads to MC03. The buffer must hold 8 characters; it stays empty when a finished
// area has no digit from 1 to 9.
void ZSewerMenu::NextLevelName(const char* level, bool areaDone, char* out) {
  out[0] = 0;
  const char digit = level && std::strlen(level) >= 3 ? level[2] : 0;
  if (areaDone) {
    // Indexed by the area digit. The null at 0 only fills the place, since the check below lets
    // nothing but 1 to 9 through.
    static const char* const closing[] = {nullptr, "MC01B", "MC02", "MC03", "MC05",
                                          "RB06",  "MC06",  "MC07", "MC10", "MENU"};
    if (digit < '1' || digit > '9') return;
    std::snprintf(out, 8, "%s", closing[digit - '0']);
    if (digit == '9') ZEngineDataBase::SetStartupParam(StartupGameComplete);
    return;
  }
  std::snprintf(out, 8, "C09R");
  // Area 8 has no hub of its own: it goes back to C09R.
  if (digit && digit != '8') out[2] = digit;
}

void ZSewerMenu::ChooseNextLevel() {
  ZLWLevelController* controller = LevelController();
  if (!controller) return;
  const CSaveMissions* missions = controller->GetProfile()->GetMissions();
  const char* level = controller->GetLevelName();
  // Once C08E is complete, any level counts as finished, so the closing names are used in place of
  // the hubs.
  const bool areaDone = missions->IsZoneComplete("C08E") || missions->IsAreaComplete(level);
  char next[8];
  NextLevelName(level, areaDone, next);
  // An empty name means that no successor was found, and the controller keeps the level it had.
  if (next[0]) controller->SetNextLevel(next);
  if (IsAutoSaveEnabled()) return;  // the auto-save window finishes the change
  // Lifts the pause that OnMessage set when it opened the menu. With auto-save on, this function
  // returns earlier and leaves the pause in place.
  if (ZEngineDataBase* database = EngineDataBase()) database->SetPaused(false);
  if (ZSoundDllBase* sound = EngineSoundModule()) sound->Pause(false);
  LeaveForNextLevel();
}

// Open ------------------------------------------------------------------------------------------------------

bool ZSewerMenu::Open(u32 id, bool show) {
  if (!m_isSewer) {
    if (ZLWHERO* hero = Hero()) {
      hero->SetFirePressed(false);
      hero->SetWeaponHidden(true, 0x7FFFFFFF);
    }
    ZGameOSD* hud = HudController();
    ZOnScreenDisplay* display = hud ? hud->GetDisplay() : nullptr;
    if (display) {
      u32 stats[ZOnScreenDisplay::StatCount] = {};
      display->GetStats(stats);
      // The table is filled before the base opens the window, so the figures are in place when it
      // appears.
      FillStats(stats);
    }
  }
  if (show) {
    SetStatusLayout(STATUS_CLOSED, false);
    if (!m_isSewer) {
      if (ZLWLevelController* controller = LevelController()) controller->NoteSubzoneCompletedShown();
    }
  }
  CBaseWindow::Open(id, show);
  // Narrowing has to come before the layout, which reads the flags once to decide visibility,
  // neighbours and focus.
  NarrowOptions();
  LayoutButtons();
  if (IsLevel("C08A")) {
    if (ZLWLevelController* controller = LevelController()) controller->SetMissionVar("C08A_SecondTime", 1);
  }
  return false;
}

void ZSewerMenu::NarrowOptions() {
  ZLWLevelController* controller = LevelController();
  if (!controller) return;
  const CSaveMissions* missions = controller->GetProfile()->GetMissions();
  if (missions->IsAreaComplete(controller->GetLevelName())) {
    m_showB = false;
    m_showC = false;
    // On C05A a save-point-only entrance has switched A off and B is never offered, so without C
    // no button would be left.
    if (IsLevel("C05A") && !m_showA) m_showC = true;
  }
  // The game counts as finished here: button 0, which is A, becomes the Ok button, and the header
  // changes to match.
  if (missions->IsZoneComplete("C08E") || IsLevel("C09A")) {
    SetButtonText(GetButtonRef(0), LocalizedText("Menu/Buttons", "Ok"));
    m_showB = false;
    m_showC = false;
    if (ZWINGROUP* overlay = GetOverlay())
      SetGroupText(FindChildNamed(overlay, "HeaderText"), LocalizedText("Menu/Headers", "GameComplete"));
  }
}

// The offered buttons, in the order A, B, C, form a circular chain placed one after the other.
void ZSewerMenu::LayoutButtons() {
  const bool shown[3] = {m_showA, m_showB, m_showC};
  ZCONTROL* offered[3] = {};
  int count = 0;
  for (int i = 0; i < 3; ++i) {
    // Hidden by reference before the control test, so a button that is not offered, or is no
    // control, goes out of sight as well.
    SetHidden(GetButtonRef(i), true);
    ZCONTROL* button = AsControl(ZGEOM::GeomOf(GetButtonRef(i)));
    if (shown[i] && button) offered[count++] = button;
  }
  for (int i = 0; i < count; ++i) {
    offered[i]->SetHidden(false);
    // The remainder closes the chain at both ends. With A and C offered, each is both next and
    // previous of the other; a single button is its own neighbour.
    ZCONTROL* next = offered[(i + 1) % count];
    ZCONTROL* previous = offered[(i + count - 1) % count];
    offered[i]->SetNeighbour(next, 2);
    offered[i]->SetNeighbour(previous, 1);
    // The first offered button sits at the origin and each later one is aligned to the one before
    // it, so a missing button leaves no gap.
    if (i == 0)
      offered[i]->SetPos({0.0f, 0.0f, 0.0f});
    else
      AlignNow(ZGEOM::RefOf(offered[i - 1]), ZGEOM::RefOf(offered[i]));
  }
  ZWINDOWS* system = GetWindowSystem();
  if (!system || count == 0) return;
  // The window is focused first and the button last, so that the focus ends on the button.
  system->SetFocus(GetWindow());
  system->SetFocus(offered[0]);
  // Directions 1 and 2 belong to the chain, so the back button is linked through 3 and 4; either
  // one leads from the first button to it and back again.
  if (ZCONTROL* back = GetBackButton()) {
    back->SetNeighbour(offered[0], 3);
    offered[0]->SetNeighbour(back, 4);
    back->SetNeighbour(offered[0], 4);
    offered[0]->SetNeighbour(back, 3);
  }
}

// The statistics table
// ---------------------------------------------------------------------------------------

ZCHAROBJ* ZSewerMenu::GetCell(int index) const {
  // Resolved from the reference on each call. An index beyond the cells that were found gives
  // null, which callers must expect.
  return index >= 0 && index < m_cellCount ? AsCharObj(ZGEOM::GeomOf(m_cellRefs[index])) : nullptr;
}

ZGEOM* ZSewerMenu::GetSeparator(int index) const {
  return index >= 0 && index < MaxSeparators ? ZGEOM::GeomOf(m_separatorRefs[index]) : nullptr;
}

// Cells are emptied and hidden, not forgotten, so the same texts can be filled again. Resetting
// both m_nextCell and m_rows keeps a reopened table from continuing below the old one.
void ZSewerMenu::ClearStats() {
  for (int i = 0; i < m_cellCount; ++i) {
    if (ZCHAROBJ* cell = GetCell(i)) {
      cell->SetText("");
      cell->SetHidden(true);
    }
  }
  m_nextCell = 0;
  for (int i = 0; i < MaxSeparators; ++i) {
    if (ZGEOM* separator = GetSeparator(i)) separator->SetPos({0.0f, SeparatorRestY, 0.0f});
  }
  m_rows = 0;
}

void ZSewerMenu::PlaceCell(const char* text, float x, float y, u8 align) {
  // Once the group's texts are used up, further entries are dropped, so a scene with too few cells
  // shows a shorter table.
  if (m_nextCell >= m_cellCount) return;
  // The index moves on even when the cell does not resolve, so the texts that follow still land in
  // their own cells.
  ZCHAROBJ* cell = GetCell(m_nextCell++);
  if (!cell) return;
  cell->SetText(text);
  cell->SetAlign(align);
  cell->SetPos({x, y, 0.0f});
  cell->SetHidden(false);
}

void ZSewerMenu::PlaceRow(const char* label, const char* player, const char* squad) {
  // Rows count from 0 below the heading: the third row lies at 28 + 20 * 2 = 68.
  const float y = FirstRowY + RowStep * float(m_rows);
  PlaceCell(label, LabelX, y, ZWINOBJ::ALIGN_LEFT);
  PlaceCell(player, PlayerX, y, ZWINOBJ::ALIGN_RIGHT);
  PlaceCell(squad, SquadX, y, ZWINOBJ::ALIGN_RIGHT);
  // Separator 1 is moved with each row and so ends up under the last one: after four rows it lies
  // at 40 + 20 * 3 = 100. Separator 0 keeps its resting place.
  if (ZGEOM* separator = GetSeparator(1))
    separator->SetPos({0.0f, SeparatorBelowRowY + RowStep * float(m_rows), 0.0f});
  ++m_rows;
}

void ZSewerMenu::FormatTime(float seconds, char* out) {
  // A broken clock reads as no time rather than as garbage.
  const double t = std::isfinite(seconds) && seconds > 0.0f ? double(seconds) : 0.0;
  // Fractions are cut off, so 3725.9 seconds print as 01:02:05. Hours do not wrap at 24, and from
  // 100 on they take a third digit; out must have room for CellTextSize characters.
  const long whole = long(t);
  std::snprintf(out, CellTextSize, "%02d:%02d:%02d", int(t * (1.0 / 3600.0)), int((whole / 60) % 60),
                int(whole % 60));
}

// Uses 15 cells in all, three for the headings and three for each of four rows. The values must be
// in the order of the display's statistics.
void ZSewerMenu::FillStats(const u32 (&stats)[8]) {
  ClearStats();
  PlaceCell(LocalizedText("Stats", "Stats"), LabelX, 0.0f, ZWINOBJ::ALIGN_LEFT);
  PlaceCell(LocalizedText("Names", "Rowan"), PlayerX, 0.0f, ZWINOBJ::ALIGN_RIGHT);
  PlaceCell(LocalizedText("Names", "LW"), SquadX, 0.0f, ZWINOBJ::ALIGN_RIGHT);
  struct CountRow {
    const char* label;
    int player, squad;
  };
  // The two numbers are indices into stats for the player and the squad, so ShotsFired takes its
  // values from entries 4 and 5.
  static constexpr CountRow countRows[] = {
      {"EnemiesKilled", 0, 1}, {"MedicKitsUsed", 6, 7}, {"ShotsFired", 4, 5}};
  char player[CellTextSize], squad[CellTextSize];
  for (const CountRow& row : countRows) {
    std::snprintf(player, sizeof player, "%d", int(stats[row.player]));
    std::snprintf(squad, sizeof squad, "%d", int(stats[row.squad]));
    PlaceRow(LocalizedText("Stats", row.label), player, squad);
  }
  float seconds = 0.0f;
  // The entry holds the bits of a float, so they are copied, not converted: 60 seconds arrive as
  // 0x42700000, which a cast would turn into a huge number.
  std::memcpy(&seconds, &stats[3], sizeof seconds);
  FormatTime(seconds, player);
  // There is a single clock for the level, so the same text fills both columns.
  PlaceRow(LocalizedText("Stats", "TimeOnLevel"), player, player);
}
