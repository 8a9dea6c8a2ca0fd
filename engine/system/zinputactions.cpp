// The input-action runtime: construction, action maps, definitions, lookups, queries and locks.
// The per-frame update, the activation evaluation and the saved state have files of their own.
#include "engine/system/zinputactions.h"

#include <cstdlib>
#include <cstring>

#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"

namespace {

const ZInputActionDesc DebugActions[] = {
    {"ToggleDebug", ACTIVATION_TAP, "K_APOSTROPH", "0", nullptr, nullptr, ACTIONDESC_DEBUGUSABLE},
    {nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

// The runtime's own map: the switch for the debug keys.
class DebugOptionsReceiver : public ZActionMapReceiver {
 public:
  const ZInputActionDesc* GetActionTable() override { return DebugActions; }
  bool StartsEnabled() override { return false; }
};

const char DebugMapName[] = "DebugOptions";
constexpr int NameTableBuckets = 32;

ZInputAction* AsSingle(ZInputActionBase* object) {
  return object && object->GetKind() == ACTIONKIND_SINGLE ? static_cast<ZInputAction*>(object) : nullptr;
}

}  // namespace

// m_nodeCount comes first because both arrays are sized by it. The node and cell tables are filled
// before the runtime's own map is added, since AddBinding reads them.
ZInputActions::ZInputActions() : m_nodeCount(ComputeInputNodeBases()), m_names(NameTableBuckets) {
  m_nodeValues = new s8[size_t(m_nodeCount)]();
  m_nodes = new NodeRecord[size_t(m_nodeCount)];
  // -1 ends a node's list of cells. It cannot be 0, which is the index of a real cell.
  for (int node = 0; node < m_nodeCount; ++node) m_nodes[node] = {-1, 0, 0};
  for (BindingCell& cell : m_cells) cell = {nullptr, 0, -1};
  if (SysInterface) m_lastWheelPosition = SysInterface->GetMousePosition()[2];
  m_debugReceiver = new DebugOptionsReceiver();
  AddActionMap(m_debugReceiver, DebugMapName);
}

// The maps go before the arrays because an action object that is destroyed may call
// RemoveBindings, as a sequence does, and that walks m_nodes. The debug receiver outlives its map,
// which refers to it.
ZInputActions::~ZInputActions() {
  ReleaseActionMapByName(DebugMapName);
  RemoveAllActionMaps();
  delete m_debugReceiver;
  delete[] m_nodes;
  delete[] m_nodeValues;
}

// Definitions --------------------------------------------------------------------------------------

void ZInputActions::ApplyDefinitions(const std::vector<ActionDefinition>& definitions) {
  for (const ActionDefinition& definition : definitions) ApplyDefinition(definition);
}

void ZInputActions::StoreDefinition(const ActionDefinition& definition) {
  ActionDefinition copy = definition;
  // Groups and sequences are stored without keys. For a single action everything after the first
  // -1 becomes -1 too, so 5, -1, 9 is stored as 5, -1, -1 and later readers can stop at the first
  // -1.
  bool keepKeys = !definition.isGroup && !definition.isSequence;
  for (int list = 0; list < 2; ++list) {
    s32* keys = list == 0 ? copy.keys : copy.notKeys;
    bool ended = !keepKeys;
    for (int i = 0; i < ActionDefinition::MaxKeys; ++i) {
      ended = ended || keys[i] == -1;
      if (ended) keys[i] = -1;
    }
  }
  if (copy.mapName.length()) {
    // Looked up, not searched: a controls file of many mappings loads in time linear in its size.
    std::string key;
    for (const char* p = copy.mapName.c_str(); *p; ++p) key += CharToLower(*p);
    // The separator keeps the two names apart: without it map "ab" with action "c" and map "a"
    // with action "bc" would share a key.
    key += '\0';  // no name holds it
    for (const char* p = copy.name.c_str(); *p; ++p) key += CharToLower(*p);
    // The index offered is the one the push_back below will fill, so nothing may be added to
    // m_definitions in between. A repeated map and action pair overwrites its entry in place,
    // which keeps the other indices valid.
    auto [found, added] = m_mappedDefinitions.try_emplace(key, m_definitions.size());
    if (!added) {
      m_definitions[found->second] = copy;
      return;
    }
  }
  m_definitions.push_back(copy);
}

// The definition is stored even when no such action exists yet, so FindDefinition can return it
// later. With a map name only that map is searched for a live action. A live group or sequence is
// left as it is.
void ZInputActions::ApplyDefinition(const ActionDefinition& definition) {
  StoreDefinition(definition);
  ZInputActionBase* live = nullptr;
  if (definition.mapName.length()) {
    ZActionMap* map = FindActionMap(definition.mapName.c_str());
    live = map ? map->FindAction(definition.name.c_str()) : nullptr;
  } else {
    live = FindAction(definition.name.c_str());
  }
  if (ZInputAction* action = AsSingle(live)) ReinitializeAction(action, definition);
}

void ZInputActions::ReinitializeAction(ZInputAction* action, const ActionDefinition& definition) {
  SysCom->SetSource(ZSRC)->Printf("Actions: Reinitializing action runtime. New and unproven stuff");
  action->Unbind();
  // The action starts afresh on its new keys; a down state from the old ones would keep the first
  // press of the new ones from counting.
  action->m_state &= u8(~(ZInputAction::STATE_DOWN | ZInputAction::STATE_WASDOWN |
                          ZInputAction::STATE_EVALUATED | ZInputAction::STATE_PRESSED));
  if (!definition.noActivation) action->m_mode = definition.activation;
  ApplyBindings(action, definition);
}

void ZInputActions::ApplyBindings(ZInputAction* action, const ActionDefinition& definition) {
  // Only the first entry of each key list is tested, because -1 there means an empty list. A
  // dependency alone is enough to count as bound. An action marked STATE_UNBOUND is never active
  // in IsActive, and TriggerAction ignores it.
  bool none = definition.keys[0] == -1 && definition.notKeys[0] == -1 && !definition.dependency.length() &&
              !definition.notDependency.length();
  if (none) {
    action->m_state |= ZInputAction::STATE_UNBOUND;
  } else {
    action->m_state &= u8(~ZInputAction::STATE_UNBOUND);
  }
  action->AddDependencies(definition.dependency.c_str(), 1);
  action->AddDependencies(definition.notDependency.c_str(), 0);
  action->BindIndices(definition.keys, ZInputAction::EXPECT_DOWN);
  action->BindIndices(definition.notKeys, ZInputAction::EXPECT_UP);
}

// Returns the first fit in stored order; a definition without a map name fits every map. The
// pointer leads into m_definitions and may dangle once another definition is stored, so it must
// not be kept.
const ActionDefinition* ZInputActions::FindDefinition(const char* actionName, const char* mapName) {
  if (!actionName) return nullptr;
  for (const ActionDefinition& stored : m_definitions) {
    if (StrCmpNoCase(stored.name.c_str(), actionName) != 0) continue;
    if (!stored.mapName.length() || (mapName && StrCmpNoCase(stored.mapName.c_str(), mapName) == 0))
      return &stored;
  }
  return nullptr;
}

// Action maps --------------------------------------------------------------------------------------

ZActionMap* ZInputActions::AddActionMap(ZActionMapReceiver* receiver, const char* name) {
  // A known receiver gets its existing map with one more reference, and the name passed is not
  // used. Each call therefore needs its own release before the map goes away.
  if (ZActionMap* existing = FindActionMapByReceiver(receiver)) {
    existing->AddReference();
    return existing;
  }
  auto* map = new ZActionMap(this, receiver, name);
  m_maps.push_back(map);
  return map;
}

void ZInputActions::ReleaseActionMap(ZActionMap* map) {
  if (!map || map->DropReference() > 0) return;
  // Taken off the list before it is deleted, so that a ForgetObject call made while its actions go
  // away does not walk the dying map.
  std::erase(m_maps, map);
  delete map;
}

void ZInputActions::ReleaseActionMapByName(const char* name) { ReleaseActionMap(FindActionMap(name)); }

void ZInputActions::ReleaseActionMapByReceiver(ZActionMapReceiver* receiver) {
  ReleaseActionMap(FindActionMapByReceiver(receiver));
}

void ZInputActions::RemoveAllActionMaps() {
  std::vector<ZActionMap*> maps;
  // Reference counts are ignored here. The swap empties m_maps first, so a lookup made during the
  // deletions cannot reach a map already deleted.
  maps.swap(m_maps);
  for (ZActionMap* map : maps) delete map;
}

ZActionMap* ZInputActions::FindActionMapByReceiver(ZActionMapReceiver* receiver) {
  for (ZActionMap* map : m_maps) {
    if (map->GetReceiver() == receiver) return map;
  }
  return nullptr;
}

ZActionMap* ZInputActions::FindActionMap(const char* name) {
  if (!name) return nullptr;
  for (ZActionMap* map : m_maps) {
    if (StrCmpNoCase(map->GetName(), name) == 0) return map;
  }
  return nullptr;
}

// Names and bindings -------------------------------------------------------------------------------

void ZInputActions::RememberName(ZInputActionBase* object) { m_names.Add(object->GetName(), uword(object)); }

// Drops the pointers to the object that the runtime keeps outside the binding cells, which
// RemoveBindings clears. It reads the object's kind and name, so the object must still be whole
// when this is called.
void ZInputActions::ForgetObject(ZInputActionBase* object) {
  if (m_lastFound == object) m_lastFound = nullptr;
  if (ZInputAction* action = AsSingle(object); action && action->m_touched) {
    for (int i = 0; i < m_touchedCount; ++i) {
      // The last entry fills the gap, and i steps back so that entry is examined too. Forgetting A
      // in A, B, C moves C to index 0, and the next turn looks at index 0 again.
      if (m_touched[i] == action) m_touched[i--] = m_touched[--m_touchedCount];
    }
  }
  const char* name = object->GetName();
  // The name may already stand for another map's action; then the table entry is not this object's
  // to remove.
  if (m_names.Find(name) != uword(object)) return;
  m_names.Remove(name);
  // Another map's action of the same name is found by that name from now on.
  for (ZActionMap* map : m_maps) {
    for (ZInputActionBase* other : map->GetActions()) {
      if (other != object && StrCmpNoCase(other->GetName(), name) == 0) m_names.Add(name, uword(other));
    }
  }
}

ZInputActionBase* ZInputActions::FindAction(const char* name) {
  if (!name) return nullptr;
  auto* found = reinterpret_cast<ZInputActionBase*>(m_names.Find(name));
  if (!found) return nullptr;
  s32 kind = found->GetKind();
  if (kind != ACTIONKIND_SINGLE && kind != ACTIONKIND_GROUP) return nullptr;
  m_lastFound = found;
  return m_lastFound;
}

ZInputActionBase* ZInputActions::FindMember(ZInputActionBase* group, const char* name) {
  // Two maps may each have an action of the same name, and a group then gets the one from its own
  // map.
  ZActionMap* map = MapOf(group);
  ZInputActionBase* found = map ? map->FindAction(name) : nullptr;
  return found ? found : FindAction(name);
}

int ZInputActions::NodeIndexFromName(const char* name) { return InputNodeIdFromName(name); }

// The first free cell goes to the front of the node's list. If the list starts at cell 7 and cell
// 3 is free, cell 3 gets next 7 and firstCell becomes 3. A bad node index fails silently, a full
// table with a message.
bool ZInputActions::AddBinding(ZInputActionBase* target, int node, u8 expected) {
  if (node < 0 || node >= m_nodeCount) return false;
  for (s32 cell = 0; cell < BindingCellCount; ++cell) {
    if (m_cells[cell].target) continue;
    m_cells[cell] = {target, expected, m_nodes[node].firstCell};
    m_nodes[node].firstCell = cell;
    ++m_cellsInUse;
    return true;
  }
  SysCom->SetSource(ZSRC)->Printf(
      "ERROR: Action %s: all %d input bindings are in use, %s is not bound and the action stays inactive",
      target->GetName(), BindingCellCount, InputNodeNameFromIndex(node));
  return false;
}

void ZInputActions::RemoveBindings(ZInputActionBase* target) {
  for (int node = 0; node < m_nodeCount; ++node) {
    // link points at whichever index leads to the current cell, the node's firstCell or a cell's
    // next, so the head needs no case of its own. Removing 7 from 3, 7, 9 writes 9 into the next
    // of cell 3.
    for (s32* link = &m_nodes[node].firstCell; *link >= 0;) {
      BindingCell& cell = m_cells[*link];
      if (cell.target != target) {
        link = &cell.next;
        continue;
      }
      // Clearing the cell sets its next to -1, so the rest of the list would be lost if next were
      // not saved first.
      s32 next = cell.next;
      cell = {nullptr, 0, -1};
      --m_cellsInUse;
      *link = next;
    }
  }
}

// Queries ------------------------------------------------------------------------------------------

bool ZInputActions::IsObjectAndMapEnabled(ZInputActionBase* object) const {
  ZActionMap* map = MapOf(object);
  return object && object->IsEnabled() && (!map || map->IsEnabled());
}

bool ZInputActions::IsActive(ZInputActionBase* object, uword) {
  if (!object) return false;
  switch (object->GetKind()) {
    case ACTIONKIND_SINGLE: {
      auto* action = static_cast<ZInputAction*>(object);
      if (action->m_state & ZInputAction::STATE_UNBOUND) return false;
      return IsObjectAndMapEnabled(action) && IsActionActive(action);
    }
    case ACTIONKIND_GROUP:
      return IsGroupActive(static_cast<ZInputActionGroup*>(object));
    case ACTIONKIND_SEQUENCE:
      // Asking uses the completion up: the first caller gets true, and the next gets false until
      // the sequence is completed again.
      return static_cast<ZInputActionSequence*>(object)->TakeCompleted();
    default:
      return false;
  }
}

bool ZInputActions::IsGroupActive(ZInputActionGroup* group) {
  if (!group || !IsObjectAndMapEnabled(group)) return false;
  bool active = false;
  for (const zstring& member : group->GetMembers()) {
    ZInputActionBase* object = FindMember(group, member.c_str());
    // Skipping groups here also means a group that names itself, directly or through another,
    // cannot recurse without end.
    if (object && object->GetKind() != ACTIONKIND_SINGLE) {
      SysCom->SetSource(ZSRC)->Printf(
          "ERROR(actions): An action group is depending on another actiongroup - not allowed!!!");
      continue;
    }
    if (object && IsActive(object)) active = true;
  }
  return active;
}

bool ZInputActions::IsActiveByName(const char* name, uword caller) {
  return IsActive(FindAction(name), caller);
}

bool ZInputActions::IsCheatActive(const char* name, uword caller) {
  return SysInterface && SysInterface->GetCheatFlag() && IsActiveByName(name, caller);
}

bool ZInputActions::IsCheatObjectActive(ZInputActionBase* object) {
  return SysInterface && SysInterface->GetCheatFlag() && IsActive(object);
}

bool ZInputActions::IsAnalogActive(const char* name, uword caller) {
  ZInputActionBase* object = FindAction(name);
  // The active test comes first, so a missing name never reaches GetActionValue and its warning.
  // The value has to lie beyond 64 in either direction: 64 is not enough, 65 and -65 are.
  return IsActive(object, caller) && abs(GetActionValue(object)) > 64;
}

float ZInputActions::GetActionAmount(ZInputActionBase* action, uword caller) {
  return IsActive(action, caller) ? float(GetActionValue(action)) / 127.0f : 0.0f;
}

float ZInputActions::GetActionAmountByName(const char* name, uword caller) {
  return GetActionAmount(FindAction(name), caller);
}

void ZInputActions::CollectActive(std::vector<ZInputActionBase*>* out) {
  for (ZActionMap* map : m_maps) {
    for (ZInputActionBase* object : map->GetActions()) {
      s32 kind = object->GetKind();
      // Sequences are left out because IsActive would use up their completion before the code
      // waiting for it could ask. The list is added to, not cleared.
      if ((kind == ACTIONKIND_SINGLE || kind == ACTIONKIND_GROUP) && IsActive(object)) out->push_back(object);
    }
  }
}

void ZInputActions::TriggerAction(ZInputActionBase* object) {
  ZInputAction* action = AsSingle(object);
  if (!action || (action->m_state & ZInputAction::STATE_UNBOUND)) return;
  action->m_lastPress = EngineNow();
  action->m_state |= ZInputAction::STATE_PRESSED | ZInputAction::STATE_DOWN;
  action->m_result |= ZInputAction::RESULT_RELEASED | ZInputAction::RESULT_DOUBLECLICK |
                      ZInputAction::RESULT_CLICKHOLD | ZInputAction::RESULT_HELD |
                      ZInputAction::RESULT_HELDDOWN;
}

void ZInputActions::TriggerActionByName(const char* name, s32) { TriggerAction(FindAction(name)); }

s32 ZInputActions::GetActionValue(ZInputActionBase* object) {
  if (!object) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: Action without name does not exist");
    return 0;
  }
  if (!IsObjectAndMapEnabled(object)) return 0;
  if (ZInputAction* action = AsSingle(object)) return action->m_value;
  if (object->GetKind() != ACTIONKIND_GROUP) return 0;
  s32 largest = 0;
  // Lets the first member found set the starting value whatever its sign: members at -100 and -40
  // give -40, where comparing with the initial 0 would give 0.
  bool any = false;
  for (const zstring& member : static_cast<ZInputActionGroup*>(object)->GetMembers()) {
    ZInputAction* action = AsSingle(FindMember(object, member.c_str()));
    if (action && (!any || action->m_value > largest)) largest = action->m_value;
    any = any || action;
  }
  return largest;
}

s32 ZInputActions::GetActionValueByName(const char* name) { return GetActionValue(FindAction(name)); }

void ZInputActions::ReportMissingAction(const char* name) {
  if (!name) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: Action without name does not exist");
    return;
  }
  for (const zstring& reported : m_reportedNames) {
    if (reported == name) return;
  }
  m_reportedNames.emplace_back(name);
  SysCom->SetSource(ZSRC)->Printf("WARNING: Action %s does not exist", name);
}

