/*
 * Keeps the live particles of up to MaxTemplates templates and draws them in batches. Each table
 * entry owns a linked list of fixed-size blocks from a shared pool. Emit adds a particle to the
 * entry's front block, Update removes the dead, passes some on to a following template and returns
 * empty blocks, and CustomDraw sends one batch per block. Block numbers are pool indices plus one,
 * so 0 ends a list. Entries are filled from the front, so the loops stop at the first empty one. A
 * batch shows the state of the last Update, not of the last Emit.
 */
#include "engine/geomsbase/zparticlecontroller.h"

#include "engine/drawing/zviewdrawcontext.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/particlelaw.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zparticletemplate.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/cconsolecommand.h"
#include "engine/zstdlib/dblk.h"

ZGEOM_CLASSINFO(ZParticleController, "ZSTDOBJ", GEOMTYPE_ZPARTICLECONTROLLER, 0);

namespace {

constexpr float FullTurn = 6.2831855f;

ZVec3 VecOf(const float* xyz) { return {xyz[0], xyz[1], xyz[2]}; }

}  // namespace

ZParticleController* ZParticleController::Of(u32 ref) {
  ZGEOM* geom = ref ? ZGEOM::GeomOf(ref) : nullptr;
  return geom && geom->IsKindOf(GEOMTYPE_ZPARTICLECONTROLLER) ? static_cast<ZParticleController*>(geom)
                                                              : nullptr;
}

ZParticleController::ZParticleController(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node)
    : ZSTDOBJ(info, name, node),
      m_pool(std::make_unique<ParticlePool>()),
      m_usageCommand(
          std::make_unique<CConsoleCommandBool>("particle_usage", "Display particle usage", &m_usage)) {
  if (ZEngineDataBase* database = EngineDataBase())
    m_activateMessage = database->RegisterMessageName("Activate", 0, ZSRC);
  if (SysInterface) SysInterface->RegisterConsoleCommand(m_usageCommand.get());
}

ZParticleController::~ZParticleController() {
  // The command holds the address of m_usage, so it has to be unregistered before this object
  // goes.
  if (SysInterface) SysInterface->UnregisterConsoleCommand(m_usageCommand.get());
}

int ZParticleController::GetTemplateCount() const {
  int count = 0;
  while (count < MaxTemplates && m_table[count].templateRef) ++count;
  return count;
}

// Returns the template's place counted from 1, adding it when it is new; 0 stands for no template
// or a full table. The third template added gets 3, and gets 3 again when added a second time.
int ZParticleController::AddTemplate(u32 templateRef) {
  if (!templateRef) return 0;
  for (int i = 0; i < MaxTemplates; ++i) {
    Entry& entry = m_table[i];
    // A free entry is claimed and then matched by the next test. Known templates sit before the
    // first free entry, so none is added twice.
    if (entry.templateRef == 0) entry = {templateRef, 0};
    if (entry.templateRef == templateRef) return i + 1;
  }
  ZLOG("Too many particle templates - Please increase MAX_NUM_TEMPLATES");
  Z_FAIL("a free entry in the template table");
  return 0;
}

// Emitting --------------------------------------------------------------------------------------

