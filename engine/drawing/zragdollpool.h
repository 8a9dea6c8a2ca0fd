// The ragdoll pool of the running scene, kept to what the renderer module asks of it until the
// ragdolls are built: the number of ragdolls it holds, its record in a saved game (empty so far)
// and the step after a load.
#pragma once

class ZLoadGame;
class ZSaveGame;

class ZRagdollPool {
 public:
  explicit ZRagdollPool(int count) : m_count(count) {}
  ZRagdollPool(const ZRagdollPool&) = delete;
  ZRagdollPool& operator=(const ZRagdollPool&) = delete;
  virtual ~ZRagdollPool() = default;

  // The pool's record in the render buffer of a saved game; Load answers false for a damaged one.
  virtual void Save(ZSaveGame* writer) { (void)writer; }
  virtual bool Load(ZLoadGame* reader) { return (void)reader, true; }
  // Once the scene's objects are back.
  virtual void PostLoad(ZLoadGame* reader) { (void)reader; }

  int GetCount() const { return m_count; }

 private:
  int m_count;
};
