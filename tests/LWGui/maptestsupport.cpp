/*
 * Builds the level, the map scene and the windows that a map test works on, and reads back what
 * they show. The constructor connects the console, configuration and game data to the engine.
 * BuildLevel then makes the controller, display and hero, and BuildMap makes the camera groups.
 * Elements are handed over by name: Publish stores a reference in the scene's values, not a
 * pointer. FrameStep moves the engine clock and runs the frame list. IconKinds reads the display,
 * so it needs BuildLevel first.
 */
#include "tests/LWGui/maptestsupport.h"

#include "LWBackground/zdefaultactiontables.h"
#include "engine/camera/zcamera.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/system/zactionmap.h"
#include "engine/system/zinputactions.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dblkwriter.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zmalloc.h"
#include "engine/zwindows/zlineobj.h"
#include "tests/LWGui/routinetestsupport.h"

// The type id has to differ from that of every other registered class in the suite; the option
// window tests use the next one, 0x107F82.
ZGEOM_CLASSINFO(MapButton, "ZCONTROL", 0x107F81, 0);
ZROUT_CLASSINFO(ZWINDOW_MapProbe, "MapProbe", "ZWINDOW", 1, 33);

// Message ids are looked up by name on each call. Zero is dropped first, so it cannot match a
// lookup that gives zero.
int ZWINDOW_MapProbe::OnMessage(u16 message, uword data) {
  if (message == 0) return 0;
  if (message == EngineMessageId("Msg_SetMap")) {
    // The code travels as a record behind the data word; a message without one is still recorded,
    // as "SetMap ?".
    const char* code = ZMsgRecord<const char>::From(data);
    heard.push_back(std::string("SetMap ") + (code ? code : "?"));
  } else if (message == EngineMessageId("Msg_Brief")) {
    heard.push_back("Brief");
  }
  return 0;
}

bool PressPlayerUse() {
  ZInputActions* actions = EngineInputActions();
  if (!actions) return false;
  const char* name = ZDefaultActionTables::MapName(ZDefaultActionTables::SinglePlayer);
  ZActionMap* map = actions->FindActionMap(name);
  // A map made here is searched like one that was found, so the result is still false if it holds
  // no "TapUse".
  if (!map)
    map = actions->AddActionMap(ZDefaultActionTables::Receiver(ZDefaultActionTables::SinglePlayer), name);
  ZInputActionBase* use = map ? map->FindAction("TapUse") : nullptr;
  if (!use) return false;
  actions->TriggerAction(use);
  return true;
}

MapTest::MapTest() {
  ZEngineDataBase::ResolveClassInfos();
  system->SetConsole(&console);
  system->InstallConfiguration(&configuration);
  screen->SetSize(Width, Height);
  ZLWGameData::Create();
  data = ZLWGameData::Get();
}

// The geoms go first, while the game data, configuration and console still exist. The last two are
// members of this fixture, so the system has to let go of them before they are destroyed.
MapTest::~MapTest() {
  DeleteGeoms();
  ZLWGameData::Destroy();
  system->InstallConfiguration(nullptr);
  system->SetConsole(nullptr);
}

// The value is the geom's reference stored as a long and typed COMTYPE_GEOMREF, which tells it
// apart from a plain number.
void MapTest::Publish(const char* name, ZGEOM* geom) {
  database->GetSceneCom()->SetLongTyped(name, s32(Ref(geom)), COMTYPE_GEOMREF);
}

// The box is centred on the geom's own origin. For example, a box at x -300 with half-size 10
// reaches from -310 to -290 in the parent's space.
ZGEOM* MapTest::AddBox(const char* name, ZGEOM* parent, const ZVec3& at, const ZVec3& half) {
  ZGEOM* box = Add(name, "ZGEOM", parent);
  box->SetPos(at);
  box->GetNode()->SetBox({0.0f, 0.0f, 0.0f}, half);
  return box;
}

void MapTest::BuildLevel(const char* sceneName) {
  // The scene name has to be set before ReadLevelName below takes the level's name from it.
  database->SetSceneName(sceneName);
  ZGEOM* level = Add("Level", "ZGEOM");
  controller = dynamic_cast<ZLWLevelController*>(level->CreateEvent("ZGEOM_ZLWLevelController", 0));
  ASSERT_NE(controller, nullptr);
  // A failed assertion leaves only this function. The test body goes on, with the display, camera
  // and hero still null.
  controller->SetUpWithoutProperties();
  controller->ReadLevelName();
  hud = static_cast<ZOnScreenDisplay*>(Add("OSD", "ZOnScreenDisplay"));
  hud->SetMode(0);
  Publish("ObjectDrawOSD", hud);
  gameCamera = AddCamera("MainCamera");
  Publish("MainCamera", gameCamera);
  hero = static_cast<ZLWHERO*>(Add("Hero", "ZLWHERO"));
  ASSERT_NE(hero, nullptr);
  SetUpSinglePlayerHero(hero);
}

