/*
 * Runs a split-screen team match: it settles the match values, divides the window among the
 * players, keeps clocks and limits, and answers the bunkers' and scripts' messages. The
 * constructor fills or converts the global values that OnStart and PostLoad later read to build
 * the views, so it has to run first. Each frame then moves the overview camera, steps the enabled
 * clocks, checks the enabled limit and opens the statistics. Messages change who holds the map and
 * which team's table lists a bunker. Team records are shared by clocks, limits and lookups, and
 * flags in the saved record keep end messages and time announcements from repeating.
 */
#include "LWBackground/mp_gamecontroller.h"

#include <cmath>
#include <cstdio>

#include "LWBackground/cprofilestore.h"
#include "LWBackground/mpobjectteam.h"
#include "LWBackground/teammember.h"
#include "LWBackground/zgameosd.h"
#include "LWBackground/zlwactor.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwhero.h"
#include "LWBackground/zonscreendisplay.h"
#include "engine/audio/soundengine/zdllsound.h"
#include "engine/camera/zcamera.h"
#include "engine/camera/zcameramaincameracontrol.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/drawing/zviewbase.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/system/zoptionnumber.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/system/zsysmem.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zrand.h"

// The level data names the class by its owner and short name.
using ZGEOM_MP_GameController = MP_GameController;
ZROUT_CLASSINFO(ZGEOM_MP_GameController, "MP_GameController", "ZGEOM", 0,
                EVENT_INIT | EVENT_START | EVENT_DEINIT | EVENT_FRAME | EVENT_MESSAGE);

namespace {

// A slot's rectangle in fractions of the window.
struct SlotRect {
  float x, y, w, h;
};

// Per player count 2-4, the rectangles of slots 0-3: two players share the screen top and bottom
// (slots 0, 1) or left and right (slots 2, 3); three and four players take quarters.
constexpr SlotRect SlotRects[3][MP_GameController::Players] = {
    {{0.0f, 0.0f, 1.0f, 0.5f}, {0.0f, 0.5f, 1.0f, 0.5f}, {0.0f, 0.0f, 0.5f, 1.0f}, {0.5f, 0.0f, 0.5f, 1.0f}},
    {{0.0f, 0.0f, 0.5f, 0.5f}, {0.0f, 0.5f, 0.5f, 0.5f}, {0.5f, 0.0f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}},
    {{0.0f, 0.0f, 0.5f, 0.5f}, {0.0f, 0.5f, 0.5f, 0.5f}, {0.5f, 0.0f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}},
};

// Also the base of the rectangle table: a count of 3 reads row 3 - 2 = 1.
constexpr s32 MinPlayers = 2;
constexpr s32 MaxPlayers = 4;
constexpr s32 DefaultPlayers = 2;
const char PlayerCountName[] = "MP_NumberOfPlayers";
// The player count as the user gives it among the options; the set-up window stores a number.
const ZOptionNumber PlayerCountOption(PlayerCountName, {double(MinPlayers), double(MaxPlayers)});
// The match's kind: 1 a time limit in minutes, 0 a points limit, as the set-up window stores them.
constexpr s32 TimeGame = 1;
const ZOptionNumber GameTypeOption("MP_KOTHGameType", {0.0, double(TimeGame)});
// The set-up window's limit, minutes or points: ten steps of three.
const char LimitName[] = "MP_KOTHLimit";
constexpr s32 DefaultLimit = 3;
const ZOptionNumber LimitOption(LimitName, {0.0, 30.0});
// The player count whose slot 3 is the spare quarter.
constexpr s32 SparePlayerCount = 3;
// In the three-player row this is the bottom right quarter, which shows the overview camera
// instead of a player.
constexpr s32 SpareSlot = 3;

// Player n's scene names.
constexpr const char* CameraNames[] = {"MainCamera", "MainCamera2", "MainCamera3", "MainCamera4"};
constexpr const char* ContentNames[] = {"Group0Content", "Group1Content", "Group2Content", "Group3Content"};
constexpr const char* HeroNames[] = {"Hero0", "Hero1", "Hero2", "Hero3"};
constexpr const char* DisplayNames[] = {"ObjectDrawOSD", "ObjectDrawOSD2", "ObjectDrawOSD3",
                                        "ObjectDrawOSD4"};

// The match defaults, declared in the global values while "Multiplayer" is not yet set.
constexpr bool DefaultActive[] = {true, true, false, false};
// Entry n belongs to player n, so the default match puts player 0 on team 3 and player 1 on team
// 4; the other two entries belong to inactive players.
constexpr s32 DefaultTeam[] = {3, 4, 4, 4};
constexpr const char* DefaultSkin[] = {"Hero1\\Ground", "Hero4\\Ground", "Hero5\\Ground", "Hero6\\Ground"};
constexpr s32 DefaultCharisma[] = {8, 4, 4, 0};

// "<prefix><n><suffix>", as the players' global values are named ("MP_Player0Slot").
struct PlayerValue {
  // The text lives inside the object. A temporary lasts until the end of the full expression, so
  // its text may be passed straight to a call but not kept in a pointer.
  PlayerValue(int n, const char* suffix) { snprintf(text, sizeof text, "MP_Player%d%s", n, suffix); }
  char text[32];
};

u16 Message(const char* name) {
  ZEngineDataBase* database = EngineDataBase();
  return database ? database->RegisterMessageName(name, 0, ZSRC) : 0;
}

// A published object of the scene; null when the name resolves to nothing.
ZGEOM* Named(const char* name) { return ZLWGameData::FindNamed(name); }

// Without the system interface a frame takes no time, so every clock stands still.
float FrameSeconds() { return SysInterface ? SysInterface->GetTimeDelta() : 0.0f; }

// The whole seconds of a time, truncated toward zero; -1 for a time no integer holds.
s32 WholeSeconds(float seconds) { return std::fabs(seconds) < 1.0e9f ? s32(seconds) : -1; }

// A null geom, a geom of another class and a character without a team all give -1, which GetTeam
// turns into null.
s32 TeamIdOf(ZGEOM* geom) {
  TeamMember* member = nullptr;
  if (auto* actor = dynamic_cast<ZLWActor*>(geom))
    member = actor->GetTeam();
  else if (auto* hero = dynamic_cast<ZLWHERO*>(geom))
    member = hero->GetTeam();
  return member ? member->GetTeamId() : -1;
}

}  // namespace

