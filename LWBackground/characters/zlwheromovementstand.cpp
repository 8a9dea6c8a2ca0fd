#include "LWBackground/zlwheromovementstand.h"

#include "engine/eventsbase/ztime.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsysinterface.h"

namespace {

struct StandRow {
  const char* pattern;
  float idleWeight;  // in the idle set; 0: not there
};

// In the order of ZLWHeroMovementStand::Anim.
constexpr StandRow StandRows[ZLWHeroMovementStand::AnimCount] = {
    {"Std_Pose", 0.0f},    {"Stand", 1.0f},      {"Stand_Do_Nothing_L*", 0.1f}, {"Stand_Do_Nothing_R*", 0.1f},
    {"Sneak_Stand", 0.0f}, {"Swim_Stand", 0.0f}, {"CC_Stand_01", 0.0f},
};

}  // namespace

void ZLWHeroMovementStand::FindAnims() {
  m_idleSet = std::make_unique<ZAnimPickerRandom>();
  m_dragSet = std::make_unique<ZAnimPickerRandom>();
  m_sneakSet = std::make_unique<ZAnimPickerRandom>();
  m_swimSet = std::make_unique<ZAnimPickerRandom>();
  m_closeCombatSet = std::make_unique<ZAnimPickerRandom>();
  for (int i = 0; i < AnimCount; i++) {
    if (i == SneakIdle)
      m_anims[i] = {FindAnim(StandRows[i].pattern)};
    else
      LookUp(&m_anims[i], StandRows[i].pattern);
    if (StandRows[i].idleWeight > 0.0f) m_idleSet->Add(&m_anims[i].header, 0, StandRows[i].idleWeight);
  }
  m_sneakSet->Add(&m_anims[SneakIdle].header, 0, 1.0f);
  m_swimSet->Add(&m_anims[SwimIdle].header, 0, 1.0f);
  m_closeCombatSet->Add(&m_anims[CloseCombatIdle].header, 0, 1.0f);
}

ZAnimPickerRandom* ZLWHeroMovementStand::PickerFor(u32 flags) {
  if (flags & ControlDrag) return m_dragSet.get();
  if (flags & FlagSwimming) return m_swimSet.get();
  // The sneak stance comes first, so a sneaking hero in close-combat stance crouches.
  if (!GetOwner()->GetNoSneakAnims() && (flags & ControlSneak)) return m_sneakSet.get();
  if (flags & FlagCloseCombat) return m_closeCombatSet.get();
  return m_idleSet.get();
}

float ZLWHeroMovementStand::GetAnim(const ZAnimRecord** header, const ZMat3&, const ZVec3&, const ZMat3&,
                                    const ZVec3&) {
  const u32 flags = ControlFlags();
  ZAnimPickerRandom* picker = PickerFor(flags);
  if (ZAnimVariable* picked = picker->Pick(m_phase)) *header = *picked;
  // NextPhase keeps the phase of an animation whose last frame is its first.
  m_phase = picker->NextPhase(m_phase);
  if (!(flags & ControlDrag) && (flags & FlagSwimming)) Stroke();
  // The idle set starts over after another stance; after its own pick of this frame it keeps on.
  m_idleSet->Reset();
  return m_phase;
}

void ZLWHeroMovementStand::Stroke() {
  const ZTime now = EngineNow();
  if (!(ZTimeToSeconds(now) > m_nextStroke)) return;
  GetOwner()->EmitBoneParticles(ZTimeToSeconds(now));
  const float r = EngineRandomUnit();
  m_nextStroke = ZTimeToSeconds(ZTimeAdd(now, ZTimeSecondsToTicks(StrokeInterval + r * StrokeInterval)));
}
