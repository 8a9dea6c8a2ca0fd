// The base of the map windows (the zone map, the sub-zone map and the objectives page): a base
// window that shows a terrain model from straight above through cameras of its own, on a paper
// overlay, with a title and subtitle, a column of objective lines, the map icons the player's
// display draws, and a row of buttons, laid out for the normal, wide-screen and triple-width
// screens.
//
// Four cameras draw the map, each its own parent group through the group-tree walk: the text camera
// (title column, objective lines), the zone camera (the terrain model), the overlay camera (the
// paper) and the background camera. A ZMapHelper in the text camera's group (and one in the zone
// camera's) calls OnMapViewDraw while that camera's view is built, so that layout work that needs a
// projection happens then.
//
// Every scene element is kept as a GeomRef and resolved at each use; an element the scene lacks is
// skipped. The cameras, their groups and the text camera's MapHelper are required: a window without
// one logs one "ERROR:" and opens as a plain window without its map.
//
// The class over several files:
//   cbasemap.cpp        life cycle, elements, open and close, keys and messages, map icons, lines
//   cbasemaplayout.cpp  cameras, their fitting, projection and the title column
#pragma once

#include <string>
#include <vector>

#include "LWGui/cbasewindow.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zsysmem.h"

class ZCAMERA;
class ZCHAROBJ;
class ZViewDrawContext;

class CBaseMap : public CBaseWindow {
 public:
  static constexpr int MaxObjectiveLines = 8;
  // Map types of a ZMapHelper: drawn by the text camera or by the zone camera.
  static constexpr s32 MapTypeText = 1;
  static constexpr s32 MapTypeZone = 2;
  // Camera flag words: no clearing (not for the background), fog off, gates disabled (the camera
  // walks its draw room's tree) and no clip planes.
  static constexpr u32 CameraFlags = 0x298000;
  static constexpr u32 BackgroundCameraFlags = 0x290000;
  // Horizontal margins (screen fractions) of the three layouts.
  static constexpr float NormalMargin = 0.125f;
  static constexpr float WideMargin = 0.23f;
  static constexpr float TripleMargin = 0.37f;
  // Beyond this distance a camera narrows its field of view instead of moving further away.
  static constexpr float MaxCameraDistance = 20000.0f;
  // Map icon types 0-18 of the mission variables; 19 is none.
  static constexpr s32 NoMapIcon = 19;

  CBaseMap();
  ~CBaseMap() override;

  // Routine events ------------------------------------------------------------------------------
  // The button row (a GeomRef) first; a subclass reads what follows.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  // The base window's set-up (which does not count as a reactivation).
  void OnInit() override;
  // The second init event: FindMapElements.
  void OnStart() override { FindMapElements(); }
  // After a saved game was loaded: the base window's lookups, reactivated set, FindMapElements.
  void Activate() override;
  // Msg_CloseAllWindows pops every window while this one is open (and nothing else); other
  // messages go to the base window.
  int OnMessage(u16 message, uword data) override;

  // Window hooks --------------------------------------------------------------------------------
  // Nothing while busy; back pops the window system's top window.
  bool OnCommand(u32 id) override;
  // Back pops the top window; other keys go to the base window.
  bool OnKey(u32 key) override;
  bool Open(u32 id, bool show) override;
  bool Close(u32 id, bool hide) override;
  // Map windows keep no help line and do not refresh it as the focus moves.
  void RefreshHelp(bool on) override { (void)on; }
  void CheckFocus() override {}
  // Called by a ZMapHelper while a view that holds it is built: map type 1 places the title column
  // once after each Open.
  virtual void OnMapViewDraw(ZViewDrawContext* view, s32 mapType);

  // Elements and layout -------------------------------------------------------------------------
  void FindMapElements();
  // Readies the four cameras, fits the overlay and background cameras for the layout and hands the
  // zone camera to the player's display as its map camera.
  void LayoutCameras();
  // Places the camera straight above the geom's box so that its width fills the screen less the
  // margin on each side; a field of view above 0 (degrees) is set first. extent gets the box's
  // half-size with x widened by the margin. Nothing without camera or geom.
  static void FitCameraToGeom(ZCAMERA* camera, ZGEOM* geom, float margin, ZVec3* extent, float fovDegrees);
  // A world point through the camera in screen pixels from the top-left corner; z the depth.
  static ZVec3 ProjectToScreen(ZCAMERA* camera, const ZVec3& world);
  // The layout's margin: 0.37 with the triple-width screen, else 0.23 with the wide-screen option,
  // else 0.125.
  static float MapMargin();
  static bool IsWideScreenOption();
  static bool IsTripleWidth();