void ZParticleController::Emit(int index, const float* position, const float* velocity, ZTime time) {
  if (index < 1 || index > MaxTemplates) return;
  Entry& entry = m_table[index - 1];
  ZParticleTemplate* tmpl = ZParticleTemplate::Of(entry.templateRef);
  // A template without primitive is never aged or drawn: its particles would hold blocks for good.
  if (!tmpl || tmpl->ParticleInstances == 0) return;
  // When the pool has no block left, the particle is silently dropped.
  u32 number = BlockForEmit(entry, tmpl);
  if (!number) return;
  ParticleBlock& block = Block(number);
  ParticleRecord& particle = block.particles[block.count];
  // The new particle may die before the time noted for the block, so 0 forces the next update to
  // scan it.
  block.earliestDeath = 0.0f;
  // The flag alternates within a block: the first particle gets it, the second does not.
  bool spin = (++block.count & 1) != 0;
  // Variation only shortens a life: with fMaxAge 2, fAgeVariation 0.5 and a random value of 0.5,
  // it is 2 * (1 - 0.25) = 1.5 seconds. A life of exactly zero becomes the full age.
  float life = tmpl->fMaxAge * (1.0f - EngineRandomUnit() * tmpl->fAgeVariation);
  if (life == 0.0f) life = tmpl->fMaxAge;
  particle.startAngle = tmpl->bRandomStartAngle ? EngineRandomUnit() * FullTurn : 0.0f;
  // The motion is stored as constants, so no particle is moved from frame to frame. Base plus
  // decay gives the spawn position. With no terminal velocity and a friction of 2, a speed of 10
  // gives a decay of -5 and a base 5 beyond the position. The friction must not be zero.
  particle.decay = (tmpl->GetTerminalVelocity() - VecOf(velocity)) * (1.0f / tmpl->fFriction);
  particle.base = VecOf(position) - particle.decay;
  particle.spawn = ZTimeToSeconds(time);
  // The spin flag is stored within the death time, so the record needs no field of its own for it.
  particle.death = WithSpinFlag(ZTimeToSeconds(ZTimeAddSeconds(time, life)), spin);
}

u32 ZParticleController::BlockForEmit(Entry& entry, ZParticleTemplate* tmpl) {
  // Only the front block is tried. Gaps that dead particles leave in blocks further back are not
  // refilled; such a block returns to the pool once it is empty.
  if (entry.head && Block(entry.head).count < ParticleBlock::Capacity) return entry.head;
  int taken = m_pool->Take();
  if (taken < 0) return 0;
  u32 number = u32(taken) + 1;
  ParticleBlock& block = Block(number);
  block.count = 0;
  block.next = entry.head;
  entry.head = number;
  FillBatch(block, tmpl);
  return number;
}

void ZParticleController::FillBatch(ParticleBlock& block, ZParticleTemplate* tmpl) {
  ParticleBatch& batch = block.batch;
  // The count stays 0 until UpdateEntry publishes it, so CustomDraw skips a new block until then.
  // The other numbers are taken from the template now, and later changes to them reach only blocks
  // taken afterwards.
  batch.count = 0;
  batch.particles = block.particles;
  batch.time = 0.0f;
  batch.maxAge = tmpl->fMaxAge;
  batch.scale = tmpl->fScale;
  batch.scaleGrow = tmpl->fScaleGrow;
  batch.scaleAcc = tmpl->fScaleAcc;
  batch.angleSpeed = tmpl->fAngleSpeed;
  batch.angleFactor = tmpl->fAngleFactor;
  batch.angleSpeedAcc = tmpl->fAngleSpeedAcc;
  batch.friction = tmpl->fFriction;
  batch.terminalVelocity = tmpl->GetTerminalVelocity();
  batch.ramp = tmpl->GetRamp();
  batch.colourKeys = tmpl->fColorKeys;
}

// Updating --------------------------------------------------------------------------------------

void ZParticleController::Update() {
  ZTime now = EngineNow();
  for (Entry& entry : m_table) {
    if (!entry.templateRef) break;
    ZParticleTemplate* tmpl = ZParticleTemplate::Of(entry.templateRef);
    if (!tmpl || tmpl->ParticleInstances == 0 || !entry.head) continue;
    UpdateEntry(entry, tmpl, now);
  }
  if (m_usage) PrintUsage();
}

void ZParticleController::UpdateEntry(Entry& entry, ZParticleTemplate* tmpl, ZTime now) {
  ZParticleTemplate* next = ZParticleTemplate::Of(tmpl->rNextTemplate);
  // The next template needs its table place before the scan, because PassOn emits by that index.
  // If the table is full the index stays 0, and Emit ignores it.
  if (next && next->GetControllerIndex() == 0) next->SetControllerIndex(AddTemplate(tmpl->rNextTemplate));
  for (u32 number = entry.head; number;) {
    ParticleBlock& block = Block(number);
    // Blocks whose particles all live on are only re-timed.
    if (ZTimeTruncatedTicks(block.earliestDeath) < s64(now))
      block.earliestDeath = ScanBlock(block, tmpl, now);
    // Read before Unlink clears the link. Blocks added by passed-on particles go in front of the
    // list, so this walk does not reach them until the next update.
    u32 following = block.next;
    if (block.count) {
      block.batch.count = block.count;
      block.batch.time = ZTimeToSeconds(now);
    } else {
      Unlink(entry, number);
      m_pool->Give(int(number) - 1);
    }
    number = following;
  }
}

