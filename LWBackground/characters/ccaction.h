// The common part of the game actor's own hand actions (close combat, throws): the actor that runs
// it, which owns the action through its hand-action runner and so outlives it; its move played once
// with the hand-action callback at the end; the engine clock in seconds; and the messages it sends.
#pragma once

#include "engine/geomsextend/zhandaction.h"

class ZGEOM;
class ZLWActor;
struct ZAnimRecord;
struct ZLnkAnimJob;

class CCAction : public ZHandAction {
 public:
  CCAction(s32 type, ZLWActor* actor) : ZHandAction(type), m_actor(actor) {}
  ZLWActor* GetActor() const { return m_actor; }

  // The animation's frames as seconds of its own rate; 0 for a rate that is not positive.
  static float FramesToSeconds(const ZAnimRecord* anim, float frames);
  // Sends the named message with the data word; false when the receiver is gone or deleted the actor.
  bool Tell(ZGEOM* receiver, const char* message, uword data);

 protected:
  // Plays the move once from its start, the hand-action callback at its last frame; null when it
  // cannot play.
  ZLnkAnimJob* PlayOnce(const ZAnimRecord* anim);

  ZLWActor* m_actor;
  // Set once started or loaded: only a running action reports its end.
  bool m_running = false;
};
