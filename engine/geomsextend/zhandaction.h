// Hand actions: what a character does with its hands (press a button, pick up, put away, get, drop
// or swap an item), one at a time, each driven by its animation's callbacks and the character's
// frame. The runner owns the running action; an action that answers false from a step has ended,
// and the runner ends and deletes it. The actions themselves derive from ZHandAction.
#pragma once

#include "engine/zstdlib/ztypes.h"

class ZIKLNKOBJ;
class ZLoadGame;
class ZSaveGame;

class ZHandAction {
 public:
  // Type 1-15, the number the action was created with.
  explicit ZHandAction(s32 type) : m_type(type) {}
  ZHandAction(const ZHandAction&) = delete;
  ZHandAction& operator=(const ZHandAction&) = delete;
  virtual ~ZHandAction() = default;

  virtual s32 GetType() { return m_type; }
  // False: nothing to do (the runner ends it at once).
  virtual bool Start() { return false; }
  // Steps of a running action; false once it has ended.
  virtual bool Callback(uword value) { return (void)value, true; }
  virtual bool Update(uword value) { return (void)value, true; }
  virtual void End(uword value) { (void)value; }
  // Its own state in saved games, after its type.
  virtual void Save(ZSaveGame* writer) { (void)writer; }
  virtual void Load(ZLoadGame* reader) { (void)reader; }
  virtual const char* GetName() { return "ZHandAction"; }

 private:
  s32 m_type;
};

class ZHandActionRunner {
 public:
  explicit ZHandActionRunner(ZIKLNKOBJ* owner) : m_owner(owner) {}
  ZHandActionRunner(const ZHandActionRunner&) = delete;
  ZHandActionRunner& operator=(const ZHandActionRunner&) = delete;
  // The running action goes with it.
  virtual ~ZHandActionRunner();

  // Makes the action (owned from now on) current and starts it; one that will not start is ended
  // and deleted, and the answer is false.
  virtual bool Start(ZHandAction* action);
  virtual void Update(uword value);
  virtual void Callback(uword value);
  // Makes the action current without starting it (a restored one).
  virtual void SetCurrent(ZHandAction* action);
  // Ends and deletes the running action.
  virtual void Stop(uword value);

  ZHandAction* GetCurrent() const { return m_current; }
  ZIKLNKOBJ* GetOwner() const { return m_owner; }

 private:
  ZHandAction* m_current = nullptr;
  ZIKLNKOBJ* m_owner;
};
