// The drawing object of one local player's HUD: it owns the player's widgets, lays them out, keeps
// the per-frame display state and the level statistics counters, and draws when that player's
// camera renders. It makes no game decisions: the player's HUD controller (ZGameOSD) and the other
// callers tell it what to show.
//
// The operations stay virtual: callers' tests record what they are told through a subclass. The
// display keeps its per-frame state here (mode, statistics, crosshair, health blink, prompt pulse,
// squad and charisma bars, projected and map icons, the item icon); Update advances it by the
// frame time.
//
// As a scene object it is placed once per player; it publishes itself as "ObjectDrawOSD" (player 1)
// or "ObjectDrawOSD2" to "ObjectDrawOSD4", makes its widgets when it is initialised and attaches
// itself to its player's camera, so only that camera draws it. Widgets are plain objects it owns;
// every geom it names is kept as a GeomRef and resolved at each use. A display made without a
// scene (the default constructor) keeps the frame state only: it has no widgets until it is
// initialised in a scene.
//
// Files: zonscreendisplay.cpp (frame state and operations), zonscreendisplaywidgets.cpp (scene
// life cycle, widgets and their layout), zonscreendisplaydraw.cpp (the draw pass),
// zonscreendisplaysaving.cpp (properties, save and load), zonscreendisplayresources.cpp (names).
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "LWBackground/zosddialogbox.h"
#include "LWBackground/zosddrawcache.h"
#include "LWBackground/zosdfadingtextbox.h"
#include "LWBackground/zosdframe.h"
#include "LWBackground/zosdiconpanel.h"
#include "LWBackground/zosdtextbox.h"
#include "engine/geomsbase/zstdobj.h"
#include "engine/zstdlib/ztypes.h"
#include "engine/zstdlib/zvec3.h"

class CConsoleCommandFloat;
class ZCAMERA;
class ZGEOM;
class ZLoadGame;
class ZOSDIcon;
class ZSaveGame;
struct ZOSDTexture;

class ZOnScreenDisplay : public ZSTDOBJ {
 public:
  static constexpr u32 TypeId = 0x20047E;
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
  // A notice line stays this long after the last one came: time to read a short sentence, also
  // for a player busy fighting.
  static constexpr float NoticeSeconds = 6.0f;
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

  // Scene values the display publishes itself under, by player 1-4.
  static constexpr const char* PublishedNames[4] = {"ObjectDrawOSD", "ObjectDrawOSD2", "ObjectDrawOSD3",
                                                    "ObjectDrawOSD4"};
  static constexpr int TableInts = TextureCount * 3;
  // The inventory values SetInventoryCounts takes, in their order.
  enum InventoryValue : int {
    C4Count,
    MolotovCount,
    FirstAidCount,
    GrenadeCount,
    BinocularCount,
    WrenchPresent,
    PrimaryAmmo,
    SecondaryAmmo,
    SecondaryKind,
    PrimaryKind,
    C4Item,
    MolotovItem,
    FirstAidItem,
    GrenadeItem,
    WrenchItem,
    SecondaryItem,
    PrimaryItem,
    BinocularItem,
  };
  static constexpr int InventoryCountValues = BinocularItem + 1;
  static constexpr int WheelPieceRefs = 18;
  // The crosshair and the wheel pieces go into the view in this draw order, over the scene.
  static constexpr u8 HudDrawOrder = 2;
  static constexpr int WheelIcons = 14;
  static constexpr int BloodOverlays = 2;
  // Play-view bits of the mode word.
  static constexpr u32 ModeCrossHairBit = 0x1;
  static constexpr u32 ModeWheelBit = 0x40;
  // The wheel's segments: 8 the centre (nothing), 9 nothing highlighted.
  static constexpr s32 WheelCentre = 8;
  static constexpr s32 WheelNone = 9;
  static constexpr float WheelBlinkSeconds = 0.3f;
  static constexpr float DeselectSeconds = 0.2f;
  static constexpr u32 BloodFlashColour = 0xFF1500u;
  static constexpr u32 CharismaColour = 0xFFFFBE00u;
  static constexpr u32 ProgressColour = 0x7FD0D000u;
  static constexpr u32 TimerColourTeam3 = 0xFF82B4E1u;
  static constexpr u32 TimerColourOther = 0xFFE15F55u;
  // The split screen's match line: its frame stands this far from the screen's right edge at this
  // size, and its text begins this far inside the frame's left edge, so that a labelled clock and the
  // team's points ("Match 00:00  Points 00") fit in it.
  static constexpr s32 TimerFrameRight = 48, TimerFrameTop = 100;
  static constexpr s32 TimerFrameWidth = 168, TimerFrameHeight = 16;
  static constexpr s32 TimerTextInset = 8;

