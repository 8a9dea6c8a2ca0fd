// Life cycle, rows, open and close, scrolling, accepting and the saved state of the key binding
// window.
#include "LWGui/zwindowbuttonmenu.h"

#include <cstdio>
#include <cstring>

#include "LWGui/optionwindows.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/system/cconfiguration.h"
#include "engine/system/zinputactions.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zwindows/zcharobj.h"
#include "engine/zwindows/zcontrol.h"
#include "engine/zwindows/zscrollarea.h"
#include "engine/zwindows/zwindow.h"
#include "engine/zwindows/zwindows.h"
#include "engine/zwindows/zwingroup.h"
#include "engine/zwindows/zwinpickquery.h"

// The order is the row order: TapFire, the eighth entry, is row 8 and gets control value 8. The
// action names are also the keys under which bindings and default records are looked up, and
// Accept compares against "TapFire", so renaming an entry here affects more than its label.
const ZWINDOW_ButtonMenu::Bindable ZWINDOW_ButtonMenu::Bindables[RowCount] = {
    {"HoldMoveForward1", "MoveForward"},
    {"HoldMoveBackward1", "MoveBackward"},
    {"HoldMoveRight1", "MoveRight"},
    {"HoldMoveLeft1", "MoveLeft"},
    {"HoldCrouch", "Crouch"},
    {"WalkModifier", "WalkModifier"},
    {"TapJump", "Jump"},
    {"TapFire", "FireWeapon"},
    {"TapUse", "UseItem"},
    {"TapCloseCombat", "CloseCombat"},
    {"PC_TapMWheelUp", "NextWeapon"},
    {"PC_TapMWheelDown", "PreviousWeapon"},
    {"TapActivateMap", "ShowMap"},
    {"HoldInventoryWheelMode", "OpenInventory"},
    {"HoldPrecisionAim", "PrecisionAim"},
    {"HoldDefend", "Defend"},
    {"HoldFormFormation", "Follow"},
    {"HoldAttack", "Attack"},
};

namespace {

// The two key text layers: slot i is Text<i> and Text<i + 5>; Text4 and Text9 name the action.
constexpr int SecondLayerOffset = 5;

ZGROUP* AsGroup(ZGEOM* geom) { return dynamic_cast<ZGROUP*>(geom); }

// Calls f with the owner of every direct child; nodes without an owner are skipped. The next
// sibling is read after the call, so f must not detach or delete the child it is given.
template <class F>
void ForEachChild(ZGEOM* geom, F f) {
  ZBaseGeom* node = geom ? geom->GetNode() : nullptr;
  for (ZBaseGeom* child = node ? node->GetFirstChild() : nullptr; child; child = child->GetNextSibling()) {
    if (ZGEOM* object = child->GetOwner()) f(object);
  }
}

void SetText(ZGEOM* geom, const char* text) {
  if (auto* line = dynamic_cast<ZCHAROBJ*>(geom)) line->SetText(text);
}

}  // namespace

ZWINDOW_ButtonMenu::~ZWINDOW_ButtonMenu() { ReleaseAddOnMap(); }

// The reads are sequential, so their order must match the stored properties.
void ZWINDOW_ButtonMenu::ReadRoutineProperties(ZGEOM*, DBREAD* reader) {
  m_upArrowRef = u32(reader->GetInt());
  m_downArrowRef = u32(reader->GetInt());
  m_templateRef = u32(reader->GetInt());
  m_hiddenRef = u32(reader->GetInt());
  m_acceptRef = u32(reader->GetInt());
}

// Set-up ----------------------------------------------------------------------------------------------

ZGROUP* ZWINDOW_ButtonMenu::GetSubWindow() const { return AsGroup(ZGEOM::GeomOf(m_subWindowRef)); }

ZScrollArea* ZWINDOW_ButtonMenu::GetScrollArea() const {
  return AsScrollArea(ZGEOM::GeomOf(m_scrollAreaRef));
}