// Maps and actions by name -------------------------------------------------------------------------

void ZInputActions::EnableActionMap(const char* name) {
  if (ZActionMap* map = FindActionMap(name)) map->Enable();
}

void ZInputActions::DisableActionMap(const char* name) {
  if (ZActionMap* map = FindActionMap(name)) map->Disable();
}

bool ZInputActions::IsActionMapActive(const char* name) {
  ZActionMap* map = FindActionMap(name);
  return map && map->IsEnabled();
}

void ZInputActions::ClearActionMapStates(const char* name) {
  if (ZActionMap* map = FindActionMap(name)) map->ClearStates();
}

void ZInputActions::EnableAction(const char* name) {
  ZInputActionBase* object = FindAction(name);
  if (!object) return;
  object->SetEnabled(true);
  if (ZInputAction* action = AsSingle(object)) action->m_state &= u8(~ZInputAction::STATE_EVALUATED);
}

void ZInputActions::DisableAction(const char* name) {
  if (ZInputActionBase* object = FindAction(name)) object->SetEnabled(false);
}

void ZInputActions::ClearActionState(ZInputActionBase* object) {
  ZInputAction* action = AsSingle(object);
  if (!action) return;
  action->m_lastClick = 0;
  action->m_state &= u8(~(ZInputAction::STATE_DOWN | ZInputAction::STATE_EVALUATED |
                          ZInputAction::STATE_PRESSED | ZInputAction::STATE_WITHDRAWN));
  // Every result bit but RESULT_CLICK is dropped, so a click already recorded outlives the
  // clearing. STATE_UNBOUND is not in the mask above either, so the action stays as bound or
  // unbound as it was.
  action->m_result &= ZInputAction::RESULT_CLICK;
}