// Construction -----------------------------------------------------------------------------------------

MP_GameController::MP_GameController() {
  if (ZLWGameData* data = ZLWGameData::Get()) data->multiplayerController = this;
  // Read before DeclareDefaults can run, because that sets the value to 1 and would make a default
  // match look like a given one.
  const bool multiplayer = CProfileStore::GetLong("Multiplayer", 0) != 0;
  if (SysInterface) SysInterface->MultiplayerMode = 1;
  if (multiplayer) {
    TakeGivenMatch();
  } else {
    DeclareDefaults();
  }
  // Read after either branch, so the field gets the declared default of 1 or the option that was
  // just converted.
  m_iGameType = CProfileStore::GetLong("MP_KOTHGameType", 0);
  RegisterMessages();
  Publish();
  // The tables are made once here, and OnInit leaves them alone. TakeBunker and the save code use
  // them without a null test, so they must exist for the controller's whole life.
  for (auto& table : m_pSpawnLists) table = std::make_unique<REFTAB>(4, 0);
}

MP_GameController::~MP_GameController() {
  // The game data has held this object's address since the constructor, so it is told before the
  // object is gone.
  if (ZLWGameData* data = ZLWGameData::Get()) data->Forget(this);
}

void MP_GameController::DeclareDefaults() {
  // "Multiplayer" is an integer: the engine's characters read it as one.
  CProfileStore::PutLong("Multiplayer", 1);
  CProfileStore::PutLong(PlayerCountName, DefaultPlayers);
  // Inactive players get values too, because SetUpPlayer reads the active flag and the slot of all
  // four.
  for (int n = 0; n < Players; ++n) {
    CProfileStore::PutFlag(PlayerValue(n, "Active").text, DefaultActive[n]);
    CProfileStore::PutLong(PlayerValue(n, "Slot").text, n);
    CProfileStore::PutLong(PlayerValue(n, "Team").text, DefaultTeam[n]);
    GlobalCom.SetTextTyped(PlayerValue(n, "Skin").text, DefaultSkin[n], COMTYPE_STRING);
    CProfileStore::PutLong(PlayerValue(n, "Charisma").text, DefaultCharisma[n]);
  }
  CProfileStore::PutLong("MP_Map", 0);
  CProfileStore::PutLong("MP_KOTHGameType", 1);
  // Stored as a float because the game type declared just above is a time limit: three minutes.
  GlobalCom.SetFloatTyped(LimitName, float(DefaultLimit), COMTYPE_FLOAT);
}

