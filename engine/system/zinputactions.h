// The input-action runtime: the action maps and their actions, the input nodes' values and their
// bindings to actions, and the per-frame update that turns node changes into presses and
// releases. Game code asks for actions by name; whether an action is active follows its
// activation mode, evaluated when asked.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/system/actiondefinition.h"
#include "engine/system/zactionmap.h"
#include "engine/system/zinputaction.h"
#include "engine/system/zinputactiongroup.h"
#include "engine/system/zinputactionsequence.h"
#include "engine/system/zinputnodes.h"
#include "engine/zstdlib/stringhashtable.h"

class ZSaveGame;
class ZLoadGame;

class ZInputActions {
 public:
  static constexpr int BindingCellCount = 512;
  static constexpr int TouchedCapacity = 64;
  // Save records: type, map name, action name, lock bits.
  static constexpr int SaveRecordSize = 256;
  static constexpr int SaveNameSize = 124;
  enum : u32 { SAVERECORD_END = 0, SAVERECORD_LOCK = 1, SAVERECORD_DISABLEDMAP = 2 };

  ZInputActions();
  ZInputActions(const ZInputActions&) = delete;
  ZInputActions& operator=(const ZInputActions&) = delete;
  virtual ~ZInputActions();

  // Definitions from the controls file.
  virtual void ApplyDefinitions(const std::vector<ActionDefinition>& definitions);
  virtual void ApplyDefinition(const ActionDefinition& definition);
  virtual const ActionDefinition* FindDefinition(const char* actionName, const char* mapName);

  // Action maps. A receiver's map is made once and counted afterwards.
  virtual ZActionMap* AddActionMap(ZActionMapReceiver* receiver, const char* name);
  virtual void ReleaseActionMap(ZActionMap* map);
  virtual void ReleaseActionMapByName(const char* name);
  virtual void ReleaseActionMapByReceiver(ZActionMapReceiver* receiver);
  virtual void RemoveAllActionMaps();

  // Queries. caller identifies the asking code in diagnostics; it changes no answer.
  virtual bool IsAnalogActive(const char* name, uword caller = 0);
  virtual float GetActionAmount(ZInputActionBase* action, uword caller = 0);
  virtual float GetActionAmountByName(const char* name, uword caller = 0);
  virtual bool IsActive(ZInputActionBase* object, uword caller = 0);
  virtual bool IsGroupActive(ZInputActionGroup* group);
  virtual bool IsActionActive(ZInputAction* action);
  virtual bool IsActiveByName(const char* name, uword caller = 0);
  virtual bool IsCheatActive(const char* name, uword caller = 0);
  virtual bool IsCheatObjectActive(ZInputActionBase* object);
  virtual ZInputActionBase* GetObject(const char* name) { return FindAction(name); }
  virtual void CollectActive(std::vector<ZInputActionBase*>* out);
  // A shortcut took the press of the node, a modifier held for it (Control of Ctrl+S): every single
  // action bound to that key alone and down now lets go of that press (its hold and its release
  // included), so the modifier does not also do what it does alone; its next press is its own again.
  // An index outside the nodes changes nothing.
  virtual void WithdrawPress(int node);
  // Whether the action's last press went to a shortcut (WithdrawPress): true from then until it is
  // pressed again, so that what the press set off can be taken back; false for groups, sequences and
  // null.
  virtual bool IsWithdrawn(ZInputActionBase* object);
  // A synthetic press of a bound single action.
  virtual void TriggerAction(ZInputActionBase* object);
  virtual void TriggerActionByName(const char* name, s32 value);

  // Once a frame, after the input devices.
  virtual void Update();

  // Single actions and groups by name (any case); null for anything else.
  virtual ZInputActionBase* FindAction(const char* name);
  virtual ZActionMap* FindActionMapByReceiver(ZActionMapReceiver* receiver);
  virtual ZActionMap* FindActionMap(const char* name);
  virtual int NodeIndexFromName(const char* name);
  // While suspended (counter above 0) no action is active.
  virtual void Resume() { --m_suspended; }
  virtual void Suspend() { ++m_suspended; }
  virtual void EnableActionMap(const char* name);
  virtual void DisableActionMap(const char* name);
  virtual bool IsActionMapActive(const char* name);
  virtual void ClearActionMapStates(const char* name);
  virtual void EnableAction(const char* name);
  virtual void DisableAction(const char* name);
  virtual void ClearActionState(ZInputActionBase* object);
  virtual void ClearActionStateByName(const char* name);
  virtual void LockAction(const char* name, bool flag);
  virtual void SetIgnoreLockOnSave(const char* name);
  virtual void UnlockAction(const char* name);
  virtual const ZInputNode* GetNodeList(int index) { return GetInputNodeList(index); }
  virtual s32 GetActionValue(ZInputActionBase* object);
  virtual s32 GetActionValueByName(const char* name);
  virtual s32 RemapScanCode(s32 code);
  virtual void PrintActionState(const char* name);
  // Locks and disabled maps, as 256-byte records.
  virtual void SaveState(ZSaveGame* writer);
  virtual void LoadState(ZLoadGame* reader);
  // A diagnostic path: reports that it was taken, then answers the node record at the index.
  virtual const ZInputNode* NodeFromIndex(int index);
  // The text a menu shows for a node: a global index, or list number x 65536 + position.
  virtual void GetNodeDisplayText(zstring* out, int node);

