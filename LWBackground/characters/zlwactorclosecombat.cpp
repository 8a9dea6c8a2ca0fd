// The game actor's close combat and its own hand actions: whether a blow may start, the taunt of
// every fourth attempt, and the making of the blow (CCAttack) and of the throws (CCThrow).
#include <memory>

#include "LWBackground/ccattack.h"
#include "LWBackground/ccthrow.h"
#include "LWBackground/zlwactor.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"

namespace {

// The taunt ("*Combat*") of every fourth attempt, voiced with this chance.
constexpr s32 TauntCategory = 18;
constexpr s32 AttemptsPerTaunt = 4;
constexpr float TauntChance = 0.8f;
// The target must lie on the facing side at least this far along the facing (unnormalised).
constexpr float FacingMinimum = 0.5f;

}  // namespace

ZHandAction* ZLWActor::CreateHandAction(s32 type) {
  switch (type) {
    case HandActionCloseCombat:
      return new CCAttack(this, m_kickAnim, m_punchAnim);
    case HandActionThrowSecond:
    case HandActionThrowFirst:
      return new CCThrow(type, this, m_throwAnim);
    default:
      return ZActor::CreateHandAction(type);
  }
}

bool ZLWActor::CloseCombat(u32 targetRef, s32 kind) {
  ZGEOM* target = targetRef ? GeomOf(targetRef) : nullptr;
  if (!target) {
    const char* name = GetShownName();
    SysCom->SetSource(ZSRC)->Printf("WARNING: %s CloseCombat has no target",
                                    name && *name ? name : "<NONAME>");
    return false;
  }
  if (!m_punchAnim || !m_kickAnim) return false;
  ZMat3 mat;
  ZVec3 own{};
  GetTransform(&mat, &own);
  const ZVec3 d = own - CCAttack::PositionOf(target);
  if (d.LengthSq() >= CCAttack::Reach * CCAttack::Reach) return false;
  if (Vec3Dot(d, mat.r[0]) < FacingMinimum) return false;
  if (GetHandActionType()) return false;
  if (++m_closeCombatAttempts >= AttemptsPerTaunt) {
    m_closeCombatAttempts = 0;
    if (EngineRandomUnit() < TauntChance) SpeakCategory(TauntCategory, false, nullptr);
  }
  std::unique_ptr<ZHandAction> made(CreateHandAction(HandActionCloseCombat));
  auto* attack = dynamic_cast<CCAttack*>(made.get());
  if (!attack) return false;
  attack->SetTarget(targetRef);
  attack->SetKind(kind);
  return StartHandAction(made.release());
}