// A count given as an option is read through its range before the arena starts: one the screen
// cannot be split for is said, and the match is for the default two players.
void MP_GameController::TakeGivenMatch() {
  CProfileStore::TakeGivenLong(PlayerCountOption, DefaultPlayers);
  const s32 gameType = CProfileStore::TakeGivenLong(GameTypeOption, 0);
  CComRecord* record = GlobalCom.Find(LimitName, 0);
  // Only text needs converting. A limit that is missing or already stored as a number stays as it
  // is.
  if (!record || record->Type()->id != COMTYPE_STRING) return;
  // Stored as the set-up window stores it: minutes as a float, points as an integer.
  const char* text = reinterpret_cast<const char*>(record->Data());
  // The text pointer looks into the record itself, so the limit is parsed into a local variable
  // before the same name is stored again with a numeric type.
  if (gameType == TimeGame) {
    float minutes = float(DefaultLimit);
    LimitOption.Take(text, &minutes);
    GlobalCom.SetFloatTyped(LimitName, minutes, COMTYPE_FLOAT);
  } else {
    s32 points = DefaultLimit;
    LimitOption.Take(text, &points);
    GlobalCom.SetLongTyped(LimitName, points, COMTYPE_LONG);
  }
}

void MP_GameController::RegisterMessages() {
  m_msgReturnRef = Message("ReturnRefToCaller");
  m_msgMapControl = Message("MSG_MP_MAPCONTROL");
  m_msgTimeEnd = Message("MSG_MP_TIMEREND");
  m_msgPoint = Message("MSG_MP_POINT");
  m_msgKill = Message("MSG_MP_KILL");
  m_msgBunkerControl = Message("MSG_MP_BUNKERCONTROL");
  m_msgSpawn = Message("MSG_MP_SPAWN");
  m_msgRequestSpawn = Message("MSG_MP_REQUESTSPAWN");
  m_msgPointKillEnd = Message("MSG_MP_POINTKILLEND");
}

// Stores this object's memory reference under the published name in the scene's values. It is the
// same number that the ReturnRefToCaller message answers, and FromHandle turns it back into a
// pointer.
void MP_GameController::Publish() {
  ZEngineDataBase* database = EngineDataBase();
  if (database && SysMem)
    database->GetSceneCom()->SetLongTyped(PublishedName, s32(SysMem->RefOf(this)), COMTYPE_REF);
}

MP_GameController* MP_GameController::FromHandle(u32 handle) {
  void* block = SysMem && handle ? SysMem->RefToPointer(handle) : nullptr;
  ZLWGameData* data = ZLWGameData::Get();
  // The block is only compared by address with the registered controller and never cast, so a
  // handle to some other block gives null instead of a wrongly typed object.
  return block && data && block == data->multiplayerController ? data->multiplayerController : nullptr;
}

ZMatchClock* ZMatchClock::FromHandle(u32 handle) { return MP_GameController::FromHandle(handle); }

// The reads must keep this order, since each one takes the next property from the level data.
void MP_GameController::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  (void)owner;
  m_fSwitchTime = float(reader->GetFloat());
  m_rCamPositions = u32(reader->GetInt());
  m_rSpareRef = u32(reader->GetInt());
}

void MP_GameController::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  auto* source = dynamic_cast<MP_GameController*>(other);
  if (!source) return;
  // Beyond the base class's copy, only the three level properties are taken over; clocks, scores
  // and spawn tables are not copied from the source.
  m_fSwitchTime = source->m_fSwitchTime;
  m_rCamPositions = source->m_rCamPositions;
  m_rSpareRef = source->m_rSpareRef;
}

// Stops both clocks and both limits and clears the end-message flags, so a match begins idle until
// the setters below turn something on. The flags for spoken times are cleared in OnStart instead.
void MP_GameController::OnInit() {
  m_fTeamTime = m_fMatchTime = 0.0f;
  m_iLimit = 0;
  m_bTeamTimers = m_bMatchTimer = m_bPointsLimit = m_bKillsLimit = 0;
  m_bShowStats = m_bStatsShown = 0;
  m_bTimeEndSent = m_bLimitEndSent = 0;
  for (MPTeamRecord& team : m_Teams) {
    team.bControlsMap = 0;
    team.iPoints = team.iKills = team.iTally = 0;
    team.fTimeLeft = 0.0f;
  }
  for (MPPlayerRecord& player : m_Players) player = {};
  // The references are resolved at each use; one that names nothing counts as missing.
  if (!ZGEOM::GeomOf(m_rCamPositions)) m_rCamPositions = 0;
  if (!ZGEOM::GeomOf(m_rSpareRef)) m_rSpareRef = 0;
}

// Saved games ----------------------------------------------------------------------------------------