// Runs at set-up and at each activation, and finds the layout's geoms again. The three buffers get
// one zeroed byte per input node, or become empty without input actions. The sub-window and the
// area stay hidden until Open shows them.
void ZWINDOW_ButtonMenu::Setup() {
  if (ZGEOM* hidden = ZGEOM::GeomOf(m_hiddenRef)) hidden->SetHidden(true);
  const int nodes = EngineInputActions() ? EngineInputActions()->GetNodeCount() : 0;
  m_snapshot.assign(size_t(nodes), 0);
  m_capture.assign(size_t(nodes), 0);
  m_current.assign(size_t(nodes), 0);
  ShowBackground("Options");
  ZWINGROUP* overlay = GetOverlay();
  ZGROUP* subWindow = AsGroup(overlay ? overlay->FindChild("SubWindow") : nullptr);
  m_subWindowRef = ZGEOM::RefOf(subWindow);
  m_scrollAreaRef = ZGEOM::RefOf(AsScrollArea(subWindow ? subWindow->FindChild("ScrollArea") : nullptr));
  if (subWindow) subWindow->SetHidden(true);
  if (ZScrollArea* area = GetScrollArea()) area->SetHidden(true);
}

void ZWINDOW_ButtonMenu::OnInit() {
  CBaseWindow::OnInit();
  Setup();
  // Taken before PlaceAreas moves the area: read later, the position would already contain the
  // overlay's offset, which would then be added twice.
  if (ZScrollArea* area = GetScrollArea()) m_restPosition = area->GetNode()->GetPos();
  PlaceAreas();
}

void ZWINDOW_ButtonMenu::Activate() {
  CBaseWindow::Activate();
  Setup();
}

void ZWINDOW_ButtonMenu::OnStart() {
  BuildRows();
  // Moves by no rows; what counts is that the arrows are brought in line with the new contents.
  Scroll(0);
}

void ZWINDOW_ButtonMenu::OnDeinit() {
  m_snapshot.clear();
  m_capture.clear();
  m_current.clear();
  m_rows.clear();
}

// Rows ------------------------------------------------------------------------------------------------

bool ZWINDOW_ButtonMenu::FindRowParts(Row* row, ZGEOM* object) {
  ZGROUP* group = AsGroup(object);
  if (!group) return false;
  row->objectRef = ZGEOM::RefOf(object);
  for (int layer = 0; layer < 2; ++layer) {
    for (int slot = 0; slot < KeySlots; ++slot) {
      char name[16];
      snprintf(name, sizeof name, "Text%d", slot + layer * SecondLayerOffset);
      row->textRefs[layer][slot] = ZGEOM::RefOf(group->FindChild(name));
    }
  }
  return true;
}

// Expects the template to exist, which BuildRows checks first. On failure no row is appended, and
// BuildRows notices that by the count.
void ZWINDOW_ButtonMenu::AddRow(int index, ZScrollArea* area, ZGEOM* previous) {
  ZGEOM* rowTemplate = ZGEOM::GeomOf(m_templateRef);
  char name[64];
  // The name, the template's followed by the row number, has to be unique within the area:
  // SaveState writes it and LoadState finds the row by it.
  snprintf(name, sizeof name, "%s%d", rowTemplate->GetName() ? rowTemplate->GetName() : "Row", index + 1);
  // Index 0 lies at 19 and index 2 at 19 + 2 * 20 = 59; ScrollToShow relies on the same formula.
  const ZVec3 position = {0.0f, RowTop + RowHeight * float(index), 0.0f};
  ZGEOM* object = rowTemplate->DuplicateAndInit(area, nullptr, &position, nullptr, name, nullptr, true);
  Row row;
  if (!FindRowParts(&row, object)) {
    SysCom->SetSource(ZSRC)->Printf("%s", "ZWINDOW_ButtonMenu: the row template could not be copied");
    return;
  }
  ZCONTROL* control = AsControl(object);
  // The control's value is the row number from 1, not the index.
  if (control) control->SetValue(index + 1);
  object->Activate();
  const char* label = LocalizedText("Menu/Actions", Bindables[index].displayKey);
  auto* group = AsGroup(object);
  SetText(group->FindChild("Text4"), label);
  SetText(group->FindChild("Text9"), label);
  object->SetPos(position);
  object->SetHidden(false);
  // Links the two rows in both directions so that the focus can walk the list; the first row has
  // no row above it.
  if (ZCONTROL* above = AsControl(previous); above && control) {
    above->SetNeighbour(control, 4);
    control->SetNeighbour(above, 3);
  }
  m_rows.push_back(row);
}

