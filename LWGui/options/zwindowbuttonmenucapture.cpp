// Reading and showing the bindings of the key binding window, the capture of a key and the
// conflicts it resolves.
#include <algorithm>
#include <cstring>

#include "LWGui/optionwindows.h"
#include "LWGui/zwindowbuttonmenu.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/system/cconfiguration.h"
#include "engine/system/zinputactions.h"
#include "engine/system/zinputnodes.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/zstring.h"
#include "engine/zwindows/zcharobj.h"
#include "engine/zwindows/zcontrol.h"
#include "engine/zwindows/zwindow.h"
#include "engine/zwindows/zwindows.h"

namespace {

// Nodes a capture never takes: keys that cannot be bound and the mouse's movement.
constexpr const char* UnbindableNodes[] = {"???",  "K_NUMLOCK", "K_PAUSE", "K_SELECT",
                                           "M_UP", "M_DOWN",    "M_RIGHT", "M_LEFT"};

ZCHAROBJ* AsText(ZGEOM* geom) { return dynamic_cast<ZCHAROBJ*>(geom); }

// The geom the scene publishes under the name; null for none.
ZGEOM* NamedObject(const char* name) {
  ZEngineDataBase* database = EngineDataBase();
  s32 ref = 0;
  if (!database || !database->GetSceneCom()->GetLongValue(name, &ref)) return nullptr;
  return ref ? database->GeomFromRef(ref) : nullptr;
}

// The names of a keys text, split at commas, each resolved; at most four, -1 where a name resolves
// to no node.
void ResolveKeys(const char* text, s32* keys) {
  // Each slot is reset first, so a null or short text leaves the slots it does not fill at -1.
  for (int i = 0; i < ActionDefinition::MaxKeys; ++i) keys[i] = -1;
  if (!text) return;
  int count = 0;
  // The slot advances for an unresolved name too: "A,,B" fills the node of A, then -1, then the
  // node of B. A comma at the very end adds no slot.
  for (const char* start = text; *start && count < ActionDefinition::MaxKeys;) {
    const char* end = std::strchr(start, ',');
    const size_t length = end ? size_t(end - start) : std::strlen(start);
    char name[64];
    const size_t kept = std::min(length, sizeof name - 1);
    std::memcpy(name, start, kept);
    name[kept] = 0;
    keys[count++] = ZWINDOW_ButtonMenu::NodeOfName(name);
    if (!end) break;
    start = end + 1;
  }
}

}  // namespace

s32 ZWINDOW_ButtonMenu::NodeOfName(const char* name) {
  // An empty name or "0" means no key and is answered without a lookup, which is how an empty
  // field of a keys text becomes -1.
  if (!name || !*name || std::strcmp(name, "0") == 0) return -1;
  return s32(InputNodeIdFromName(name));
}

void ZWINDOW_ButtonMenu::KeyDisplayText(zstring* out, s32 node) {
  *out = zstring();
  ZInputActions* actions = EngineInputActions();
  if (!actions) return;
  actions->GetNodeDisplayText(out, node);
  // Two keypad names of one keyboard layout read badly: they are written out for the menu.
  if (std::strcmp(out->c_str(), " (ZEHNERTASTATUR)") == 0) {
    const char* name = InputNodeNameFromIndex(node);
    char text[] = "  (ZEHNERTASTATUR)";
    if (name && std::strcmp(name, "K_NUMDIVIDE") == 0) text[0] = '/';
    if (name && std::strcmp(name, "K_MULTIPLY") == 0) text[0] = '*';
    *out = text;
  } else if (std::strcmp(out->c_str(), "PI\xC3\x99 (Tn)") == 0 ||
             std::strcmp(out->c_str(), "PI\xD9 (Tn)") == 0) {
    *out = "+ (Tn)";
  }
}

// Bindings ----------------------------------------------------------------------------------------------

