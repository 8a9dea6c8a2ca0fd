// The scene's particle controller: it owns a fixed pool of 64 blocks of 64 particles and a table of
// the templates in use, emits particles into their templates' blocks, removes the dead ones (or
// passes them on to the next template) and hands every block with particles to the renderer as a
// batch. Nothing is integrated per frame: a particle's state follows from its birth record and the
// batch time (particlelaw.h), so an update only ages the pool out and refreshes the batch times.
//
// Table entries fill from the front and are never removed; the first empty entry ends the table.
// Each entry keeps a list of its blocks, newest first; blocks move between the lists and the pool's
// free stack as particles come and go. One controller per scene is expected; the last one to
// announce itself is the scene's.
#pragma once

#include <memory>

#include "engine/geomsbase/particlepool.h"
#include "engine/geomsbase/zstdobj.h"

class CConsoleCommandBool;
class ZParticleTemplate;

constexpr u32 GEOMTYPE_ZPARTICLECONTROLLER = 0x2000E4;

// The payload of the "Activate" message, sent inside a ZMsgRecord scope: one particle of the
// template at the position, at rest, now.
struct ParticleActivateRecord {
  u32 check;  // ZParticleController::ActivateCheckWord
  s32 index;  // 1-based template index at the controller
  float position[3];
};

class ZParticleController : public ZSTDOBJ {
 public:
  static constexpr int MaxTemplates = 256;
  static constexpr u32 ActivateCheckWord = 0x41435456;  // "ACTV"
  // What the usage display reports as the pool's size: its 32-bit layout, 152,580 bytes.
  static constexpr int UsageKb = 149;

  struct Entry {
    u32 templateRef;  // 0 ends the table
    u32 head;         // 1-based number of the newest block, 0 = none
  };

  // An empty table, a full pool, the "Activate" message and the usage console variable.
  ZParticleController(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node);
  ~ZParticleController() override;

  // The controller a GeomRef names; null for anything else.
  static ZParticleController* Of(u32 ref);

  // The 1-based index of the template's entry, filling the first empty one for a new template. A
  // 257th template logs and calls the fatal-error hook (and answers 0 should the hook return).
  virtual int AddTemplate(u32 templateRef);
  // One particle of the template at the 1-based index, at the position (3 floats) with the
  // velocity (3 floats), born at the time (which may lie in the past). Nothing happens for an index
  // outside the filled entries or when the pool is exhausted.
  virtual void Emit(int index, const float* position, const float* velocity, ZTime time);

  // Ages the pool out at the system's time: dead particles leave (or move on to the next
  // template), empty blocks go back to the pool, batches get their count and time.
  void Update();

  bool HasCustomDraw() override { return true; }
  void UpdateCustom() override { Update(); }
  // One instanced draw item per block with particles; answers false.
  bool CustomDraw(ZViewDrawContext* context, ZGEOM* camera) override;
  void Draw(ZViewBase* view, ZDrawList* drawList, const ZMat3& mat, const ZVec3& pos) override {
    (void)view, (void)drawList, (void)mat, (void)pos;
  }
  // Takes its parent's box, becomes dynamic and announces itself as the scene's controller.
  void PreInit() override;
  // Handles "Activate"; messages are not passed on to a script.
  void* OnMessage(u32 message, uword data) override;
  void ReadProperties(DBLK* block) override;
  // The geom's state, the number of used entries and their template GeomRefs.
  bool Save(ZSaveGame* writer) override;
  // Rewrites the saved entries with empty block lists (their blocks go back to the pool); false
  // for a count above the table's size, which leaves the table alone.
  bool Load(ZLoadGame* reader) override;

  int GetTemplateCount() const;
  const Entry& GetEntry(int index) const { return m_table[index - 1]; }
  // The block of a 1-based block number.
  ParticleBlock& Block(u32 number) { return m_pool->Block(int(number) - 1); }
  int FreeBlockCount() const { return m_pool->FreeCount(); }
  bool IsUsageShown() const { return m_usage != 0; }

 private:
  // The block that takes the entry's next particle; 0 when the pool is exhausted.
  u32 BlockForEmit(Entry& entry, ZParticleTemplate* tmpl);
  void FillBatch(ParticleBlock& block, ZParticleTemplate* tmpl);
  void UpdateEntry(Entry& entry, ZParticleTemplate* tmpl, ZTime now);
  // Removes the block's dead particles (passing them on) and answers the earliest death left.
  float ScanBlock(ParticleBlock& block, ZParticleTemplate* tmpl, ZTime now);
  void PassOn(const ParticleRecord& particle, ZParticleTemplate* tmpl, ZParticleTemplate* next, ZTime now);
  void Unlink(Entry& entry, u32 number);
  void ReleaseBlocks(Entry& entry);
  void PrintUsage();

  Entry m_table[MaxTemplates] = {};
  std::unique_ptr<ParticlePool> m_pool;
  std::unique_ptr<CConsoleCommandBool> m_usageCommand;
  u8 m_usage = 0;
  u16 m_activateMessage = 0;
};
