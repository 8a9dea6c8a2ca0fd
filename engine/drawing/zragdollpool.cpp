/*
 * Lends out ragdolls from an array of fixed size plus one kept apart, and ties the running pool to
 * the program-wide gravity and three console commands. Get marks a slot in m_occupied and
 * Deactivate clears that word, while the extra ragdoll is judged by its own active flag.
 * SetRunning moves the acceleration between m_acceleration and the global value, so two pools must
 * not run at once. Load only reads the records back; AfterLoad then calls Reinit on the ragdolls.
 */
#include "engine/drawing/zragdollpool.h"

#include <cstdint>

#include "engine/drawing/zragdoll.h"
#include "engine/dynamics/constrainedparticlesystem.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/cconsolecommand.h"

ZRagdollPool::ZRagdollPool(int count) : m_count(count > 0 ? count : 0) {
  m_ragdolls = new ZRagdoll[size_t(m_count)];
  m_extra = new ZRagdoll();
  m_occupied = new s32[size_t(m_count)]();
  for (int i = 0; i < m_count; ++i) m_ragdolls[i].SetPool(this);
  m_extra->SetPool(this);
  // m_running starts false, so this call gets past SetRunning's early return.
  SetRunning(true);
}

ZRagdollPool::~ZRagdollPool() {
  delete[] m_ragdolls;
  delete m_extra;
  delete[] m_occupied;
  UnregisterConsoleVars();
}

void ZRagdollPool::SetRunning(bool running) {
  // A repeated start would lose the pointers to the commands already made, and a repeated stop
  // would replace the kept acceleration with that of the scene now running.
  if (running == m_running) return;
  m_running = running;
  if (running) {
    ConstrainedParticleSystem::Gravity() = m_acceleration;
    RegisterConsoleVars();
  } else {
    // The console may have changed it while the scene ran.
    m_acceleration = ConstrainedParticleSystem::Gravity();
    UnregisterConsoleVars();
  }
}

void ZRagdollPool::RegisterConsoleVars() {
  // Slow motion and a hundredfold force are as far as the ragdolls' steps stay sound.
  m_vars[0] = new CConsoleCommandFloat("nailgun", nullptr, &m_nailgun, SwitchRange);
  m_vars[1] = new CConsoleCommandFloat("flymo", nullptr, &m_flymo, {0.0, 10.0});
  m_vars[2] = new CConsoleCommandFloat("forcemult", nullptr, &m_forceMult, {0.0, 100.0});
  if (SysInterface) {
    for (CConsoleCommandFloat* var : m_vars) SysInterface->RegisterConsoleCommand(var);
  }
}

void ZRagdollPool::UnregisterConsoleVars() {
  // The loop variable is a reference so that the null lands in m_vars; a pool stopped first and
  // destroyed later then deletes nothing twice.
  for (CConsoleCommandFloat*& var : m_vars) {
    if (SysInterface) SysInterface->UnregisterConsoleCommand(var);
    delete var;
    var = nullptr;
  }
}

void ZRagdollPool::SetParam(int kind, float value) {
  if (kind == 1) m_nailgun = value;
  if (kind == 2) {
    m_acceleration = value;
    // A stopped pool only stores the value, which reaches the particle step at the next
    // SetRunning(true).
    if (m_running) ConstrainedParticleSystem::Gravity() = value;
  }
  if (kind == 3) m_flymo = value;
}

float ZRagdollPool::GetParam() { return m_running ? ConstrainedParticleSystem::Gravity() : m_acceleration; }

ZRagdoll* ZRagdollPool::Get(bool extra) {
  // Handing out the extra ragdoll leaves no mark here; it counts as free until its active flag is
  // set.
  if (extra) return m_extra->IsActive() ? nullptr : m_extra;
  for (int i = 0; i < m_count; ++i) {
    if (m_occupied[i] == 0) {
      m_occupied[i] = 1;
      return &m_ragdolls[i];
    }
  }
  return nullptr;
}

void ZRagdollPool::Deactivate(ZRagdoll* ragdoll) {
  if (ragdoll && ragdoll == m_extra) {
    m_extra->SetActive(false);
    return;
  }
  // The index as the pointer difference gives it, whatever the pointer is.
  s64 index = (s64(uintptr_t(ragdoll)) - s64(uintptr_t(m_ragdolls))) / s64(sizeof(ZRagdoll));
  // IndexOf gives 0 for null or a foreign pointer, which becomes slot -1; the third ragdoll gives
  // 3 and so slot 2.
  int slot = IndexOf(ragdoll) - 1;
  if (slot < 0) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: Deactivate. Ragdoll has invalid index: %d.", int(index));
    return;
  }
  m_occupied[slot] = 0;
}

int ZRagdollPool::CountActive() const {
  int taken = 0;
  for (int i = 0; i < m_count; ++i) taken += m_occupied[i] != 0;
  return taken;
}

int ZRagdollPool::IndexOf(const ZRagdoll* ragdoll) const {
  if (!ragdoll) return 0;
  if (ragdoll == m_extra) return -1;
  for (int i = 0; i < m_count; ++i) {
    if (ragdoll == &m_ragdolls[i]) return i + 1;
  }
  return 0;
}

ZRagdoll* ZRagdollPool::FromIndex(int index) const {
  if (index == -1) return m_extra;
  return index >= 1 && index <= m_count ? &m_ragdolls[index - 1] : nullptr;
}

// Saved games --------------------------------------------------------------------------------------

void ZRagdollPool::Save(ZSaveGame* writer) {
  writer->WriteInt32(m_count);
  for (int i = 0; i < m_count; ++i) m_ragdolls[i].Save(writer);
  m_extra->Save(writer);
  for (int i = 0; i < m_count; ++i) writer->WriteInt32(m_occupied[i]);
}

bool ZRagdollPool::Load(ZLoadGame* reader) {
  s32 count = 0;
  reader->Read(&count);
  // The array keeps its size, and reading another number of ragdolls would put the reader out of
  // step with the records that follow.
  if (count != m_count) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: The saved ragdoll pool holds %d ragdolls, the scene's %d",
                                    int(count), m_count);
    return false;
  }
  for (int i = 0; i < m_count; ++i) {
    if (!m_ragdolls[i].Load(reader)) return false;
  }
  if (!m_extra->Load(reader)) return false;
  for (int i = 0; i < m_count; ++i) {
    s32 word = 0;
    reader->Read(&word);
    if (word != 0 && word != 1) {
      SysCom->SetSource(ZSRC)->Printf("ERROR: The saved ragdoll pool's slot %d has occupancy %d", i,
                                      int(word));
      return false;
    }
    m_occupied[i] = word;
  }
  // A failed read can still pass the checks above, so the reader has the last word.
  return !reader->HasFailed();
}

void ZRagdollPool::PostLoad(ZLoadGame*) { AfterLoad(); }

void ZRagdollPool::AfterLoad() {
  for (int i = 0; i < m_count; ++i) m_ragdolls[i].Reinit();
  m_extra->Reinit();
}