const ZInputActionDesc* ZWINDOW_ButtonMenu::DefaultRecord(const char* action) {
  ZInputActions* actions = EngineInputActions();
  if (!actions) return nullptr;
  ZActionMap* map = actions->FindActionMap(MenuMapName);
  if (!map) {
    // The menu scene's action map routine makes the map on request.
    if (ZGEOM* maker = NamedObject("MenuActionMap"))
      maker->SendMessage(maker, EngineMessageId("Msg_MakeActionMapForMenus"), 0);
    map = actions->FindActionMap(MenuMapName);
  }
  ZActionMapReceiver* receiver = map ? map->GetReceiver() : nullptr;
  // The table ends at an entry with a null name. Names are compared without regard to case, and
  // the first match wins.
  for (const ZInputActionDesc* desc = receiver ? receiver->GetActionTable() : nullptr; desc && desc->name;
       ++desc) {
    if (StrCmpNoCase(desc->name, action) == 0) return desc;
  }
  return nullptr;
}

// A stored definition replaces the action's default as a whole; nothing is merged from the table.
// When neither exists the result is false and out is left as it was, which is why RefreshRow
// resets the binding itself.
bool ZWINDOW_ButtonMenu::ReadBinding(const char* action, ActionDefinition* out) {
  CConfiguration* configuration = UserConfiguration();
  if (const ActionDefinition* stored = configuration ? configuration->FindDefinition(action) : nullptr) {
    *out = *stored;
    return true;
  }
  const ZInputActionDesc* record = DefaultRecord(action);
  if (!record) return false;
  *out = ActionDefinition();
  out->name = action;
  out->activation = record->mode;
  ResolveKeys(record->keys, out->keys);
  ResolveKeys(record->notKeys, out->notKeys);
  out->dependency = record->members ? record->members : "";
  out->notDependency = record->notDepends ? record->notDepends : "";
  return true;
}

// A node of -1 is allowed and makes the binding of an action without a key, as RemoveKeyEverywhere
// needs it.
ActionDefinition ZWINDOW_ButtonMenu::SingleKeyBinding(const char* action, s32 node) {
  ActionDefinition binding;
  binding.name = action;
  binding.keys[0] = node;
  // No activation of its own: the action keeps its table's (a rebound tap stays a tap).
  binding.noActivation = 1;
  binding.activation = 0;
  return binding;
}

void ZWINDOW_ButtonMenu::RefreshRow(Row& row, int index) {
  row.changed = false;
  row.found = ReadBinding(Bindables[index].action, &row.binding);
  if (!row.found) row.binding = ActionDefinition();
  ShowKeys(row);
}

void ZWINDOW_ButtonMenu::ShowKeys(Row& row) {
  float x = KeysX;
  for (int slot = 0; slot < KeySlots; ++slot) {
    const s32 node = row.binding.keys[slot];
    zstring text;
    if (node >= 0) KeyDisplayText(&text, node);
    for (const auto& layer : row.textRefs) {
      ZCHAROBJ* line = AsText(ZGEOM::GeomOf(layer[slot]));
      if (!line) continue;
      line->SetHidden(node < 0);
      if (node < 0) continue;
      line->SetText(text.c_str());
      line->SetPos({x, 0.0f, 0.0f});
    }
    if (node < 0) continue;
    // The next key starts KeyGap past the right edge of this one, measured on the first layer
    // after its text was set. Empty slots do not move x, so a gap in the slots leaves no gap on
    // screen.
    ZCHAROBJ* first = AsText(ZGEOM::GeomOf(row.textRefs[0][slot]));
    x = (first ? TextRightEdge(first) : x) + KeyGap;
  }
  // Only the first slot decides whether the row reads as unassigned. The loop has just hidden that
  // slot's text, so it has to be shown again here.
  if (row.binding.keys[0] >= 0) return;
  for (const auto& layer : row.textRefs) {
    ZCHAROBJ* line = AsText(ZGEOM::GeomOf(layer[0]));
    if (!line) continue;
    line->SetText(LocalizedText("Menu/HelpText", "Unassigned"));
    line->SetPos({KeysX, 0.0f, 0.0f});
    line->SetHidden(false);
  }
}

