// The sewer menu: the save point at a level's sewer entrance and, once the level's objectives are
// done, the sub-zone completed screen with the level statistics of the hero and his squad. Both are
// instances of this class, told apart by a property: the sewer instance (published as
// "rSEWERMENU") hears the entrance's trigger, the completed screen is published as
// "SubzoneCompletedMenu".
//
// Up to three option buttons are offered (A, B, C; which command each sends is scene data): 1
// continues to the next level, 2 hands over to a window of the properties, 3 quick-saves. Every
// command but the quick save first records the level's results into the player profile.
//
// Every geom is kept as a GeomRef and resolved at each use; a missing one skips its step. The
// statistics table has bounded room: cells past the 24th and separators past the second are not
// placed.
#pragma once

#include "LWGui/cbasewindow.h"

class ZCHAROBJ;

class ZSewerMenu : public CBaseWindow {
 public:
  static constexpr u32 CommandContinue = 1;
  static constexpr u32 CommandOther = 2;
  static constexpr u32 CommandQuickSave = 3;
  static constexpr int ElementRefCount = 4;
  static constexpr int MaxCells = 24;
  static constexpr int MaxSeparators = 2;
  static constexpr int CellTextSize = 64;

  // Four element references (one kept unused, then the buttons A, B, C), the window of command 2,
  // and an integer: non-zero for the sewer instance.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void CopyFrom(ZEventBase* other) override;
  // The base set-up; publishes the window.
  void OnInit() override;
  void OnStart() override;
  void Activate() override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;
  // The sewer instance: the entrance trigger, the save-point-only entrance messages and, in the
  // tutorial, "Msg_OpenWindow". Everything else goes to the base window.
  int OnMessage(u16 message, uword data) override;
  bool OnCommand(u32 id) override;
  bool Open(u32 id, bool show) override;

  // Every option offered, narrowed by the level (C05A, C01A, C06A) and the instance.
  void ResetOptions();
  // The HUD's charisma values and the display's statistics into the profile, then the inventory
  // and the resume zone.
  void CaptureResults();
  void Continue();
  // The next level's name by the level and the progress of its area, into out (8 bytes); sets the
  // start-up parameter for the end of the game. Empty when none applies.
  static void NextLevelName(const char* level, bool areaDone, char* out);
  void ChooseNextLevel();

  // The statistics table.
  void ClearStats();
  void FillStats(const u32 (&stats)[8]);
  // "hh:mm:ss" of a time in seconds; a negative or non-finite time reads 00:00:00. out holds
  // CellTextSize bytes.
  static void FormatTime(float seconds, char* out);

  bool IsSewer() const { return m_isSewer; }
  bool ShowsA() const { return m_showA; }
  bool ShowsB() const { return m_showB; }
  bool ShowsC() const { return m_showC; }
  int GetCellCount() const { return m_cellCount; }
  int GetRows() const { return m_rows; }
  ZCHAROBJ* GetCell(int index) const;
  ZGEOM* GetSeparator(int index) const;
  u32 GetButtonRef(int index) const { return index >= 0 && index < 3 ? m_elementRefs[index + 1] : 0; }

 private:
  // The second init's body (Activate does it over again after a load).
  void LoadInit();
  void FindStatsGroup();
  // Steps of Open.
  void NarrowOptions();
  void LayoutButtons();
  // Places the next free cell; nothing once the cells are used up.
  void PlaceCell(const char* text, float x, float y, u8 align);
  void PlaceRow(const char* label, const char* player, const char* squad);
  u16 Msg(const char* name) const;
  static bool IsLevel(const char* name);

  bool m_showC = true;
  bool m_showB = true;
  bool m_showA = true;
  bool m_isSewer = false;
  // Set while the base set-up runs Activate, which the second init does over again.
  bool m_initialising = false;
  u32 m_elementRefs[ElementRefCount] = {};
  u32 m_command2WindowRef = 0;
  u32 m_autoSaveWindowRef = 0;
  u32 m_quickSaveWindowRef = 0;
  u32 m_quickSaveConfirmationRef = 0;
  u32 m_statsGroupRef = 0;
  u32 m_cellRefs[MaxCells] = {};
  int m_cellCount = 0;
  int m_nextCell = 0;
  u32 m_separatorRefs[MaxSeparators] = {};
  int m_rows = 0;
};