  // The widgets, in the three lists the display draws and saves in order: those always present,
  // those of split screen only, and those of the play view. Single-player-only widgets are absent
  // (null) in split screen and the split-screen ones in single player.
  struct Widgets {
    std::unique_ptr<ZOSDIcon> itemIcon;
    std::unique_ptr<ZOSDFrame> itemFrame;
    std::unique_ptr<ZOSDText> itemText;
    std::unique_ptr<ZOSDIcon> healthBar;
    std::unique_ptr<ZOSDFrame> healthFrame;
    std::unique_ptr<ZOSDIcon> charismaBar;
    std::unique_ptr<ZOSDFrame> charismaFrame;
    std::array<std::unique_ptr<ZOSDIcon>, 12> squadIcons;
    std::unique_ptr<ZOSDFrame> progressFrame;
    std::unique_ptr<ZOSDIcon> progressBar;
    std::unique_ptr<ZOSDText> promptText;
    std::unique_ptr<ZOSDText> wheelText;
    std::unique_ptr<ZOSDText> mapText;
    std::unique_ptr<ZOSDTextBox> noticeBox;
    std::unique_ptr<ZOSDFadingTextBox> hintBox;
    std::unique_ptr<ZOSDDialogBox> dialogBox;
    std::unique_ptr<ZOSDIconPanel> bombTimer;
    std::unique_ptr<ZOSDIcon> bloodFlash;
    // Split screen.
    std::unique_ptr<ZOSDFrame> timerFrame;
    std::unique_ptr<ZOSDText> timerText;
    std::unique_ptr<ZOSDIcon> bloodOverlays;
    // Play view.
    std::array<std::unique_ptr<ZOSDIcon>, 14> wheelIcons;
    std::array<std::unique_ptr<ZOSDIcon>, 13> iconLists;  // by projected icon kind; 0 stays null
    std::array<std::unique_ptr<ZOSDIcon>, 24> mapIcons;

    std::vector<ZOSDWidget*> always, split, play;
  };

  ZOnScreenDisplay(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node);
  // A display outside any scene: frame state only, no widgets (tests record through subclasses).
  ZOnScreenDisplay();
  ~ZOnScreenDisplay() override;

  // Scene object ---------------------------------------------------------------------------------
  // The standard object's properties, then the textures (each the id of a scene texture, or 0), the
  // geom references and values of the template in order, then the 174-integer texture table. Each
  // texture named gets a sprite of the display's own, whose handle replaces its table entry's.
  void ReadProperties(DBLK* block) override;
  // Publishes the display before the first init event.
  void PreInit() override;
  // Makes the widgets and attaches the display to its player's camera.
  void PostInit() override;
  void FrameUpdate() override;
  // The standard object's record, the display's state, each widget's record, then the order-marker
  // pools. Load makes the widgets anew before they read their records; false for a damaged record
  // (a marker pool or a widget that does not fit).
  bool Save(ZSaveGame* writer) override;
  bool Load(ZLoadGame* reader) override;
  // The character list and the player count, after a load.
  void PostLoad() override;
  void Draw(ZViewBase* view, ZDrawList* drawList, const ZMat3& mat, const ZVec3& pos) override;
  // The attached display draws itself for the camera; its node draws nothing of its own (false).
  bool CustomDraw(ZViewDrawContext* context, ZGEOM* camera) override;

  // Writes the display's reference under its player's scene value.
  void Publish();
  // Screen size, split-screen flag, widgets, object camera and the attachment to the player's
  // camera.
  void ActivateDisplay();
  // The character list from the game data and the player count from "MP_NumberOfPlayers".
  void ReadPlayerCount();
  // One pass of the HUD for the camera drawing through the view.
  // The context, when the pass runs from the view's callback, takes the crosshair and wheel geoms.
  void DrawPass(ZViewBase* view, ZCAMERA* camera, ZViewDrawContext* context = nullptr);
  // The widgets made anew (as at initialisation) and laid out for the screen. Their text objects are
  // made below the widget parent unless a saved game's widgets are about to name their own.
  enum class TextObjects { Make, FromSavedGame };
  void MakeWidgets(TextObjects objects = TextObjects::Make);