template <class Visit>
void MP_GameController::VisitMatch(Visit&& visit) {
  // Saving and loading both walk the fields through this one function, so its order and types are
  // the record's layout. Adding, moving or retyping a field changes both sides together, but
  // records already saved under the same tag no longer fit.
  visit(m_fTeamTime), visit(m_fMatchTime), visit(m_iLimit);
  for (u8* flag :
       {&m_bTeamTimers, &m_bMatchTimer, &m_bPointsLimit, &m_bKillsLimit, &m_bShowStats, &m_bStatsShown,
        &m_bSaid1Min, &m_bSaid30Sec, &m_bSaidCountdown, &m_bTimeEndSent, &m_bLimitEndSent})
    visit(*flag);
  for (MPTeamRecord& team : m_Teams) {
    visit(team.bControlsMap), visit(team.bReachedLimit), visit(team.iPoints), visit(team.iKills);
    visit(team.iTally), visit(team.fTimeLeft);
  }
  for (MPPlayerRecord& player : m_Players)
    visit(player.iScore), visit(player.iTally1), visit(player.iTally2), visit(player.iTally3);
  visit(m_fSwitchTimer), visit(m_iCamIndex);
}

bool MP_GameController::SaveState(ZSaveGame* writer) {
  if (!ZRoutineBase::SaveState(writer)) return false;
  // The tag marks that match data follows; LoadState looks for it before it reads anything of its
  // own.
  writer->Write(SavedMatchTag);
  VisitMatch([writer](auto& field) { writer->Write(field); });
  for (auto& table : m_pSpawnLists) writer->WriteRefTabRefs(table.get());
  return true;
}

bool MP_GameController::LoadState(ZLoadGame* reader) {
  if (!ZRoutineBase::LoadState(reader)) return false;
  u32 tag = 0;
  // Peeking leaves the word in the stream. A record without the tag therefore loads successfully
  // with nothing consumed, and the match keeps the state it had.
  if (!reader->PeekWord(&tag) || tag != SavedMatchTag) return true;
  reader->Read(&tag);
  VisitMatch([reader](auto& field) { reader->Read(&field); });
  for (auto& table : m_pSpawnLists) reader->ReadRefTabRefs(table.get());
  // Failure is checked once, after all reads, so fields and tables may already be overwritten when
  // this returns false.
  return !reader->HasFailed();
}

// The split screen ---------------------------------------------------------------------------------

void MP_GameController::OnStart() {
  // With a refused player count the start ends here, without the opening announcement.
  if (!SplitScreen(true)) return;
  Announce(AnnounceStartup);
  m_bSaid1Min = m_bSaid30Sec = m_bSaidCountdown = 0;
}

void MP_GameController::PostLoad(int pass) {
  // Views are rebuilt in the first pass only. No opening announcement is made, and the flags for
  // spoken times keep their loaded values.
  if (pass == 0) SplitScreen(false);
}

bool MP_GameController::SplitScreen(bool levelStart) {
  ZRenderDraw* window = ZRenderDraw::GetRenderWindow(1);
  // A missing value reads as 0, which the range test below refuses.
  const s32 playerCount = CProfileStore::GetLong(PlayerCountName, 0);
  if (auto* sound = dynamic_cast<ZDllSound*>(EngineSoundModule())) sound->SetExtraListeners(true);
  // This test also guards the rectangle table: counts 2 to 4 select rows 0 to 2, and any other
  // count would index outside it.
  if (playerCount < MinPlayers || playerCount > MaxPlayers) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: MP_GameController: %d players cannot share the screen\n",
                                    int(playerCount));
    CallFatalErrorHook();
    // Reached if the hook returns; no view has been touched yet.
    return false;
  }
  if (window) {
    // At the level's start its own view gives way to one view per player. A restored scene has no
    // view yet, and the root geoms the save holds came after that start: they stay.
    if (levelStart) {
      // View 0 goes first because SetUpEndScreen creates a view under that number again further
      // down.
      if (ZViewBase* first = window->GetView(0)) window->RemoveView(first);
      window->ClearRootGeoms();
    }
    for (int n = 0; n < Players; ++n) SetUpPlayer(window, n, playerCount);
    SetUpEndScreen(window);
  }
  // Has to follow the player loop, which is where the overview camera's reference is set.
  ShowOverviewPosition(PositionList(), m_iCamIndex);
  return true;
}

