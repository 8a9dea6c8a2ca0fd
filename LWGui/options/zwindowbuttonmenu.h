// The key binding window: one row for each of the 18 bindable actions of the single-player map
// "T1Control", each showing up to four keys. Selecting a row captures the next key pressed (the
// keyboard's and mouse's input nodes, the wheel through a small action map of its own); the key is
// taken from every other row that has it (such a row loses all its keys), and accepting stores the
// changed rows as the configuration's definitions, writes the controls file and applies them to the
// input actions at once. Every open reads the bindings again, so backing out drops the changes.
//
// Keys are flat input node indices everywhere (-1 none); a row's keys are the used ones first. The
// capture compares three byte buffers of the node count: the nodes down when it began (they are no
// new key until released once), the nodes down at the last key press, and the nodes down at a
// release. When several new nodes are down the lowest index wins; escape cancels; the pause, num lock
// and select keys, the unnamed key and mouse movement are never taken.
//
// Rows are built from a template object at the scene's start (event 2) inside the scroll area
// "ScrollArea" of the overlay's "SubWindow", and found again by name after a saved game is loaded.
// Every geom is kept as a GeomRef and resolved at each use.
//
// The class over two files:
//   zwindowbuttonmenu.cpp         life cycle, rows, open and close, scrolling, accepting, saved state
//   zwindowbuttonmenucapture.cpp  reading and showing bindings, the capture and the conflicts
#pragma once

#include <vector>

#include "LWGui/cbasewindow.h"
#include "engine/system/actiondefinition.h"
#include "engine/zstdlib/zvec3.h"

class DBREAD;
class ZActionMap;
class ZInputActionBase;
struct ZInputActionDesc;
class ZGROUP;
class ZScrollArea;

class ZWINDOW_ButtonMenu : public CBaseWindow {
 public:
  static constexpr int RowCount = 18;
  static constexpr int KeySlots = ActionDefinition::MaxKeys;
  static constexpr float RowTop = 19.0f;
  static constexpr float RowHeight = 20.0f;
  static constexpr float KeysX = 340.0f;
  static constexpr float KeyGap = 10.0f;
  static constexpr u32 CommandScrollUp = 1002;
  static constexpr u32 CommandScrollDown = 1003;
  static constexpr u32 CommandReset = 6000;
  // Key codes of the wheel while a capture runs; they never reach the toolkit.
  static constexpr u32 WheelUpCode = 10000;
  static constexpr u32 WheelDownCode = 10001;
  static constexpr u32 KeyTab = 9;
  static constexpr float ListenPriority = 10.0f;
  static constexpr u8 Down = 127;
  static constexpr const char* MenuMapName = "T1Control";
  static constexpr const char* AddOnMapName = "MouseWheel_AddOn";

  struct Bindable {
    const char* action;
    const char* displayKey;  // under "Menu/Actions"
  };
  // Row r (1-18) is Bindables[r - 1].
  static const Bindable Bindables[RowCount];

  // One row: its object (a copy of the template), the key texts of its two layers (slot i is
  // Text<i> and Text<i + 5>), the binding and whether it changed since the open.
  struct Row {
    u32 objectRef = 0;
    u32 textRefs[2][KeySlots] = {};
    ActionDefinition binding;
    bool changed = false;
    bool found = false;
  };

  // Gives back the wheel map when the window is deleted while open.
  ~ZWINDOW_ButtonMenu() override;

  // Up arrow, down arrow, row template, an object kept hidden, accept button.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void OnInit() override;
  // Builds the rows.
  void OnStart() override;
  // Frees the buffers and the rows.
  void OnDeinit() override;
  bool SaveState(ZSaveGame* writer) override;
  // Fails when the saved rows are not the table's.
  bool LoadState(ZLoadGame* reader) override;
  void Activate() override;
  void OnFrameUpdate() override;
  // Closing all windows is ignored while a capture runs.
  int OnMessage(u16 message, uword data) override;
  bool OnCommand(u32 id) override;
  bool OnKeyDown(u32 key) override;
  bool OnKeyUp(u32 key) override;
  bool OnKey(u32 key) override;
  bool Open(u32 id, bool show) override;
  bool Close(u32 id, bool hide) override;
  bool OnFocusChanged(u32 previous, u32 next) override;
  // Stores the changed rows (unless a game controller is in use) and closes.
  void OnSelect() override;
  void OnBack() override {}
  void OnOpenFinished() override;