  // Display mode word: 0x10000000 HUD off, 1024 map view, 2048 text only, else the play view.
  virtual void SetMode(u32 mode) { m_mode = mode; }
  virtual u32 GetMode() const { return m_mode; }
  // Advances the frame state by the frame time in seconds: level time, health blink, prompt pulse.
  virtual void Update(float frameTime);

  virtual void ShowDialogText(const char* speaker, const char* text, float time);
  virtual void ShowHintBox(const char* text, u8 once);
  virtual void CloseHintBox();
  virtual void ShowActionPrompt(const char* text);
  virtual void ClearMessage() { m_hasPrompt = false; }
  // A notice box line; nothing in split screen.
  virtual void ShowNotice(const char* text, u32 colour);

  virtual void SetHealthBar(float value);
  // 0-100; shown full while the squad bar holds 12 icons.
  virtual void SetCharismaBar(s32 value);
  virtual void ResetSquadBar();
  // Icon 0-4: attack, hold, follow, empty slot, wounded; other icons and a 13th are ignored.
  virtual void AddSquadBarIcon(s32 icon);
  // The progress frame and a bar of value x 120 pixels, centred; Hide hides both.
  virtual void ShowActionProgress(float value);
  virtual void HideActionProgress();

  // Kinds 0-19; others are ignored.
  virtual void SetCrossHairMode(s32 kind) {
    if (kind >= 0 && kind < CrossHairKinds) m_crossHair = m_disableCrossHair != 0.0f ? 0 : kind;
  }
  virtual void SetCrossHairOffset(float x, float y) { m_crossHairOffset[0] = x, m_crossHairOffset[1] = y; }
  virtual s32 GetCrossHairMode() const { return m_crossHair; }
  // The blood flash grows by the value (at most 1) and its overlay shows.
  virtual void SetFadeValue(float value);

  // An item class name, or null for empty hands.
  virtual void InventoryAdd(const char* itemClass);
  // A non-empty text shows in the item text row (the split-screen item frame grows to 44 pixels);
  // an empty one hides it.
  virtual void SetItemText(const char* text);
  virtual void SetItemTextVisible(u8 visible);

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
  // The split-screen timer box with the text, in the colour of the hero's team.
  virtual void ShowMultiplayerTimer(const char* text);
  // The bomb timer panel with the text; null hides it.
  virtual void ShowBombTimer(const char* text);
  // The 18 inventory values the selection wheel shows.
  virtual void SetInventoryCounts(const s32 (&counts)[InventoryCountValues]);
  // Closing with a segment other than the centre highlighted starts the closing blink.
  virtual void SetWheelOpen(u8 open);
  // Ignored while the wheel is closed or for the highlighted segment; the centre takes effect after
  // the deselect delay.
  virtual void SelectSegment(s32 segment);
  virtual void SetWheelText(const char* text);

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
  bool IsMultiplayer() const { return m_multiplayer != 0; }
  void SetMultiplayer(bool on) { m_multiplayer = on ? 1 : 0; }
  s32 GetPlayerNumber() const { return m_heroNumber; }
  s32 GetPlayerSlot() const { return m_playerSlot; }
  s32 GetPlayerCount() const { return m_playerCount; }
  // Null until the display is initialised in a scene.
  const Widgets* GetWidgets() const { return m_widgets.get(); }
  float GetBloodFlash() const { return m_bloodFlash; }
  float GetScreenWidth() const { return m_screen[0]; }
  float GetScreenHeight() const { return m_screen[1]; }
  // The crosshair kind a play-view pass draws: 0 while "DisableCrossHair" is set, without the
  // crosshair bit, or while the wheel is open.
  s32 GetShownCrossHair() const;
  // The crosshair geom of a kind 1-19 from the properties; null for others or when it is gone.
  ZGEOM* GetCrossHairGeom(s32 kind) const;
  float GetDisableCrossHair() const { return m_disableCrossHair; }
  bool IsWheelOpen() const { return m_wheelOpen != 0; }
  bool IsWheelClosing() const { return m_wheelClosing != 0; }
  s32 GetWheelSegment() const { return m_wheelSegment; }
  const s32* GetInventoryCounts() const { return m_inventory; }
  // The texture entry of a name in the table the widgets point into; null for other names.
  const ZOSDTexture* Texture(const char* name) const;
  void SetTexture(int index, const ZOSDTexture& texture) { m_textures[size_t(index)] = texture; }
  u32 GetWindowCameraRef() const { return m_windowCameraRef; }
  // The window system's camera, which the game windows give as they open: the display draws in it too
  // (attached to it once), there its map and text modes only.
  void SetWindowCamera(ZGEOM* camera);
  void SetMapCamera(ZGEOM* camera) { m_mapCameraRef = RefOf(camera); }
  // The map windows' layout flag (1 while a map is open on a wide screen); saved with the display.
  u8 GetMapLayoutFlag() const { return m_windowByte; }
  void SetMapLayoutFlag(u8 flag) { m_windowByte = flag; }
  ZGEOM* GetMapCamera() const { return GeomOf(m_mapCameraRef); }
  // The camera the widgets were laid out for last; null before the first pass.
  ZGEOM* GetLastCamera() const { return GeomOf(m_lastCameraRef); }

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
  using ScreenIcon = ZOSDIcon::PixelIcon;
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
  // The crosshair's view: the size of the view it is drawn in, or the screen's for a view without one.
  HudView CrossHairView(ZViewBase* view, ZCAMERA* camera) const;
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
  // Everything the projection of the icons reads of the camera and the screen: its world frame, its
  // projection and the screen's size.
  struct IconProjection {
    u32 cameraRef = 0;
    ZMat3 mat = {};
    ZVec3 pos = {0.0f, 0.0f, 0.0f};
    u32 orthographic = 0;
    float focal = 0.0f, scaleX = 0.0f, scaleY = 0.0f;
    float width = 0.0f, height = 0.0f;
    bool operator==(const IconProjection&) const = default;
  };
  static IconProjection IconProjectionOf(ZCAMERA* camera, float width, float height);
  using IconLists = std::array<std::vector<ProjectedIcon>, ProjectedIconKinds>;
  // Whether the lists hold the same icons, bit for bit.
  static bool SameIcons(const IconLists& a, const IconLists& b);
  const MapIconPlacement& GetMapIconPlacement(int index) const { return m_mapPlacements[size_t(index)]; }
  // Shows a map icon's widget as placed (texture from the display's table of 58, anchored to the
  // top-left corner at the placement), or hides it.
  static void ShowMapIconWidget(ZOSDIcon* widget, const MapIconPlacement& placement,
                                const ZOSDTexture* textures);
  // A world point on a screen of the size through the camera: pixels from the top-left corner, z the
  // depth in the camera's space.
  static ZVec3 ProjectToScreen(ZCAMERA* camera, const ZVec3& world, float width, float height);

