// The HUD logic of one local player: everything the HUD remembers between frames (announcer
// sounds, charisma and followers, squad status icons over characters, map markers, notices) and
// the squad commands the player gives. It draws nothing itself: the player's ZOnScreenDisplay does.
// Every other part of the game reaches a player's HUD through ZLWGameData::GetGameOSD; the floors
// below the HUD reach it as a ZPlayerHud (ZPlayerHud::OfPlayer), which it implements.
//
// Every operation is virtual: callers reach it through the game data, and tests record what they
// are told through a subclass. The hero and the display are kept as GeomRefs and resolved at each
// use. Operations that show something do nothing while the HUD has no display.
//
// Files: zgameosd.cpp (events, notices, prompts, squad icons, markers, the frame update),
// zgameosdhints.cpp (hints and the HUD clocks), zgameosdlife.cpp (construction, reset, init and
// activation, the actor records and their timed order markers), zgameosdcharisma.cpp (charisma,
// recruiting and squad orders), zgameosdwheel.cpp (the inventory view and selection wheel).
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "LWBackground/zgameosdrecords.h"
#include "LWBackground/zplayerhud.h"
#include "engine/geomsbase/zroutinebase.h"
#include "engine/zstdlib/ztypes.h"

class CConsoleCommandFloat;
class CPlayerProfile;
class EntityTracker;
class ZCamHelper;
class ZGEOM;
class ZLWActor;
class ZLWHERO;
class ZMatchClock;
class ZOnScreenDisplay;
struct ZVec3;

// Registered as the routine class ZGROUP_GameOSD; placed once per local player in the level data.
class ZGameOSD : public ZRoutineBase, public ZPlayerHud {
 public:
  static constexpr int MaxNotices = 32;
  static constexpr int MaxMapMarkers = 256;
  static constexpr int MaxFollowers = 128;
  static constexpr int AnnouncerCount = 20;
  static constexpr int HintCount = 40;
  // Engine time (1/1024 s) that must pass between two prompt sounds.
  static constexpr s32 PromptSoundInterval = 1536;
  // Below this a bomb timer counts as run out (2^-13 s).
  static constexpr float BombTimerMinimum = 1.0f / 8192.0f;

  ZGameOSD();
  // Leaves the game data's player slot when it still names this HUD.
  ~ZGameOSD() override;

  // Properties: the announcer sound set (word) and the player number (0-3) under which the HUD
  // registers itself in the game data; another number registers nothing, with a warning.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  // The init event runs Reset.
  void OnInit() override;
  // The frame update with the engine's frame time.
  void OnFrameUpdate() override;
  // The HUD's record after the routine's; the status list and the announcer handles are not saved.
  bool SaveState(ZSaveGame* writer) override;
  // Reads the same record; fails past any list's capacity. The status list starts empty.
  bool LoadState(ZLoadGame* reader) override;
  static constexpr int MaxActorRecords = 1024;
  s32 GetPlayerNumber() const { return m_playerNumber; }
  u16 GetSoundSet() const { return m_soundSet; }

  // The player's drawing object; null while it has none.
  virtual ZOnScreenDisplay* GetDisplay();
  // The player's hero; null while it has none.
  virtual ZGEOM* GetHero();
  // The geom that carries the HUD (it hears the messages passed on to the HUD); null while none does.
  ZGEOM* GetOwnerGeom() override { return GetAttachedGeom(); }
  bool HasDisplay() override { return GetDisplay() != nullptr; }
  // Binds the HUD to the player whose hero this is.
  void SetupForPlayer(ZGEOM* hero) override;
  virtual void SetDisplayMode(u32 mode);
  // Announcer index 1-19; the started sound's id, 0 when none.
  u32 PlayAnnouncer(s32 index) override;
  // Whether the player's first hit has been taken (and in a multiplayer game called out); the
  // hero's reset clears it.
  bool IsHitAnnounced() const override { return m_hitAnnounced != 0; }
  void SetHitAnnounced(bool on) override { m_hitAnnounced = on ? 1 : 0; }
  // Announcer index 0 plays nothing.
  void ShowNotice(const char* text, u32 colour, s32 announcer) override;
  void ShowDialogText(const char* speaker, const char* text, float time) override;
  // With sound, the attention sound plays unless one played within the last 1.5 s.
  void ShowActionPrompt(const char* text, u8 withSound) override;
  virtual void ClearMessage();
  void SetActionProgressMode(u8 mode) override { m_progressMode = mode; }
  // Clamped to 0..1.
  void SetActionProgress(float value) override;
  // Whether the player aims precisely this frame (the action map sets it).
  void SetPrecisionAim(bool on) { m_precisionAim = on ? 1 : 0; }
  bool IsPrecisionAim() const { return m_precisionAim != 0; }

