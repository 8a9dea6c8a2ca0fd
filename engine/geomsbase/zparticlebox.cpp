/*
 * Runs one set of particles in a box and hands it to a drawing primitive. InitParticles fills the
 * set and the draw records, StepOncePerFrame moves it from whichever of Draw and UpdateCustom
 * comes first in a frame, and CustomDraw sends it with the next free record. The records repeat
 * the set's count, data pointer and speed scale, so ResetRecords has to run after any of these
 * change.
 */
#include "engine/geomsbase/zparticlebox.h"

#include <cmath>

#include "engine/drawing/zviewbase.h"
#include "engine/drawing/zviewdrawcontext.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dblk.h"

ZGEOM_CLASSINFO(ZParticleBox, "ZSTDOBJ", ZParticleBox::TypeId, 0);

const char ZParticleBox::PropertyTemplate[] =
    "float vSize[3]={100,100,100};float vSpawnMul[3]={0,0,0};float vSpawnAdd[3]={0,-1,0};float fSpeedScale=0;"
    "int32 lNrParticles=1000;float fParticleSize=10;float fParticleDepth=2000;GEOMTEX tganame;@int "
    "ParticleInstances;";

namespace {

// Below this a box axis is too thin to scale a velocity by.
constexpr float SmallestSize = 1.0f / 8192.0f;
constexpr float StepsPerSecond = 60.0f;
// An old texture entry: an integer, three floats and an integer.
constexpr int OldTextureEntries = 5;

u32 SystemFrame() { return SysInterface ? SysInterface->GetFrameCounter() : 0; }

// Without a system interface every draw gives the same middle value.
s32 SystemRandom() { return SysInterface ? SysInterface->Random(__FILE__, __LINE__) : 16383; }

}  // namespace

ZParticleBox::ZParticleBox(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node)
    : ZSTDOBJ(info, name, node) {
  // Spawn velocities are kept as fractions of the box size: -1 over a height of 100 is the -0.01
  // that ReadProperties would also produce.
  m_spawnAdd = {0.0f, -1.0f / m_size.y, 0.0f};
  ResetRecords();
}

bool ZParticleBox::GetBounds() {
  if (!GetNode()) return false;
  GetNode()->SetBoundCenter({});
  GetNode()->SetBoundSize(m_size);
  // The bound size is a half extent, so its length reaches a corner: 100 on each axis gives about
  // 173.2, plus 1 of margin.
  GetNode()->SetBoundRadius(m_size.Length() + 1.0f);
  return true;
}

void ZParticleBox::ReadProperties(DBLK* block) {
  ZSTDOBJ::ReadProperties(block);
  block->GetFloats(&m_size.x, 3);
  block->GetFloats(&m_spawnMul.x, 3);
  block->GetFloats(&m_spawnAdd.x, 3);
  for (int k = 0; k < 3; ++k) {
    bool usable = m_size[k] >= SmallestSize;
    m_spawnMul[k] = usable ? m_spawnMul[k] / m_size[k] : 0.0f;
    m_spawnAdd[k] = usable ? m_spawnAdd[k] / m_size[k] : 0.0f;
  }
  // The speed scale is optional: it is read only when a float comes before the particle count. An
  // extra integer after the count is skipped in the same way.
  if (block->GetType() == DBLK_FLOAT) block->GetFloats(&m_speedScale, 1);
  block->GetInts(&m_particleCount, 1);
  if (block->GetType() == DBLK_LONG) block->SkipEntry();
  // The count is brought into 0 to MaxParticles here, before InitParticles passes it to the set.
  if (m_particleCount < 0) m_particleCount = 0;
  if (m_particleCount > ParticleSet::MaxParticles) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: %s: %d particles, using %d", GetShownName(), m_particleCount,
                                    ParticleSet::MaxParticles);
    m_particleCount = ParticleSet::MaxParticles;
  }
  block->GetFloats(&m_particleSize, 1);
  block->GetFloats(&m_particleDepth, 1);
  // A texture written in the old form starts with an integer and takes five entries; otherwise it
  // is a single entry. Skipping the wrong number would misread the primitive that follows.
  block->SkipEntries(block->GetType() == DBLK_LONG ? OldTextureEntries : 1);
  s32 primitive = 0;
  block->GetInts(&primitive, 1);
  m_particleInstances = u32(primitive);
  block->NextGroup();
  ResetRecords();
}

void ZParticleBox::ResetRecords() {
  for (ZParticleBoxRecord& record : m_records) {
    record = ZParticleBoxRecord{};
    record.count = m_particles.Count();
    record.particles = m_particles.Data();
    record.speedScale = m_speedScale;
  }
}

void ZParticleBox::InitParticles() {
  m_particles.Init({m_spawnMul, m_spawnAdd, m_speedScale, m_particleSize, m_particleCount}, SystemRandom);
  // This must follow Init, which sets up the particles that the records point to, and come before
  // the box fields, because it clears each record.
  ResetRecords();
  ZVec3 half = GetNode() ? GetNode()->GetBoundSize() : m_size;
  for (ZParticleBoxRecord& record : m_records) {
    // The box spans both sides of its centre: a half size of 100 gives a corner at -100 and an
    // edge of 200.
    record.boxMin = -half;
    record.boxEdges[0] = {2.0f * half.x, 0.0f, 0.0f};
    record.boxEdges[1] = {0.0f, 2.0f * half.y, 0.0f};
    record.boxEdges[2] = {0.0f, 0.0f, 2.0f * half.z};
  }
  // Forgets the last stepped frame, so fresh particles can step even in a frame that has already
  // stepped.
  m_stepFrame = 0x7FFFFFFF;
}

bool ZParticleBox::Load(ZLoadGame* reader) {
  bool ok = ZSTDOBJ::Load(reader);
  InitParticles();
  return ok;
}

void ZParticleBox::CopyFrom(ZGEOM* other) {
  ZSTDOBJ::CopyFrom(other);
  GetBounds();
}

void ZParticleBox::StepOncePerFrame() {
  u32 frame = SystemFrame();
  if (frame == m_stepFrame) return;
  m_stepFrame = frame;
  m_particles.Step(StepsPerSecond * (SysInterface ? SysInterface->GetFrameDuration() : 0.0f));
}

ZParticleBoxRecord* ZParticleBox::TakeDrawRecord() {
  u32 frame = SystemFrame();
  if (frame != m_recordFrame) {
    m_recordFrame = frame;
    m_recordsUsed = 0;
  }
  if (m_recordsUsed >= DrawRecords) return nullptr;
  return &m_records[m_recordsUsed++];
}

void ZParticleBox::UpdateCustom() { StepOncePerFrame(); }

void ZParticleBox::Draw(ZViewBase* view, ZDrawList* drawList, const ZMat3& mat, const ZVec3& pos) {
  StepOncePerFrame();
  DrawBounds(view, drawList, mat, pos);
}

bool ZParticleBox::CustomDraw(ZViewDrawContext* context, ZGEOM*) {
  ZParticleBoxRecord* record = TakeDrawRecord();
  if (!record || !m_particleInstances || !context) return false;
  record->viewWidth = context->GetView() ? float(context->GetWidth()) : 0.0f;
  record->viewHeight = context->GetView() ? float(context->GetHeight()) : 0.0f;
  // The record may have carried a cube-grid batch in an earlier frame, so its cells are cleared.
  record->cellCount = 0;
  record->cells = nullptr;
  ZMat3 mat;
  ZVec3 pos;
  GetWorldMatPos(&mat, &pos);
  context->AddPrimInst(m_particleInstances, record, mat, pos, ZViewDrawContext::KeepDrawOrder, false);
  return false;
}
