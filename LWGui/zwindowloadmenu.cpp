/*
 * Runs the profile and quick-save screens, with m_loadType choosing between listing, saving,
 * auto-saving, quick saving and quick loading. Opening starts a device operation or asks a
 * question, and OnFileEvent moves the flow on according to the status code then current. Status 26
 * sets the profile count, after which ShowProfile displays entries from the device's tables and
 * ChooseProfile copies one into the level's profile. Continuing a profile turns its resume zone
 * into the zone to start in and checks that the scene exists before leaving the menu. Activate has
 * to find the screen objects before the other steps can use their refs.
 */
#include "LWGui/zwindowloadmenu.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>

#include "LWBackground/cprofilestore.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwlevelcontroller.h"
#include "LWBackground/zlwsavedevicepc.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zformatfromdata.h"
#include "engine/zwindows/zcharobj.h"
#include "engine/zwindows/zcontrol.h"
#include "engine/zwindows/zwindows.h"
#include "engine/zwindows/zwinobj.h"

namespace {

constexpr const char* HelpSection = "Menu/HelpText";
// Indexed by the difficulty value, so 0 is "VeryEasy" and 3 is "Hard".
constexpr const char* DifficultyKeys[4] = {"VeryEasy", "Easy", "Medium", "Hard"};

// A profile read only to be shown. A profile registers itself in the game data when it is made;
// the level's profile stays the registered one.
class ScratchProfile {
 public:
  // Both pointers are read before the profile is constructed and put back after it. Otherwise the
  // game data would go on pointing at a profile that dies with this object.
  ScratchProfile() {
    ZLWGameData* data = ZLWGameData::Get();
    CPlayerProfile* kept = data ? data->playerProfile : nullptr;
    CPlayerStats* keptStats = data ? data->profileStats : nullptr;
    m_profile = std::make_unique<CPlayerProfile>();
    if (data) {
      data->playerProfile = kept;
      data->profileStats = keptStats;
    }
  }
  CPlayerProfile* operator->() { return m_profile.get(); }

 private:
  std::unique_ptr<CPlayerProfile> m_profile;
};

// One status message: its key, detail, buttons 1-3 ("" for none) and whether it waits.
struct StatusRow {
  // The index given to StatusMessage, and the value OnFileEvent switches on for the answer.
  s32 code;
  const char* message;
  const char* detail;
  const char* buttons[3];
  bool needsAnswer;
};

// Loading screens (types 1, 2, 5).
constexpr StatusRow LoadRows[] = {
    {10, "LoadError", "", {"", "", ""}, true},
    {14, "NoQuickSave", "", {"", "", ""}, true},
    {15, "NoProfiles", "", {"", "", ""}, true},
    {17, "LoadError", "CorruptedData2", {"RetryLoading", "RemoveCorruptedFile", ""}, false},
    {20, "DeleteConfirmation", "", {"No", "Yes", ""}, false},
    {24, "LoadConfirmationQuick", "", {"No", "Yes", ""}, false},
    {ZWINDOW_LoadMenu::StatusUnknownZone, "UnknownZone", "", {"Ok", "", ""}, false},
};

// Saving screens (types 0, 3, 4).
constexpr StatusRow SaveRows[] = {
    {8, "InfSpace", "", {"", "", "Ok"}, false},
    {9, "SaveError", "", {"", "", "Ok"}, false},
    {16, "ProfileExist", "", {"No", "Yes", ""}, false},
    {18, "CouldNotCreate", "CouldNotCreate2", {"", "", "Ok"}, false},
    {23, "OverWrite", "", {"No", "Yes", ""}, false},
};

}  // namespace

// Set-up ------------------------------------------------------------------------------------------------

void ZWINDOW_LoadMenu::ReadRoutineProperties(ZGEOM*, DBREAD* reader) { m_loadType = reader->GetInt(); }

// Needs m_contentRef to be set. Gives null when the content is missing, is not a group or has no
// such child.
ZGEOM* ZWINDOW_LoadMenu::ContentChild(const char* name) const {
  auto* group = dynamic_cast<ZGROUP*>(ZGEOM::GeomOf(m_contentRef));
  return group ? group->FindChild(name) : nullptr;
}