void ZInputActions::WithdrawPress(int node) {
  ForEachBoundAction(node, [&](ZInputAction* action) {
    if (action->IsDown() && IsBoundAloneTo(action, node)) action->m_state |= ZInputAction::STATE_WITHDRAWN;
  });
}

bool ZInputActions::IsWithdrawn(ZInputActionBase* object) {
  ZInputAction* action = AsSingle(object);
  return action && action->IsWithdrawn();
}

// Nodes expected up do not count as company: an action that wants Control down and Shift up is
// still alone on Control, while one that wants Control and S down is not.
bool ZInputActions::IsBoundAloneTo(ZInputAction* action, int node) const {
  if (!ExpectsDown(action, node)) return false;
  for (s32 other : action->m_nodes)
    if (other != node && ExpectsDown(action, other)) return false;
  return true;
}

bool ZInputActions::ExpectsDown(ZInputAction* action, int node) const {
  if (node < 0 || node >= m_nodeCount) return false;
  // The first cell of the action decides. AddBinding puts new cells in front, so for a node bound
  // twice the latest binding is the one that answers.
  for (s32 cell = m_nodes[node].firstCell; cell >= 0; cell = m_cells[cell].next)
    if (m_cells[cell].target == action) return m_cells[cell].expected == ZInputAction::EXPECT_DOWN;
  return false;
}

