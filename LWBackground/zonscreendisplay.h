// The drawing object of one local player's HUD: it owns the player's widgets, lays them out, keeps
// the per-frame display state and the level statistics counters, and draws when that player's
// camera renders. It makes no game decisions: the player's HUD controller (ZGameOSD) and the other
// callers tell it what to show.
//
// The operations stay virtual: callers' tests record what they are told through a subclass. The
// display keeps its per-frame state here (mode, statistics, crosshair, health blink, prompt pulse,
// squad and charisma bars, projected and map icons, the item icon); Update advances it by the
// frame time.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/zstdlib/ztypes.h"
#include "engine/zstdlib/zvec3.h"

class ZCAMERA;
class ZGEOM;
class ZLoadGame;
class ZOSDIcon;
class ZSaveGame;
struct ZOSDTexture;

class ZOnScreenDisplay {
 public:
  // The statistics counters: 0-2 enemies killed by the player, by the squad, without a killer;
  // 3 time on level; 4-5 shots of the player and of the squad; 6-7 medic kits used by the player
  // and on the squad.
  static constexpr int StatCount = 8;
  // The textures of the property template, its first entries; a texture's index is its place.
  static constexpr int TextureCount = 58;
  static constexpr int CrossHairKinds = 20;
  static constexpr int ProjectedIconKinds = 13;
  static constexpr int MapIconKinds = 13;
  // The editor properties: the textures, the geom references and values, the texture table.
  static const char* const PropertyTemplate;

  // The texture index of a texture's name (its count of ";" before it in the template); -1 for a
  // name that is not a texture.
  static int TextureIndex(const char* name);
  // The crosshair geom's property name of a kind 0-19; null for kind 0 and for other kinds.
  static const char* CrossHairGeomName(s32 kind);
  // The texture index of a projected icon kind 1-12 or a map icon kind 0-12; -1 for other kinds.
  static int ProjectedIconTexture(s32 kind);
  static int MapIconTexture(s32 kind);
  // The item icon's texture index of an item class (compared without case; null is empty hands);
  // -1 for a class without an icon.
  static int ItemIconTexture(const char* itemClass);

  // Display mode words; any other is the play view.
  static constexpr u32 ModeOff = 0x10000000;
  static constexpr u32 ModeMap = 1024;
  static constexpr u32 ModeText = 2048;
  static constexpr u32 ModeInitial = 0x0FFFFFFF;
  static constexpr int SquadIcons = 12;
  static constexpr int SquadIconKinds = 5;
  static constexpr int IconsPerKind = 12;
  static constexpr int ItemIcons = 256;
  static constexpr int ItemIconKind = 11;
  static constexpr int MapIcons = 24;
  // Health below this blinks the bar: shown for the first 0.2 s of every 0.3 s.
  static constexpr float BlinkHealth = 0.3f;
  static constexpr float BlinkShown = 0.2f;
  static constexpr float BlinkPeriod = 0.3f;
  static constexpr float NoHealth = 100000000.0f;

  struct ProjectedIcon {
    ZVec3 position;
    float scale;
    u32 colour;
  };
  struct MapIcon {
    ZVec3 position;
    s32 kind;
    u8 project;
    u32 label;  // GeomRef of the label geom; 0 for none
  };

  ZOnScreenDisplay();
  virtual ~ZOnScreenDisplay();

  // Display mode word: 0x10000000 HUD off, 1024 map view, 2048 text only, else the play view.
  virtual void SetMode(u32 mode) { m_mode = mode; }
  virtual u32 GetMode() const { return m_mode; }
  // Advances the frame state by the frame time in seconds: level time, health blink, prompt pulse.
  virtual void Update(float frameTime);

