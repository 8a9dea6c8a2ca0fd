/*
 * Keeps one action's key bindings and dependencies in step with the owner, which holds the table
 * from nodes to actions. Binding counts the nodes required and those currently as expected; the
 * action can be down only while the two counts agree. Dependencies are stored by name and looked
 * up at each DependOK call, so an action defined later is still found. Unbind clears both sides
 * before an action is bound anew.
 */
#include "engine/system/zinputaction.h"

#include <algorithm>
#include <string>

#include "engine/system/zactionmap.h"
#include "engine/system/zinputactions.h"
#include "engine/system/zsyscom.h"

ZInputAction::ZInputAction(const char* name, ZActionMap* map, ZInputActions* owner)
    : ZInputActionBase(ACTIONKIND_SINGLE, name, map), m_owner(owner) {}

// The owner's bindings refer to this action by pointer, so they must go before it does.
ZInputAction::~ZInputAction() { m_owner->RemoveBindings(this); }

bool ZInputAction::BindByName(const char* nodeName, u8 expected) {
  int node = m_owner->NodeIndexFromName(nodeName);
  if (node >= 0) return Bind(node, expected);
  SysCom->SetSource(ZSRC)->Printf("ERROR: Input type %s used by actionmap %s does not exist",
                                  nodeName ? nodeName : "", GetMap() ? GetMap()->GetName() : "");
  SysCom->SetSource(ZSRC)->Printf("ERROR: Possible Reason(s):");
  SysCom->SetSource(ZSRC)->Printf(
      "ERROR: 1) Using the name of an input node (eg. GC1_RIGHT10) which is not found in actionlist nodes");
  SysCom->SetSource(ZSRC)->Printf(
      "ERROR: 2) Using the name of an input node which works on one type of controller (eg. PS2) which does "
      "not "
      "work with XBox controllers (eg. GC1_LEFT2 does not exist on XBox controller");
  return false;
}

bool ZInputAction::Bind(int node, u8 expected) {
  if (node < 0 || node >= m_owner->GetNodeCount()) return false;
  // The owner's table is filled first; if it refuses, the counts and m_nodes stay as they were.
  if (!m_owner->AddBinding(this, node, expected)) {
    // Without all its keys the action would fire on the wrong ones, or on none at all.
    m_state |= STATE_UNBOUND;
    return false;
  }
  // A node may already be as expected when it is bound, so it is counted at once. With one key
  // held of two bound, m_satisfied is 1 and m_required 2, and the down flag is cleared below.
  if (m_owner->IsNodeDown(node) == (expected != 0)) ++m_satisfied;
  m_nodes.push_back(node);
  ++m_required;
  if (m_satisfied != m_required) m_state &= u8(~STATE_DOWN);
  return true;
}

void ZInputAction::BindIndices(const s32* nodes, u8 expected) {
  // The count is tested before the entry is read, so a full array needs no closing -1.
  for (int i = 0; i < ActionDefinition::MaxKeys && nodes[i] != -1; ++i) Bind(nodes[i], expected);
}

void ZInputAction::BindString(const char* text, u8 expected) {
  for (const std::string& name : SplitActionList(text, '+')) BindByName(name.c_str(), expected);
}

void ZInputAction::LockNodes(bool flag) {
  for (s32 node : m_nodes) {
    m_owner->ForEachBoundAction(node, [&](ZInputAction* other) {
      if (flag) {
        // The lock bits work as a stack: each lock pushes 1 on the others and 0 on this action,
        // and each unlock pops one bit. An action holding 1 from another's lock goes to binary 10
        // when it locks its own node, and back to 1 when it unlocks. This action must shift too,
        // or its unlock would pop someone else's bit. Locks and unlocks therefore have to pair up
        // over the same bindings.
        other->m_lockBits = (other->m_lockBits << 1) | (other != this ? 1 : 0);
      } else {
        other->m_lockBits >>= 1;
      }
    });
  }
}

void ZInputAction::AddDependencies(const char* text, u8 wantActive) {
  // A changed list may miss other names, so the message may be given again.
  m_missingSaid = 0;
  for (const std::string& name : SplitActionList(text, '+'))
    m_dependencies.push_back({zstring(name.c_str()), wantActive});
}

void ZInputAction::Unbind() {
  m_owner->RemoveBindings(this);
  m_nodes.clear();
  m_required = 0;
  m_satisfied = 0;
  m_dependencies.clear();
  m_missingSaid = 0;
}

zstring ZInputAction::GetKeyDisplayName(int n, bool display) const {
  if (n < 0 || n >= int(m_nodes.size())) return zstring();
  if (display) return InputNodeDisplayName(m_nodes[size_t(n)]);
  const char* name = InputNodeNameFromIndex(m_nodes[size_t(n)]);
  return zstring(name ? name : "");
}

void ZInputAction::SayMissingDependencies(const std::vector<const char*>& missing) {
  if (missing.empty() || m_missingSaid) return;
  m_missingSaid = 1;
  if (missing.size() == 1) {
    SysCom->SetSource(ZSRC)->Printf(
        "ERROR: Action %s depends on action %s, which the controls file does not define; %s stays off "
        "until %s is defined",
        GetName(), missing[0], GetName(), missing[0]);
    return;
  }
  std::string names;
  const size_t named = std::min(missing.size(), MissingNamesShown);
  for (size_t i = 0; i < named; ++i) names += std::string(i ? ", " : "") + missing[i];
  // With six names missing, four are listed, followed by " and 2 more".
  if (named < missing.size()) names += " and " + std::to_string(missing.size() - named) + " more";
  SysCom->SetSource(ZSRC)->Printf(
      "ERROR: Action %s depends on actions %s, which the controls file does not define; %s stays off "
      "until they are defined",
      GetName(), names.c_str(), GetName());
}

bool ZInputAction::DependOK() {
  bool ok = true;
  std::vector<const char*> missing;
  // A failed dependency does not end the loop, so one pass gathers all the missing names. The
  // gathered pointers refer to text inside m_dependencies, which must not change until they have
  // been reported.
  for (const Dependency& dependency : m_dependencies) {
    const char* name = dependency.name.c_str();
    // The action's own map is searched first, so a name there hides the same name elsewhere.
    ZInputActionBase* found = GetMap() ? GetMap()->FindAction(name) : nullptr;
    if (!found) found = m_owner->FindAction(name);
    if (!found) {
      missing.push_back(name);
      ok = false;
      continue;
    }
    if (found->GetKind() != ACTIONKIND_SINGLE) {
      SysCom->SetSource(ZSRC)->PrintfRepeated(
          "ERROR: Action %s depends on %s, a group or sequence, which an action cannot depend on; "
          "%s stays off",
          GetName(), name, GetName());
      ok = false;
      continue;
    }
    auto* action = static_cast<ZInputAction*>(found);
    // Must be tested before IsActionActive below, which could otherwise recurse round the loop
    // without end.
    if (action->m_evaluating) {
      // A chain of dependencies that comes back here can never be decided.
      SysCom->SetSource(ZSRC)->PrintfOnce("ERROR: Action %s depends on itself through %s", action->GetName(),
                                          GetName());
      ok = false;
      continue;
    }
    bool active = m_owner->IsActionActive(action);
    // A wanted action must be both active and down, while an unwanted one fails the test by being
    // active alone, even if its keys are no longer down.
    if (dependency.wantActive ? !(active && action->IsDown()) : active) ok = false;
  }
  // Asked every frame: the missing dependencies are said once for the action, in one line.
  SayMissingDependencies(missing);
  return ok;
}