void MP_GameController::SetUpPlayer(ZRenderDraw* window, int n, s32 playerCount) {
  const bool active = CProfileStore::GetFlag(PlayerValue(n, "Active").text);
  const s32 slot = CProfileStore::GetLong(PlayerValue(n, "Slot").text, 0);
  // The spare quarter needs both a three-player match and a player record in slot 3. That player
  // is normally inactive, yet its camera still gets a view, while its hero is deactivated below.
  const bool spare = slot == SpareSlot && playerCount == SparePlayerCount;
  auto* sound = dynamic_cast<ZDllSound*>(EngineSoundModule());
  if (auto* camera = dynamic_cast<ZCAMERA*>(Named(CameraNames[n]))) {
    if (active || spare) {
      ShowPlayerView(window, n, camera, slot, spare, playerCount);
      // The overview is no player's ear, so its listener is cleared while active players get one
      // tied to their camera and hero.
      if (sound && spare) sound->ClearExtraListener(n);
      if (sound && !spare) sound->SetExtraListener(n, camera, Named(HeroNames[n]));
    } else {
      camera->DisableRendering();
      if (sound) sound->ClearExtraListener(n);
    }
  }
  // The player's own level content goes with an absent player.
  if (ZGEOM* content = Named(ContentNames[n]); content && !active) content->Deactivate();
  if (ZGEOM* hero = Named(HeroNames[n])) {
    // The display itself, as it published itself: the player's HUD binds to it only once its hero
    // has started, after the match's start, and would leave the spare quarter drawing its HUD. Where
    // the scene's object of that name is no display, the one its HUD draws through.
    ZGEOM* published = Named(DisplayNames[n]);
    auto* display = dynamic_cast<ZOnScreenDisplay*>(published);
    if (!display && published) {
      ZLWGameData* data = ZLWGameData::Get();
      ZGameOSD* hud = data ? data->GetGameOSD(n) : nullptr;
      display = hud ? hud->GetDisplay() : nullptr;
    }
    // Independent of the next test: an inactive player in the spare quarter has its counters
    // switched off and its hero deactivated.
    if (spare && display) display->SetMode(DisplayCountersOff);
    if (!active) hero->Deactivate();
  }
}

void MP_GameController::ShowPlayerView(ZRenderDraw* window, int n, ZCAMERA* camera, s32 slot, bool spare,
                                       s32 playerCount) {
  // The slot comes from a global value and indexes four rectangles, so it is checked before use.
  if (slot < 0 || slot >= Players) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: MP_GameController: %s has slot %d; it gets no view\n",
                                    camera->GetShownName(), int(slot));
    return;
  }
  auto* control = dynamic_cast<ZCAMERA_MainCameraControl*>(camera->FindEvent("MainCameraControl"));
  if (spare) {
    // The reference is not in the saved record; a loaded game gets it again when PostLoad splits
    // the screen.
    m_rOverviewCam = ZGEOM::RefOf(camera);
    if (control) control->SetFollowGeom(0);
  }
  const SlotRect& rect = SlotRects[playerCount - MinPlayers][slot];
  const int w = window->GetWidth(), h = window->GetHeight();
  // Right and bottom are edges, not sizes. In a 640 by 480 window, slot 3 of three players gives
  // 320, 240, 640, 480. Neighbours compute their shared edge from the same fraction, so truncation
  // leaves no gap: at height 481 the upper half ends and the lower half starts at 240.
  const ZViewport viewport{s32(float(w) * rect.x), s32(float(h) * rect.y), s32(float(w) * (rect.x + rect.w)),
                           s32(float(h) * (rect.y + rect.h))};
  SysCom->SetSource(ZSRC)->Printf("Slot: %d, SViewPort %d,%d,%d,%d\n", int(slot), int(viewport.left),
                                  int(viewport.top), int(viewport.right), int(viewport.bottom));
  // The camera's control applies the main flag every frame from its request.
  if (control) control->SetMainFlagRequest(true);
  // Set directly as well, so the flag also holds for a camera without a control.
  camera->SetCameraFlags(CAMFLAG_MAINCAMERA, CAMFLAG_MAINCAMERA);
  // Players use views 1 to 4, which leaves 0 to the end screen.
  if (ZViewBase* view = window->CreateView(n + 1)) {
    view->AddCamera(camera);
    view->SetViewport(viewport);
  }
}

void MP_GameController::SetUpEndScreen(ZRenderDraw* window) {
  auto* camera = dynamic_cast<ZCAMERA*>(Named("EndScreenCam"));
  if (!camera) {
    SysCom->SetSource(ZSRC)->Printf(
        "WARNING: MP_GameController: no EndScreenCam; the end screen has no view\n");
    return;
  }
  if (ZViewBase* view = window->CreateView(0)) {
    view->SetViewport({0, 0, window->GetWidth(), window->GetHeight()});
    view->AddCamera(camera);
  }
  if (auto* parent = dynamic_cast<ZGROUP*>(camera->GetParent()))
    parent->ModifyGroupFlags(EndScreenGroupFlag, 0);
}

// The overview camera --------------------------------------------------------------------------------

ZCAMERA* MP_GameController::GetOverviewCamera() const {
  // Resolved at each call, so a camera that no longer exists gives null and the overview code does
  // nothing.
  return dynamic_cast<ZCAMERA*>(ZGEOM::GeomOf(m_rOverviewCam));
}

