/*
 * Ties one scene object to the bones of several characters and keeps each binding's particles in a
 * fixed slice of shared buffers. SetUp has to run first, since it fills the table that the other
 * methods read. AddBinding attaches the node and takes the first free record; DrawAttached looks
 * up the binding for a carrier and bone and passes its index to the derived class's DrawBinding.
 * An index is valid only until the next removal, while a record's address stays the same.
 */
#include "engine/geomsbase/zboneparticle.h"

#include "engine/drawing/zbonemodifybase.h"
#include "engine/drawing/zviewbase.h"
#include "engine/drawing/zviewdrawcontext.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsextend/zlnkobj.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dblk.h"

// bindings must not exceed 8, the length of m_table, because SetUp fills one entry for each.
ZBoneParticle::ZBoneParticle(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node, int bindings,
                             int particles)
    : ZSTDOBJ(info, name, node),
      m_capacity(bindings),
      m_particles(particles),
      m_records(new BoneBinding[size_t(bindings)]),
      m_sim(new BoneParticleSim[size_t(bindings * particles)]()),
      m_render(new BoneParticleRender[size_t(bindings * particles)]()) {}

// Scene object -------------------------------------------------------------------------------------

bool ZBoneParticle::Load(ZLoadGame* reader) {
  const bool loaded = ZSTDOBJ::Load(reader);
  // Runs whatever the base answered, so a derived class that calls SetUp there starts with empty
  // bindings even after a failed load.
  PreInit();
  return loaded;
}

void ZBoneParticle::ReadProperties(DBLK* block) {
  ZSTDOBJ::ReadProperties(block);
  block->GetInts(&PreCalcPrim, 1);
  block->NextGroup();
}

void ZBoneParticle::SetUp(const char* sceneName) {
  if (ZEngineDataBase* database = EngineDataBase())
    database->GetSceneCom()->SetLongTyped(sceneName, s32(RefOf(this)), COMTYPE_GEOMREF);
  for (int i = 0; i < m_capacity; ++i) {
    BoneBinding& record = m_records[size_t(i)];
    // This also clears the two buffer pointers, so they must be set after it. With 12 particles
    // per binding, record 2 gets the slice that starts at 24.
    record = {};
    record.sim = &m_sim[size_t(i * m_particles)];
    record.render = &m_render[size_t(i * m_particles)];
    m_table[i] = &record;
  }
  m_bindingCount = 0;
}

// Bindings -----------------------------------------------------------------------------------------

ZGEOM* ZBoneParticle::CharacterOf(const BoneBinding& binding) {
  return binding.character ? GeomOf(binding.character) : nullptr;
}

bool ZBoneParticle::AttachToBone(ZGEOM* character, ZBaseGeom* node, u32 boneKey) {
  if (auto* linked = dynamic_cast<ZLNKOBJ*>(character))
    return linked->AttachBaseGeomToBone(node, boneKey, nullptr, nullptr);
  ZBoneModifyBase* modifier = character ? character->GetBoneModifier() : nullptr;
  return modifier && modifier->AttachBaseGeomToBone(node, boneKey, nullptr, nullptr);
}

void ZBoneParticle::DetachFromBone(ZGEOM* character, ZBaseGeom* node, u32 boneKey) {
  if (auto* linked = dynamic_cast<ZLNKOBJ*>(character)) {
    linked->DetachBaseGeom(node, boneKey);
  } else if (ZBoneModifyBase* modifier = character ? character->GetBoneModifier() : nullptr) {
    modifier->DetachBaseGeom(node, boneKey);
  }
}

// The bindings stay in the table while detached, which is how a later call with false knows which
// bones to attach to again.
void ZBoneParticle::SetDetached(bool detached) {
  ZBaseGeom* node = GetNode();
  for (u32 i = 0; i < m_bindingCount; ++i) {
    ZGEOM* character = CharacterOf(*m_table[i]);
    if (!character || !node) continue;
    if (detached)
      DetachFromBone(character, node, m_table[i]->boneKey);
    else
      AttachToBone(character, node, m_table[i]->boneKey);
  }
}

int ZBoneParticle::FindBinding(u32 character, u32 boneKey) const {
  for (u32 i = 0; i < m_bindingCount; ++i) {
    if (m_table[i]->character == character && m_table[i]->boneKey == boneKey) return int(i);
  }
  return -1;
}

