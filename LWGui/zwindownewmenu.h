// The new-profile menu and the difficulty selector that feeds it.
//
// The player types a name on an on-screen keyboard built from the localized letters (one key per
// line of "Letters", a Space key after the first row and a Delete key at the end); the name is at
// most MaxNameBytes bytes of UTF-8 and at most maxNameWidth pixels wide, and a refused key turns
// the cursor red. Delete takes back exactly the last typed text. The name edit shows the same name
// and takes typing from the keyboard: what the player typed there is the name the on-screen keys
// go on from (each of its characters one typed text) and the name OK takes. OK starts a fresh
// profile for the name at the start zone (from the "StartZone" option or "SetStartZone") and hands
// over to the auto-save window, which writes the profile's file.
//
// Every object of the layout is a GeomRef property, resolved at each use; a missing one skips its
// step.
#pragma once

#include "LWGui/cbasewindow.h"

class ZEditControl;

class ZWINDOW_NewMenu : public CBaseWindow {
 public:
  static constexpr int NameSize = 32;
  static constexpr int MaxNameBytes = NameSize - 1;
  static constexpr int MaxKeyTexts = 48;
  // The two last key texts are Space and Delete.
  static constexpr int MaxLetters = MaxKeyTexts - 2;
  static constexpr int MaxTyped = 64;
  static constexpr int MaxKeyButtons = 64;
  static constexpr s32 DefaultMaxNameWidth = 200;
  static constexpr float KeySpacing = 20.0f;
  static constexpr float SpaceDeleteY = 400.0f;
  static constexpr u32 CursorWhite = 0xFFFFFF;
  static constexpr u32 CursorRed = 0xFF0000;
  // Commands.
  static constexpr u32 CommandDelete = 49;
  static constexpr u32 CommandSpace = 50;
  static constexpr u32 CommandOk = 1000;
  static constexpr u32 CommandRight = 2000;
  static constexpr u32 CommandNothing = 4000;

  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void OnInit() override;
  // The key pool, the auto-save window, alignments and the name edit's limits.
  void OnStart() override;
  // The default name, typed once.
  void OnTimer() override;
  // "SetStartZone" and "Msg_SetDifficultyLevel" (data a ZMsgRecord<s32>), else the base's.
  int OnMessage(u16 message, uword data) override;
  bool Open(u32 id, bool show) override;
  bool Close(u32 id, bool hide) override;
  // Handled in every case; nothing while busy.
  bool OnCommand(u32 id) override;

  // Appends the text as one typed text unless refused (cursor red): past MaxNameBytes, a leading
  // blank, or MaxTyped texts typed. Answers whether it was taken.
  bool TypeText(const char* text);
  // Takes back the last typed text; on an empty name only the cursor turns red.
  void DeleteTyped();
  void Ok();

  // The zone of the "StartZone" option: "C01A" for none or a number without a zone.
  static void StartZoneFromOption(char* zone);

  const char* GetTypedName() const { return m_name; }
  const char* GetStartZone() const { return m_startZone; }
  s32 GetDifficulty() const { return m_difficulty; }
  int GetKeyCount() const { return m_keyCount; }
  const char* GetKeyText(int index) const;
  int GetTypedCount() const { return m_typedCount; }
  u32 GetKeyButton(int index) const;
  u32 GetAutoSaveRef() const { return m_autoSaveRef; }

 private:
  // Properties, in the order they are read.
  enum PropIndex {
    PropAlignMaster,
    PropNameText,
    PropAuxiliaryText,
    PropDifficultyLabel,
    PropNameLine,
    PropOkButton,
    PropCursorBar,
    PropAuxiliaryObject,
    PropCursor,
    PropKeyboardGroup,
    PropNameEdit,
    PropCount
  };

  ZGEOM* PropGeom(PropIndex prop) const;
  void CollectKeyButtons();
  void BuildKeyboard();
  void PlaceKey(int index, int button, int perRow);
  // Space's or Delete's place on the line the two have below the letters.
  ZVec3 OwnLinePlace(bool space) const;
  // The keys, the name and OK lead to each other by their places on screen.
  void LinkKeys();
  void ShowDifficulty();
  // Drops characters from the end while the name is wider than allowed, then shows it and places
  // the cursor after it.
  void FitName();
  // Removes the last UTF-8 character of the name and as many bytes from the typed texts.
  void DropLastCharacter();
  ZEditControl* NameEdit() const;
  // Takes the name edit's text as the name when the keyboard changed it: the typed texts lose what
  // the edit no longer holds and gain one text for each character it holds beyond the name.
  void AdoptEditedName();
  void SetCursorColour(u32 rgb);
  void CreateProfile();

  u32 m_props[PropCount] = {};
  char m_name[NameSize] = {};
  char m_startZone[5] = "C01A";
  static constexpr int LettersSize = 1024;
  // The localized letters, each line cut off at its line feed.
  char m_keyLetters[LettersSize] = {};
  // Texts of the keys: the lines of m_keyLetters with Space and Delete among them.
  const char* m_keyTexts[MaxKeyTexts] = {};
  int m_keyCount = 0;
  // The keyboard's buttons by key; 0 for a key left without a button.
  u32 m_keyRefs[MaxKeyTexts] = {};
  int m_spaceIndex = -1;
  int m_deleteIndex = -1;
  s32 m_typedLengths[MaxTyped] = {};
  int m_typedCount = 0;
  s32 m_difficulty = 1;
  u32 m_keyButtons[MaxKeyButtons] = {};
  int m_keyButtonCount = 0;
  ZVec3 m_keyOrigin = {0.0f, 0.0f, 0.0f};
  s32 m_maxNameWidth = DefaultMaxNameWidth;
  // The window published as "AutoSaveWindow", which saves the new profile.
  u32 m_autoSaveRef = 0;
  bool m_prefillPending = true;
  bool m_isOpen = false;
};

// The difficulty selector: commands 1 to 4 choose difficulty 0 to 3 for the new-profile menu and
// give way back to it.
class ZWINDOW_DifficultySelector : public CBaseWindow {
 public:
  void OnInit() override;
  bool OnCommand(u32 id) override;
};