  // Enters or updates the character's squad status icon; a negative time means untimed.
  // Ignored before SetupForPlayer made the status list, and for a 17th character.
  void AddSquadIcon(ZGEOM* character, s32 icon, float time) override;
  void RemoveSquadIcon(ZGEOM* character) override;
  // Ignored when 256 are held.
  virtual void AddMapMarker(const ZVec3& position, s32 icon, float scale, u32 colour);
  // Negative values are stored as 0.
  virtual void SetBombTimer(float seconds) { m_bombTimer = seconds < 0.0f ? 0.0f : seconds; }
  // Followers whose squad status is 5 (wounded).
  virtual s32 CountWoundedFollowers();
  // Negative values are stored as 0.
  void SetHealthFraction(float fraction) override { m_health = fraction < 0.0f ? 0.0f : fraction; }

  // What the display shows and counts, handed on to it (nothing without one).
  void SetFadeValue(float value) override;
  void SetCrossHairMode(s32 kind) override;
  void SetCrossHairOffset(float x, float y) override;
  void CountDeathStat1() override;
  void CountDeathStat2() override;
  void CountDeathStat3() override;
  void CountHeroShot() override;
  void AddStatValue(s32 value) override;
  void CountMedicKitUsed() override;
  void CountHeroStat() override;

  // Charisma: event type, where it happened, whether to show it, points (-1: the type's default);
  // answers the experience.
  s32 CharismaAddExperience(s32 type, const ZVec3& position, u8 show, s32 points) override;
  void SetCharismaExperience(s32 experience) override { m_charismaExperience = experience; }
  // Kept within 0 and the maximum level.
  void SetCharismaLevel(s32 level) override;
  virtual s32 GetCharismaExperience() { return m_charismaExperience; }
  s32 GetCharismaLevel() override { return m_charismaLevel; }

  // Recruiting and followers. The nearest recruitable character, its distance in *distance when
  // asked; null when none.
  ZGEOM* GetRecruitPosition(float* distance) override;
  // The follower list, newest first. Only game actors follow; a follower past the charisma level is
  // refused with an error, and one already in the list changes nothing. A removed follower's place
  // goes to the last one. In a multiplayer game the followers of every player on the hero's team
  // count as followers.
  void AddFollower(ZGEOM* character) override;
  void RemoveFollower(ZGEOM* character) override;
  virtual bool IsFollower(ZGEOM* character);
  void MarkNotRecruitable(ZGEOM* character) override;
  void MakeRoomForRecruit() override;
  // How many recruits the player leads.
  s32 GetFollowerCount() override { return s32(m_followers.size()); }

  // Squad commands, to every follower (all) or to the next one.
  virtual void CommandStay(u8 all);
  virtual void CommandRecruit(u8 all);
  virtual void CommandForm(u8 all);
  virtual void CommandAttack(u8 all);
  // Order type 0 stay, 3 check, 4 attack, 5 form.
  virtual void GiveOrder(s32 type, ZGEOM* character, u8 all);

  // What the level controller asks of the HUD.
  // Shows hint number n (once: only the first time the profile sees it) and marks it shown in the
  // profile. A number outside 0-127 is ignored with a warning; one without a text only marks it.
  virtual void ShowHint(s32 number, u8 once);
  virtual void HideHint();

  // The geom told when the player opens the map (a GeomRef; 0: none). Not saved: its owner sets it
  // again as the level runs.
  virtual void SetMapReceiver(u32 ref) { m_mapReceiver = ref; }
  u32 GetMapReceiver() const { return m_mapReceiver; }

  // The frame update: the GiveNeeded refill, the status icons, the squad bar, the health bar and
  // the clocks, the map markers, the floating notices and the progress bar.
  virtual void Update(float frameTime);

  // Adds a floating score notice of a charisma event type at the position; dropped when 32 are
  // alive.
  void AddFloatingNotice(s32 kind, const ZVec3& position, float duration);

