// Shared set-up of the map window tests: the toolkit's scene on an 800 x 600 screen with a level
// controller, the player's display, a hero whose game camera is published as "MainCamera", and the
// map's scene: four camera groups (text, zone, overlay, background) with their elements published
// under the names the maps look up, the area model "C02" with its sub-zone icons, and the windows.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwhero.h"
#include "LWBackground/zlwlevelcontroller.h"
#include "LWBackground/zonscreendisplay.h"
#include "LWGui/lwguiwindowclasses.h"
#include "LWGui/zmaphelper.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/system/cconfiguration.h"
#include "engine/zstdlib/zconsole.h"
#include "tests/zwindows/winobjtestsupport.h"

// A control of the map windows' button rows and sub-zone groups.
class MapButton : public ZCONTROL {
 public:
  using ZCONTROL::ZCONTROL;
};

// A window routine that records the messages it hears: "SetMap <code>", "Brief".
class ZWINDOW_MapProbe : public ZRoutineBase {
 public:
  int OnMessage(u16 message, uword data) override;
  std::vector<std::string> heard;
};

// What the map scene holds; each switch leaves out one part.
struct MapScene {
  int objectiveTexts = 8;
  bool doneIcons = true;
  bool backButton = true;
  bool textHelper = true;
  bool zoneCamera = true;
};

// Fires the single player's use action ("TapUse" of his action map, made when missing) for this
// frame; false without input actions or the action.
bool PressPlayerUse();

class MapTest : public WinObjTest {
 protected:
  static constexpr int Width = 800;
  static constexpr int Height = 600;

  MapTest();
  ~MapTest() override;

  // The level of the scene name ("xx" and the level's name), the display and the hero.
  void BuildLevel(const char* sceneName = "xxC02A");
  void BuildMap(const MapScene& scene = MapScene());
  // The window with its button row "Buttons" (and the further rows named, each with a "Back" button
  // and read as the next property), the routine of the class read from its properties and brought
  // through its two init events.
  template <class T>
  T* MakeMapWindow(const char* name, const char* className, ZWINDOW** window,
                   std::initializer_list<const char*> moreRows = {}) {
    return static_cast<T*>(MakeWindowRoutine(name, className, window, moreRows));
  }
  CBaseMap* MakeWindowRoutine(const char* name, const char* className, ZWINDOW** window,
                              std::initializer_list<const char*> moreRows = {});
  // The zone map's window with the area group "C02" of two sub-zone buttons.
  ZWINDOW_ZoneMap* MakeZoneMap();
  ZWINDOW_Objectives* MakeObjectives();
  // The sub-zone map's window, published as "SubZoneMap", with a recording routine.
  ZWINDOW_MapProbe* MakeSubZoneProbe();
  // One frame of the database at the next engine time.
  void FrameStep();
  // A box geom below the parent, at the position with the half-size.
  ZGEOM* AddBox(const char* name, ZGEOM* parent, const ZVec3& at, const ZVec3& half);
  void Publish(const char* name, ZGEOM* geom);
  // The text objects' texts.
  static std::string TextOf(ZGEOM* geom);
  static bool Shown(ZGEOM* geom) { return !geom->GetNode()->Has(ZBaseGeom::Hidden); }
  // The map helper of the camera's group.
  ZMapHelper* HelperOf(ZCAMERA* camera);
  // The display's map icons: kind of each.
  std::vector<s32> IconKinds() const;

  ZConsole console;
  CConfiguration configuration;
  ZLWGameData* data = nullptr;
  ZLWLevelController* controller = nullptr;
  ZOnScreenDisplay* hud = nullptr;
  ZLWHERO* hero = nullptr;
  ZCAMERA* gameCamera = nullptr;
  ZCAMERA* textCam = nullptr;
  ZCAMERA* zoneCam = nullptr;
  ZCAMERA* overlayCam = nullptr;
  ZCAMERA* backgroundCam = nullptr;
  ZCHAROBJ* title = nullptr;
  ZCHAROBJ* infoText = nullptr;
  ZCHAROBJ* objectiveText = nullptr;
  ZGEOM* model = nullptr;
  ZGEOM* header = nullptr;
  ZWINDOW* zoneWindow = nullptr;
  ZWINDOW* objectivesWindow = nullptr;
  ZWINDOW* subZoneWindow = nullptr;
  s32 now = 10240;
};