ZCAMERA_MainCameraControl* MP_GameController::OverviewControl() const {
  ZCAMERA* camera = GetOverviewCamera();
  return camera ? dynamic_cast<ZCAMERA_MainCameraControl*>(camera->FindEvent("MainCameraControl")) : nullptr;
}

ZLIST* MP_GameController::PositionList() const {
  return dynamic_cast<ZLIST*>(ZGEOM::GeomOf(m_rCamPositions));
}

// The list holds pairs, a place followed by the point to look at: position k uses members 2k and
// 2k + 1, so k = 3 reads members 6 and 7. An index past the list or an unresolved member leaves
// the camera where it is.
void MP_GameController::ShowOverviewPosition(ZLIST* list, s32 k) {
  ZCAMERA* camera = GetOverviewCamera();
  if (!camera || !list || k < 0) return;
  const int count = list->GetMemberCount();
  if (2 * k >= count) return;
  ZCAMERA_MainCameraControl* control = OverviewControl();
  if (control) control->SetFollowGeom(0);
  // An odd list ends in a place without a target. With 7 members, k = 3 passes the test above,
  // since 6 is below 7, but fails here, since 7 is not.
  ZGEOM* place = 2 * k + 1 < count ? ZGEOM::GeomOf(list->GetMember(2 * k)) : nullptr;
  ZGEOM* target = place ? ZGEOM::GeomOf(list->GetMember(2 * k + 1)) : nullptr;
  if (!place || !target) return;
  // The members give world positions while the camera is set in its parent's frame, hence the
  // conversion. The position is set before LookAt because the viewing direction depends on it.
  camera->SetPos(camera->WorldToParentPoint(WorldPositionOf(place)));
  camera->LookAt(camera->WorldToParentPoint(WorldPositionOf(target)));
  // The control copies the camera it shows into the overview camera every frame: that camera takes
  // the place too. Without one the overview camera keeps it itself.
  ZMat3 mat;
  ZVec3 pos;
  // Read back after the move, since the shown camera below is given the finished world frame.
  camera->GetWorldMatPos(&mat, &pos);
  auto* shown = control ? dynamic_cast<ZCAMERA*>(ZGEOM::GeomOf(control->GetCurrentCameraRef())) : nullptr;
  if (!shown || shown == camera)
    shown = camera;
  else
    shown->SetRootTM(mat, pos);
  shown->SetFov(OverviewFovDegrees);
}

void MP_GameController::MoveOverviewCamera(float dt) {
  // Without an overview camera the switch timer does not advance either.
  if (!GetOverviewCamera()) return;
  ZLIST* list = PositionList();
  if (list) {
    m_fSwitchTimer += dt;
    if (m_fSwitchTimer > m_fSwitchTime) {
      const s32 pairs = list->GetMemberCount() / 2;
      // Halving drops an unpaired last member: 7 members give 3 pairs and indices 0 to 2. The test
      // keeps the remainder from dividing by zero, and the same position may be drawn twice
      // running.
      if (pairs > 0) m_iCamIndex = CRand() % pairs;
      m_fSwitchTimer = 0.0f;
    }
  }
  // Applied every frame, not only after a switch, so the camera follows places and targets that
  // move.
  ShowOverviewPosition(list, m_iCamIndex);
}

// The frame ------------------------------------------------------------------------------------------

void MP_GameController::OnFrameUpdate() {
  const float dt = FrameSeconds();
  MoveOverviewCamera(dt);
  // The clocks run before the limits, so when both end in one frame the time message goes out
  // first.
  if (m_bTeamTimers) RunTeamTimers(dt);
  if (m_bMatchTimer) RunMatchTimer(dt);
  if (m_bPointsLimit) CheckLimit(false);
  if (m_bKillsLimit) CheckLimit(true);
  if (m_bShowStats && !m_bStatsShown) OpenStats();
}

void MP_GameController::RunTeamTimers(float dt) {
  for (MPTeamRecord& team : m_Teams) {
    // With 60 seconds of team time and 30 left, a team needs 90 seconds to refill. The last step
    // may pass the full time slightly; the next frame sets it back to exactly that value.
    if (!team.bControlsMap) {
      // A team without the map refills at a third of real time.
      if (team.fTimeLeft < m_fTeamTime)
        team.fTimeLeft += dt * 0.33333334f;
      else
        team.fTimeLeft = m_fTeamTime;
      continue;
    }
    team.fTimeLeft -= dt;
    AnnounceTime(team.fTimeLeft);
    if (team.fTimeLeft <= 0.0f) {
      team.fTimeLeft = 0.0f;
      // The match clock uses the same flag, so one time-end message is sent whichever clock runs
      // out first. Its data tells them apart: 1 for a team's clock, 0 for the match clock.
      if (!m_bTimeEndSent) {
        m_bTimeEndSent = 1;
        TellScript(m_msgTimeEnd, 1);
      }
    }
  }
}