// Removes the block's dead particles and returns the earliest death among the rest, which lets
// UpdateEntry skip the block until that time. The count is read anew on each turn, so a particle
// passed on into this same block is examined too; that matters because the returned value replaces
// the 0 that Emit wrote.
float ZParticleController::ScanBlock(ParticleBlock& block, ZParticleTemplate* tmpl, ZTime now) {
  ZParticleTemplate* next = ZParticleTemplate::Of(tmpl->rNextTemplate);
  // No survivor is expected to outlast a full age from now, so this is the starting value for the
  // minimum.
  float earliest = ZTimeToSeconds(ZTimeAddSeconds(now, tmpl->fMaxAge));
  for (u32 i = 0; i < block.count;) {
    const ParticleRecord& particle = block.particles[i];
    float age = ZTimeToSeconds(ZTimeSub(now, ZTimeSecondsToTicks(particle.spawn)));
    if (particle.death - particle.spawn > age) {
      if (particle.death < earliest) earliest = particle.death;
      ++i;
      continue;
    }
    // Must happen before the swap below, since the particle is a reference into the slot that the
    // swap overwrites.
    if (next && EngineRandomUnit() < tmpl->fChanceTransfer) PassOn(particle, tmpl, next, now);
    // Swap with the last; the slot is examined again. A particle passed on to this very template
    // may be that last one.
    if (i != --block.count) block.particles[i] = block.particles[block.count];
  }
  return earliest;
}

void ZParticleController::PassOn(const ParticleRecord& particle, ZParticleTemplate* tmpl,
                                 ZParticleTemplate* next, ZTime now) {
  // The age is taken at the time of the update and not at the moment of death, so the successor
  // starts where the old particle would be now, with its velocity at that point.
  float age = ZTimeToSeconds(ZTimeSub(now, ZTimeSecondsToTicks(particle.spawn)));
  ZVec3 position, velocity;
  ParticleMotionAt(particle, tmpl->fFriction, tmpl->GetTerminalVelocity(), age, &position, &velocity);
  Emit(next->GetControllerIndex(), &position.x, &velocity.x, now);
}

void ZParticleController::Unlink(Entry& entry, u32 number) {
  ParticleBlock& block = Block(number);
  // Particles passed on during the scan may have put new blocks in front: search from the head.
  if (entry.head == number) {
    entry.head = block.next;
  } else {
    for (u32 at = entry.head; at; at = Block(at).next) {
      if (Block(at).next != number) continue;
      Block(at).next = block.next;
      break;
    }
  }
  block.next = 0;
}

void ZParticleController::ReleaseBlocks(Entry& entry) {
  while (entry.head) {
    u32 number = entry.head;
    // The link has to be read before the block is cleared.
    entry.head = Block(number).next;
    Block(number) = {};
    m_pool->Give(int(number) - 1);
  }
}

void ZParticleController::PrintUsage() {
  SysInterface->DebugLine("Memory usage: %dKb", UsageKb);
  for (const Entry& entry : m_table) {
    if (!entry.templateRef) break;
    ZParticleTemplate* tmpl = ZParticleTemplate::Of(entry.templateRef);
    if (!tmpl || tmpl->ParticleInstances == 0) continue;
    // Capacity counts all the places in the entry's blocks and used the filled ones, so a wide gap
    // between them shows blocks that are mostly empty.
    int capacity = 0, used = 0;
    for (u32 number = entry.head; number; number = Block(number).next) {
      capacity += int(ParticleBlock::Capacity);
      used += int(Block(number).count);
    }
    SysInterface->DebugLine("[%4d %4d] %s", capacity, used, tmpl->GetShownName());
  }
}

// Drawing and the scene ---------------------------------------------------------------------------