void ZWINDOW_LoadMenu::Activate() {
  CFileWindow::Activate();
  // Comes before the alignment and text calls below, which work on the refs it fills.
  FindObjects();
  Align(m_infoZoneRef, m_helpZoneRef);
  Align(m_infoDifficultyRef, m_helpDifficultyRef);
  Align(m_infoCharismaRef, m_helpCharismaRef);
  Align(m_profileButtonRef, m_arrowRightRef);
  // Blank until ShowProfile has a profile to describe.
  for (u32 ref : {m_infoZoneRef, m_infoDifficultyRef, m_infoCharismaRef}) SetText(ref, " ");
  ShowBackground("SinglePlayer");
  Publish();
  // The auto-save types have no list to show, so the whole content is hidden while they save.
  if (m_loadType == TypeAutoSaveNew || m_loadType == TypeAutoSave) SetHidden(m_contentRef, true);
}

void ZWINDOW_LoadMenu::FindObjects() {
  ZWINGROUP* overlay = GetOverlay();
  // The content ref comes first because ContentChild looks inside it for the groups below.
  m_contentRef = ZGEOM::RefOf(overlay ? overlay->FindChild("WindowContent") : nullptr);
  auto* profile = dynamic_cast<ZGROUP*>(ContentChild("Profile"));
  auto* buttons = dynamic_cast<ZGROUP*>(ContentChild("Buttons"));
  m_profileRef = ZGEOM::RefOf(profile);
  m_buttonsRef = ZGEOM::RefOf(buttons);
  auto inProfile = [profile](const char* name) {
    return ZGEOM::RefOf(profile ? profile->FindChild(name) : nullptr);
  };
  auto inButtons = [buttons](const char* name) {
    return ZGEOM::RefOf(buttons ? buttons->FindChild(name) : nullptr);
  };
  m_infoZoneRef = inProfile("InfoZone");
  m_infoDifficultyRef = inProfile("InfoDifficulty");
  m_infoCharismaRef = inProfile("InfoCharisma");
  m_helpZoneRef = inProfile("HelpZone");
  m_helpCharismaRef = inProfile("HelpCharisma");
  m_helpGameCompleteRef = inProfile("HelpGameComplete");
  m_helpDifficultyRef = inProfile("HelpDifficulty");
  m_profileButtonRef = inButtons("Profile");
  // A layout may keep this button in the profile group instead of the button group.
  if (!m_profileButtonRef) m_profileButtonRef = inProfile("Profile");
  m_activateButtonRef = inButtons("ActivateButton");
  m_arrowLeftRef = inButtons("ArrowLeft");
  m_arrowRightRef = inButtons("ArrowRight");
  m_saveGameNumberRef = ZGEOM::RefOf(ContentChild("SaveGameNumber"));
}

void ZWINDOW_LoadMenu::Publish() {
  // The two profile list types fall to the default and publish no name here.
  switch (m_loadType) {
    case TypeAutoSaveNew:
    case TypeAutoSave:
      PublishWindow("AutoSaveWindow");
      break;
    case TypeQuickSave:
      PublishWindow("QuickSaveWindow");
      break;
    case TypeQuickLoad:
      PublishWindow("QuickLoadWindow");
      break;
    default:
      break;
  }
}

void ZWINDOW_LoadMenu::SetupOperations() {
  // The file window goes first, so that the rows written afterwards replace its records for the
  // same codes.
  CFileWindow::SetupOperations();
  SetStatusMessages();
}