void MP_GameController::RunMatchTimer(float dt) {
  m_fMatchTime -= dt;
  // The clock is held at zero, so it drops below zero again in each later frame that takes time;
  // the flag keeps the message from repeating.
  if (m_fMatchTime < 0.0f) {
    m_fMatchTime = 0.0f;
    if (!m_bTimeEndSent) {
      m_bTimeEndSent = 1;
      TellScript(m_msgTimeEnd, 0);
    }
  }
  AnnounceTime(m_fMatchTime);
}

void MP_GameController::CheckLimit(bool kills) {
  bool reached = false;
  for (MPTeamRecord& team : m_Teams) {
    // The loop does not stop at the first hit, so teams that reach the limit in the same frame are
    // all marked. A limit of 0 is reached by a team with no points.
    if ((kills ? team.iKills : team.iPoints) < m_iLimit) continue;
    team.bReachedLimit = 1;
    reached = true;
  }
  // The message goes out once per match, but teams that get there later are still marked above.
  if (!reached || m_bLimitEndSent) return;
  m_bLimitEndSent = 1;
  TellScript(m_msgPointKillEnd, kills ? 1 : 0);
}

void MP_GameController::OpenStats() {
  // Pausing comes before the window message, and happens even if no window is found.
  if (ZEngineDataBase* database = EngineDataBase()) database->SetPaused(true);
  // Opened once: a window that is missing is not asked for again.
  m_bStatsShown = 1;
  if (ZGEOM* own = GetAttachedGeom())
    own->SendMessage(Named("rMULTIPLAYERSTAT"), Message("Msg_OpenWindow"), 0);
}

void MP_GameController::AnnounceTime(float seconds) {
  // Truncation makes each call a window of one second: 60.9 and 60.0 both count as 60. A clock
  // that starts at 45 seconds never gives the one-minute call. The flags are shared by all team
  // clocks and the match clock, so each call is spoken once, for whichever gets there first.
  const s32 whole = WholeSeconds(seconds);
  if (whole == 60 && !m_bSaid1Min) {
    m_bSaid1Min = 1;
    Announce(Announce1Min);
  } else if (whole == 30 && !m_bSaid30Sec) {
    m_bSaid30Sec = 1;
    Announce(Announce30Sec);
  } else if (whole == 5 && !m_bSaidCountdown) {
    m_bSaidCountdown = 1;
    Announce(AnnounceCountdown);
  }
}

void MP_GameController::Announce(s32 index) {
  ZLWGameData* data = ZLWGameData::Get();
  // The first player's HUD speaks for the whole shared screen; without it the announcement is
  // dropped.
  if (ZGameOSD* hud = data ? data->GetGameOSD(0) : nullptr) hud->PlayAnnouncer(index);
}

void MP_GameController::TellScript(u16 message, uword data) {
  // The controller's own geom is both sender and receiver, so what is attached there can react; a
  // detached controller sends nothing.
  if (ZGEOM* own = GetAttachedGeom()) own->SendMessage(own, message, data);
}

// Messages -------------------------------------------------------------------------------------------

int MP_GameController::OnMessage(u16 message, uword data) {
  // Message returns 0 when there is no database, so dropping 0 here keeps an unregistered id from
  // matching.
  if (message == 0) return 0;
  if (message == m_msgReturnRef) {
    if (u32* word = ZMsgRecord<u32>::From(data)) *word = SysMem ? SysMem->RefOf(this) : 0;
  } else if (message == m_msgMapControl) {
    TakeMapControl(ZMsgRecord<MPObjectTeam>::From(data));
  } else if (message == m_msgBunkerControl) {
    TakeBunker(ZMsgRecord<MPObjectTeam>::From(data));
  } else if (message == m_msgRequestSpawn) {
    // The raw data goes along with the decoded record because the bunker is sent the same data
    // unchanged.
    RequestSpawn(ZMsgRecord<MPObjectTeam>::From(data), data);
  }
  return 0;
}

void MP_GameController::TakeMapControl(const MPObjectTeam* record) {
  // Cleared before the record is examined, so a missing record or an unknown team leaves the map
  // with nobody.
  for (MPTeamRecord& team : m_Teams) team.bControlsMap = 0;
  MPTeamRecord* holder = record ? GetTeam(record->team) : nullptr;
  if (!holder) return;
  holder->bControlsMap = 1;
  // Only the first two teams have a spoken line; the others take the map silently.
  if (record->team == FirstTeam) Announce(AnnounceFlagWestland);
  if (record->team == FirstTeam + 1) Announce(AnnounceFlagEastland);
}

