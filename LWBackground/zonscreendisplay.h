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
  // A placed marker pair's handle (0: none placed).
  virtual s32 PlaceOrderMarker(const ZVec3& position, const ZVec3& direction, s32 kind) {
    return (void)position, (void)direction, (void)kind, 0;
  }
  virtual void RemoveOrderMarker(s32 handle, s32 kind) { (void)handle, (void)kind; }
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
};