void ZWINDOW_ButtonMenu::BuildRows() {
  m_rows.clear();
  ZScrollArea* area = GetScrollArea();
  if (!area || !ZGEOM::GeomOf(m_templateRef)) return;
  for (int i = 0; i < RowCount; ++i) {
    // GetRowObject counts from 1, so the current size names the row added last.
    AddRow(i, area, m_rows.empty() ? nullptr : GetRowObject(int(m_rows.size())));
    // All or nothing: after one failed copy the list is emptied, so m_rows holds either no row or
    // all 18, and front() below is valid.
    if (int(m_rows.size()) != i + 1) {
      m_rows.clear();
      return;
    }
  }
  m_lastRowRef = m_rows.front().objectRef;
  LinkAcceptWithRows();
  auto* window = dynamic_cast<ZWINDOW*>(GetWindow());
  // Until the focus moves, the window's default focus stands as the last control outside the rows.
  m_lastOtherRef = ZGEOM::RefOf(window ? window->GetDefaultFocus() : nullptr);
}

// The list stands above "Accept": Up from it leads to the last row and Down from that row back.
void ZWINDOW_ButtonMenu::LinkAcceptWithRows() {
  ZCONTROL* accept = AsControl(ZGEOM::GeomOf(m_acceptRef));
  ZCONTROL* last = AsControl(GetRowObject(int(m_rows.size())));
  if (!accept || !last) return;
  accept->SetNeighbour(last, ZCONTROL::NEIGHBOUR_UP);
  last->SetNeighbour(accept, ZCONTROL::NEIGHBOUR_DOWN);
}

ZGEOM* ZWINDOW_ButtonMenu::GetRowObject(int row) const {
  return row >= 1 && row <= int(m_rows.size()) ? ZGEOM::GeomOf(m_rows[size_t(row - 1)].objectRef) : nullptr;
}

ZGEOM* ZWINDOW_ButtonMenu::GetKeyText(int row, int slot, int layer) const {
  if (row < 1 || row > int(m_rows.size()) || slot < 0 || slot >= KeySlots || layer < 0 || layer > 1)
    return nullptr;
  return ZGEOM::GeomOf(m_rows[size_t(row - 1)].textRefs[layer][slot]);
}

// Areas and scrolling ---------------------------------------------------------------------------------

// The scroll area follows the sliding overlay; the sub-window stays where it is.
void ZWINDOW_ButtonMenu::PlaceAreas() {
  ZWINGROUP* overlay = GetOverlay();
  if (!overlay) return;
  const ZVec3 at = overlay->GetNode()->GetPos();
  // The rest position is relative to an overlay at the origin: with the overlay at x = -100 and a
  // rest x of 50 the area goes to -50.
  if (ZScrollArea* area = GetScrollArea()) area->SetPos(at + m_restPosition);
  if (ZGROUP* subWindow = GetSubWindow()) subWindow->SetPos({-at.x, -at.y, at.z});
}

void ZWINDOW_ButtonMenu::Scroll(int rows) {
  ZScrollArea* area = GetScrollArea();
  if (!area) return;
  area->SetScroll(area->GetScroll() + RowHeight * float(rows), true);
  UpdateArrows();
}