// The capture -------------------------------------------------------------------------------------------

void ZWINDOW_ButtonMenu::CopyLiveState(std::vector<u8>* out) const {
  ZInputActions* actions = EngineInputActions();
  for (size_t node = 0; node < out->size(); ++node)
    (*out)[node] = actions && actions->GetNodeValue(int(node)) != 0 ? Down : 0;
}

bool ZWINDOW_ButtonMenu::AddOnFired(ZInputActionBase* action) const {
  ZInputActions* actions = EngineInputActions();
  return actions && action && actions->IsActive(action);
}

void ZWINDOW_ButtonMenu::StartCapture(int row) {
  // Rows count from 1 here, because 0 in m_capturingRow stands for no capture.
  if (row < 1 || row > int(m_rows.size())) return;
  // Keys already held when the capture starts are noted so that OnKeyDown does not take them for
  // new ones.
  CopyLiveState(&m_snapshot);
  m_newKey = false;
  // With the list empty, the release of a key pressed before the capture finds no matching press
  // and so cannot resolve it.
  m_codesDown.clear();
  m_capturingRow = row;
  ZWINDOWS* system = GetWindowSystem();
  if (system) system->AddListener(WINEVENT_KEYDOWN | WINEVENT_KEYUP, 0, GetWindow(), ListenPriority, false);
  SetScrollAreaAlpha(32);
  UpdateTimer(EVENT_FRAME | EVENT_RUNWHILEPAUSED);
  if (system) system->ShowPointer(false);
  const Row& capturing = m_rows[size_t(row - 1)];
  for (const auto& layer : capturing.textRefs) {
    for (int slot = 0; slot < KeySlots; ++slot) {
      if (ZGEOM* text = ZGEOM::GeomOf(layer[slot])) text->SetHidden(true);
    }
    if (ZCHAROBJ* first = AsText(ZGEOM::GeomOf(layer[0]))) {
      first->SetText(LocalizedText("Menu/HelpText", "PressButton_PC"));
      first->SetPos({KeysX, 0.0f, 0.0f});
      first->SetHidden(false);
    }
  }
}

// The row's texts and m_codesDown are not touched here: Resolve redraws the row before this call
// and clears the list after it.
void ZWINDOW_ButtonMenu::EndCapture() {
  ZWINDOWS* system = GetWindowSystem();
  if (system) system->RemoveListener(WINEVENT_KEYDOWN | WINEVENT_KEYUP, 0, GetWindow());
  m_capturingRow = 0;
  if (ZGEOM* hidden = ZGEOM::GeomOf(m_hiddenRef)) hidden->SetHidden(true);
  SetScrollAreaAlpha(255);
  if (system) system->ShowPointer(true);
}

bool ZWINDOW_ButtonMenu::OnKeyDown(u32 key) {
  if (!IsCapturing()) {
    if (key != KeyTab) return false;
    ZWINDOWS* system = GetWindowSystem();
    if (!system) return false;
    if (m_focusInRows) {
      const u32 focus = ZGEOM::RefOf(system->GetFocus());
      for (const Row& row : m_rows)
        if (row.objectRef == focus && focus) m_lastRowRef = focus;
      m_focusInRows = false;
      system->SetFocusRef(m_lastOtherRef);
    } else {
      m_focusInRows = true;
      system->SetFocusRef(m_lastRowRef);
    }
    return false;
  }
  // The first new key freezes m_capture. Later presses are only added to m_codesDown, so their
  // release can still end the capture.
  if (!m_newKey) {
    // A wheel step comes as a key code, so its node is marked by hand in an otherwise empty buffer
    // instead of being read from the live state.
    if (key == WheelUpCode || key == WheelDownCode) {
      std::fill(m_capture.begin(), m_capture.end(), u8(0));
      const s32 node = NodeOfName(key == WheelUpCode ? "M_WHEEL_UP" : "M_WHEEL_DOWN");
      if (node >= 0 && size_t(node) < m_capture.size()) m_capture[size_t(node)] = Down;
    } else {
      CopyLiveState(&m_capture);
    }
    // A node is new when it is down now but was up in the snapshot. Both buffers are indexed by
    // the same node, so the snapshot must be at least as long as the capture.
    for (size_t node = 0; node < m_capture.size() && !m_newKey; ++node)
      m_newKey = m_capture[node] != 0 && m_capture[node] != m_snapshot[node];
  }
  m_codesDown.push_back(key);
  return true;
}