  virtual void ShowDialogText(const char* speaker, const char* text, float time) {
    (void)speaker, (void)text, (void)time;
  }
  virtual void ShowHintBox(const char* text, u8 once) { (void)text, (void)once; }
  virtual void CloseHintBox() {}
  virtual void ShowActionPrompt(const char* text);
  virtual void ClearMessage() { m_hasPrompt = false; }
  virtual void ShowNotice(const char* text, u32 colour) { (void)text, (void)colour; }

  virtual void SetHealthBar(float value);
  // 0-100; shown full while the squad bar holds 12 icons.
  virtual void SetCharismaBar(s32 value) { m_charisma = value < 0 ? 0 : value > 100 ? 100 : value; }
  virtual void ResetSquadBar() { m_squadCount = 0; }
  // Icon 0-4: attack, hold, follow, empty slot, wounded; other icons and a 13th are ignored.
  virtual void AddSquadBarIcon(s32 icon);
  virtual void ShowActionProgress(float value) { (void)value; }
  virtual void HideActionProgress() {}

  // Kinds 0-19; others are ignored.
  virtual void SetCrossHairMode(s32 kind) {
    if (kind >= 0 && kind < CrossHairKinds) m_crossHair = kind;
  }
  virtual void SetCrossHairOffset(float x, float y) { m_crossHairOffset[0] = x, m_crossHairOffset[1] = y; }
  virtual s32 GetCrossHairMode() const { return m_crossHair; }
  virtual void SetFadeValue(float value) { (void)value; }

  // An item class name, or null for empty hands.
  virtual void InventoryAdd(const char* itemClass);
  virtual void SetItemText(const char* text) { (void)text; }
  virtual void SetItemTextVisible(u8 visible) { (void)visible; }

  virtual void ClearIconLists();
  // Kind 0, kinds outside 1-12 and instances beyond a kind's list are ignored.
  virtual void AddProjectedIcon(const ZVec3& position, s32 kind, float scale, u32 colour);
  // Kind 2 (defend) or 3 (scout): the first free pair of the kind's pool is shown at the position,
  // its horizontal part turned to the direction (the surface normal). The pair's handle 1-12; 0 when
  // none was placed (another kind, all 12 in use, no pools).
  virtual s32 PlaceOrderMarker(const ZVec3& position, const ZVec3& direction, s32 kind);
  // Hides the pair of the handle (1-12) in the kind's pool; other handles and kinds are ignored.
  virtual void RemoveOrderMarker(s32 handle, s32 kind);
  virtual void ClearMapIcons() { m_mapIconCount = 0, m_mapIconsChanged = true; }
  // The new icon's index (-1: none added: a kind outside 0-12 or a 25th icon).
  virtual s32 AddMapIcon(const ZVec3& position, s32 kind, u8 project, u32 label);
  virtual void ShowMultiplayerTimer(const char* text) { (void)text; }

  // Counter 3 holds the bits of a float (seconds); the others are counts. None counts while the
  // HUD is off.
  virtual void SetStats(const u32 (&stats)[StatCount]);
  virtual void GetStats(u32 (&stats)[StatCount]) const;
  virtual void CountDeathStat1() { AddStat(0, 1); }
  virtual void CountDeathStat2() { AddStat(1, 1); }
  virtual void CountDeathStat3() { AddStat(2, 1); }
  virtual void CountHeroShot() { AddStat(4, 1); }
  virtual void AddStatValue(s32 value) { AddStat(5, value); }
  virtual void CountMedicKitUsed() { AddStat(6, 1); }
  virtual void CountHeroStat() { AddStat(7, 1); }

  virtual void FlagNotify(s32 value) { (void)value; }
  virtual void FlagNotify2(s32 value) { (void)value; }

