// The load menu: one file window class for six screens, chosen by its one property (loadType):
//   0 the auto-save of a new profile, 1 and 2 the list of saved profiles (continue, delete or
//   overwrite one), 3 the auto-save of the current profile, 4 the quick save, 5 the quick load.
// The auto-save and quick screens publish themselves for the windows that hand over to them.
//
// The profile list is the save device's tables of loaded profiles (records, file names, slots);
// the menu shows one at a time and steps through at most the profiles the device keeps. Reading a
// record to show it never touches the level's profile; choosing one (continue, delete) copies it
// into the level's profile.
#pragma once

#include "LWGui/cfilewindow.h"

class CPlayerProfile;

class ZWINDOW_LoadMenu : public CFileWindow {
 public:
  enum : s32 {
    TypeAutoSaveNew = 0,
    TypeLoad = 1,
    TypeLoadSecond = 2,
    TypeAutoSave = 3,
    TypeQuickSave = 4,
    TypeQuickLoad = 5,
  };
  // Commands.
  static constexpr u32 CommandContinue = 1;
  static constexpr u32 CommandDelete = 2;
  static constexpr u32 CommandOverwrite = 3;
  static constexpr u32 CommandNext = 10;
  static constexpr u32 CommandPrevious2 = 101;
  static constexpr u32 CommandNext2 = 102;
  // The menu's own message (no save device's status): the profile to continue names a zone the
  // game does not have. Its "Ok" leaves the profile shown.
  static constexpr s32 StatusUnknownZone = 19;
  static constexpr float ProfileButtonX = 22.0f;
  static constexpr u8 ArrowAlpha = 100;

  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void Activate() override;
  void SetupOperations() override;
  bool Open(u32 id, bool show) override;
  void OnOpenFinished() override;
  // Left and right step through the profiles while the profile button has the focus.
  bool OnKey(u32 key) override;
  // Always false.
  bool OnCommand(u32 id) override;
  void OnFileEvent(u32 code) override;
  // The file window's; the profile, its buttons, the number and the arrows hidden while a message
  // shows, the focus back on the profile button when it hides.
  void ShowFileMessage(bool show) override;

  // Shows the device's profile of the index: its number, name, difficulty and either its zone
  // and charisma or that the game is complete. Nothing for an index the device does not hold.
  void ShowProfile(int index);
  // The arrows and the focus for the number of profiles.
  void LayoutArrows();
  // Where play continues from a resume zone: a hub of the zone's area ("C03A" "C03R"), zone 8
  // going on to hub 9, area 6 always at "C06A", and area 1 where it stands. Writes 5 bytes.
  static void ContinueZone(const char* resumeZone, char* out);
  // Whether the game has the zone (a zone code whose scene the project holds).
  static bool HasZone(const char* zone);

  s32 GetLoadType() const { return m_loadType; }
  int GetProfileIndex() const { return m_profileIndex; }
  int GetProfileCount() const { return m_profileCount; }
  u32 GetProfileButton() const { return m_profileButtonRef; }
  u32 GetActivateButton() const { return m_activateButtonRef; }
  u32 GetArrow(int right) const { return right ? m_arrowRightRef : m_arrowLeftRef; }

 private:
  void FindObjects();
  void Publish();
  void SetStatusMessages();
  void ContinueProfile();
  // Says that the chosen profile names a zone the game does not have.
  void SayUnknownZone(const CPlayerProfile& profile);
  // The level's profile becomes the device's record of the current index (with its file name and
  // slot); false when there is none.
  bool ChooseProfile();
  void Step(bool forward);
  void SetText(u32 ref, const char* text);
  void SetHidden(u32 ref, bool hidden);
  ZGEOM* ContentChild(const char* name) const;

  s32 m_loadType = TypeLoad;
  u32 m_contentRef = 0;
  u32 m_profileRef = 0;
  u32 m_buttonsRef = 0;
  u32 m_infoZoneRef = 0;
  u32 m_infoDifficultyRef = 0;
  u32 m_infoCharismaRef = 0;
  u32 m_helpZoneRef = 0;
  u32 m_helpCharismaRef = 0;
  u32 m_helpGameCompleteRef = 0;
  u32 m_helpDifficultyRef = 0;
  u32 m_profileButtonRef = 0;
  u32 m_activateButtonRef = 0;
  u32 m_arrowLeftRef = 0;
  u32 m_arrowRightRef = 0;
  u32 m_saveGameNumberRef = 0;
  int m_profileIndex = 0;
  int m_profileCount = 0;
  // The unknown zone's name as the message shows it.
  char m_unknownZone[8] = {};
};