void ZWINDOW_LoadMenu::SetStatusMessages() {
  // One code can need different buttons by direction, so a screen gets the loading table or the
  // saving table, not both.
  const bool loading = m_loadType == TypeLoad || m_loadType == TypeLoadSecond || m_loadType == TypeQuickLoad;
  const StatusRow* rows = loading ? LoadRows : SaveRows;
  const size_t count = loading ? std::size(LoadRows) : std::size(SaveRows);
  ZLWLevelController* controller = LevelController();
  CPlayerProfile* profile = controller ? controller->GetProfile() : nullptr;
  const char* playerName = profile ? profile->GetStats()->GetPlayerName() : nullptr;
  for (size_t i = 0; i < count; ++i) {
    const StatusRow& row = rows[i];
    CFileMessage& record = StatusMessage(row.code);
    record = CFileMessage();
    record.messageKey = row.message;
    record.detailKey = row.detail;
    for (int b = 0; b < 3; ++b) record.buttonKeys[b] = row.buttons[b];
    record.duration = StepMessageSeconds;
    record.needsAnswer = row.needsAnswer;
  }
  // Arguments are set after the loop because it resets each record it writes. SayUnknownZone fills
  // m_unknownZone later, just before its message is shown.
  if (loading) {
    StatusMessage(17).detailArgText = profile ? profile->GetFileName() : nullptr;
    StatusMessage(20).argText = playerName;
    StatusMessage(StatusUnknownZone).argText = m_unknownZone;
  } else {
    StatusMessage(16).argText = playerName;
  }
  // Quick saving can ask twice: 21 asks whether to save, 23 whether to replace an existing save.
  // Code 21 has no row of its own, so it takes 23's No and Yes buttons. The two then differ just
  // in their text.
  if (m_loadType == TypeQuickSave) {
    CFileMessage& confirm = StatusMessage(21);
    confirm = StatusMessage(23);
    confirm.messageKey = "SaveConfirmationQuick";
    StatusMessage(23).messageKey = "SaveConfirmationQuick2";
  }
}

// Open --------------------------------------------------------------------------------------------------

bool ZWINDOW_LoadMenu::Open(u32 id, bool show) {
  CFileWindow::Open(id, show);
  // Without show no device operation starts. The TypeLoad screen lays out again with the count and
  // index it already had, so the player returns to the same profile.
  if (!show) {
    if (m_loadType == TypeLoad) {
      LayoutArrows();
      ShowProfile(m_profileIndex);
    }
    return false;
  }
  // The auto-saves and profile lists go straight to the device. The quick types ask first, and
  // their operation starts from OnFileEvent on "Yes".
  switch (m_loadType) {
    case TypeAutoSaveNew:
      StartOperation(ZLWSaveDevicePC::CommandSaveNewProfile);
      break;
    case TypeLoad:
    case TypeLoadSecond:
      StartOperation(ZLWSaveDevicePC::CommandLoadAllProfiles);
      break;
    case TypeAutoSave:
      StartOperation(ZLWSaveDevicePC::CommandSaveProfile);
      break;
    case TypeQuickSave:
      ShowStatusMessage(21);
      break;
    case TypeQuickLoad:
      ShowStatusMessage(24);
      break;
    default:
      break;
  }
  return false;
}

void ZWINDOW_LoadMenu::OnOpenFinished() {
  CFileWindow::OnOpenFinished();
  for (u32 ref : {m_arrowLeftRef, m_arrowRightRef}) {
    auto* arrow = dynamic_cast<ZGROUP*>(ZGEOM::GeomOf(ref));
    // A dynamic_cast of null gives null, so a missing arrow or "Normal" child is skipped.
    if (auto* normal = dynamic_cast<ZWINOBJ*>(arrow ? arrow->FindChild("Normal") : nullptr))
      normal->SetAlpha(ArrowAlpha);
  }
}

// The profile list ----------------------------------------------------------------------------------------

void ZWINDOW_LoadMenu::SetText(u32 ref, const char* text) {
  // The ref may name a text object itself or a group holding one; the latter goes through
  // SetGroupText.
  if (auto* object = dynamic_cast<ZCHAROBJ*>(ZGEOM::GeomOf(ref))) {
    object->SetText(text);
  } else {
    SetGroupText(ref, text);
  }
}

void ZWINDOW_LoadMenu::SetHidden(u32 ref, bool hidden) {
  if (ZGEOM* geom = ZGEOM::GeomOf(ref)) geom->SetHidden(hidden);
}