bool ZParticleController::CustomDraw(ZViewDrawContext* context, ZGEOM* camera) {
  (void)camera;
  ZMat3 mat;
  ZVec3 pos;
  GetWorldMatPos(&mat, &pos);
  for (const Entry& entry : m_table) {
    if (!entry.templateRef) break;
    ZParticleTemplate* tmpl = ZParticleTemplate::Of(entry.templateRef);
    if (!tmpl) continue;
    for (u32 number = entry.head; number; number = Block(number).next) {
      const ParticleBatch& batch = Block(number).batch;
      // The batch count is the one from the last update; particles emitted since then wait for the
      // next.
      if (batch.count) context->AddPrimInst(u32(tmpl->ParticleInstances), &batch, mat, pos, 0, false);
    }
  }
  return false;
}

void ZParticleController::PreInit() {
  ZSTDOBJ::PreInit();
  ZGEOM* parent = GetParent();
  ZBaseGeom* node = GetNode();
  if (node && parent && parent->GetNode()) {
    // Drawn, and so updated, while the parent's box is in view.
    ZBaseGeom* parentNode = parent->GetNode();
    // The controller takes over the parent's box, centre included, in place of its own.
    node->SetBoundCenter(parentNode->GetBoundCenter());
    node->SetBoundSize(parentNode->GetBoundSize());
    node->SetBoundRadius(parentNode->GetBoundSize().Length() + 1.0f);
  }
  if (node) node->SetDynamic(true);
  // The scene gave an automatically placed controller its rooms for the box it was written with; they
  // are found anew for the parent's box, as a restored game finds them.
  if (node && node->Has(ZBaseGeom::RoomAssign)) {
    node->ReleaseRoomList();
    node->UpdateRoomAssign();
  }
  if (ZEngineDataBase* database = EngineDataBase()) database->SetParticleController(RefOf(this));
}

void* ZParticleController::OnMessage(u32 message, uword data) {
  // A message number of 0 means that the name was not registered, so message 0 must not match it.
  if (message != m_activateMessage || !m_activateMessage) return nullptr;
  // The data word becomes a record only if the sender holds a scope open for it. A plain integer
  // gives null and the message is ignored.
  ParticleActivateRecord* record = ZMsgRecord<ParticleActivateRecord>::From(data);
  if (!Z_CHECK(record && record->check == ActivateCheckWord)) return nullptr;
  // The record gives a place but no velocity, so the particle starts at rest.
  const float rest[3] = {0.0f, 0.0f, 0.0f};
  Emit(record->index, record->position, rest, EngineNow());
  return nullptr;
}

void ZParticleController::ReadProperties(DBLK* block) {
  ZSTDOBJ::ReadProperties(block);
  block->NextGroup();
}

// Saves only which templates the table holds, in order, since their places are the indices that
// Emit takes. Live particles are not written. Load has to read the same sequence: base data,
// count, references.
bool ZParticleController::Save(ZSaveGame* writer) {
  ZSTDOBJ::Save(writer);
  int count = GetTemplateCount();
  writer->Write(s32(count));
  for (int i = 0; i < count; ++i) writer->Write(m_table[i].templateRef);
  return true;
}

bool ZParticleController::Load(ZLoadGame* reader) {
  ZSTDOBJ::Load(reader);
  s32 count = 0;
  reader->Read(&count);
  // A bad count is refused before any entry is touched, so the table stays as it was.
  if (count < 0 || count > MaxTemplates) {
    ZLOG("ERROR: ZParticleController::Load: %d templates saved, the table holds %d", count, MaxTemplates);
    return false;
  }
  for (int i = 0; i < count; ++i) {
    // The reloaded entry starts without particles; its blocks go back to the pool.
    ReleaseBlocks(m_table[i]);
    reader->Read(&m_table[i].templateRef);
  }
  // Entries beyond the saved ones keep their particles: their batches follow the templates' ramps.
  for (const Entry& entry : m_table) {
    ZParticleTemplate* tmpl = ZParticleTemplate::Of(entry.templateRef);
    for (u32 number = entry.head; tmpl && number; number = Block(number).next) {
      // Points the kept batches at the templates' present ramps and colour keys; the other batch
      // values stay as FillBatch set them.
      Block(number).batch.ramp = tmpl->GetRamp();
      Block(number).batch.colourKeys = tmpl->fColorKeys;
    }
  }
  if (ZEngineDataBase* database = EngineDataBase()) database->SetParticleController(RefOf(this));
  return true;
}
