/*
 * Builds the input actions of one map from the receiver's table and answers questions about them
 * by name. For each table entry, a definition stored with the owner for that action and map takes
 * precedence over the entry's own bindings. Whichever path creates an action, it ends in Adopt,
 * which lists it here and makes it known to the owner. The map deletes its actions, while the
 * owner evaluates their state, so the owner must outlive the map.
 */
#include "engine/system/zactionmap.h"

#include <cstring>

#include "engine/system/zinputactions.h"
#include "engine/system/zsyscom.h"

ZActionMap::ZActionMap(ZInputActions* owner, ZActionMapReceiver* receiver, const char* name)
    : m_name(name ? name : ""), m_owner(owner), m_receiver(receiver) {
  // Without a receiver the map starts disabled and has no actions.
  m_enabled = m_enabledByDefault = receiver && receiver->StartsEnabled() ? 1 : 0;
  const ZInputActionDesc* table = receiver ? receiver->GetActionTable() : nullptr;
  // The table has no stored length: the first entry with a null name ends it.
  int count = 0;
  while (table && table[count].name) ++count;
  owner->AddActionCount(count);
  AddActions(count, table);
}

ZActionMap::~ZActionMap() { DeleteActions(); }

void ZActionMap::AddActions(int count, const ZInputActionDesc* descs) {
  std::vector<std::string> overriddenMembers;
  for (int i = 0; i < count; ++i) {
    const ZInputActionDesc& desc = descs[i];
    const ActionDefinition* stored = m_owner->FindDefinition(desc.name, m_name.c_str());
    if (!stored) {
      CreateAction(desc);
      continue;
    }
    // Works on a copy, so that the mode filled in below stays out of the stored definition. With
    // noActivation set and a table mode of 2, the action is created with mode 2.
    ActionDefinition definition = *stored;
    if (definition.noActivation) definition.activation = desc.mode;
    if ((desc.flags & ACTIONDESC_GROUP) && !definition.isGroup) {
      SysCom->SetSource(ZSRC)->Printf(
          "WARNING(actions): Action %s was previously defined as a group, and is now being overridden as a "
          "single "
          "action",
          desc.name);
      // The names come from the table's group, since the definition no longer lists them: "A+B"
      // gives A and B.
      for (std::string& member : SplitActionList(desc.members, '+'))
        overriddenMembers.push_back(std::move(member));
    }
    CreateActionFromDefinition(definition, desc.flags);
  }
  // The members of a group that became a single action are no longer meant to act on their own.
  for (const std::string& member : overriddenMembers) {
    ZInputActionBase* action = m_owner->FindAction(member.c_str());
    if (action) {
      action->SetEnabled(false);
    } else {
      SysCom->SetSource(ZSRC)->Printf("ERROR(actions): Action %s not found!!!!", member.c_str());
    }
  }
}

// From here on the map owns the action, and DeleteActions frees it.
void ZActionMap::Adopt(ZInputActionBase* action) {
  m_actions.push_back(action);
  m_owner->RememberName(action);
}

ZInputAction* ZActionMap::NewSingleAction(const char* name, s32 mode) {
  auto* action = new ZInputAction(name, this, m_owner);
  action->m_mode = mode;
  return action;
}

// The descriptor's flags count only for a single action; groups and sequences take everything from
// the definition, whose dependency text holds their member list.
ZInputActionBase* ZActionMap::CreateActionFromDefinition(const ActionDefinition& definition, u32 descFlags) {
  const char* name = definition.name.c_str();
  if (FindAction(name)) {
    SysCom->SetSource(ZSRC)->Printf("ERROR(Actions): Action %s defined more than once!!!", name);
    Z_FAIL("an action is defined once");
    return nullptr;
  }
  ZInputActionBase* created;
  if (definition.isGroup) {
    auto* group = new ZInputActionGroup(name, this);
    group->SetMembers(definition.dependency.c_str());
    created = group;
  } else if (definition.isSequence) {
    auto* sequence = new ZInputActionSequence(name, this, m_owner);
    sequence->Build(definition.dependency.c_str());
    created = sequence;
  } else {
    ZInputAction* action = NewSingleAction(name, definition.activation);
    action->m_state |= ZInputAction::STATE_HEAPNAME;
    // A definition changes the bindings, not whether the action is a debug key.
    action->m_debugKey = (descFlags & ACTIONDESC_DEBUGKEY) ? 1 : 0;
    if (descFlags & ACTIONDESC_DEBUGUSABLE) action->m_state |= ZInputAction::STATE_DEBUGUSABLE;
    m_owner->ApplyBindings(action, definition);
    created = action;
  }
  Adopt(created);
  return created;
}