void ZWINDOW_LoadMenu::LayoutArrows() {
  // Has to come first: it sets the focus to the profile button, and the end of this method may
  // move it to the activate button.
  ShowFileMessage(false);
  const bool several = m_profileCount > 1;
  SetHidden(m_arrowLeftRef, !several);
  SetHidden(m_arrowRightRef, !several);
  ZGEOM* button = ZGEOM::GeomOf(m_profileButtonRef);
  if (button) {
    const ZVec3 at = button->GetNode()->GetPos();
    // With a single profile the button moves to x = 0, as there are no arrows to leave room for; y
    // and z stay as they are.
    button->SetPos({several ? ProfileButtonX : 0.0f, at.y, at.z});
  }
  ZCONTROL* activate = AsControl(ZGEOM::GeomOf(m_activateButtonRef));
  // The way up to the profile button exists only when there is something to step through there.
  if (activate) activate->SetNeighbour(several ? AsControl(button) : nullptr, ZCONTROL::NEIGHBOUR_UP);
  ZWINDOWS* system = GetWindowSystem();
  // With several profiles the focus starts on the profile button, where OnKey accepts left and
  // right. With one or none it starts on the activate button.
  ZGEOM* focus = several ? button : activate;
  if (system && focus) system->SetFocus(focus);
}

void ZWINDOW_LoadMenu::ShowProfile(int index) {
  ZLWSaveDevice* device = GetDevice();
  const u8* records = device ? device->GetRecordTable() : nullptr;
  const char* names = device ? device->GetNameTable() : nullptr;
  const s32* slots = device ? device->GetSlotTable() : nullptr;
  // The three tables run in parallel, one entry per profile. A missing table or an index outside 0
  // to m_profileCount - 1 leaves the screen untouched, which also covers an empty list.
  if (!records || !names || !slots || index < 0 || index >= m_profileCount) return;

  char text[256];
  // Counted from one for the player: index 2 of 5 profiles gives the numbers 3 and 5.
  ZFormatFromData(text, sizeof text, LocalizedText(HelpSection, "SaveGameNumber"),
                  {s32(index + 1), s32(m_profileCount)});
  SetText(m_saveGameNumberRef, text);

  // Read into a scratch profile so that browsing the list leaves the level's profile alone;
  // ChooseProfile is what changes that one.
  ScratchProfile profile;
  profile->LoadProfileFromBuffer(records + size_t(index) * CPlayerProfile::RecordSize);
  profile->SetFileName(names + size_t(index) * ZLWSaveDevicePC::NameSize);
  profile->SetSaveSlot(slots[index]);
  const CPlayerStats* stats = profile->GetStats();

  // Values 1 to 3 pick their own key. Anything else, such as 0, 7 or a negative value from a bad
  // record, falls back to index 0 and stays inside the table.
  const s32 difficulty = stats->GetDifficulty();
  const char* level =
      LocalizedText(HelpSection, DifficultyKeys[difficulty >= 1 && difficulty <= 3 ? difficulty : 0]);
  // The texts read "Difficulty: Hard"; the label beside it says the first part already.
  if (const char* colon = strchr(level, ':')) level = colon[1] == ' ' ? colon + 2 : colon + 1;
  SetText(m_infoDifficultyRef, level);

  const char* name = stats->GetPlayerName();
  SetText(m_profileButtonRef, name && *name ? name : " ");
  // Placed again after the text is set, since names differ in length.
  AlignNow(m_profileButtonRef, m_arrowRightRef);

  // A finished game replaces the zone and charisma lines with the completed text. If the layout
  // lacks that object, the ordinary lines stay, so the panel is not left empty.
  const bool complete = profile->GetMissionVar("C08E_Completed") != 0 && ZGEOM::GeomOf(m_helpGameCompleteRef);
  for (u32 ref : {m_infoZoneRef, m_infoCharismaRef, m_helpZoneRef, m_helpCharismaRef})
    SetHidden(ref, complete);
  SetHidden(m_helpGameCompleteRef, !complete);
  if (complete) return;

  // The zone's texts are kept by area: the first three characters of the code.
  char area[4] = {};
  // Copies at most three characters into a zeroed array of four, so the terminator is kept: "C08E"
  // gives "C08", and an empty code gives an empty area, shown as a blank.
  memcpy(area, stats->GetResumeZone(), strnlen(stats->GetResumeZone(), sizeof area - 1));
  if (area[0]) {
    snprintf(text, sizeof text, "%s, %s", LocalizedText("Menu/GoToAnotherZone/ZoneTitle", area),
             LocalizedText("Menu/GoToAnotherZone/ZoneSeason", area));
  } else {
    snprintf(text, sizeof text, " ");
  }
  SetText(m_infoZoneRef, text);
  snprintf(text, sizeof text, "%i", int(stats->GetCharismaLevel()));
  SetText(m_infoCharismaRef, text);
}