void MapTest::BuildMap(const MapScene& scene) {
  ZGROUP* textGroup = AddGroup("TextGroup");
  textCam = AddCamera("TextCam", "ZCAMERA", textGroup);
  if (scene.textHelper) Add("MapHelper", "ZMapHelper", textGroup);
  ZGROUP* column = AddGroup("TitleColumn", textGroup);
  title = AddText("Title", "%", "ZCHAROBJ", column);
  Publish("Title", title);
  Publish("SubTitle", AddText("SubTitle", "%", "ZCHAROBJ", column));
  infoText = AddText("InfoText", "%", "ZCHAROBJ", textGroup);
  Publish("InfoText", infoText);
  objectiveText = AddText("Objective", "%", "ZLINEOBJ", textGroup);
  Publish("Objective", objectiveText);
  ZGROUP* lines = AddGroup("Objectives", textGroup);
  // A child that is no text object, placed before the lines, so code that walks this group meets
  // one.
  AddGroup("NotALine", lines);
  for (int i = 0; i < scene.objectiveTexts; ++i) {
    const std::string name = "Line" + std::to_string(i);
    AddText(name.c_str(), "%", "ZLINEOBJ", lines);
  }

  ZGROUP* zoneGroup = AddGroup("ZoneGroup");
  zoneCam = AddCamera("ZoneCam", "ZCAMERA", zoneGroup);
  // Both this group and the text group hold a "MapHelper"; HelperOf tells them apart by the
  // camera's parent.
  Add("MapHelper", "ZMapHelper", zoneGroup);
  model = AddGroup("C02", zoneGroup);
  model->GetNode()->SetBox({0.0f, 0.0f, 0.0f}, {1000.0f, 10.0f, 800.0f});
  AddBox("C02A", model, {0.0f, 0.0f, 0.0f}, {500.0f, 10.0f, 500.0f});
  AddBox("C02B", model, {0.0f, 0.0f, 0.0f}, {400.0f, 10.0f, 400.0f});
  if (scene.doneIcons) {
    AddBox("IconCompleted_C02A", model, {-300.0f, 0.0f, 0.0f}, {10.0f, 10.0f, 10.0f});
    AddBox("IconCompleted_C02B", model, {300.0f, 0.0f, 0.0f}, {10.0f, 10.0f, 10.0f});
  }
  // Lies beside the area model, not below it.
  Add("Loose", "ZGEOM", zoneGroup);

  ZGROUP* overlayGroup = AddGroup("OverlayGroup");
  overlayCam = AddCamera("OverlayCam", "ZCAMERA", overlayGroup);
  ZGROUP* paper = AddGroup("Paper", overlayGroup);
  Publish("PaperOverlayGroup", paper);
  // "Bars" exists twice: here without a box of its own, and in the wide group with one. A search
  // therefore has to start from the right group.
  Add("Bars", "ZGEOM", paper);
  AddBox("Grid_Mesh", paper, {0.0f, 0.0f, 0.0f}, {600.0f, 1.0f, 450.0f});
  Add("Tal", "ZGEOM", paper);
  ZGROUP* paperWide = AddGroup("PaperWide", overlayGroup);
  Publish("PaperOverlayGroupWide", paperWide);
  AddBox("Bars", paperWide, {0.0f, 0.0f, 0.0f}, {800.0f, 1.0f, 450.0f});

  ZGROUP* backgroundGroup = AddGroup("BackgroundGroup");
  backgroundCam = AddCamera("BackgroundCam", "ZCAMERA", backgroundGroup);
  ZGROUP* background = AddGroup("Background", backgroundGroup);
  background->GetNode()->SetBox({0.0f, 0.0f, 0.0f}, {500.0f, 1.0f, 400.0f});
  header = AddBox("header", background, {0.0f, 0.0f, 300.0f}, {1.0f, 1.0f, 1.0f});
  AddBox("text", background, {0.0f, 0.0f, 100.0f}, {1.0f, 1.0f, 1.0f});
  AddBox("BackgroundWide", backgroundGroup, {0.0f, 0.0f, 0.0f}, {700.0f, 1.0f, 400.0f});

  Publish("TextCam", textCam);
  // Without the switch the camera still exists and zoneCam points to it; only the published name
  // is absent.
  if (scene.zoneCamera) Publish("ZoneCam", zoneCam);
  Publish("OverlayCam", overlayCam);
  Publish("BackgroundCam", backgroundCam);
}