void ZInputActions::ClearActionStateByName(const char* name) { ClearActionState(FindAction(name)); }

void ZInputActions::LockAction(const char* name, bool flag) {
  ZInputActionBase* object = FindAction(name);
  if (ZInputAction* action = AsSingle(object)) {
    action->LockNodes(flag);
  } else if (object && object->GetKind() == ACTIONKIND_GROUP) {
    for (const zstring& member : static_cast<ZInputActionGroup*>(object)->GetMembers()) {
      if (ZInputAction* memberAction = AsSingle(FindMember(object, member.c_str())))
        memberAction->LockNodes(flag);
    }
  }
}

void ZInputActions::SetIgnoreLockOnSave(const char* name) {
  // An action is tried before a map, the reverse of UnlockAction. A name shared by both therefore
  // means the action here and the map there.
  if (ZInputAction* action = AsSingle(FindAction(name))) {
    action->m_ignoreLockOnSave = 1;
  } else if (ZActionMap* map = FindActionMap(name)) {
    map->SetSkipNextSave();
  } else {
    SysCom->SetSource(ZSRC)->Printf("Warning: Setting ignore locked node on save on a non-action reference");
  }
}

void ZInputActions::UnlockAction(const char* name) {
  if (ZActionMap* map = FindActionMap(name)) {
    map->UnlockAll();
  } else if (ZInputAction* action = AsSingle(FindAction(name))) {
    action->m_lockBits = 0;
  }
}

s32 ZInputActions::RemapScanCode(s32 code) {
  return RemapInputScanCode(code, SysInterface && SysInterface->GetDeviceFlag(DEVICEFLAG_KEYBOARD));
}

void ZInputActions::PrintActionState(const char* name) {
  ZInputAction* action = AsSingle(FindAction(name));
  if (!action) return;
  SysCom->SetSource(ZSRC)->Printf("Action %s: Hold %s, Tap %s", action->GetName(),
                                  (action->m_result & ZInputAction::RESULT_HELD) ? "true" : "false",
                                  (action->m_result & ZInputAction::RESULT_CLICK) ? "true" : "false");
}

const ZInputNode* ZInputActions::NodeFromIndex(int index) {
  SysCom->SetSource(ZSRC)->Printf("Please contact about this happening(ZInputActions::NodeFromIndex)");
  Z_FAIL("no input node is looked up by index");
  return InputNodeAt(index);
}
