#include "engine/geomsextend/zmovementstand.h"

namespace {

struct StandAnimRow {
  const char* pattern;
  float weight;  // in the stand picker; 0: not there
};

// In the order of ZMovementStand::Anim.
constexpr StandAnimRow StandAnims[ZMovementStand::AnimCount] = {
    {"Std_Pose", 0.0f},
    {"Stand_Do_Nothing", 1.0f},
    {"Stand_Do_Nothing_L*", 0.1f},
    {"Stand_Do_Nothing_R*", 0.1f},
    {"Stand_Rel*", 0.2f},
    {"Stand_Do_Nothing", 0.2f},
    {"Drag_Ambient", 0.0f},
    {"Sneak_Ambient", 0.0f},
};

}  // namespace

void ZMovementStand::FindAnims() {
  m_standPicker = std::make_unique<ZAnimPickerRandom>();
  m_dragPicker = std::make_unique<ZAnimPickerRandom>();
  m_sneakPicker = std::make_unique<ZAnimPickerRandom>();
  for (int i = 0; i < AnimCount; i++) {
    // The drag and sneak idles are only looked up.
    if (i == DragIdle || i == SneakIdle)
      m_anims[i] = {FindAnim(StandAnims[i].pattern)};
    else
      LookUp(&m_anims[i], StandAnims[i].pattern);
    if (StandAnims[i].weight > 0.0f) m_standPicker->Add(&m_anims[i].header, 0, StandAnims[i].weight);
  }
  m_dragPicker->Add(&m_anims[DragIdle].header, 0, 1.0f);
  m_sneakPicker->Add(&m_anims[SneakIdle].header, 0, 1.0f);
}

ZAnimPickerRandom* ZMovementStand::PickerFor(u32 flags) {
  if (flags & ControlDrag) return m_dragPicker.get();
  if (GetOwner()->GetNoSneakAnims() || !(flags & ControlSneak)) return m_standPicker.get();
  return m_sneakPicker.get();
}

float ZMovementStand::GetAnim(const ZAnimRecord** header, const ZMat3&, const ZVec3&, const ZMat3&,
                              const ZVec3&) {
  *header = nullptr;
  ZAnimPickerRandom* picker = PickerFor(ControlFlags());
  if (ZAnimVariable* picked = picker->Pick(m_phase)) *header = *picked;
  m_phase = picker->NextPhase(m_phase);
  // The stand picker starts over after another posture; after its own pick of this frame it keeps on.
  m_standPicker->Reset();
  return m_phase;
}