// Leaves the scroll alone when the row is wholly in view. For row 12 the top is 19 + 11 * 20 = 239
// and the bottom 259; in a view 200 high at scroll 0 the bottom lies outside, so the scroll
// becomes 59 and the row ends at the lower edge.
void ZWINDOW_ButtonMenu::ScrollToShow(int row) {
  ZScrollArea* area = GetScrollArea();
  if (!area || row < 1) return;
  const float top = RowTop + RowHeight * float(row - 1), bottom = top + RowHeight;
  const float scroll = area->GetScroll();
  if (top < scroll) {
    area->SetScroll(top, true);
  } else if (bottom > scroll + area->GetHeight()) {
    area->SetScroll(bottom - area->GetHeight(), true);
  }
  UpdateArrows();
}

void ZWINDOW_ButtonMenu::UpdateArrows() {
  ZScrollArea* area = GetScrollArea();
  if (!area) return;
  if (ZCONTROL* down = AsControl(ZGEOM::GeomOf(m_downArrowRef))) {
    // There is more below as long as the view's lower edge has not reached the end of the
    // contents.
    area->GetScroll() + area->GetHeight() < float(area->GetContentHeight()) ? down->Enable()
                                                                            : down->Disable();
  }
  // Less than one unit of scroll counts as the top, so a small fraction does not keep the arrow
  // enabled.
  if (ZCONTROL* up = AsControl(ZGEOM::GeomOf(m_upArrowRef)))
    area->GetScroll() < 1.0f ? up->Disable() : up->Enable();
}

void ZWINDOW_ButtonMenu::UpdateAcceptButton() {
  ZCONTROL* accept = AsControl(ZGEOM::GeomOf(m_acceptRef));
  if (!accept) return;
  bool allBound = true;
  // Used keys come first in a binding, so -1 in the first slot means that the row has no key at
  // all. One such row, for instance after its key went to another action, blocks accepting.
  for (const Row& row : m_rows) allBound = allBound && row.binding.keys[0] != -1;
  allBound ? accept->Enable() : accept->Disable();
}

// Goes two levels deep: the controls in the area and their direct parts. Children that are no
// controls keep their alpha, and so do their parts.
void ZWINDOW_ButtonMenu::SetScrollAreaAlpha(u8 alpha) {
  ForEachChild(GetScrollArea(), [alpha](ZGEOM* child) {
    if (!AsControl(child)) return;
    if (ZWinObjInterface* object = AsWinObj(child)) object->SetAlpha(alpha);
    ForEachChild(child, [alpha](ZGEOM* part) {
      if (ZWinObjInterface* object = AsWinObj(part)) object->SetAlpha(alpha);
    });
  });
}

// The wheel's map ------------------------------------------------------------------------------------