  // The refill "GiveNeeded" asks for: the weapons of the value's band, then the fixed items.
  static std::vector<const char*> NeededItems(float value);
  // The text key of a hint number; null for a number without one.
  static const char* HintKey(s32 number);
  // The bomb widget's text: the whole seconds; empty when the timer counts as run out.
  static std::string BombTimerText(float seconds);
  // "mm:ss" of a match time; a negative time shows 00:00.
  static std::string MatchTimeText(float seconds);
  // The match line of a player's HUD: the clock's label (when the level's locale has one) before
  // its time, then the team's points under their label; without a points label the time alone.
  static std::string MatchLineText(const char* clockLabel, float seconds, const char* pointsLabel,
                                   s32 points);
  // The locale's section and keys of the match line's labels: the match's time left, the team's own
  // clock (counted down while it holds the hill) and the team's points.
  static constexpr const char* MatchLabelSection = "Menu/Multiplayer";
  static constexpr const char* MatchClockKey = "MatchClock";
  static constexpr const char* TeamClockKey = "TeamClock";
  static constexpr const char* TeamPointsKey = "TeamPoints";

  // Inventory view and selection wheel (zgameosdwheel.cpp) -----------------------------------------
  // The wheel's 18 inventory values, counted from the hero's items ("MSG_GETINVENTORYLIST") into
  // the display; the eight item entries are GeomRefs, resolved at each use.
  virtual void UpdateInventoryCounts();
  // Counts the inventory, then opens (non-zero) or closes the wheel. Closing applies the selection
  // and hands its item to the hero; the wheel text is cleared either way. Nothing without a display.
  virtual void OpenInventoryWheel(u8 open);
  // Highlights a segment 0-8 while the wheel is open and refreshes the wheel text; others are
  // ignored.
  virtual void SelectWheelSegment(s32 segment);
  // The wheel text of the highlighted segment; its item, null for none or for an item that is gone.
  virtual class ZItem* ApplyWheelSelection();
  // Refreshes the hand item display and keeps the item view up for 2 s.
  virtual void ShowInventoryItem();
  s32 GetLastWheelSegment() const { return m_saved.lastWheelSegment; }
  float GetItemDisplayTime() const { return m_saved.itemDisplayTime; }
  static constexpr float ItemDisplaySeconds = 2.0f;
  // The item in the hero's hands (the empty-hands icon for none) and its count on the display.
  void ShowHandItem(ZOnScreenDisplay* display);
  // GUI sound 0-3 (ZWinSounds: scroll, select, show, hide); the sound's id, 0 when none.
  virtual u32 PlayGuiSound(int sound);

  float GetGiveNeeded() const { return m_giveNeeded; }
  void SetGiveNeeded(float value) { m_giveNeeded = value; }
  float GetBombTimer() const { return m_bombTimer; }
  float GetHealthFraction() const { return m_health; }
  float GetActionProgress() const { return m_progress; }
  u8 GetActionProgressMode() const override { return m_progressMode; }
  int GetNoticeCount() const { return m_noticeCount; }
  const OSDFloatingNotice& GetNotice(int index) const { return m_notices[size_t(index)]; }
  int GetMapMarkerCount() const { return m_markerCount; }
  // Null before SetupForPlayer.
  const OSDStatusList* GetStatusList() const { return m_statusList.get(); }

  // Life cycle, actor records and timed markers (zgameosdlife.cpp) -------------------------------
  static constexpr int MaxActiveRecords = 128;
  // The message names the constructor registers, by their ids (0 without a scene).
  struct MessageIds {
    u16 getInventoryList = 0, scriptEvent = 0, formFormationAll = 0, friendlyDefend = 0, friendlyStay = 0,
        friendlyCheck = 0, friendlyAttack = 0, friendlyForm = 0;
  };
  // The start event runs Init; an activation (the reset slot) runs Activate.
  void OnStart() override;
  void OnReset() override { Activate(); }
  // Viewport scale 1 and the screen's size, health 1, no hero, hero camera, camera helper or game
  // controller; then the announcer sounds of the sound set.
  virtual void Reset();
  // The "charisma" option's level, one actor record per non-enemy character of the character
  // list, the multiplayer flag and the game controller (logged when a multiplayer game has none).
  virtual void Init();
  // Finds the camera helper and the entity tracker again and reloads the announcer sounds.
  virtual void Activate();
  // The hero's camera helper; null without a hero or helper.
  virtual ZCamHelper* GetCamHelper();
  // The geom of the hero's camera; null without one.
  ZGEOM* GetHeroCamera();
  // The character list ("TrackLinkObjects") and its "EntityTracker" routine; null without them.
  ZGEOM* GetCharacterList();
  // The character list's tracker, else the one the game data holds.
  virtual EntityTracker* GetEntityTracker();
  // The multiplayer controller Init found, resolved and class-checked at each use; null without one.
  ZMatchClock* GetGameController();
  const MessageIds& GetMessageIds() const { return m_messageIds; }
  int GetActorRecordCount() const { return int(m_actorRecords.size()); }
  OSDActorRecord* GetActorRecord(int index) { return m_actorRecords[size_t(index)].get(); }
  // The record of the character; null when it has none.
  OSDActorRecord* FindActorRecord(ZGEOM* character);
  // The record's markers run in the frame update until all three have run out; a record running
  // already, or a 129th, changes nothing.
  void ActivateRecord(OSDActorRecord* record);
  int GetActiveRecordCount() const { return int(m_activeRecords.size()); }
  const float* GetViewportScale() const { return m_saved.viewportScale; }
  const float* GetViewportSize() const { return m_saved.viewportSize; }
  u8 IsMultiplayer() const { return m_multiplayer; }

