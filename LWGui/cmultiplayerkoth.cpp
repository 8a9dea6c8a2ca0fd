/*
 * Holds the joined players, their teams, the time step and the map index in plain members, and
 * turns them into global values when the match starts. Open installs the action map and seats the
 * first player; from then on OnFrameUpdate polls the join and leave actions, drops players whose
 * controller has gone and repaints the slots through RefreshPlayers. OnKey and OnCommand change
 * the two indices, which UpdateAmountButton and UpdateMapButton write on their buttons. StartGame
 * stores every value before it asks for the level, and the statistics window later reads the
 * player values back. Member arrays and value names count players from 0, while texts and
 * controllers count them from 1.
 */
#include "LWGui/cmultiplayerkoth.h"

#include <cstdio>
#include <cstring>

#include "LWBackground/cprofilestore.h"
#include "LWBackground/zplayercontrollers.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/system/zinputactions.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinput.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zformatfromdata.h"
#include "engine/zstdlib/zstring.h"
#include "engine/zwindows/zcharobj.h"
#include "engine/zwindows/zwindows.h"

namespace {

constexpr const char* HelpSection = "Menu/HelpText";
constexpr const char* MultiplayerSection = "Menu/Multiplayer";
// Localization keys in the order of m_mapIndex. LevelOfMap depends on the same order, so a new map
// needs an entry in both.
constexpr const char* MapNames[CMultiplayerKOTH::MapCount] = {"KOTHMap01", "KOTHMap02", "KOTHMap03"};
constexpr float Bright = 255.0f;
constexpr float Dim = 150.0f;
// The map button shows its label and name only while the two stay under this many characters.
constexpr size_t MapTextLimit = 1022;
// The team's share of the charisma: 8 split among its players, 9 when a single player faces three.
constexpr s32 BaseCharisma = 8;
constexpr s32 LoneCharisma = 9;

constexpr ZInputActionDesc Tap(const char* name, const char* key) {
  return {name, ACTIVATION_TAP, key, "0", nullptr, nullptr, 0};
}

// Player 1 plays with the keyboard and the mouse and is in from the start; player k (2-4) joins and
// leaves on game controller k - 1, the controller he plays the match with.
const ZInputActionDesc AddOnTable[] = {
    Tap("P2_JOINGAME", "GC1_SQUARE"),
    Tap("P2_LEAVEGAME", "GC1_CIRCLE"),
    Tap("P3_JOINGAME", "GC2_SQUARE"),
    Tap("P3_LEAVEGAME", "GC2_CIRCLE"),
    Tap("P4_JOINGAME", "GC3_SQUARE"),
    Tap("P4_LEAVEGAME", "GC3_CIRCLE"),
    {nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

// Looks at the type before reading, so an entry that is not a reference or an integer is not read
// as one and gives 0, the value for no control.
u32 ReadRef(DBREAD* reader) {
  const int type = reader->PeekType();
  return type == DBLK_GEOMREF || type == DBLK_LONG ? u32(reader->GetInt()) : 0;
}

// The players whose device is there, bit p - 1 for player p: the keyboard's player always, player k
// (2-4) while game controller k - 1 is connected.
u32 PresentPlayers() {
  const u32 controllers = SysInput ? SysInput->GetConnectedControllers() : 0;
  u32 mask = 1;
  for (s32 player = 2; player <= CMultiplayerKOTH::Players; ++player) {
    // Controller n is bit n - 1 of the connected set, player p is bit p - 1 of the result. With
    // only controller 2 connected the set is binary 010; player 3 uses that controller, so the
    // result is binary 101: players 1 and 3.
    if ((controllers >> (ZPlayerControllers::ControllerOf(player) - 1)) & 1u) mask |= 1u << (player - 1);
  }
  return mask;
}

// The global value "MP_Player<index><suffix>".
struct PlayerValue {
  // The index counts from 0, so player 1's team is "MP_Player0Team". The longest name used,
  // "MP_Player0Charisma", has 18 characters and fits the buffer. The text belongs to the object,
  // so a temporary's text is good only within the call it is passed to.
  PlayerValue(int index, const char* suffix) { snprintf(text, sizeof text, "MP_Player%d%s", index, suffix); }
  char text[32];
};

}  // namespace

const ZInputActionDesc* CMultiplayerKOTH::AddOnReceiver::GetActionTable() { return AddOnTable; }

CMultiplayerKOTH::~CMultiplayerKOTH() { RemoveAddOn(); }

// Set-up ----------------------------------------------------------------------------------------------

void CMultiplayerKOTH::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  ReadRef(reader);
  ReadRef(reader);
  // The properties are positional: each read takes the next entry, so the order here has to match
  // the order in which they were stored.
  m_timeLimitButtonRef = ReadRef(reader);
  for (u32& text : m_playerTextRefs) text = ReadRef(reader);
  m_choiceWindowRef = ReadRef(reader);
  m_mapButtonRef = ReadRef(reader);
  if (owner) owner->SetHidden(true);
}

void CMultiplayerKOTH::OnInit() {
  CBaseWindow::OnInit();
  m_timeAdjustable = true;
  m_timeIndex = 5;
  m_pointsIndex = 5;
  if (ZEngineDataBase* database = EngineDataBase())
    database->GetSceneCom()->SetLongTyped("rMULTIPLAYERKOTH", s32(ZGEOM::RefOf(GetWindow())),
                                          COMTYPE_GEOMREF);
  // Drops an action map left from an earlier set-up; Open installs a new one when the window is
  // shown.
  RemoveAddOn();
  m_mapIndex = 0;
  ShowBackground("MultiPlayer");
  SetHelpGroup("HelpGroup10");
  // An integer, as the characters read it.
  CProfileStore::PutLong("Multiplayer", 0);
  CProfileStore::PutFlag("UseMultiTap", false);
}

// The add-on ------------------------------------------------------------------------------------------

bool CMultiplayerKOTH::UseGameController() {
  return SysInterface && SysInterface->GetDeviceFlag(DEVICEFLAG_CONTROLLER);
}

ZActionMap* CMultiplayerKOTH::AddOn() {
  ZInputActions* actions = EngineInputActions();
  // The kept pointer is only compared with what the input actions hold for this receiver, not
  // followed, because the map may already be gone. The action pointers belong to that map and are
  // cleared with it.
  if (m_addOn && (!actions || actions->FindActionMapByReceiver(&m_receiver) != m_addOn)) {
    m_addOn = nullptr;
    for (int p = 0; p < Players; ++p) m_joinActions[p] = m_leaveActions[p] = nullptr;
  }
  return m_addOn;
}

void CMultiplayerKOTH::InstallAddOn() {
  ZInputActions* actions = EngineInputActions();
  // A map that is still installed is kept, so showing the window twice does not add a second one.
  if (!actions || AddOn()) return;
  m_addOn = actions->AddActionMap(&m_receiver, AddOnName);
  for (int p = 1; p < Players; ++p) {
    // The table has two rows per controller player, join and then leave. For p = 2, player 3,
    // these are rows 2 and 3. Entry 0 of both arrays stays null, since player 1 has no such
    // actions, and the loops that read them start at 1.
    m_joinActions[p] = m_addOn->FindAction(AddOnTable[2 * (p - 1)].name);
    m_leaveActions[p] = m_addOn->FindAction(AddOnTable[2 * (p - 1) + 1].name);
  }
}

void CMultiplayerKOTH::RemoveAddOn() {
  // AddOn() is asked first, so a map the input actions no longer hold is forgotten instead of
  // released a second time.
  if (AddOn()) EngineInputActions()->ReleaseActionMap(m_addOn);
  m_addOn = nullptr;
  for (int p = 0; p < Players; ++p) m_joinActions[p] = m_leaveActions[p] = nullptr;
}

// Frames, messages, commands, keys --------------------------------------------------------------------

void CMultiplayerKOTH::OnFrameUpdate() {
  CBaseWindow::OnFrameUpdate();
  ZInputActions* actions = EngineInputActions();
  // AddOn() also validates the action pointers used below, so it has to run before the loop.
  if (!UseGameController() || !AddOn() || !actions) return;
  for (int p = 1; p < Players; ++p) {
    if (actions->IsActive(m_joinActions[p])) {
      Join(p);
      RefreshPlayers();
    }
    // Checked after the join, so a player whose two actions fire in the same frame ends up out.
    if (actions->IsActive(m_leaveActions[p])) {
      m_joined[p] = false;
      RefreshPlayers();
    }
  }
  const u32 mask = PresentPlayers();
  // Runs after the joins, so a join cannot outlast the frame when its controller is not connected.
  // Bit 0 is set in every mask, which keeps player 1 in.
  for (int p = 0; p < Players; ++p) {
    if (!((mask >> p) & 1u)) m_joined[p] = false;
  }
  // m_lastControllers starts at 0 and a mask has at least bit 0 set, so the first comparison also
  // repaints the slots.
  if (mask != m_lastControllers) {
    RefreshPlayers();
    m_lastControllers = mask;
  }
}

// Also used by Open to seat player 1. When four players join in turn, the counts before each are
// 0:0, 1:0, 1:1 and 2:1 (Westland first), which puts them on Westland, Eastland, Westland and
// Eastland.
void CMultiplayerKOTH::Join(int index) {
  if (m_joined[index]) {
    m_westland[index] = !m_westland[index];
    return;
  }
  int westland = 0, eastland = 0;
  // Counted before the newcomer is marked as joined; otherwise the team left over from an earlier
  // stay would be counted too.
  CountTeams(&westland, &eastland);
  m_joined[index] = true;
  m_westland[index] = eastland >= westland;
}

void CMultiplayerKOTH::CountTeams(int* westland, int* eastland) const {
  *westland = *eastland = 0;
  for (int p = 0; p < Players; ++p) {
    if (m_joined[p]) ++*(m_westland[p] ? westland : eastland);
  }
}

int CMultiplayerKOTH::OnMessage(u16 message, uword data) {
  // The test for 0 keeps message 0 from being taken for a map choice should the name's id come
  // back as 0.
  if (message != 0 && message == EngineMessageId("DataSelected")) {
    if (const s32* index = ZMsgRecord<s32>::From(data)) {
      m_mapIndex = *index;
      return 1;
    }
  }
  return CBaseWindow::OnMessage(message, data);
}

bool CMultiplayerKOTH::OnCommand(u32 id) {
  // Commands are dropped while the window is busy, so a second press cannot start the match or
  // change windows again during a transition.
  if (IsBusy()) return false;
  if (id == 2 || id == 4) {
    // The right key acts on the focused button, so one path serves both the time limit and the
    // map.
    OnKey(WINKEY_RIGHT);
  } else if (id == CommandStart) {
    StartGame();
  } else if (id == CommandChooseMap && m_mapIndex != MapCount) {
    // The current index goes to the choice window before the change to it is requested. The
    // request is made even when one of the two windows cannot be resolved.
    s32 index = m_mapIndex;
    ZMsgRecord<s32> record(&index);
    ZGEOM* window = GetWindow();
    if (ZGEOM* choice = ZGEOM::GeomOf(m_choiceWindowRef); window && choice)
      window->SendMessage(choice, EngineMessageId("DataSelected"), record.Data());
    RequestClose(m_choiceWindowRef);
  }
  return CBaseWindow::OnCommand(id);
}

bool CMultiplayerKOTH::OnKey(u32 key) {
  if (IsBusy()) return false;
  ZWINDOWS* system = GetWindowSystem();
  // 0 means that nothing has the focus. The tests below demand a focus other than 0, because a
  // button missing from the properties also has reference 0 and would otherwise match.
  const u32 focus = system ? ZGEOM::RefOf(system->GetFocus()) : 0;
  const bool sideways = key == WINKEY_LEFT || key == WINKEY_RIGHT;
  if (sideways && focus && focus == m_timeLimitButtonRef) {
    // When the time cannot be changed the key is still used up here, so it does not reach the base
    // window.
    if (m_timeAdjustable) {
      // The lower bound is 1 and the upper bound, 11, is exclusive: indices 1 to 10 stand for 3 to
      // 30 minutes. The map below counts from 0, so its bounds are 0 and MapCount.
      m_timeIndex = key == WINKEY_LEFT ? StepDown(1, m_timeIndex, TimeSteps + 1)
                                       : StepUp(1, m_timeIndex, TimeSteps + 1);
    }
    UpdateAmountButton();
    return true;
  }
  if (sideways && focus && focus == m_mapButtonRef) {
    m_mapIndex = key == WINKEY_LEFT ? StepDown(0, m_mapIndex, MapCount) : StepUp(0, m_mapIndex, MapCount);
    UpdateMapButton();
    return true;
  }
  return CBaseWindow::OnKey(key);
}

// Open and close --------------------------------------------------------------------------------------

bool CMultiplayerKOTH::Open(u32 id, bool show) {
  CBaseWindow::Open(id, show);
  if (show) {
    InstallAddOn();
    // Each showing starts with an empty list. Join(0) must follow the reset: on a player already
    // in, it would switch his team instead of seating him on Westland.
    for (bool& joined : m_joined) joined = false;
    Join(0);
    RefreshPlayers();
    SetPopBeforeNext(false);
  }
  UpdateAmountButton();
  UpdateMapButton();
  return false;
}

bool CMultiplayerKOTH::Close(u32 id, bool hide) {
  CBaseWindow::Close(id, hide);
  if (hide) RemoveAddOn();
  return false;
}

void CMultiplayerKOTH::RequestClose(u32 nextWindow) {
  ZWINDOWS* system = GetWindowSystem();
  // Only a plain close of the last window is redirected; a close that names a next window passes
  // through unchanged. Without a database the menu reference stays 0 and the base receives the
  // plain request. Open sets the pop flag back to false.
  if (system && system->GetWindowStack().size() == 1 && nextWindow == 0) {
    SetPopBeforeNext(true);
    s32 menu = 0;
    if (ZEngineDataBase* database = EngineDataBase())
      database->GetSceneCom()->GetLongValue("rGameMenu", &menu);
    nextWindow = u32(menu);
  }
  CBaseWindow::RequestClose(nextWindow);
}

void CMultiplayerKOTH::BuildHelpText(zstring* text) {
  SetHelpPrompt(text);
  auto append = [text](const char* key) {
    *text += " ";
    *text += LocalizedText(HelpSection, key);
  };
  if (GetCanPop()) append("ControlPromptBack");
  append("ControlPromptJoin");
  append("ControlPromptLeave");
}

// Texts -----------------------------------------------------------------------------------------------

void CMultiplayerKOTH::UpdateAmountButton() {
  char text[ButtonTextSize];
  const int written = snprintf(text, sizeof text, "%s: %i %s", LocalizedText(HelpSection, "TimeLimit"),
                               m_timeIndex * MinutesPerStep, LocalizedText(MultiplayerSection, "Minutes"));
  // snprintf returns the length the whole text needs, so a result of the buffer size or more means
  // it was cut. The button then keeps its previous text.
  if (written < 0 || size_t(written) >= sizeof text) {
    SysCom->SetSource(ZSRC)->Printf("%s", "CMultiplayerKOTH::UpdateAmountButton, Error formatting string.");
    return;
  }
  SetButtonText(m_timeLimitButtonRef, text);
}

void CMultiplayerKOTH::UpdateMapButton() {
  const char* label = LocalizedText(HelpSection, "Map");
  // An index from a "DataSelected" message is stored as it comes, so one outside the list shows
  // the first map's name instead of reading past the array.
  const bool known = m_mapIndex >= 0 && m_mapIndex < MapCount;
  const char* name = LocalizedText(MultiplayerSection, MapNames[known ? m_mapIndex : 0]);
  // At most 1021 characters pass. With the two of ": " and the terminator that makes 1024, exactly
  // ButtonTextSize.
  if (strlen(label) + strlen(name) >= MapTextLimit) return;
  char text[ButtonTextSize];
  if (snprintf(text, sizeof text, "%s: %s", label, name) < 0) return;
  SetButtonText(m_mapButtonRef, text);
}

void CMultiplayerKOTH::RefreshPlayers() {
  const u32 mask = PresentPlayers();
  for (int p = 1; p <= Players; ++p) {
    ZCHAROBJ* text = AsCharObj(ZGEOM::GeomOf(m_playerTextRefs[p - 1]));
    if (!text) continue;
    char line[ButtonTextSize];
    const char* player = LocalizedText(MultiplayerSection, "Player");
    // Presence is tested before the joined state, so a slot without its controller is dimmed even
    // if its player is still marked as joined.
    if (!((mask >> (p - 1)) & 1u)) {
      // Without its controller the slot shows only whose it is.
      snprintf(line, sizeof line, "%s %i", player, p);
      text->SetText(line);
      text->SetColorVec(Dim, Dim, Dim);
    } else if (m_joined[p - 1]) {
      const char* team = LocalizedText(MultiplayerSection, m_westland[p - 1] ? "Westland" : "Eastland");
      ZFormatFromData(line, sizeof line, LocalizedText(MultiplayerSection, "Ready"), {s32(p), team});
      text->SetText(line);
      text->SetColorVec(Bright, Bright, Bright);
    } else {
      snprintf(line, sizeof line, "%s %i %s", player, p, LocalizedText(MultiplayerSection, "Join"));
      text->SetText(line);
      text->SetColorVec(Dim, Dim, Dim);
    }
  }
}

// Start -----------------------------------------------------------------------------------------------

const char* CMultiplayerKOTH::LevelOfMap(int mapIndex) {
  // Index 0 is the first map and loads KH04; any index other than 1 or 2 ends there too.
  return mapIndex == 1 ? "KH02" : mapIndex == 2 ? "KH03" : "KH04";
}

void CMultiplayerKOTH::StartGame() {
  int westland = 0, eastland = 0;
  CountTeams(&westland, &eastland);
  // Also guarantees that neither team has more than three players, which WritePlayerValues relies
  // on for its skins and charisma.
  if (westland == 0 || eastland == 0) return;
  CProfileStore::PutLong("Multiplayer", 1);
  CProfileStore::PutLong("MP_NumberOfPlayers", westland + eastland);
  CProfileStore::PutFlag("UseMultiTap", m_useMultiTap);
  if (SysInterface) SysInterface->MultiplayerMode = 1;
  CProfileStore::PutLong("MP_KOTHGameType", m_timeAdjustable ? 1 : 0);
  if (m_timeAdjustable) {
    // The stored type follows the game type: index 5 gives 15.0 as a float in a time game, but 15
    // as an integer in a points game.
    GlobalCom.SetFloatTyped("MP_KOTHLimit", float(m_timeIndex) * float(MinutesPerStep), COMTYPE_FLOAT);
  } else {
    GlobalCom.SetLongTyped("MP_KOTHLimit", m_pointsIndex * MinutesPerStep, COMTYPE_LONG);
  }
  WritePlayerValues(westland, eastland);
  CProfileStore::PutLong("MP_Map", m_mapIndex);
  ZEngineDataBase::SetStartupParam(StartupParamMultiplayer);
  GoToLevel(LevelOfMap(m_mapIndex));
  CProfileStore::PutFlag("UseMultiTap", m_useMultiTap);
}

void CMultiplayerKOTH::WritePlayerValues(int westland, int eastland) {
  int slot = 0;
  int westSkin = 1, eastSkin = 4;
  for (int p = 0; p < Players; ++p) {
    const bool joined = m_joined[p];
    CProfileStore::PutFlag(PlayerValue(p, "Active").text, joined);
    // Joined players get consecutive slots, the others 3. With players 1, 2 and 4 in, the four
    // values are 0, 1, 3 and 2, so "Active" has to be read to tell an empty place from a fourth
    // player.
    CProfileStore::PutLong(PlayerValue(p, "Slot").text, joined ? slot++ : 3);
    CProfileStore::PutLong(PlayerValue(p, "Team").text, joined && !m_westland[p] ? Eastland : Westland);
    // Westland takes Hero1 to Hero3 and Eastland Hero4 to Hero6, so no two joined players share a
    // skin.
    const int skin = !joined ? 1 : m_westland[p] ? westSkin++ : eastSkin++;
    char text[32];
    snprintf(text, sizeof text, "Hero%d\\Ground", skin);
    GlobalCom.SetTextTyped(PlayerValue(p, "Skin").text, text, COMTYPE_STRING);
  }
  const bool loneAgainstThree = westland + eastland == Players && (westland == 1 || eastland == 1);
  const s32 base = loneAgainstThree ? LoneCharisma : BaseCharisma;
  for (int p = 0; p < Players; ++p) {
    if (!m_joined[p]) continue;
    // The division leaves no remainder: one against three gives 9 and 3 each, two against two 4
    // each, one against two 8 and 4 each. A joined player counts for his own team, so the divisor
    // is at least 1.
    CProfileStore::PutLong(PlayerValue(p, "Charisma").text, base / (m_westland[p] ? westland : eastland));
  }
}