  // Map icons, objective lines, helpers ---------------------------------------------------------
  // The display icon kind of a map icon type (done 0 or 1); -1 for a type that shows none.
  static s32 DisplayIconKind(s32 mapIconType, bool done);
  // The map model's child name of a map icon type 0-12; null for others.
  static const char* GetIconName(s32 type);
  // Adds the icon to the player's display (project: the position is a world point); a type without
  // display icon adds nothing.
  void AddMapIcon(s32 type, const ZVec3& position, bool done, u8 project, ZGEOM* label);
  // The next unused objective line; null once all lineCount are handed out.
  ZCHAROBJ* NextObjectiveLine();
  // Every objective line hidden and emptied; none used.
  void ClearObjectiveLines();
  // Registers the window with the MapHelper of the text camera's group (type 1) or the zone
  // camera's (type 2); false when there is no such helper.
  bool RegisterWithMapHelper(s32 type);
  static void EnableCamera(u32 ref);
  static void DisableCamera(u32 ref);
  // The first direct child of the group whose name is exactly the name (unnamed: "<NONAME>").
  static ZGEOM* FindChild(ZGEOM* group, const char* name);
  // Ends player 1's dialog text and tells the briefing window (scene value "rOSD") to stop.
  void StopBriefing();

  // The live map window of a memory handle; null for any other handle.
  static CBaseMap* FromHandle(REF handle);
  REF GetHandle();

  // State ---------------------------------------------------------------------------------------
  bool HasMap() const { return m_hasMap; }
  bool IsReactivated() const { return m_reactivated; }
  bool IsLayoutPending() const { return m_layoutPending; }
  int GetLineCount() const { return m_lineCount; }
  int GetUsedLines() const { return m_usedLines; }
  const ZVec3& GetBackgroundExtent() const { return m_backgroundExtent; }
  ZCAMERA* GetZoneCamera() const;
  ZCAMERA* GetTextCamera() const;
  ZCAMERA* GetOverlayCamera() const;
  ZCAMERA* GetBackgroundCamera() const;
  ZGEOM* GetMapModel() const { return ZGEOM::GeomOf(m_mapModelRef); }
  ZCHAROBJ* GetObjectiveLine(int index) const;

 protected:
  // The localized text of section and key; the key itself when there is none.
  static const char* Localized(const char* section, const char* key);
  // The player's game camera (the hero's camera reference); null without one.
  ZCAMERA* GetGameCamera() const;
  // Places the title column and the page indicator for the margin, once per Open.
  void PlaceTitleColumn(float margin);
  // Moves the camera along its parent's z axis.
  static void ShiftCamera(ZCAMERA* camera, float dz);
  void SetTitleText(const char* text) { m_titleText = text ? text : ""; }
  void SetSubTitleText(const char* text) { m_subTitleText = text ? text : ""; }
  // A required element is missing: logged once, and the window opens without its map.
  void ReportMissing(const char* what);

  u32 m_titleRef = 0;
  u32 m_subTitleRef = 0;
  u32 m_infoTextRef = 0;
  u32 m_objectiveTextRef = 0;
  u32 m_objectiveLineRefs[MaxObjectiveLines] = {};
  int m_lineCount = 0;
  std::string m_titleText;
  std::string m_subTitleText;
  u32 m_zoneCamRef = 0;
  u32 m_textCamRef = 0;
  u32 m_overlayCamRef = 0;
  u32 m_backgroundCamRef = 0;
  u32 m_mapModelRef = 0;
  u32 m_paperOverlayRef = 0;
  u32 m_paperOverlayWideRef = 0;
  u32 m_backgroundRef = 0;
  u32 m_backgroundWideRef = 0;
  u32 m_buttonRowRef = 0;
  u32 m_barsRef = 0;
  u32 m_gridMeshRef = 0;
  u32 m_numbersRef = 0;
  u32 m_headerRef = 0;
  // Placed on the screen, it sets the title column's height; the background's header unless a
  // subclass names another.
  u32 m_focusGeomRef = 0;
  bool m_reactivated = false;
  bool m_layoutPending = false;
  ZVec3 m_backgroundExtent = {0.0f, 0.0f, 0.0f};
  int m_usedLines = 0;

 private:
  void FindCameras();
  void FindObjectiveLines();
  void ReadyCamera(u32 ref, u32 flags);
  void ShowMapOpened();
  void PlaceButtonRow();
  void SwitchMapCameras(bool on);

  bool m_hasMap = false;
  bool m_errorLogged = false;
  bool m_initialising = false;
};