 protected:
  // The engine time (1/1024 s) the prompt sound interval is measured in.
  virtual s32 Now();
  // The player profile the level controller answers with; null without one.
  virtual CPlayerProfile* AskForProfile();
  // Plays announcer handle index as a HUD sound; the sound's id, 0 when none.
  virtual u32 PlayHudSound(s32 index);

 private:
  void RefillInventory(ZGEOM* hero);
  void UpdateStatusIcons(ZOnScreenDisplay* display, float frameTime);
  void UpdateSquadBar(ZOnScreenDisplay* display);
  void UpdateClocks(ZOnScreenDisplay* display);
  void UpdateMapMarkers(ZOnScreenDisplay* display);
  void UpdateNotices(ZOnScreenDisplay* display, float frameTime);
  void UpdateProgress(ZOnScreenDisplay* display);
  void SendToHero(ZGEOM* hero, const char* message, uword data);

  void LoadAnnouncers();
  template <class IO>
  bool Transfer(IO& io);

  // State that is only kept and saved, in save order.
  struct SavedWords {
    s32 followerIndex = 0;
    u8 commandStyle = 0;
    float itemDisplayTime = 0.0f;
    ZVec3 reservedVector{};
    s32 reservedInt = 0;
    s32 lastWheelSegment = 0;
    u8 reservedByte = 0;
    s32 selectionIndex = 0;
    s32 selectionCount = 0;
    float radarDist = 3000.0f;
    float cpl = 0.0f;
    float cpe = 0.0f;
    s32 excludedCount = 0;
    std::array<u32, MaxFollowers> excluded{};
    std::array<u32, MaxFollowers> selection{};
    float heroCoords = 0.0f;
    float viewportScale[2] = {1.0f, 1.0f};
    float viewportSize[2] = {0.0f, 0.0f};
    u32 heroCameraRef = 0;
    u32 characterListRef = 0;
    s32 reservedAfterLists = 0;
    s32 reservedAfterBomb[3] = {};
    ZVec3 heroPosition{};
    ZVec3 reservedVectors[3] = {};
    s32 reservedMinusOne[3] = {-1, -1, -1};
    u8 itemViewFlag = 1;
    s32 itemViewRef = 0;
    s32 orderListener = 0;
  };

  s32 m_playerNumber = -1;
  u8 m_multiplayer = 0;
  u32 m_heroRef = 0;
  u32 m_displayRef = 0;
  float m_giveNeeded = 0.0f;
  u16 m_soundSet = 0;
  std::array<u32, AnnouncerCount> m_announcers{};
  s32 m_lastPromptSound = 0;
  bool m_promptSoundPlayed = false;
  u8 m_hitAnnounced = 0;
  float m_bombTimer = 0.0f;
  float m_health = 1.0f;
  u8 m_enabled = 1;
  u8 m_progressMode = 0;
  u8 m_precisionAim = 0;
  float m_progress = 0.0f;
  s32 m_charismaExperience = 0;
  s32 m_charismaLevel = 0;
  std::vector<u32> m_followers;  // GeomRefs, newest first
  std::array<OSDFloatingNotice, MaxNotices> m_notices{};
  int m_noticeCount = 0;
  std::array<OSDMapMarker, MaxMapMarkers> m_markers{};
  int m_markerCount = 0;
  std::unique_ptr<OSDStatusList> m_statusList;
  SavedWords m_saved;
  std::vector<std::unique_ptr<OSDActorRecord>> m_actorRecords;
  u32 m_mapReceiver = 0;