CBaseMap* MapTest::MakeWindowRoutine(const char* name, const char* className, ZWINDOW** window,
                                     std::initializer_list<const char*> moreRows) {
  *window = AddWindow(name, windows, nullptr, windows);
  // The order of the rows is the order of the properties: "Buttons" first, then the further names
  // as given.
  std::vector<ZGEOM*> rows = {Add("Buttons", "ZWINGROUP", *window)};
  for (const char* rowName : moreRows) rows.push_back(Add(rowName, "ZWINGROUP", *window));
  for (ZGEOM* row : rows) Add("Back", "MapButton", row);
  // The cast gives null for a routine that is no CBaseMap. The caller then gets null, though its
  // window pointer is already set.
  auto* routine = dynamic_cast<CBaseMap*>((*window)->CreateEvent(className, 0));
  EXPECT_NE(routine, nullptr);
  if (!routine) return nullptr;
  ReadAndStartRoutine(routine, [&](DBLKWriter& writer) {
    for (ZGEOM* row : rows) writer.WriteGeomRef(Ref(row));
  });
  return routine;
}

ZWINDOW_ZoneMap* MapTest::MakeZoneMap() {
  zoneWindow = AddWindow("ZoneMapWindow", windows, nullptr, windows);
  ZGEOM* area = Add("C02", "ZWINGROUP", zoneWindow);
  // Groups (the buttons) go in front of their siblings: added last to first.
  Add("C02B", "MapButton", area)->SetPos({0.75f, 0.5f, 0.0f});
  // Added second, so "C02A" stands in front of "C02B".
  Add("C02A", "MapButton", area)->SetPos({0.25f, 0.5f, 0.0f});
  Add("Label", "ZWINOBJ", area);
  ZGEOM* row = Add("Buttons", "ZWINGROUP", zoneWindow);
  Add("Back", "MapButton", row);
  auto* routine = static_cast<ZWINDOW_ZoneMap*>(zoneWindow->CreateEvent("ZWINDOW_ZoneMap", 0));
  EXPECT_NE(routine, nullptr);
  if (!routine) return nullptr;
  // The property block is written by hand: one reference to the button row, then the group that
  // ends it.
  DBLKWriter writer(nullptr, 0);
  writer.WriteGeomRef(Ref(row));
  writer.WriteGroup();
  DBLK block(writer.GetBlock());
  DBREAD reader(block);
  routine->ReadProperties(&reader);
  // The writer's block is released by hand, and only after ReadProperties is done with it.
  EngineFree(writer.GetBlock());
  routine->CallTimed(EVENT_INIT, 0, 0);
  routine->CallTimed(EVENT_START, 0, 0);
  return routine;
}

ZWINDOW_Objectives* MapTest::MakeObjectives() {
  return MakeMapWindow<ZWINDOW_Objectives>("ObjectivesWindow", "ZWINDOW_Objectives", &objectivesWindow);
}

// The probe gets no properties and only the init event. It returns null if the routine cannot be
// created.
ZWINDOW_MapProbe* MapTest::MakeSubZoneProbe() {
  subZoneWindow = AddWindow("SubZoneWindow", windows, nullptr, windows);
  Publish("SubZoneMap", subZoneWindow);
  auto* probe = static_cast<ZWINDOW_MapProbe*>(subZoneWindow->CreateEvent("ZWINDOW_MapProbe", 0));
  if (probe) probe->CallTimed(EVENT_INIT, 0, 0);
  return probe;
}

void MapTest::FrameStep() {
  // At 1024 ticks a second, 16 ticks are 1/64 second; the first step goes from 10240 to 10256.
  now += 16;
  system->SetEngineTime(now);
  database->RunFrameList();
}

// An object that is no text and a text object without text both read as "", so an empty result
// does not tell them apart.
std::string MapTest::TextOf(ZGEOM* geom) {
  auto* text = AsCharObj(geom);
  return text && text->GetText() ? text->GetText() : "";
}

ZMapHelper* MapTest::HelperOf(ZCAMERA* camera) {
  return dynamic_cast<ZMapHelper*>(CBaseMap::FindChild(camera->GetParent(), "MapHelper"));
}

// Kinds come in the display's order with duplicates kept, so a test can compare both order and
// number.
std::vector<s32> MapTest::IconKinds() const {
  std::vector<s32> kinds;
  for (int i = 0; i < hud->GetMapIconCount(); ++i) kinds.push_back(hud->GetMapIcon(i).kind);
  return kinds;
}
