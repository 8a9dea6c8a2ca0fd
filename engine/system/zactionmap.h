// A named set of input actions belonging to one receiver (the code that owns the map), created
// from the receiver's action table and the controls file's definitions; reference counted.
#pragma once

#include <vector>

#include "engine/system/actiondefinition.h"
#include "engine/system/zinputactionbase.h"

class ZInputActions;
class ZInputAction;

class ZActionMap {
 public:
  ZActionMap(ZInputActions* owner, ZActionMapReceiver* receiver, const char* name);
  ZActionMap(const ZActionMap&) = delete;
  ZActionMap& operator=(const ZActionMap&) = delete;
  virtual ~ZActionMap();

  // Creates the described actions, each from the stored definition of its name when there is
  // one, else from its description.
  virtual void AddActions(int count, const ZInputActionDesc* descs);
  // descFlags: the debug flags of the compiled-in description the definition overrides.
  virtual ZInputActionBase* CreateActionFromDefinition(const ActionDefinition& definition, u32 descFlags = 0);
  virtual ZInputActionBase* CreateAction(const ZInputActionDesc& desc);
  virtual void DeleteActions();
  // By name, exactly as written.
  virtual ZInputActionBase* FindAction(const char* name);
  virtual ZInputActionBase* Find(const char* name) { return FindAction(name); }
  virtual void Enable() { m_enabled = 1; }
  virtual void Disable() { m_enabled = 0; }
  // By name, in any case.
  virtual bool IsActionActive(const char* name);
  virtual s32 GetActionValue(const char* name);
  virtual float GetActionAmount(const char* name);
  virtual void ClearStates();
  virtual void UnlockAll();

  s32 GetKind() const { return ACTIONKIND_MAP; }
  const char* GetName() const { return m_name.c_str(); }
  ZInputActions* GetOwner() const { return m_owner; }
  ZActionMapReceiver* GetReceiver() const { return m_receiver; }
  bool IsEnabled() const { return m_enabled != 0; }
  bool IsEnabledByDefault() const { return m_enabledByDefault != 0; }
  const std::vector<ZInputActionBase*>& GetActions() const { return m_actions; }
  s32 AddReference() { return ++m_references; }
  s32 DropReference() { return --m_references; }
  bool TakeSkipNextSave() {
    bool skip = m_skipNextSave != 0;
    m_skipNextSave = 0;
    return skip;
  }
  void SetSkipNextSave() { m_skipNextSave = 1; }

 private:
  // Finds the named action in any case.
  ZInputActionBase* FindNoCase(const char* name);
  void Adopt(ZInputActionBase* action);
  ZInputAction* NewSingleAction(const char* name, s32 mode);

  zstring m_name;
  ZInputActions* m_owner;
  ZActionMapReceiver* m_receiver;
  s32 m_references = 1;
  std::vector<ZInputActionBase*> m_actions;
  u8 m_enabled = 0;
  u8 m_enabledByDefault = 0;
  u8 m_skipNextSave = 0;
};