void ZWINDOW_LoadMenu::Step(bool forward) {
  // ShowProfile checks the resulting index again, so stepping through an empty list draws nothing.
  m_profileIndex =
      forward ? StepUp(0, m_profileIndex, m_profileCount) : StepDown(0, m_profileIndex, m_profileCount);
  ShowProfile(m_profileIndex);
}

bool ZWINDOW_LoadMenu::OnKey(u32 key) {
  ZWINDOWS* system = GetWindowSystem();
  // The test for a non-zero ref keeps a missing button from matching when nothing has the focus.
  const bool onProfile =
      system && m_profileButtonRef && ZGEOM::RefOf(system->GetFocus()) == m_profileButtonRef;
  if (!IsBusy() && onProfile && m_profileCount > 0 && (key == u32(WINKEY_LEFT) || key == u32(WINKEY_RIGHT)))
    Step(key == u32(WINKEY_RIGHT));
  // The key goes on to the file window even when it has just stepped the list.
  return CFileWindow::OnKey(key);
}

// Commands ------------------------------------------------------------------------------------------------

bool ZWINDOW_LoadMenu::ChooseProfile() {
  ZLWSaveDevice* device = GetDevice();
  ZLWLevelController* controller = LevelController();
  const u8* records = device ? device->GetRecordTable() : nullptr;
  const char* names = device ? device->GetNameTable() : nullptr;
  const s32* slots = device ? device->GetSlotTable() : nullptr;
  // On false the level's profile has not been touched, and callers stop there.
  if (!controller || !records || !names || !slots || m_profileIndex < 0 || m_profileIndex >= m_profileCount)
    return false;
  CPlayerProfile* profile = controller->GetProfile();
  // The file name and slot come from tables beside the record, so all three must be taken at the
  // same index to describe one save.
  profile->LoadProfileFromBuffer(records + size_t(m_profileIndex) * CPlayerProfile::RecordSize);
  profile->SetFileName(names + size_t(m_profileIndex) * ZLWSaveDevicePC::NameSize);
  profile->SetSaveSlot(slots[m_profileIndex]);
  profile->GetStats()->Update();
  return true;
}

// Turns the saved zone into the one to start in; out must hold ZoneCodeSize characters. "C03B"
// becomes "C03R", "C08B" becomes "C09R", "C08R" stays, and "C06B" and "C06R" both become "C06A". A
// null zone gives an empty string.
void ZWINDOW_LoadMenu::ContinueZone(const char* resumeZone, char* out) {
  snprintf(out, CPlayerProfile::ZoneCodeSize, "%s", resumeZone ? resumeZone : "");
  // Codes under four characters have no fourth letter to replace, and those with '1' in third
  // place, such as "C01B", are kept as saved.
  if (strlen(out) < 4 || out[2] == '1') return;
  // Remembered before the next line overwrites the letter; the step from 8 to 9 depends on what it
  // was.
  const bool hub = out[3] == 'R';
  out[3] = 'R';
  if (out[2] == '8' && !hub) out[2] = '9';
  if (out[2] == '6') out[3] = 'A';
}

bool ZWINDOW_LoadMenu::HasZone(const char* zone) {
  // Malformed codes are turned away before a path is built from them.
  if (!zone || strlen(zone) != CPlayerProfile::ZoneCodeSize - 1 || ZoneNumber(zone) == 0) return false;
  char scene[ZLWLevelController::MaxScenePath + 1];
  ZLWLevelController::BuildScenePath(zone, scene);
  ZEngineDataBase* database = EngineDataBase();
  // With no database the answer is also false, so the caller reports the zone as unknown.
  return database && database->HasScene(scene);
}