  // State the tests read.
  bool IsCapturing() const { return m_capturingRow != 0; }
  int GetCapturingRow() const { return m_capturingRow; }
  const std::vector<Row>& GetRows() const { return m_rows; }
  // The row's object; null for a row outside 1-18 or before the rows are built.
  ZGEOM* GetRowObject(int row) const;
  // The key text of the slot in the first layer.
  ZGEOM* GetKeyText(int row, int slot, int layer = 0) const;
  u32 GetAcceptButtonRef() const { return m_acceptRef; }
  const ZVec3& GetRestPosition() const { return m_restPosition; }

  // The flat node index of a node name (any case) over all node lists; -1 for none.
  static s32 NodeOfName(const char* name);
  // The text a key is shown with: the input actions' display name of the node, adjusted.
  static void KeyDisplayText(zstring* out, s32 node);

 private:
  // zwindowbuttonmenu.cpp
  void Setup();
  void BuildRows();
  void AddRow(int index, ZScrollArea* area, ZGEOM* previous);
  bool FindRowParts(Row* row, ZGEOM* object);
  void LinkAcceptWithRows();
  void PlaceAreas();
  void Scroll(int rows);
  // Scrolls the least that brings the whole row (1-18) into the area's view.
  void ScrollToShow(int row);
  void UpdateAcceptButton();
  void UpdateArrows();
  void Accept();
  void ResetToDefaults();
  void OpenAddOnMap();
  void ReleaseAddOnMap();
  // Every control inside the scroll area.
  void SetScrollAreaAlpha(u8 alpha);
  ZGROUP* GetSubWindow() const;
  ZScrollArea* GetScrollArea() const;

  // zwindowbuttonmenucapture.cpp
  // The binding of the action: the configuration's, else built from the default table's record.
  bool ReadBinding(const char* action, ActionDefinition* out);
  // The default table's record of the action; null without the map or the record.
  const ZInputActionDesc* DefaultRecord(const char* action);
  void ShowKeys(Row& row);
  void RefreshRow(Row& row, int index);
  void StartCapture(int row);
  void EndCapture();
  void Resolve();
  // The first node down in the capture buffer that may be bound; -1 for none.
  s32 FirstCapturedNode() const;
  // Every row that has the node loses all its keys.
  void RemoveKeyEverywhere(s32 node);
  static ActionDefinition SingleKeyBinding(const char* action, s32 node);
  void CopyLiveState(std::vector<u8>* out) const;
  bool AddOnFired(ZInputActionBase* action) const;

  u32 m_upArrowRef = 0;
  u32 m_downArrowRef = 0;
  u32 m_templateRef = 0;
  u32 m_hiddenRef = 0;
  u32 m_acceptRef = 0;
  u32 m_subWindowRef = 0;
  u32 m_scrollAreaRef = 0;
  ZVec3 m_restPosition = {};
  std::vector<Row> m_rows;
  int m_capturingRow = 0;
  // Indexed by flat node index, each the input actions' node count long.
  std::vector<u8> m_snapshot;
  std::vector<u8> m_capture;
  std::vector<u8> m_current;
  bool m_newKey = false;
  std::vector<u32> m_codesDown;
  u32 m_lastRowRef = 0;
  u32 m_lastOtherRef = 0;
  bool m_focusInRows = false;
  ZActionMap* m_addOnMap = nullptr;
  ZInputActionBase* m_wheelUpAction = nullptr;
  ZInputActionBase* m_wheelDownAction = nullptr;
};
