/*
 * Turns the numeric command of a front-end button into a level jump, by zone number, by scene name
 * or by a message to another window. Where the start-zone option applies, the units differ: the
 * start-zone chooser compares areas, while the level and cut-sequence menus compare ids of ten per
 * area. Profile values carry the choice of a demo over the level change, so the menus clear them
 * at init and set one just before the jump. The watermark shares none of this and only fills text
 * objects.
 */
#include "LWGui/zwindowlevelshortcuts.h"

#include <cstdio>
#include <cstring>

#include "LWBackground/cprofilestore.h"
#include "LWBackground/zlwlevelcontroller.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zstring.h"
#include "engine/zwindows/zcharobj.h"
#include "engine/zwindows/zcontrol.h"
#include "engine/zwindows/zwingroup.h"

ZROUT_CLASSINFO(ZGEOM_WaterMark, "WaterMark", "ZGEOM", 1, 43);

namespace {

// An id equal to the limit is not below it: with a limit of 30, 22 is locked and 30 is not.
bool BelowLimit(s32 id, s32 limit) { return id < limit; }

// The level menu keeps the playground open and locks the last area whenever a start zone is set.
bool LevelMenuLocked(s32 id, s32 startZone) {
  // The start zone is an area and is scaled to zone numbers here: with 3, zone 22 is locked and 31
  // is open. With 0, zone 91 stays open too.
  return (id != s32(ZWINDOW_LevelMenuSinglePlayer::CommandPlayground) && id < startZone * 10) ||
         (id == s32(ZWINDOW_LevelMenuSinglePlayer::LastAreaZone) && startZone != 0);
}

void SetProfileInitialized(bool on) { CProfileStore::PutFlag(CPlayerProfile::InitializedKey, on); }

}  // namespace

// Start-zone chooser ------------------------------------------------------------------------------------

void ZWINDOW_SetStartZone::ReadRoutineProperties(ZGEOM*, DBREAD* reader) {
  m_targetRef = u32(reader->GetInt());
}

void ZWINDOW_SetStartZone::OnInit() {
  CBaseWindow::OnInit();
  ShowBackground("SinglePlayer");
  // The ids of this window are areas, so the option serves as the limit without the factor of ten.
  LockButtons(BelowLimit, StartZoneOption());
}

bool ZWINDOW_SetStartZone::OnCommand(u32 id) {
  CBaseWindow::OnCommand(id);
  // With start zone 4, ids 4 to 8 go on; 3 and 9 are dropped.
  if (s32(id) < StartZoneOption() || id < FirstArea || id > LastArea) return false;
  ZGEOM* window = GetWindow();
  if (ZGEOM* target = ZGEOM::GeomOf(m_targetRef); target && window) {
    s32 area = s32(id);
    // The area travels as a record built over a local, and both end with this block.
    ZMsgRecord<s32> record(&area);
    window->SendMessage(target, EngineMessageId("SetStartZone"), record.Data());
  }
  // The window that was told the area is also the one asked for next. The request is made even
  // when the reference did not resolve and no message went out.
  RequestClose(m_targetRef);
  return false;
}

// Cut-sequence chooser ----------------------------------------------------------------------------------

const char* ZWINDOW_CutSequenceMenu::SceneOfCommand(u32 id) {
  // The ids keep the area in the tens digit, so the zone lock works on them as well: with start
  // zone 5, 42 is refused and 51 reaches "MC05".
  static constexpr struct {
    u32 id;
    const char* scene;
  } Scenes[] = {{11, "MC10"}, {12, "MC01A"}, {21, "MC01B"}, {22, "RB02"}, {31, "MC02"}, {32, "RB03"},
                {41, "MC03"}, {42, "RB04"},  {51, "MC05"},  {52, "RB05"}, {61, "MC06"}, {62, "RB06"},
                {71, "MC07"}, {72, "RB07"},  {81, "MC09"},  {82, "RB08"}};
  for (const auto& entry : Scenes) {
    if (entry.id == id) return entry.scene;
  }
  return nullptr;
}

void ZWINDOW_CutSequenceMenu::OnInit() {
  CBaseWindow::OnInit();
  if (ZGEOM* window = GetWindow()) window->SetHidden(true);
  ShowBackground("SinglePlayer");
  LockButtons(BelowLimit, StartZoneOption() * 10);
}

bool ZWINDOW_CutSequenceMenu::OnCommand(u32 id) {
  if (CBaseWindow::OnCommand(id)) return true;
  if (s32(id) < StartZoneOption() * 10) return false;
  const char* scene = SceneOfCommand(id);
  // An id between the table's entries, such as 13, can pass the lock and ends here without a level
  // change.
  if (!scene) {
    SysCom->SetSource(ZSRC)->Printf("ZCutSequence::OnCommand, no cutsequencefound.");
    return false;
  }
  GoToLevel(scene);
  AcceptActiveController();
  return false;
}

// Level menu --------------------------------------------------------------------------------------------

void ZWINDOW_LevelMenuSinglePlayer::ReadRoutineProperties(ZGEOM*, DBREAD* reader) {
  m_unusedRef = u32(reader->GetInt());
}