 private:
  // Widgets ---------------------------------------------------------------------------------------
  void MakeCommonWidgets(Widgets& w, u32 parent, u32 font);
  void MakeSinglePlayerWidgets(Widgets& w, u32 parent, u32 font);
  void MakeSplitScreenWidgets(Widgets& w, u32 parent, u32 font);
  void MakePlayWidgets(Widgets& w);
  // For the view they are drawn in; without one, over the whole window.
  void LayOutBloodOverlays(ZViewBase* view = nullptr);
  void RegisterConsoleVariable();
  void MakeTextureSprites(const s32 (&textureIds)[TextureCount]);
  void ReleaseTextureSprites();
  // Screen size, split-screen values, the console variable and the object camera.
  void ReadSettings();
  // The geom a scene value names; null when none.
  static ZGEOM* FindPublished(const char* name);
  void AttachToCamera();
  // Adds the display's node to what the camera draws, once.
  void AttachNodeTo(ZCAMERA* camera);
  void ApplyHealthBar();
  void ApplyCharismaBar();
  void ApplySquadBar();
  void UpdateWidgets(float frameTime);
  void UpdateBloodFlash(float frameTime);
  void ApplyBloodFlash();
  void UpdateWheel(float frameTime);
  // Draw pass ---------------------------------------------------------------------------------------
  bool DrawsForCamera(ZCAMERA* camera) const;
  // The windows' camera draws the map and text modes only, unless it is the player's camera too.
  bool DrawsPlayViewFor(ZCAMERA* camera) const;
  void DrawMapView(ZViewBase* view, ZCAMERA* camera);
  void DrawTextView(ZViewBase* view, ZCAMERA* camera);
  void DrawPlayView(ZViewBase* view, ZCAMERA* camera, ZViewDrawContext* context);
  // A cut sequence has taken the screen from the game camera.
  static bool SequenceHoldsScreen();
  // The crosshair geom of the shown kind and, while the wheel is open or closing, its nine pieces,
  // in front of the camera that draws the display.
  void AddCrossHairAndWheel(ZViewDrawContext* context, ZCAMERA* camera);
  // The geom at a point of the camera's frame (x right, y up, z ahead), turned as the camera is.
  static void AddInFront(ZViewDrawContext* context, ZCAMERA* camera, ZGEOM* geom, const ZVec3& local);
  // The wheel piece of a segment, normal or highlighted; null when it is not set or gone.
  ZGEOM* WheelPieceGeom(s32 segment, bool highlighted) const;
  void UpdateWheelIcons();
  // Places the icons of the carried items and marks them shown.
  void ShowWheelIcons(std::array<bool, WheelIcons>& shown);
  void NoticeCameraChange(ZCAMERA* camera);
  // The projected icons placed for the camera, shown by the icon-list widgets.
  void FillIconListWidgets(ZViewBase* view, ZCAMERA* camera);
  // The three widget lists in order, or the draws they made last while those stand.
  void DrawWidgets(ZViewBase* view, ZCAMERA* camera);
  // Saving ------------------------------------------------------------------------------------------
  void SaveState(ZSaveGame* writer);
  void LoadState(ZLoadGame* reader);
  bool LoadWidgets(ZLoadGame* reader);