bool ZWINDOW_ButtonMenu::OnKeyUp(u32 key) {
  const auto found = std::find(m_codesDown.begin(), m_codesDown.end(), key);
  if (!IsCapturing()) {
    if (found != m_codesDown.end()) m_codesDown.erase(found);
    return false;
  }
  CopyLiveState(&m_current);
  // A key held since the capture began counts as new once it was released.
  for (size_t node = 0; node < m_snapshot.size(); ++node)
    if (m_snapshot[node] != 0 && m_current[node] == 0) m_snapshot[node] = 0;
  // The binding is settled at a release, and only at that of a key pressed during this capture.
  if (found == m_codesDown.end()) return false;
  Resolve();
  return true;
}

s32 ZWINDOW_ButtonMenu::FirstCapturedNode() const {
  for (size_t node = 0; node < m_capture.size(); ++node) {
    if (m_capture[node] == 0) continue;
    const char* name = InputNodeNameFromIndex(int(node));
    if (!name) continue;
    bool bindable = true;
    for (const char* unbindable : UnbindableNodes) bindable = bindable && std::strcmp(name, unbindable) != 0;
    if (bindable) return s32(node);
  }
  return -1;
}

void ZWINDOW_ButtonMenu::Resolve() {
  SysCom->SetSource(ZSRC)->Printf("%s", "ResolveKeys");
  // Whatever is still marked in the snapshot has been held since the start and does not count as
  // the chosen key.
  for (size_t node = 0; node < m_capture.size(); ++node)
    if (m_snapshot[node] != 0) m_capture[node] = 0;
  const s32 taken = FirstCapturedNode();
  // Nothing usable was pressed, for instance only K_PAUSE: the capture stays open and the next
  // press is examined afresh.
  if (taken < 0) {
    m_newKey = false;
    return;
  }
  Row& row = m_rows[size_t(m_capturingRow - 1)];
  // Escape leaves before any binding is touched, so the row shows its old keys again.
  if (taken == NodeOfName("K_ESCAPE")) {
    ShowKeys(row);
    EndCapture();
    m_codesDown.clear();
    return;
  }
  // The key is taken from all rows first, this one included. Done after the assignment, it would
  // strip the new binding as well.
  RemoveKeyEverywhere(taken);
  row.binding = SingleKeyBinding(Bindables[m_capturingRow - 1].action, taken);
  row.changed = true;
  ShowKeys(row);
  EndCapture();
  m_codesDown.clear();
  UpdateAcceptButton();
}

void ZWINDOW_ButtonMenu::RemoveKeyEverywhere(s32 node) {
  for (size_t i = 0; i < m_rows.size(); ++i) {
    Row& row = m_rows[i];
    bool has = false;
    for (int slot = 0; slot < KeySlots && row.binding.keys[slot] != -1; ++slot)
      has = has || row.binding.keys[slot] == node;
    if (!has) continue;
    // The whole binding goes, not just the shared key: a row bound to A and B that loses B loses A
    // too and reads as unassigned.
    row.binding = SingleKeyBinding(Bindables[i].action, -1);
    row.changed = true;
    ShowKeys(row);
  }
}