  // State queries -------------------------------------------------------------------------------
  float GetHealth() const { return m_health; }
  bool IsHealthBarVisible() const { return m_healthVisible; }
  // The bar's width in pixels and its colour (ARGB) for a health fraction.
  static float HealthBarWidth(float value, bool splitScreen);
  static u32 HealthBarColour(float value);
  const float* GetCrossHairOffset() const { return m_crossHairOffset; }
  // The prompt shown; null when none.
  const char* GetPromptText() const { return m_hasPrompt ? m_promptText.c_str() : nullptr; }
  bool IsPromptVisible() const { return m_promptVisible; }
  float GetPromptAlpha() const { return m_promptAlpha; }
  s32 GetSquadIconCount() const { return m_squadCount; }
  s32 GetSquadIcon(int slot) const { return m_squadIcons[size_t(slot)]; }
  s32 GetCharismaBarValue() const { return m_squadCount == SquadIcons ? 100 : m_charisma; }
  // The texture index of the item icon shown.
  int GetItemIconTexture() const { return m_itemTexture; }
  const std::vector<ProjectedIcon>& GetProjectedIcons(s32 kind) const { return m_icons[size_t(kind)]; }
  s32 GetMapIconCount() const { return m_mapIconCount; }
  const MapIcon& GetMapIcon(int index) const { return m_mapIcons[size_t(index)]; }
  bool MapIconsChanged() const { return m_mapIconsChanged; }

  // Order markers, crosshair and wheel, icon projection -----------------------------------------
  // The order-marker pools, crosshair and wheel maths are in zonscreendisplaymarkers.cpp; the
  // projection of the projected icons and the map icons in zonscreendisplaymap.cpp.
  static constexpr int OrderMarkerPairs = 12;
  static constexpr s32 DefendMarker = 2;
  static constexpr s32 ScoutMarker = 3;
  // The two crosshairs that fill the screen.
  static constexpr s32 SniperCrossHair = 16;
  static constexpr s32 BinocularsCrossHair = 17;
  // Wheel segments: 0-7 around the centre, 8 the centre (9 highlights nothing).
  static constexpr s32 WheelSegments = 9;
  // A map icon is 40 x 40 pixels around its point; its label sits 20 pixels below the point.
  static constexpr float MapIconHalfSize = 20.0f;

  // A marker pair's two copies as GeomRefs (0: none).
  struct OrderMarkerPair {
    u32 vertical = 0;
    u32 horizontal = 0;
  };
  using OrderMarkerPool = std::array<OrderMarkerPair, OrderMarkerPairs>;
  // What the crosshair and wheel maths need of the drawing camera: the screen size in pixels, the
  // field of view (radians) and the camera's vertical aspect factor.
  struct HudView {
    float width, height, fov, aspect;
  };
  // A projected icon placed on the screen: its centre in pixels from the top-left corner.
  struct ScreenIcon {
    float x, y;
    float scale;
    u32 colour;
  };
  // A map icon's place: its top-left corner in pixels; not shown when it could not be projected.
  struct MapIconPlacement {
    float x, y;
    int texture;
    bool shown;
  };

  // Makes both pools from the marker models (GeomRefs of amScoutV, amScoutH, amDefendV,
  // amDefendH): 12 copies of each model beside it, moving and switched off. A missing model leaves
  // its copies 0; pools made before are forgotten, not deleted (the scene owns the copies).
  void MakeOrderMarkerPools(u32 scoutVertical, u32 scoutHorizontal, u32 defendVertical, u32 defendHorizontal);
  // The pool of a marker kind (2 or 3); null for other kinds.
  const OrderMarkerPool* GetOrderMarkerPool(s32 kind) const;
  // Every camera-private copy of both pools is seen by this camera only from now on.
  void BindOrderMarkers(ZGEOM* camera);
  // Each pool (defend, then scout): the pair count, then each pair's two GeomRefs.
  void SaveOrderMarkers(ZSaveGame* writer) const;
  // Reads what SaveOrderMarkers wrote. A pair count above 12 or a short record fails the load (the
  // reader is marked failed, false) and leaves the pools as they were.
  bool LoadOrderMarkers(ZLoadGame* reader);