  // Life cycle, actor records and console variables (zgameosdlife.cpp).
  void RegisterConsoleVariables();
  void RegisterMessageNames();
  void MakeActorRecords(ZGEOM* characterList);
  void UpdateViewport();
  void UpdateActiveRecords(ZOnScreenDisplay* display, float frameTime);
  void AddDroppedItemIcons(ZOnScreenDisplay* display);
  // The point a squad status icon stands on: the head bone, else the character's position.
  static ZVec3 StatusIconPoint(ZGEOM* character);
  // The "ObjectDrawOSD" geom of the actor records' draw targets.
  static u32 DrawObjectRef();

  std::vector<OSDActorRecord*> m_activeRecords;
  std::vector<std::unique_ptr<CConsoleCommandFloat>> m_consoleVariables;
  MessageIds m_messageIds;
  u32 m_gameControllerHandle = 0;
  float m_radar = 0.0f;
  float m_osdVisible = 1.0f;

  // Charisma, recruiting and squad orders (zgameosdcharisma.cpp) ------------------------------------
 public:
  static constexpr float RecruitRange = 1500.0f;
  static constexpr u32 CharismaTextColour = 0xFFFFB100u;
  static constexpr float CharismaNoticeTime = 3.0f;
  static constexpr float OrderStatusTime = 5.0f;
  static constexpr float OrderMarkerTime = 3.0f;
  static constexpr s32 OrderStay = 0, OrderCheck = 3, OrderAttack = 4, OrderForm = 5;
  // The timed elements of an actor record the orders place: the defend marker and the second scout
  // marker.
  static constexpr int DefendMarker = 0, ScoutMarker = 2;
  // Gives the character an actor record unless it has one: only characters with one take orders.
  void AddActorRecord(ZGEOM* character);
  // Where an order marker of the character's record stands; false without a record.
  bool GetOrderMarker(ZGEOM* character, int marker, ZVec3* position, ZVec3* direction) const;
  // Whether the character's record is on the list of records whose order markers run.
  bool IsOrderRecordActive(ZGEOM* character) const;
  // Follower n of the list (newest first); null past the count or for one that is gone.
  ZGEOM* GetFollowerAt(int index) const;
  // The follower the next single order starts looking from.
  s32 GetCurrentFollowerIndex() const { return m_saved.followerIndex; }
  bool IsExcluded(ZGEOM* character) const;
  // The geom that also hears "Friendly_Form", "Friendly_Attack" and "Friendly_Check"; null for none.
  void SetOrderListener(ZGEOM* listener);

 protected:
  // The hero's command speech and gesture; the speech answers how long it lasts (ms), which the
  // followers wait before they answer.
  virtual u32 SpeakHeroCommand(ZLWHERO* hero, s32 command, u8 all);
  virtual void PlayHeroGesture(ZLWHERO* hero, s32 type);
  // The character speaks the category once the hero's command speech is over.
  virtual void SpeakAfterCommand(ZLWActor* character, s32 category);
  // Drops the point onto the ground at most 500 units below and gives the ground's world normal;
  // false, with both left alone, when there is no ground.
  virtual bool DropToGround(ZVec3* point, ZVec3* normal);

 private:
  struct OrderTarget {
    const char* message = nullptr;
    s32 status = 0;
    s32 speech = 0;
    int marker = -1;  // the record's marker the order places, -1 for none
    ZVec3 point{};
    ZVec3 direction{0.0f, 1.0f, 0.0f};
    u32 target = 0;
  };
  void StartCharismaSound(float delay, bool modeOne);
  void SendToLevelController(const char* message);
  void TellOrderListener(const char* message);
  bool IsRecruitable(ZGEOM* character, ZGEOM* hero);
  bool IsOwnFollower(u32 ref) const;
  bool FindOrderTarget(s32 type, ZGEOM* hero, OrderTarget* order);
  bool PointerTarget(ZCamHelper* helper, OrderTarget* order);
  void PlaceOrderMarker(OSDActorRecord* record, const OrderTarget& order);
  const OSDActorRecord* FindActorRecord(ZGEOM* character) const;
  void OrderAll(s32 type);
  void OrderNext(s32 type);
  bool RecruitCandidate(ZLWHERO* hero, ZGEOM* candidate);

  u32 m_commandSpeech = 0;  // ms the hero's last command speech lasts
  u32 m_charismaSound = 0;  // the last charisma announcer sound's id
  u32 m_attackTarget = 0;   // GeomRef of the target the last attack command aimed at
};