void ZWINDOW_LoadMenu::SayUnknownZone(const CPlayerProfile& profile) {
  // A damaged name may hold any byte: what the font cannot show is shown as a question mark.
  const char* zone = profile.GetStats()->GetResumeZone();
  size_t i = 0;
  // Stops one short of the buffer to leave room for the terminator. Characters 33 to 126 are kept,
  // so a space turns into a question mark too: "C0 3" is shown as "C0?3".
  for (; i + 1 < sizeof m_unknownZone && zone[i]; ++i)
    m_unknownZone[i] = zone[i] > ' ' && zone[i] < 127 ? zone[i] : '?';
  m_unknownZone[i] = '\0';
  // Names the zone as saved, not the one ContinueZone made of it: if "C03B" led to a missing
  // "C03R", the text says "C03B".
  SysCom->SetSource(ZSRC)->Printf("ERROR: The profile %s names the zone %s, which the game does not have",
                                  profile.GetFileName(), m_unknownZone);
  ShowStatusMessage(StatusUnknownZone);
}

void ZWINDOW_LoadMenu::ContinueProfile() {
  CProfileStore::PutLong(CPlayerProfile::InMemoryKey, 0);
  // Once this succeeds the level's profile holds the chosen save, even if its zone is refused
  // further down.
  if (!ChooseProfile()) return;
  ZLWLevelController* controller = LevelController();
  CPlayerProfile* profile = controller->GetProfile();
  // With this zone complete there is no level to resume, so the window closes to the
  // completed-zones menu.
  if (profile->GetMissions()->IsZoneComplete("C08E")) {
    const u32 completed = FindNamedRef("ZoneMenuCompleted");
    const s32 difficulty = profile->GetStats()->GetDifficulty();
    // Medium (2) and Hard (3) also enable the last level there; the message goes out before this
    // window asks to close.
    if (difficulty == 2 || difficulty == 3)
      SendFromWindow(ZGEOM::GeomOf(completed), EngineMessageId("Msg_EnableLastLevel"));
    RequestClose(completed);
    return;
  }
  char zone[CPlayerProfile::ZoneCodeSize];
  ContinueZone(profile->GetStats()->GetResumeZone(), zone);
  // A zone the game does not have would be asked for and end in the error scene: it is said here,
  // and the profile stays in the menu.
  if (!HasZone(zone)) {
    SayUnknownZone(*profile);
    return;
  }
  // Reached only for a zone the database has, so a refused profile is not stored from here.
  profile->Store(false);
  controller->SetNextLevel(zone);
  // The next level is already set at this point. When there is a warning window it opens instead,
  // and this method does not go on to leave.
  if (const u32 warning = AutoSaveWarning()) {
    RequestClose(warning);
    return;
  }
  AcceptActiveController();
  LeaveForNextLevel();
}

bool ZWINDOW_LoadMenu::OnCommand(u32 id) {
  CFileWindow::OnCommand(id);
  // Tested after the file window has handled the command, so if that started an operation, the
  // cases below are held back as well.
  if (IsBusy()) return false;
  switch (id) {
    case CommandContinue:
      ContinueProfile();
      break;
    case CommandDelete:
      // The choice is copied into the level's profile before the question, because the delete
      // operation started later is given no index. With no valid choice nothing is asked.
      if (ChooseProfile()) ShowStatusMessage(20);
      break;
    case CommandOverwrite:
      if (ZLWLevelController* controller = LevelController())
        controller->GetProfile()->SetSaveSlot(m_profileIndex);
      ShowStatusMessage(23);
      SetHidden(m_contentRef, true);
      break;
    case CommandPrevious2:
      Step(false);
      break;
    case CommandNext:
    case CommandNext2:
      Step(true);
      break;
    default:
      break;
  }
  return false;
}

