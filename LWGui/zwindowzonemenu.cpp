/*
 * Starts a new game at the zone whose button is pressed. Initialisation locks the buttons below
 * the start-zone option and turns auto-save back on if an earlier jump turned it off. A command is
 * checked against the same option, turned into a level name, and then used to load the level and
 * restart the profile. A message received before opening makes Open link the hidden entry into the
 * key chain, and Close drops that permission again.
 */
#include "LWGui/zwindowzonemenu.h"

#include <cstring>

#include "LWBackground/cprofilestore.h"
#include "LWBackground/zlwlevelcontroller.h"
#include "LWGui/optionwindows.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/system/cconfiguration.h"
#include "engine/system/zsyscom.h"
#include "engine/zwindows/zcontrol.h"
#include "engine/zwindows/zwingroup.h"

namespace {

// The locking rule handed to LockButtons; OnCommand compares the same way, so a start zone of 5
// bars commands 2 to 4.
bool BelowLimit(s32 id, s32 limit) { return id < limit; }

}  // namespace

// The table is indexed by the command less FirstZoneCommand, so its order and length must follow
// the command range: 2 gives "C02R", 6 gives "C06A" and 10 gives "C09A".
const char* ZWINDOW_ZoneMenu::LevelOfCommand(u32 id) {
  static constexpr const char* Levels[] = {"C02R", "C03R", "C04R", "C05R", "C06A",
                                           "C07R", "C08R", "C09R", "C09A"};
  return id >= FirstZoneCommand && id <= LastZoneCommand ? Levels[id - FirstZoneCommand] : nullptr;
}

const ZOptionNumber ZWINDOW_ZoneMenu::AutoSaveOffOption(AutoSaveOffKey, AnyNumberRange);

void ZWINDOW_ZoneMenu::OnInit() {
  CBaseWindow::OnInit();
  if (ZGEOM* window = GetWindow()) window->SetHidden(true);
  ShowBackground("SinglePlayer");
  LockButtons(BelowLimit, StartZoneOption());
  // A zone chosen before turned auto-save off so that the jump was not saved; it is on again now.
  CConfiguration* configuration = UserConfiguration();
  if (configuration && configuration->GetBool(AutoSaveOffOption, false)) {
    SetAutoSaveEnabled(true);
    configuration->SetBool(AutoSaveOffKey, false);
  }
}

int ZWINDOW_ZoneMenu::OnMessage(u16 message, uword data) {
  // The test for 0 keeps a zero message from matching should the name's id be 0.
  if (message != 0 && message == EngineMessageId("Msg_EnableLastLevel")) {
    m_lastLevelEnabled = true;
    return 1;
  }
  return CBaseWindow::OnMessage(message, data);
}

bool ZWINDOW_ZoneMenu::Open(u32 id, bool show) {
  CBaseWindow::Open(id, show);
  ShowHiddenLevel(m_lastLevelEnabled);
  return false;
}

bool ZWINDOW_ZoneMenu::Close(u32 id, bool hide) {
  CBaseWindow::Close(id, hide);
  m_lastLevelEnabled = false;
  return false;
}

bool ZWINDOW_ZoneMenu::OnCommand(u32 id) {
  if (CBaseWindow::OnCommand(id)) return true;
  bool given = false;
  const s32 startZone = StartZoneOption(&given);
  // Checked here as well as on the buttons, but only when the option was given; otherwise the
  // level table alone decides.
  if (given && s32(id) < startZone) return false;
  const char* level = LevelOfCommand(id);
  if (!level) {
    SysCom->SetSource(ZSRC)->Printf("CZoneMenu::OnCommand, no zone found2");
    return false;
  }
  GoToLevel(level);
  // The option is set only when auto-save was on, so OnInit does not turn it on for a player who
  // had it off already.
  if (IsAutoSaveEnabled()) {
    if (CConfiguration* configuration = UserConfiguration()) configuration->SetBool(AutoSaveOffKey, true);
    SetAutoSaveEnabled(false);
  }
  AcceptActiveController();
  StartProfileAt(level);
  // Cleared after the store, which marks a record as there: the level that starts next makes its
  // profile afresh, as at the start of a new game.
  CProfileStore::PutFlag(CPlayerProfile::InitializedKey, false);
  return true;
}

void ZWINDOW_ZoneMenu::StartProfileAt(const char* level) {
  ZLWLevelController* controller = LevelController();
  if (!controller) return;
  CPlayerProfile* profile = controller->GetProfile();
  char area[4] = {};
  // Copied before StartAfresh so that the area can be put back for the last level. At most three
  // characters are taken, and the zeroed fourth byte ends the text.
  strncpy(area, profile->GetStats()->GetCurrentArea(), sizeof area - 1);
  profile->StartAfresh();
  if (m_lastLevelEnabled) profile->GetStats()->SetCurrentArea(area);
  controller->SetStartZone(level);
  profile->Store(false);
}

void ZWINDOW_ZoneMenu::ShowHiddenLevel(bool on) {
  auto* window = dynamic_cast<ZGROUP*>(GetWindow());
  ZCONTROL* hidden = nullptr;
  // The loop runs through all children, so the last matching control counts if several share the
  // name.
  for (ZBaseGeom* node = window ? window->GetFirstChild() : nullptr; node; node = node->GetNextSibling()) {
    ZGEOM* child = node->GetOwner();
    if (child->GetName() && !strcmp(child->GetName(), "HiddenLevel") && AsControl(child))
      hidden = AsControl(child);
  }
  if (!hidden) return;
  if (on) {
    // The hidden entry's own up link says where it belongs: with A above B and the entry pointing
    // up to A, the chain becomes A, entry, B.
    ZCONTROL* above = hidden->GetNeighbour(ZCONTROL::NEIGHBOUR_UP);
    ZCONTROL* below = above ? above->GetNeighbour(ZCONTROL::NEIGHBOUR_DOWN) : nullptr;
    // Already in the chain (offered at the last opening too): linking it again would make it its
    // own neighbour.
    if (above && below != hidden) {
      hidden->SetNeighbour(below, ZCONTROL::NEIGHBOUR_DOWN);
      if (below) below->SetNeighbour(hidden, ZCONTROL::NEIGHBOUR_UP);
      above->SetNeighbour(hidden, ZCONTROL::NEIGHBOUR_DOWN);
    }
  } else if (ZCONTROL* below = hidden->GetNeighbour(ZCONTROL::NEIGHBOUR_DOWN)) {
    // Only the neighbours' links change. The entry keeps its own, so a later opening can find its
    // place again.
    ZCONTROL* above = hidden->GetNeighbour(ZCONTROL::NEIGHBOUR_UP);
    if (above) above->SetNeighbour(below, ZCONTROL::NEIGHBOUR_DOWN);
    below->SetNeighbour(above, ZCONTROL::NEIGHBOUR_UP);
  }
  hidden->SetHidden(!on);
}