  // The view of a camera drawing on a screen of the size.
  static HudView HudViewOf(ZCAMERA* camera, float width, float height);
  // The crosshair kind the play view draws: the kind when the mode shows crosshairs (bit 0x1), the
  // wheel is closed, crosshairs are not disabled and the kind is 1-19; else 0 (none).
  static s32 CrossHairToDraw(u32 mode, bool wheelOpen, bool disabled, s32 kind);
  // Where a crosshair geom is drawn in camera space so that it appears at the screen offset (in
  // fractions of the screen, as the camera helper sets it). halfSize is the geom's bound half-size,
  // read only for the two crosshairs scaled to fill the screen.
  static ZVec3 CrossHairPosition(s32 kind, const HudView& view, float offsetX, float offsetY,
                                 const ZVec3& halfSize);
  // Where the wheel pieces are drawn: at the crosshair depth in the centre, twice as deep when
  // asked (two players in split screen).
  static ZVec3 WheelPiecePosition(const HudView& view, bool doubleDepth);
  // The property name of a segment's wheel piece (0-8), highlighted or not; null for other segments.
  static const char* WheelPieceName(s32 segment, bool highlighted);

  // Places every projected icon for the camera's view on a screen of the size (pixels); icons at or
  // behind the camera are left out. The result stays until the next call.
  void ProjectIconLists(ZCAMERA* camera, float width, float height);
  const std::vector<ScreenIcon>& GetScreenIcons(s32 kind) const { return m_screenIcons[size_t(kind)]; }
  // When the map icons changed since the last call: places them through the map camera on a
  // screen of the size, moves their labels below them and answers true. Icons to be projected are
  // not shown without a map camera.
  bool ProjectMapIcons(ZCAMERA* mapCamera, float width, float height);
  const MapIconPlacement& GetMapIconPlacement(int index) const { return m_mapPlacements[size_t(index)]; }
  // Shows a map icon's widget as placed (texture from the display's table of 58, anchored to the
  // top-left corner at the placement), or hides it.
  static void ShowMapIconWidget(ZOSDIcon* widget, const MapIconPlacement& placement,
                                const ZOSDTexture* textures);
  // A world point on a screen of the size through the camera: pixels from the top-left corner, z the
  // depth in the camera's space.
  static ZVec3 ProjectToScreen(ZCAMERA* camera, const ZVec3& world, float width, float height);

 private:
  void AddStat(int index, s32 value);
  void UpdateHealthBlink(float frameTime);
  void UpdatePrompt(float frameTime);

  u32 m_mode = ModeInitial;
  u32 m_stats[StatCount] = {};
  s32 m_crossHair = 0;
  float m_crossHairOffset[2] = {0.0f, 0.0f};
  float m_health = NoHealth;
  float m_blinkTimer = 0.0f;
  bool m_healthVisible = true;
  std::string m_promptText;
  bool m_hasPrompt = false;
  float m_promptTime = 0.0f;
  s32 m_promptPulse = 0;
  float m_promptAlpha = 0.0f;
  bool m_promptVisible = false;
  s32 m_charisma = 0;
  s32 m_squadCount = 0;
  s32 m_squadIcons[SquadIcons] = {};
  int m_itemTexture;
  std::string m_itemClass;
  bool m_hasItemClass = false;
  std::array<std::vector<ProjectedIcon>, ProjectedIconKinds> m_icons;
  MapIcon m_mapIcons[MapIcons] = {};
  s32 m_mapIconCount = 0;
  bool m_mapIconsChanged = false;

  // Order markers and icon projection.
  OrderMarkerPool* PoolOf(s32 kind);
  OrderMarkerPool m_defendMarkers = {};
  OrderMarkerPool m_scoutMarkers = {};
  std::array<std::vector<ScreenIcon>, ProjectedIconKinds> m_screenIcons;
  MapIconPlacement m_mapPlacements[MapIcons] = {};
};