void ZWINDOW_LoadMenu::OnFileEvent(u32 code) {
  // These are button positions, not meanings: button 1 is "No" for status 20 but "RetryLoading"
  // for 17. A change to the rows above needs the matching case here changed too.
  const bool first = code == CommandButton1, second = code == CommandButton2, third = code == CommandButton3;
  switch (GetMessageIndex()) {
    case 8:
    case 9:
    case 13:
    case 18:
      if (third) RequestClose(0);
      return;
    case 16:
      if (first) RequestClose(0);
      if (second) StartOperation(ZLWSaveDevicePC::CommandSaveProfile);
      return;
    case 17:
      if (first) StartOperation(ZLWSaveDevicePC::CommandLoadAllProfiles);
      if (second) StartOperation(ZLWSaveDevicePC::CommandDeleteProfile);
      return;
    // Dismissing the message brings the list back with the same profile selected, so another can
    // be tried.
    case StatusUnknownZone:
      if (first) ShowFileMessage(false);
      return;
    case 20:
      if (first) ShowFileMessage(false);
      if (second) StartOperation(ZLWSaveDevicePC::CommandDeleteProfile);
      return;
    case 21:
      if (first) RequestClose(0);
      // "Yes" saves at once when the level has no quick save; otherwise 23 asks about replacing
      // it.
      if (second && HasLevelQuickSave()) {
        ShowStatusMessage(23);
      } else if (second) {
        StartOperation(ZLWSaveDevicePC::CommandQuickSave);
      }
      return;
    case 23:
      if (first) RequestClose(0);
      if (second) StartOperation(ZLWSaveDevicePC::CommandQuickSave);
      return;
    case 24:
      if (first) RequestClose(0);
      if (second) StartOperation(ZLWSaveDevicePC::CommandQuickLoad);
      return;
    case 26: {
      ZLWSaveDevice* device = GetDevice();
      const s32 loaded = device ? device->GetLoadedCount() : 0;
      m_profileIndex = 0;
      // Keeps the count within 0 to MaxProfiles: -1 gives 0, and one more than the maximum gives
      // the maximum. Without a device it is 0 as well.
      m_profileCount = loaded < 0                              ? 0
                       : loaded > ZLWSaveDevicePC::MaxProfiles ? ZLWSaveDevicePC::MaxProfiles
                                                               : int(loaded);
      // Needs the new count for the arrows and focus, and also takes down the file message, so it
      // runs before the first profile is drawn.
      LayoutArrows();
      ShowProfile(0);
      return;
    }
    case 27:
      // The profile is stored and the in-memory mark cleared before leaving, since
      // LeaveForNextLevel is the last step here.
      if (ZLWLevelController* controller = LevelController()) controller->GetProfile()->Store(false);
      CProfileStore::PutLong(CPlayerProfile::InMemoryKey, 0);
      LeaveForNextLevel();
      return;
    case 29:
      // Reading everything again leads back to 26, which rebuilds the count and starts at the
      // first profile.
      StartOperation(ZLWSaveDevicePC::CommandLoadAllProfiles);
      return;
    case 30:
      StartCloseAll();
      return;
    // A message that waited without a button case of its own ends by closing the window.
    case AwaitingAnswer:
      RequestClose(0);
      return;
    default:
      CFileWindow::OnFileEvent(code);
      return;
  }
}

void ZWINDOW_LoadMenu::ShowFileMessage(bool show) {
  CFileWindow::ShowFileMessage(show);
  // The message and the profile list take turns on screen: showing one hides the other.
  for (u32 ref : {m_profileRef, m_buttonsRef, m_saveGameNumberRef}) SetHidden(ref, show);
  // The arrows need their own rule, because they stay hidden for a single profile even when the
  // list returns.
  const bool arrows = !show && m_profileCount > 1;
  SetHidden(m_arrowLeftRef, !arrows);
  SetHidden(m_arrowRightRef, !arrows);
  if (show) return;
  ZWINDOWS* system = GetWindowSystem();
  // The focus returns to the list once the message is gone. LayoutArrows may move it afterwards;
  // the other callers in this class leave it on this button.
  if (ZGEOM* button = ZGEOM::GeomOf(m_profileButtonRef); system && button) system->SetFocus(button);
}
