// The HUD logic of one local player: everything the HUD remembers between frames (announcer
// sounds, charisma and followers, squad status icons over characters, map markers, notices) and
// the squad commands the player gives. It draws nothing itself: the player's ZOnScreenDisplay does.
// Every other part of the game reaches a player's HUD through ZLWGameData::GetGameOSD.
//
// It stands here in its least form: every operation the game calls is declared, in the game's
// names, and does nothing (queries answer their neutral value), so callers build and tests record
// what they are told through a subclass.
#pragma once

#include "engine/zstdlib/ztypes.h"

class ZGEOM;
class ZOnScreenDisplay;
struct ZVec3;

class ZGameOSD {
 public:
  virtual ~ZGameOSD();

  // The player's drawing object; null while it has none.
  virtual ZOnScreenDisplay* GetDisplay() { return nullptr; }
  // The geom that carries the HUD (it hears the messages passed on to the HUD); null while none does.
  virtual ZGEOM* GetOwnerGeom() { return nullptr; }
  // Binds the HUD to the player whose hero this is.
  virtual void SetupForPlayer(ZGEOM* hero) { (void)hero; }
  // The hit flag the hero's first projectile hit sets; a reset clears it.
  virtual void ClearHitFlag() {}
  virtual void SetDisplayMode(u32 mode) { (void)mode; }
  // Announcer index 1-19; the started sound's id, 0 when none.
  virtual u32 PlayAnnouncer(s32 index) { return (void)index, 0u; }
  // Whether the announcer has called out the player's first hit in a multiplayer game.
  virtual bool IsHitAnnounced() { return false; }
  virtual void SetHitAnnounced(bool on) { (void)on; }
  // Announcer index 0 plays nothing.
  virtual void ShowNotice(const char* text, u32 colour, s32 announcer) {
    (void)text, (void)colour, (void)announcer;
  }
  virtual void ShowDialogText(const char* speaker, const char* text, float time) {
    (void)speaker, (void)text, (void)time;
  }
  virtual void ShowActionPrompt(const char* text, u8 withSound) { (void)text, (void)withSound; }
  virtual void ClearMessage() {}
  virtual void SetActionProgressMode(u8 mode) { (void)mode; }
  virtual void SetActionProgress(float value) { (void)value; }

  // Enters or updates the character's squad status icon; a negative time means untimed.
  virtual void AddSquadIcon(ZGEOM* character, s32 icon, float time) {
    (void)character, (void)icon, (void)time;
  }
  virtual void RemoveSquadIcon(ZGEOM* character) { (void)character; }
  virtual void AddMapMarker(const ZVec3& position, s32 icon, float scale, u32 colour) {
    (void)position, (void)icon, (void)scale, (void)colour;
  }
  virtual void SetBombTimer(float seconds) { (void)seconds; }
  virtual s32 CountWoundedFollowers() { return 0; }
  virtual void SetHealthFraction(float fraction) { (void)fraction; }

  // Charisma: event type, where it happened, whether to show it, points (-1: the type's default);
  // answers the experience.
  virtual s32 CharismaAddExperience(s32 type, const ZVec3& position, u8 show, s32 points) {
    return (void)type, (void)position, (void)show, (void)points, 0;
  }
  virtual void SetCharismaExperience(s32 experience) { (void)experience; }
  virtual void SetCharismaLevel(s32 level) { (void)level; }
  virtual s32 GetCharismaExperience() { return 0; }
  virtual s32 GetCharismaLevel() { return 0; }

  // Recruiting and followers. The nearest recruitable character, its distance in *distance when
  // asked; null when none.
  virtual ZGEOM* GetRecruitPosition(float* distance) { return (void)distance, nullptr; }
  virtual void AddFollower(ZGEOM* character) { (void)character; }
  virtual void RemoveFollower(ZGEOM* character) { (void)character; }
  virtual bool IsFollower(ZGEOM* character) { return (void)character, false; }
  virtual void MarkNotRecruitable(ZGEOM* character) { (void)character; }
  virtual void MakeRoomForRecruit() {}
  // How many recruits the player leads.
  virtual s32 GetFollowerCount() { return 0; }

  // Squad commands, to every follower (all) or to the next one.
  virtual void CommandStay(u8 all) { (void)all; }
  virtual void CommandRecruit(u8 all) { (void)all; }
  virtual void CommandForm(u8 all) { (void)all; }
  virtual void CommandAttack(u8 all) { (void)all; }
  // Order type 0 stay, 3 check, 4 attack, 5 form.
  virtual void GiveOrder(s32 type, ZGEOM* character, u8 all) { (void)type, (void)character, (void)all; }

  // What the level controller asks of the HUD.
  // Shows hint number n (once: only the first time the profile sees it).
  virtual void ShowHint(s32 number, u8 once) { (void)number, (void)once; }
};
