/*
 * Shared steps of hand actions: playing a move with a callback at its end, converting frames to
 * seconds, and sending messages that may destroy the actor.
 */
#include "LWBackground/ccaction.h"

#include "LWBackground/zlwactor.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsextend/ziktarget.h"
#include "engine/system/zengineclock.h"
#include "engine/zstdlib/zanimfile.h"

namespace {

// No end frame: the whole animation plays.
constexpr float WholeAnim = -1.0f;

ZLnkAnimCallback HandActionEvent() {
  return static_cast<ZLnkAnimCallback>(&ZIKLNKOBJ::OnHandActionAnimEvent);
}

}  // namespace

float CCAction::FramesToSeconds(const ZAnimRecord* anim, float frames) {
  // At 15 frames a second, 30 frames give 2 seconds; a null animation gives 0.
  const s32 rate = anim ? anim->FramesPerSecond() : 0;
  return rate > 0 ? frames / float(rate) : 0.0f;
}

bool CCAction::Tell(ZGEOM* receiver, const char* message, uword data) {
  if (!receiver) return false;
  // Taken before the send: if the receiver deletes the actor, this action goes with it, and only
  // the local reference may still be used.
  const u32 actor = ZGEOM::RefOf(m_actor);
  receiver->ReceiveMessage(EngineMessageId(message), data, m_actor);
  return ZGEOM::RefAlive(actor);
}

ZLnkAnimJob* CCAction::PlayOnce(const ZAnimRecord* anim) {
  ZLnkAnimJob* job = anim ? m_actor->PlayAnim(anim, LNKANIM_STARTNOW, 0.0f, WholeAnim, 1.0f) : nullptr;
  // WholeAnim is no real frame number, so the callback's frame comes from the job.
  if (job) job->AddCallbackAlways(job->endFrame, HandActionEvent(), 0);
  return job;
}