void ZBoneParticle::RemoveBinding(int index) {
  if (index < 0 || u32(index) >= m_bindingCount) return;
  BoneBinding* binding = m_table[index];
  ZBaseGeom* node = GetNode();
  if (ZGEOM* character = CharacterOf(*binding); character && node)
    DetachFromBone(character, node, binding->boneKey);
  binding->character = 0;
  binding->count = 0;
  binding->pending = 0;
  // AddDrawItem hands this batch out by address; a count of 0 tells whoever still holds it to draw
  // nothing.
  binding->batch.count = 0;
  // With four bindings in use, removing index 1 moves the record of entry 3 to entry 1 and puts
  // the freed one in entry 3, where AddBinding takes it next. The record keeps its own sim and
  // render buffers.
  --m_bindingCount;
  m_table[index] = m_table[m_bindingCount];
  m_table[m_bindingCount] = binding;
}

int ZBoneParticle::AddBinding(ZGEOM* character, u32 boneKey, ZTime now) {
  ZBaseGeom* node = GetNode();
  if (!character || !node || int(m_bindingCount) >= m_capacity) return -1;
  // Attaching comes before any write to the record, so a refusal leaves the table and the count
  // unchanged.
  if (!AttachToBone(character, node, boneKey)) return -1;
  BoneBinding& binding = *m_table[m_bindingCount];
  binding.requestTime = now;
  binding.secondTime = now;
  binding.pending = 0;
  binding.boneKey = boneKey;
  binding.character = RefOf(character);
  binding.count = 0;
  binding.queued[0] = binding.queued[1] = {};
  binding.intensity = 0.0f;
  binding.batch = {};
  return int(m_bindingCount++);
}

// Drawing ------------------------------------------------------------------------------------------

bool ZBoneParticle::DrawAttached(int bone, ZViewBase* view, ZGEOM* carrier, const ZMat3& mat,
                                 const ZVec3& pos, u32 flags) {
  (void)flags;
  const u32 ref = RefOf(carrier);
  auto* character = dynamic_cast<ZLNKOBJ*>(carrier);
  // The caller names the bone by its key or by its number in the character's skeleton.
  for (u32 i = 0; ref && i < m_bindingCount; ++i) {
    const BoneBinding& binding = *m_table[i];
    if (binding.character != ref) continue;
    if (binding.boneKey == u32(bone) ||
        (character && character->GetBoneIndex(int(binding.boneKey)) == bone)) {
      DrawBinding(int(i), view, carrier, mat, pos);
      break;
    }
  }
  return true;
}

float ZBoneParticle::FrameSteps() {
  const ZTime time = EngineNow();
  const u32 frame = SysInterface ? SysInterface->GetFrameCounter() : 0;
  // A second binding drawn in the same frame gets the stored steps, as moving the accumulator
  // again would count the frame twice. m_stepped covers the first call, when the initial zeros
  // could match the real time and frame.
  if (m_stepped && time == m_stepTime && frame == m_stepFrame) return m_steps;
  const float duration = SysInterface ? SysInterface->GetFrameDuration() : 0.0f;
  const float gained = 30.0f * float(StepScale) * duration;
  // A hitch of hours would overflow the accumulator; a minute of steps is far more than any particle
  // lives.
  m_stepAccumulator += gained > 0.0f ? s32(gained < 1.8e6f ? gained : 1.8e6f) : 0;
  // A frame of 0.05 s adds 1536, which gives 1.5 steps and leaves 512 in the accumulator for the
  // next frame.
  m_steps = float(m_stepAccumulator) / float(StepScale);
  m_stepAccumulator %= StepScale;
  m_stepTime = time;
  m_stepFrame = frame;
  m_stepped = true;
  return m_steps;
}

// Needs a valid i and a count above 0. Both arrays move together because index i names the same
// particle in each; a caller looping over them must visit i again.
void ZBoneParticle::RemoveParticle(BoneBinding& binding, int i) {
  --binding.count;
  binding.sim[i] = binding.sim[binding.count];
  binding.render[i] = binding.render[binding.count];
}

void ZBoneParticle::AddDrawItem(ZViewBase* view, BoneBinding& binding) {
  // Filled before the early return, so the batch holds the current count even when no item is
  // added.
  binding.batch.count = u32(binding.count);
  binding.batch.particles = binding.render;
  if (!view || binding.count <= 0) return;
  // The particles are kept in world space: the item stands at the world origin.
  ZMat3 identity;
  identity.SetIdentity();
  view->GetDrawContext()->AddPrimInst(u32(PreCalcPrim), &binding.batch, identity, ZVec3{}, 0, false);
}