ZInputActionBase* ZActionMap::CreateAction(const ZInputActionDesc& desc) {
  if (FindAction(desc.name)) {
    SysCom->SetSource(ZSRC)->Printf("ERROR(Actions): Action %s defined more than once!!!", desc.name);
    Z_FAIL("an action is defined once");
    return nullptr;
  }
  ZInputActionBase* created;
  if (desc.flags & ACTIONDESC_GROUP) {
    auto* group = new ZInputActionGroup(desc.name, this);
    group->SetMembers(desc.members);
    created = group;
  } else if (desc.flags & ACTIONDESC_SEQUENCE) {
    auto* sequence = new ZInputActionSequence(desc.name, this, m_owner);
    sequence->Build(desc.members);
    created = sequence;
  } else {
    ZInputAction* action = NewSingleAction(desc.name, desc.mode);
    // Marked unbound only when all four lists are empty; a dependency alone, without any key,
    // already prevents it.
    if (IsEmptyList(desc.keys) && IsEmptyList(desc.notKeys) && IsEmptyList(desc.members) &&
        IsEmptyList(desc.notDepends))
      action->m_state |= ZInputAction::STATE_UNBOUND;
    action->m_debugKey = (desc.flags & ACTIONDESC_DEBUGKEY) ? 1 : 0;
    if (desc.flags & ACTIONDESC_DEBUGUSABLE) action->m_state |= ZInputAction::STATE_DEBUGUSABLE;
    // For a single action the members field lists the actions it depends on, not parts of a group.
    action->AddDependencies(desc.members, 1);
    action->AddDependencies(desc.notDepends, 0);
    action->BindString(desc.keys, ZInputAction::EXPECT_DOWN);
    action->BindString(desc.notKeys, ZInputAction::EXPECT_UP);
    created = action;
  }
  Adopt(created);
  return created;
}

void ZActionMap::DeleteActions() {
  std::vector<ZInputActionBase*> actions;
  // Empties the list first, so a lookup in this map during the deletions finds nothing instead of
  // a freed action.
  actions.swap(m_actions);
  for (ZInputActionBase* action : actions) {
    // The owner must drop its references while the object still exists.
    m_owner->ForgetObject(action);
    delete action;
  }
}

// Exact case, unlike FindNoCase: the duplicate checks use this one, so names differing only in
// case count as two actions, and FindNoCase returns the one added first.
ZInputActionBase* ZActionMap::FindAction(const char* name) {
  if (!name) return nullptr;
  for (ZInputActionBase* action : m_actions) {
    if (strcmp(action->GetName(), name) == 0) return action;
  }
  return nullptr;
}

ZInputActionBase* ZActionMap::FindNoCase(const char* name) {
  if (!name) return nullptr;
  for (ZInputActionBase* action : m_actions) {
    if (StrCmpNoCase(action->GetName(), name) == 0) return action;
  }
  return nullptr;
}

bool ZActionMap::IsActionActive(const char* name) {
  ZInputActionBase* action = FindNoCase(name);
  if (!action) return false;
  if (action->GetKind() == ACTIONKIND_GROUP)
    return m_owner->IsGroupActive(static_cast<ZInputActionGroup*>(action));
  if (action->GetKind() == ACTIONKIND_SINGLE)
    return m_owner->IsActionActive(static_cast<ZInputAction*>(action));
  // A sequence has no active state here and answers false, as an unknown name does.
  return false;
}

// An unknown name reaches the owner as null, whereas GetActionAmount answers 0 itself.
s32 ZActionMap::GetActionValue(const char* name) { return m_owner->GetActionValue(FindNoCase(name)); }

float ZActionMap::GetActionAmount(const char* name) {
  ZInputActionBase* action = FindNoCase(name);
  return action ? m_owner->GetActionAmount(action) : 0.0f;
}

void ZActionMap::ClearStates() {
  for (ZInputActionBase* action : m_actions) m_owner->ClearActionState(action);
}

void ZActionMap::UnlockAll() {
  for (ZInputActionBase* action : m_actions) {
    // The kind check guards the cast, as the lock bits are reached through ZInputAction; groups
    // and sequences are skipped.
    if (action->GetKind() == ACTIONKIND_SINGLE) static_cast<ZInputAction*>(action)->m_lockBits = 0;
  }
}