  void AddStat(int index, s32 value);
  void UpdateHealthBlink(float frameTime);
  void UpdatePrompt(float frameTime);
  void ApplyPrompt();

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
  // What the icon lists were last filled from: while the projection and the icons stay the same, a
  // frame finds them filled.
  bool m_iconListsFilled = false;
  bool m_iconsTouched = false;  // icons cleared or added since the lists were filled
  IconProjection m_filledProjection;
  IconLists m_filledIcons;
  MapIconPlacement m_mapPlacements[MapIcons] = {};

  // Scene object state.
  std::unique_ptr<Widgets> m_widgets;
  ZOSDDrawCache m_drawCache;  // the play view's draws of the last full pass
  // What the wheel's icons were last set from, and the sprite lists' change count after: while both
  // stand, setting them again would change nothing.
  struct WheelIconInputs {
    u32 wheelBit = 0;
    u8 open = 0, closing = 0, multiplayer = 0;
    std::array<s32, InventoryCountValues> inventory = {};
    u64 changes = ~u64(0);
    bool operator==(const WheelIconInputs&) const = default;
  };
  WheelIconInputs m_wheelIconsSetFrom;
  ZOSDTexture m_textures[TextureCount] = {};
  u32 m_ownSprites[TextureCount] = {};       // sprites made for the textures the data names; 0 for none
  ZOSDTextureRemap m_loadedRemap;            // the last loaded record's handles of those sprites
  u32 m_crossHairRefs[CrossHairKinds] = {};  // 0 for kind 0
  s32 m_heroNumber = 1;
  u32 m_helpFontRef = 0;
  u32 m_wheelPieceRefs[WheelPieceRefs] = {};
  u32 m_fontRef = 0;
  u32 m_widgetParentRef = 0;
  u32 m_markerModelRefs[4] = {};  // scout vertical, horizontal; defend vertical, horizontal
  u32 m_heroRef = 0;
  u32 m_windowCameraRef = 0;
  u32 m_playCameraRef = 0;  // the camera AttachToCamera chose: the player's
  u32 m_mapCameraRef = 0;
  u32 m_objectCameraRef = 0;
  u32 m_characterListRef = 0;
  u32 m_lastCameraRef = 0;
  ZOSDIcon::CameraProjection m_lastProjection;
  u32 m_drawnCrossHairRefs[2] = {};
  u32 m_lastDrawMode = ModeInitial;
  IconProjection m_mapProjection;  // the map camera's, as the map icons were placed last
  float m_screen[2] = {640.0f, 480.0f};
  u8 m_multiplayer = 0;
  u8 m_windowByte = 0;
  s32 m_playerCount = 1;
  s32 m_playerSlot = 0;
  float m_bloodFlash = 0.0f;
  s32 m_inventory[InventoryCountValues] = {};
  u8 m_wheelOpen = 0;
  u8 m_wheelClosing = 0;
  s32 m_wheelSegment = WheelCentre;
  float m_wheelBlinkTime = 0.0f;
  s32 m_rememberedSegment = 0;
  float m_deselectDelay = 0.0f;
  bool m_itemTextShown = false;
  float m_disableCrossHair = 0.0f;
  CConsoleCommandFloat* m_disableCrossHairCommand = nullptr;
};