namespace {

// The entry with the null name ends the table. OpenAddOnMap looks the actions up by these names,
// so both places must agree.
constexpr ZInputActionDesc AddOnTable[] = {
    {"BM_MOUSE_WHEEL_UP", ACTIVATION_TAP, "M_WHEEL_UP", "0", nullptr, nullptr, 0},
    {"BM_MOUSE_WHEEL_DOWN", ACTIVATION_TAP, "M_WHEEL_DOWN", "0", nullptr, nullptr, 0},
    {nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

// The map is read while the window is open, so it starts enabled.
class AddOnReceiver : public ZActionMapReceiver {
 public:
  const ZInputActionDesc* GetActionTable() override { return AddOnTable; }
  bool StartsEnabled() override { return true; }
};

// Has static lifetime because the action map is given its address; it holds no state, so windows
// can share it.
AddOnReceiver s_addOnReceiver;

}  // namespace

void ZWINDOW_ButtonMenu::OpenAddOnMap() {
  ZInputActions* actions = EngineInputActions();
  // A map already held is kept: adding another would overwrite the pointer, and the first could no
  // longer be released.
  if (!actions || m_addOnMap) return;
  m_addOnMap = actions->AddActionMap(&s_addOnReceiver, AddOnMapName);
  // Both pointers belong to the map and are dropped together with it in ReleaseAddOnMap.
  m_wheelUpAction = m_addOnMap ? m_addOnMap->FindAction("BM_MOUSE_WHEEL_UP") : nullptr;
  m_wheelDownAction = m_addOnMap ? m_addOnMap->FindAction("BM_MOUSE_WHEEL_DOWN") : nullptr;
}

// Called by Close and by the destructor; the second call finds a null map and does nothing.
void ZWINDOW_ButtonMenu::ReleaseAddOnMap() {
  ZInputActions* actions = EngineInputActions();
  if (actions && m_addOnMap) {
    // Only a map the runtime still holds: it may have dropped every map meanwhile.
    for (ZActionMap* held : actions->GetMaps()) {
      // Compares addresses without touching the map, as it may be gone already. The loop ends
      // right after the release, which may change the list it walks.
      if (held != m_addOnMap) continue;
      actions->ReleaseActionMap(m_addOnMap);
      break;
    }
  }
  m_addOnMap = nullptr;
  m_wheelUpAction = m_wheelDownAction = nullptr;
}

// Frame and messages ----------------------------------------------------------------------------------

void ZWINDOW_ButtonMenu::OnFrameUpdate() {
  CBaseWindow::OnFrameUpdate();
  // While the window opens or closes the overlay moves, so the areas are placed anew and the
  // area's camera is refreshed in each of these frames.
  if (GetStatus() != STATUS_OPEN) {
    PlaceAreas();
    if (ZScrollArea* area = GetScrollArea()) area->RefreshCamera();
  }
  if (!IsCapturing()) return;
  // A wheel step has no held state, so it is passed on as a key press followed at once by its
  // release.
  for (auto [action, code] :
       {std::pair{m_wheelUpAction, WheelUpCode}, std::pair{m_wheelDownAction, WheelDownCode}}) {
    // Checked again for the second direction, because the first one's press and release may have
    // ended the capture.
    if (!IsCapturing() || !AddOnFired(action)) continue;
    OnKeyDown(code);
    OnKeyUp(code);
  }
}

int ZWINDOW_ButtonMenu::OnMessage(u16 message, uword data) {
  if (message != 0 && IsCapturing() && message == EngineMessageId("Msg_CloseAllWindows")) return 0;
  return CBaseWindow::OnMessage(message, data);
}

bool ZWINDOW_ButtonMenu::OnCommand(u32 id) {
  // Commands are dropped during the opening and closing transitions.
  if (GetStatus() != STATUS_OPEN) return false;
  switch (id) {
    case CommandScrollUp:
      Scroll(-1);
      break;
    case CommandScrollDown:
      Scroll(1);
      break;
    case CommandSelect:
    case CommandBack:
      return CBaseWindow::OnCommand(id);
    case CommandReset:
      ResetToDefaults();
      break;
    default:
      // Rows carry their number; another command names no row.
      if (id >= 1 && id <= u32(m_rows.size()) && !IsCapturing()) StartCapture(int(id));
      break;
  }
  return true;
}

// The base must not see keys during a capture: a key meant as a new binding would otherwise also
// operate the window.
bool ZWINDOW_ButtonMenu::OnKey(u32 key) { return IsCapturing() ? false : CBaseWindow::OnKey(key); }

// Open and close --------------------------------------------------------------------------------------

bool ZWINDOW_ButtonMenu::Open(u32 id, bool show) {
  CBaseWindow::Open(id, show);
  OpenAddOnMap();
  if (ZGROUP* subWindow = GetSubWindow()) subWindow->SetHidden(false);
  if (ZScrollArea* area = GetScrollArea()) area->SetHidden(false);
  if (ZGEOM* hidden = ZGEOM::GeomOf(m_hiddenRef)) hidden->SetHidden(true);
  m_focusInRows = false;
  if (ZWINDOWS* system = GetWindowSystem())
    system->AddListener(WINEVENT_FOCUSCHANGED, 0, GetWindow(), ListenPriority, false);
  // RefreshRow takes the index from 0, unlike the row numbers elsewhere. The rows must be read
  // before the accept button is updated, since that looks at their bindings.
  for (size_t i = 0; i < m_rows.size(); ++i) RefreshRow(m_rows[i], int(i));
  UpdateAcceptButton();
  return false;
}

bool ZWINDOW_ButtonMenu::Close(u32 id, bool hide) {
  CBaseWindow::Close(id, hide);
  ReleaseAddOnMap();
  if (ZGROUP* subWindow = GetSubWindow()) subWindow->SetHidden(true);
  if (ZScrollArea* area = GetScrollArea()) area->SetHidden(true);
  // Matches the AddListener call in Open: same event, same window.
  if (ZWINDOWS* system = GetWindowSystem()) system->RemoveListener(WINEVENT_FOCUSCHANGED, 0, GetWindow());
  // The bar is made visible whatever state the window leaves it in.
  if (ZGEOM* bar = GetBottomBar()) bar->SetHidden(false);
  return false;
}

bool ZWINDOW_ButtonMenu::OnFocusChanged(u32, u32 next) {
  // The row number, with 0 for a control outside the rows. A next of 0 means no focus and must not
  // match a row whose reference is 0.
  int focusedRow = 0;
  for (size_t i = 0; i < m_rows.size(); ++i)
    if (next != 0 && m_rows[i].objectRef == next) focusedRow = int(i) + 1;
  const bool isRow = focusedRow != 0;
  if (isRow) {
    m_lastRowRef = next;
    // A row the arrows lead to below or above the area's view comes into it.
    ScrollToShow(focusedRow);
  } else {
    m_lastOtherRef = next;
  }
  // Together with the two remembered references this tells which side of the window, rows or other
  // controls, had the focus last.
  m_focusInRows = isRow;
  return false;
}

void ZWINDOW_ButtonMenu::OnOpenFinished() {
  CBaseWindow::OnOpenFinished();
  for (u32 arrowRef : {m_upArrowRef, m_downArrowRef}) {
    ZGROUP* arrow = AsGroup(ZGEOM::GeomOf(arrowRef));
    if (!arrow) continue;
    if (ZWinObjInterface* normal = AsWinObj(arrow->FindChild("Normal"))) normal->SetAlpha(200);
    if (ZWinObjInterface* disabled = AsWinObj(arrow->FindChild("Disabled"))) disabled->SetAlpha(50);
  }
  // The rows built at the start have their bounds measured by the frames of the opening: only now
  // does the area know how far its contents reach.
  UpdateArrows();
}

// Accepting and resetting -----------------------------------------------------------------------------

void ZWINDOW_ButtonMenu::OnSelect() {
  Accept();
  RequestClose(0);
}

void ZWINDOW_ButtonMenu::Accept() {
  // The bindings are the keyboard's and the mouse's; a game controller keeps its own.
  if (SysInterface && SysInterface->GetDeviceFlag(DEVICEFLAG_CONTROLLER)) return;
  CConfiguration* configuration = UserConfiguration();
  if (!configuration) return;
  for (const Row& row : m_rows) {
    if (!row.changed) continue;
    configuration->AddActionDefinition(row.binding);
    // Holding fire follows the tap's keys.
    if (std::strcmp(row.binding.name.c_str(), "TapFire") != 0) continue;
    ActionDefinition hold;
    // Without a readable HoldFire the tap's new keys are stored all the same. Otherwise the keys
    // and the excluded keys alone are copied, and the rest of the hold definition stays as it was
    // read.
    if (!ReadBinding("HoldFire", &hold)) continue;
    std::memcpy(hold.keys, row.binding.keys, sizeof hold.keys);
    std::memcpy(hold.notKeys, row.binding.notKeys, sizeof hold.notKeys);
    configuration->AddActionDefinition(hold);
  }
  // A failed write does not stop the next step: the result is not used, and the new bindings apply
  // to the running game anyway.
  SaveUserConfiguration();
  configuration->ApplyDefinitions();
}

void ZWINDOW_ButtonMenu::ResetToDefaults() {
  for (size_t i = 0; i < m_rows.size(); ++i) {
    // An action without a default record keeps its present binding.
    const ZInputActionDesc* record = DefaultRecord(Bindables[i].action);
    if (!record) continue;
    Row& row = m_rows[i];
    // The record's key text is looked up as one node name, giving a binding with a single key, so
    // further keys of the row are dropped.
    row.binding = SingleKeyBinding(Bindables[i].action, NodeOfName(record->keys));
    // Set even when the keys are the same as before; Accept then stores the row. Until then the
    // configuration is untouched.
    row.changed = true;
    row.found = true;
    ShowKeys(row);
  }
  UpdateAcceptButton();
}

// Saved state -----------------------------------------------------------------------------------------

bool ZWINDOW_ButtonMenu::SaveState(ZSaveGame* writer) {
  CBaseWindow::SaveState(writer);
  writer->Write(s32(m_rows.size()));
  for (const Row& row : m_rows)
    writer->Write(ZGEOM::GeomOf(row.objectRef) ? ZGEOM::GeomOf(row.objectRef)->GetName() : "");
  writer->Write(ZGEOM::GeomOf(m_scrollAreaRef))->Write(ZGEOM::GeomOf(m_subWindowRef));
  for (const Row& row : m_rows) {
    ZGEOM* object = ZGEOM::GeomOf(row.objectRef);
    writer->Write(object ? object->GetName() : "");
    for (const auto& layer : row.textRefs) {
      for (u32 ref : layer) writer->Write(ZGEOM::GeomOf(ref) ? ZGEOM::GeomOf(ref)->GetName() : "");
    }
  }
  writer->Write(m_restPosition);
  return true;
}

bool ZWINDOW_ButtonMenu::LoadState(ZLoadGame* reader) {
  if (!CBaseWindow::LoadState(reader)) return false;
  s32 count = 0;
  reader->Read(&count);
  // Must come before the names are read: the array below has room for exactly RowCount of them.
  if (reader->HasFailed() || count != RowCount) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: ZWINDOW_ButtonMenu: %d saved rows, %d expected", int(count),
                                    RowCount);
    return false;
  }
  char names[RowCount][64];
  for (auto& name : names) reader->Read(name, sizeof name);
  reader->Read(&m_scrollAreaRef);
  reader->Read(&m_subWindowRef);
  std::vector<Row> rows;
  // Without the area no row can be found, and the load fails at the size check below.
  ZGROUP* area = AsGroup(ZGEOM::GeomOf(m_scrollAreaRef));
  for (int i = 0; i < RowCount; ++i) {
    char name[64];
    // This name and the text names are read just to move the reader on; FindRowParts finds the
    // parts by their fixed names instead.
    reader->Read(name, sizeof name);
    for (int text = 0; text < 2 * KeySlots; ++text) {
      char skipped[64];
      reader->Read(skipped, sizeof skipped);
    }
    Row row;
    if (area && FindRowParts(&row, area->FindChild(names[i]))) rows.push_back(row);
  }
  reader->Read(&m_restPosition);
  // The rows are collected in a local list, so a failed load leaves m_rows as it was, although the
  // references and the rest position have been read over by then.
  if (reader->HasFailed() || rows.size() != size_t(RowCount)) return false;
  m_rows = rows;
  return true;
}