  // Logs, once per name, that game code asked for an action that does not exist.
  void ReportMissingAction(const char* name);
  // Logs every map and its actions.
  void ListActions();
  const char* NodeNameFromIndex(int index) { return InputNodeNameFromIndex(index); }

  // What the actions ask of the runtime.
  bool AddBinding(ZInputActionBase* target, int node, u8 expected);
  void RemoveBindings(ZInputActionBase* target);
  bool IsNodeDown(int node) const { return node >= 0 && node < m_nodeCount && m_nodes[node].down; }
  // Calls f(action) for every single action bound to the node.
  template <class F>
  void ForEachBoundAction(int node, F f);
  void ForgetObject(ZInputActionBase* object);
  void RememberName(ZInputActionBase* object);
  void AddActionCount(int count) { m_actionCount += count; }
  // The definition's dependencies and bindings on a single action (and whether it is unbound).
  void ApplyBindings(ZInputAction* action, const ActionDefinition& definition);

  int GetNodeCount() const { return m_nodeCount; }
  s8 GetNodeValue(int node) const { return node >= 0 && node < m_nodeCount ? m_nodeValues[node] : 0; }
  int GetBindingsInUse() const { return m_cellsInUse; }
  const std::vector<ZActionMap*>& GetMaps() const { return m_maps; }
  s32 GetSuspendCount() const { return m_suspended; }
  void SetDebugDisplay(float value) { m_debugDisplay = value; }

 private:
  struct NodeRecord {
    s32 firstCell;
    u8 down;
    s8 value;
  };
  struct BindingCell {
    ZInputActionBase* target;
    u8 expected;
    s32 next;
  };

  // The per-frame steps.
  void AgeTouchedActions();
  void ReadKeyboardNodes();
  void ReadMouseNodes();
  void ReleaseWheelNode(int node, s32 now);
  void ReadControllerNodes(int controller);
  void PropagateNodeChanges(s32 now);
  void ApplyTouchedTransitions(s32 now);
  void UpdateDebugSwitch();
  void Touch(ZInputAction* action);
  template <class F>
  void ForEachTouched(F f);
  template <class F>
  void ForEachSingleAction(F f);

  // Whether the action's bindings expect no node but this one down.
  bool IsBoundAloneTo(ZInputAction* action, int node) const;
  bool ExpectsDown(ZInputAction* action, int node) const;

  // Activation evaluation.
  bool DebugKeysAllow(ZInputAction* action);
  void EvaluateResult(ZInputAction* action, s32 now);
  void EvaluateFirstAfterChange(ZInputAction* action, s32 now);
  void ShowEvaluation(const ZInputAction* action);
  bool ModeSatisfied(ZInputAction* action);

  ZActionMap* MapOf(ZInputActionBase* object) const { return object ? object->GetMap() : nullptr; }
  bool IsObjectAndMapEnabled(ZInputActionBase* object) const;
  void StoreDefinition(const ActionDefinition& definition);
  void ReinitializeAction(ZInputAction* action, const ActionDefinition& definition);
  // The named object of a group's member list, looked up in the group's map first.
  ZInputActionBase* FindMember(ZInputActionBase* group, const char* name);
  void WriteSaveRecord(ZSaveGame* writer, u32 type, const char* mapName, const char* actionName, s32 lock);
  void ListMap(ZActionMap* map);

  int m_nodeCount;
  s8* m_nodeValues;
  NodeRecord* m_nodes;
  BindingCell m_cells[BindingCellCount];
  int m_cellsInUse = 0;
  std::vector<ZActionMap*> m_maps;
  // Action objects by name, in any case.
  StringHashTable m_names;
  int m_actionCount = 0;
  ZInputAction* m_touched[TouchedCapacity] = {};
  int m_touchedCount = 0;
  bool m_touchedOverflow = false;
  std::vector<ActionDefinition> m_definitions;
  // The stored definition of each map's action: map and action name in lower case, then its index.
  std::unordered_map<std::string, size_t> m_mappedDefinitions;
  std::vector<zstring> m_reportedNames;
  s32 m_suspended = 0;
  float m_debugDisplay = 0.0f;
  float m_lastWheelPosition = 0.0f;
  ZInputActionBase* m_lastFound = nullptr;
  ZActionMapReceiver* m_debugReceiver;
};

template <class F>
void ZInputActions::ForEachBoundAction(int node, F f) {
  if (node < 0 || node >= m_nodeCount) return;
  for (s32 cell = m_nodes[node].firstCell; cell >= 0; cell = m_cells[cell].next) {
    ZInputActionBase* target = m_cells[cell].target;
    if (target && target->GetKind() == ACTIONKIND_SINGLE) f(static_cast<ZInputAction*>(target));
  }
}
