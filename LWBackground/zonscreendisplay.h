// The drawing object of one local player's HUD: it owns the player's widgets, lays them out, keeps
// the per-frame display state and the level statistics counters, and draws when that player's
// camera renders. It makes no game decisions: the player's HUD controller (ZGameOSD) and the other
// callers tell it what to show.
//
// It stands here in its least form: every operation the game calls is declared, in the game's
// names, and does nothing (queries answer their neutral value), so callers build and tests record
// what they are told through a subclass.
#pragma once

#include "engine/zstdlib/ztypes.h"

struct ZVec3;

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

  virtual ~ZOnScreenDisplay();

  // Display mode word: 0x10000000 HUD off, 1024 map view, 2048 text only, else the play view.
  virtual void SetMode(u32 mode) { (void)mode; }
  virtual u32 GetMode() const { return 0x0FFFFFFF; }

  virtual void ShowDialogText(const char* speaker, const char* text, float time) {
    (void)speaker, (void)text, (void)time;
  }
  virtual void ShowHintBox(const char* text, u8 once) { (void)text, (void)once; }
  virtual void CloseHintBox() {}
  virtual void ShowActionPrompt(const char* text) { (void)text; }
  virtual void ClearMessage() {}
  virtual void ShowNotice(const char* text, u32 colour) { (void)text, (void)colour; }

  virtual void SetHealthBar(float value) { (void)value; }
  virtual void SetCharismaBar(s32 value) { (void)value; }
  virtual void ResetSquadBar() {}
  // Icon 0-4: attack, hold, follow, empty slot, wounded.
  virtual void AddSquadBarIcon(s32 icon) { (void)icon; }
  virtual void ShowActionProgress(float value) { (void)value; }
  virtual void HideActionProgress() {}

  virtual void SetCrossHairMode(s32 kind) { (void)kind; }
  virtual void SetCrossHairOffset(float x, float y) { (void)x, (void)y; }
  virtual s32 GetCrossHairMode() const { return 0; }
  virtual void SetFadeValue(float value) { (void)value; }

  // An item class name, or null for empty hands.
  virtual void InventoryAdd(const char* itemClass) { (void)itemClass; }
  virtual void SetItemText(const char* text) { (void)text; }
  virtual void SetItemTextVisible(u8 visible) { (void)visible; }

  virtual void ClearIconLists() {}
  virtual void AddProjectedIcon(const ZVec3& position, s32 kind, float scale, u32 colour) {
    (void)position, (void)kind, (void)scale, (void)colour;
  }
  // A placed marker pair's handle (0: none placed).
  virtual s32 PlaceOrderMarker(const ZVec3& position, const ZVec3& direction, s32 kind) {
    return (void)position, (void)direction, (void)kind, 0;
  }
  virtual void RemoveOrderMarker(s32 handle, s32 kind) { (void)handle, (void)kind; }
  virtual void ClearMapIcons() {}
  // The new icon's index (-1: none added).
  virtual s32 AddMapIcon(const ZVec3& position, s32 kind, u8 project, u32 label) {
    return (void)position, (void)kind, (void)project, (void)label, -1;
  }
  virtual void ShowMultiplayerTimer(const char* text) { (void)text; }

  virtual void SetStats(const u32 (&stats)[StatCount]) { (void)stats; }
  virtual void GetStats(u32 (&stats)[StatCount]) const {
    for (u32& stat : stats) stat = 0;
  }
  virtual void CountDeathStat1() {}
  virtual void CountDeathStat2() {}
  virtual void CountDeathStat3() {}
  virtual void CountHeroShot() {}
  virtual void AddStatValue(s32 value) { (void)value; }
  virtual void CountMedicKitUsed() {}
  virtual void CountHeroStat() {}

  virtual void FlagNotify(s32 value) { (void)value; }
  virtual void FlagNotify2(s32 value) { (void)value; }
};
