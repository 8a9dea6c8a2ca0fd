// A local player's HUD as the floors below it see it: what the characters and the cameras tell it
// (notices, announcer sounds, prompts, the action progress bar, squad icons, charisma and
// followers, the crosshair) and the level statistics they count on it. The player data owns this
// interface so that those floors never name the HUD; the HUD's controller (ZGameOSD) implements it,
// registers in the game data (ZLWGameData::SetGameOSD) and hands what its drawing object shows on
// to that object. What goes to the drawing object (notices, dialog text, prompts, the crosshair,
// the blood flash, the statistics) is dropped while the HUD has none.
#pragma once

#include "engine/zstdlib/zsettingrange.h"
#include "engine/zstdlib/ztypes.h"

class ZGEOM;
struct ZVec3;

class ZPlayerHud {
 public:
  static constexpr s32 MaxCharismaLevel = 12;
  static constexpr ZSettingRange CharismaRange{0.0, double(MaxCharismaLevel)};

  // The HUD of local player 0-3 in the running scene's game data; null without one. Defined with
  // the HUD (zgameosdlife.cpp), the one floor that sees its controller is a ZPlayerHud.
  static ZPlayerHud* OfPlayer(int player);

  // Binds the HUD to the player whose hero this is.
  virtual void SetupForPlayer(ZGEOM* hero) = 0;
  // The geom that carries the HUD (it hears the messages passed on to the HUD); null while none does.
  virtual ZGEOM* GetOwnerGeom() = 0;
  // Whether the HUD has its drawing object, which everything shown goes to.
  virtual bool HasDisplay() = 0;

  // Announcer index 1-19; the started sound's id, 0 when none.
  virtual u32 PlayAnnouncer(s32 index) = 0;
  // Whether the player's first hit has been taken (and in a multiplayer game called out).
  virtual bool IsHitAnnounced() const = 0;
  virtual void SetHitAnnounced(bool on) = 0;

  // A notice line; announcer index 0 plays nothing.
  virtual void ShowNotice(const char* text, u32 colour, s32 announcer) = 0;
  virtual void ShowDialogText(const char* speaker, const char* text, float time) = 0;
  // With sound, the attention sound plays unless one played within the last 1.5 s.
  virtual void ShowActionPrompt(const char* text, u8 withSound) = 0;
  // The progress bar's mode (0: hidden) and its value, clamped to 0..1.
  virtual void SetActionProgressMode(u8 mode) = 0;
  virtual u8 GetActionProgressMode() const = 0;
  virtual void SetActionProgress(float value) = 0;
  // Negative values are stored as 0.
  virtual void SetHealthFraction(float fraction) = 0;
  // The blood flash grows by the value (at most 1).
  virtual void SetFadeValue(float value) = 0;
  // Crosshair kind 0-19 (others are ignored) and its offset in fractions of the screen.
  virtual void SetCrossHairMode(s32 kind) = 0;
  virtual void SetCrossHairOffset(float x, float y) = 0;

  // Enters or updates the character's squad status icon; a negative time means untimed.
  virtual void AddSquadIcon(ZGEOM* character, s32 icon, float time) = 0;
  virtual void RemoveSquadIcon(ZGEOM* character) = 0;

  // Charisma: event type, where it happened, whether to show it, points (-1: the type's default);
  // answers the experience.
  virtual s32 CharismaAddExperience(s32 type, const ZVec3& position, u8 show, s32 points) = 0;
  virtual void SetCharismaExperience(s32 experience) = 0;
  // Kept within 0 and the maximum level.
  virtual void SetCharismaLevel(s32 level) = 0;
  virtual s32 GetCharismaLevel() = 0;

  // Recruiting and followers. The nearest recruitable character, its distance in *distance when
  // asked; null when none.
  virtual ZGEOM* GetRecruitPosition(float* distance) = 0;
  // How many recruits the player leads.
  virtual s32 GetFollowerCount() = 0;
  virtual void MakeRoomForRecruit() = 0;
  virtual void AddFollower(ZGEOM* character) = 0;
  virtual void RemoveFollower(ZGEOM* character) = 0;
  virtual void MarkNotRecruitable(ZGEOM* character) = 0;

  // The level statistics, each counted once (none while the HUD is off): enemies killed by the
  // player (1), by the squad (2), without a killer (3); the player's shots; the squad's shots (by
  // the value); medic kits the player used and kits used on the squad.
  virtual void CountDeathStat1() = 0;
  virtual void CountDeathStat2() = 0;
  virtual void CountDeathStat3() = 0;
  virtual void CountHeroShot() = 0;
  virtual void AddStatValue(s32 value) = 0;
  virtual void CountMedicKitUsed() = 0;
  virtual void CountHeroStat() = 0;

 protected:
  ~ZPlayerHud() = default;
};