void ZWINDOW_LevelMenuSinglePlayer::OnInit() {
  CBaseWindow::OnInit();
  PublishWindow("rLEVELMENUSINGLEPLAYER");
  if (ZGEOM* window = GetWindow()) window->SetHidden(true);
  ShowBackground("SinglePlayer");
  // Forgets a demo started earlier; in this window only command 2222 sets the flag again.
  CProfileStore::PutLong("DEMO2A", 0);
  // The option goes in unscaled because LevelMenuLocked multiplies it by ten itself.
  LockButtons(LevelMenuLocked, StartZoneOption());
}

// The push comes last, since the clear before it would drop the playground's request again.
void ZWINDOW_LevelMenuSinglePlayer::RequestPlayground() {
  ZEngineDataBase* database = EngineDataBase();
  if (!database) return;
  database->ClearSceneRequests();
  database->PopSceneRequest();
  database->PushSceneRequest(PlaygroundScene);
}

bool ZWINDOW_LevelMenuSinglePlayer::OnCommand(u32 id) {
  if (CBaseWindow::OnCommand(id)) return true;
  // The playground's request stands whatever the zone lock says.
  if (id == CommandPlayground) RequestPlayground();
  AcceptActiveController();
  // This and the profile flag below take effect even when the lock then refuses the zone.
  SetAutoSaveEnabled(false);
  SetProfileInitialized(false);
  // Command 2222 becomes zone 21 before the lock is tested, so with start zone 3 (limit 30) the
  // demo is refused as well.
  const s32 zone = id == CommandFirstDemo ? FirstDemoZone : s32(id);
  if (zone < StartZoneOption() * 10) return false;
  // Set only past the lock, so a refused demo leaves the flag as it was.
  if (id == CommandFirstDemo) CProfileStore::PutLong("DEMO2A", 1);
  AcceptActiveController();
  GoToZone(zone);
  return false;
}

// Demo menu ---------------------------------------------------------------------------------------------

void ZWINDOW_LWDemoMenu::OnInit() {
  CBaseWindow::OnInit();
  // The front end's first window in demo mode: nothing lies below it to go back to, and back would
  // leave an empty screen.
  SetCanPop(false);
  ShowBackground("Demo");
  // A start sets just one of these, so without the clearing an earlier demo would stay marked
  // beside the new one.
  for (const char* flag : {"DEMO2A", "DEMO7A", "DEMO9A"}) CProfileStore::PutLong(flag, 0);
}

void ZWINDOW_LWDemoMenu::OnStart() {
  ZLWLevelController* controller = LevelController();
  if (!controller || controller->GetDemoNumber() != FixedDemo) return;
  ZWINGROUP* overlay = GetOverlay();
  auto* buttons = dynamic_cast<ZGROUP*>(overlay ? overlay->FindChild("Buttons") : nullptr);
  if (!buttons) return;
  if (ZCONTROL* second = AsControl(buttons->FindChild("Demo7A"))) {
    second->Disable();
    second->Deactivate();
  }
  // With the other button out of use, left and right from this one must lead nowhere.
  if (ZCONTROL* first = AsControl(buttons->FindChild("Demo2A"))) {
    first->SetNeighbour(nullptr, ZCONTROL::NEIGHBOUR_LEFT);
    first->SetNeighbour(nullptr, ZCONTROL::NEIGHBOUR_RIGHT);
  }
}

bool ZWINDOW_LWDemoMenu::OnCommand(u32 id) {
  if (CBaseWindow::OnCommand(id)) return true;
  if (id == CommandQuit) {
    // Quitting goes by way of the "QuitGame" window instead of ending at once.
    RequestClose(FindNamedRef("QuitGame"));
    return true;
  }
  SetProfileInitialized(false);
  // The id picks the flag and is also the zone number: 71 sets "DEMO7A" and goes to zone 71.
  const char* flag = id == 21 ? "DEMO2A" : id == 71 ? "DEMO7A" : id == 91 ? "DEMO9A" : nullptr;
  if (!flag) {
    SysCom->SetSource(ZSRC)->Printf("No demo with id: %i", int(id));
    return false;
  }
  CProfileStore::PutLong(flag, 1);
  GoToZone(s32(id));
  return false;
}

// Watermark ---------------------------------------------------------------------------------------------

void ZGEOM_WaterMark::ReadRoutineProperties(ZGEOM*, DBREAD* reader) {
  m_versionRef = u32(reader->GetInt());
  m_numberRef = u32(reader->GetInt());
  m_dateRef = u32(reader->GetInt());
}

void ZGEOM_WaterMark::OnInit() {
  const struct {
    u32 ref;
    const char* option;
    const char* fallback;
    const char* label;
  } lines[] = {{m_versionRef, "BuildVersion", "Internal", "Build version: "},
               {m_numberRef, "BuildNumber", "N/A", "Build number: "},
               {m_dateRef, "BuildDate", "Aug 21 2003", "Build date: "}};
  for (const auto& line : lines) {
    auto* text = dynamic_cast<ZCHAROBJ*>(ZGEOM::GeomOf(line.ref));
    // A reference that is missing or names no text object skips its own line only.
    if (!text) continue;
    zstring value;
    const bool given = SysInterface && SysInterface->GetOption(line.option, &value);
    char shown[TextSize];
    // A long option value is cut so that the line fits 127 characters and the terminator.
    snprintf(shown, sizeof shown, "%s%s", line.label, given ? value.c_str() : line.fallback);
    text->SetText(shown);
    text->SetHidden(true);
  }
}