void MP_GameController::TakeBunker(const MPObjectTeam* record) {
  if (!record) return;
  // A bunker is in one table at most.
  for (auto& table : m_pSpawnLists) table->TryRemove(record->ref);
  if (REFTAB* table = GetTeamSpawnList(record->team)) table->Add(record->ref);
  Announce(AnnounceBunkerTakeover);
}

void MP_GameController::RequestSpawn(const MPObjectTeam* record, uword data) {
  REFTAB* table = record ? GetTeamSpawnList(record->team) : nullptr;
  // A spawn is passed on only if the asking team's own table lists the bunker, so a team cannot
  // spawn at one it does not hold.
  if (!table || table->GetCount() == 0 || !table->Contains(record->ref)) return;
  if (ZGEOM* own = GetAttachedGeom()) own->SendMessage(ZGEOM::GeomOf(record->ref), m_msgSpawn, data);
}

// Lookups and the script interface's settings -----------------------------------------------------

MPPlayerRecord* MP_GameController::GetPlayerRecord(s32 player) {
  // Players count from 1 here, unlike the global value names, which count from 0: player 1 is
  // element 0.
  return player >= 1 && player <= Players ? &m_Players[player - 1] : nullptr;
}

MPPlayerRecord* MP_GameController::GetPlayerScore(ZGEOM* geom) {
  auto* hero = dynamic_cast<ZLWHERO*>(geom);
  return hero ? GetPlayerRecord(hero->GetPlayerNumber()) : nullptr;
}

MPTeamRecord* MP_GameController::GetTeam(s32 team) {
  // Ids start at FirstTeam, so the range test also turns the -1 of a character without a team into
  // null.
  return team >= FirstTeam && team < FirstTeam + Teams ? &m_Teams[team - FirstTeam] : nullptr;
}

REFTAB* MP_GameController::GetTeamSpawnList(s32 team) {
  // The controller keeps ownership of the table; callers must not delete it.
  return team >= FirstTeam && team < FirstTeam + Teams ? m_pSpawnLists[team - FirstTeam].get() : nullptr;
}

MPTeamRecord* MP_GameController::GetTeamOf(u32 ref) { return GetTeam(TeamIdOf(ZGEOM::GeomOf(ref))); }

MPTeamRecord* MP_GameController::GetHeroTeam(ZLWHERO* hero) { return GetTeam(TeamIdOf(hero)); }

bool MP_GameController::GetHeroTeamState(ZLWHERO* hero, TeamState* state) {
  const MPTeamRecord* team = GetHeroTeam(hero);
  // On false the caller's state is left unwritten.
  if (!team) return false;
  state->timeLeft = team->fTimeLeft;
  state->controlsMap = team->bControlsMap != 0;
  state->points = team->iPoints;
  return true;
}

void MP_GameController::SetTeamTime(float seconds) {
  // Written as a negation so that a NaN is refused along with negative times.
  if (!(seconds >= 0.0f)) return;
  m_fTeamTime = seconds;
  // Every team's clock is set to the full time at once, including one that is partly used.
  for (MPTeamRecord& team : m_Teams) team.fTimeLeft = seconds;
}

void MP_GameController::SetMatchTime(float seconds) {
  // Sets the clock without starting it; SetTimers does that.
  if (seconds >= 0.0f) m_fMatchTime = seconds;
}

void MP_GameController::SetTimers(bool teamTimers, bool matchTimer) {
  m_bTeamTimers = teamTimers ? 1 : 0;
  m_bMatchTimer = matchTimer ? 1 : 0;
}

// One limit value serves both kinds, so turning one on turns the other off. A negative argument
// means no change, and kills win when both are given: (10, -1) sets 10 points, (10, 5) sets 5
// kills.
void MP_GameController::SetLimit(s32 points, s32 kills) {
  if (points >= 0) {
    m_iLimit = points;
    m_bPointsLimit = 1;
    m_bKillsLimit = 0;
  }
  if (kills >= 0) {
    m_iLimit = kills;
    m_bKillsLimit = 1;
    m_bPointsLimit = 0;
  }
}

void MP_GameController::SetControlsMap(s32 team, bool on) {
  // Unlike TakeMapControl, this leaves the other teams' flags alone and announces nothing, so
  // several teams can hold the map at once.
  if (MPTeamRecord* record = GetTeam(team)) record->bControlsMap = on ? 1 : 0;
}
