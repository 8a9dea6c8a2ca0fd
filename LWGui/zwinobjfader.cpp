/*
 * Runs the fades of window objects from message to final state. OnMessage passes the time to the
 * derived class's FadeIn or FadeOut, which sets the state and usually calls StartTiming.
 * OnFrameUpdate then derives the alpha from the clock until the end has passed, and settles in the
 * shown or hidden state. Saving stores elapsed time and length instead of clock values, and
 * loading rebuilds start and end around the current clock.
 */
#include "LWGui/zwinobjfader.h"

#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/system/zsysinterface.h"
#include "engine/zwindows/zwindows.h"
#include "engine/zwindows/zwinobj.h"

namespace {

// 260096 is 254 x 1024, so the two shifts give q x 254 / 1024, rounded down: 512 gives 127 and
// 1024 gives 254.
u8 ScaledAlpha(s64 q) { return u8(((q * 260096) >> 10) >> 10); }

// The fraction q of 1024 a fade has run, held to 0..1024.
s64 FadeFraction(s64 elapsed, s64 duration) {
  // The duration must not be 0; OnFrameUpdate ends such a fade before it asks for an alpha. With
  // 256 of 1024 ticks run, rising gives 63 and falling 190.
  const s64 q = elapsed * 1024 / duration;
  return q < 0 ? 0 : (q > 1024 ? 1024 : q);
}

}  // namespace

u8 ZWinObjFader::IntegerRising(s64 elapsed, s64 duration) {
  return ScaledAlpha(FadeFraction(elapsed, duration));
}

u8 ZWinObjFader::IntegerFalling(s64 elapsed, s64 duration) {
  return ScaledAlpha(1024 - FadeFraction(elapsed, duration));
}

void ZWinObjFader::RegisterMessages() {
  m_msgFadeIn = EngineMessageId("FadeIn");
  m_msgFadeOut = EngineMessageId("FadeOut");
}

ZWINOBJ* ZWinObjFader::Object() const { return GetOwnerAs<ZWINOBJ>(); }

void ZWinObjFader::StartTiming(s32 milliseconds) {
  m_start = ZWINDOWS::ClockTicks();
  // The clock counts 1024 ticks a second: 500 milliseconds become 512 ticks.
  m_end = ZTimeAdd(m_start, ZTime(s64(double(milliseconds) * 0.001 * 1024.0)));
}

void ZWinObjFader::ScreenSize(float* width, float* height) { ZWINDOWS::ScreenSize(width, height); }

void ZWinObjFader::Show(bool shown, int alpha) {
  ZWINOBJ* object = Object();
  if (!object) return;
  object->SetHidden(!shown);
  if (alpha >= 0) object->SetAlpha(u8(alpha));
}

int ZWinObjFader::OnMessage(u16 message, uword data) {
  // The data word carries the milliseconds themselves.
  const s32 milliseconds = s32(data);
  // An id of 0 means not registered and must not match a message numbered 0.
  if (m_msgFadeIn && message == m_msgFadeIn) {
    FadeIn(milliseconds);
  } else if (m_msgFadeOut && message == m_msgFadeOut) {
    FadeOut(milliseconds);
  }
  return 0;
}

bool ZWinObjFader::IsFading() const { return m_state == STATE_FADINGIN || m_state == STATE_FADINGOUT; }

bool ZWinObjFader::SaveState(ZSaveGame* writer) {
  if (!ZRoutineBase::SaveState(writer)) return false;
  // Outside a fade the timing means nothing: the next message starts it anew.
  const bool fading = IsFading();
  const s32 elapsed = fading ? ZTimeSub(ZWINDOWS::ClockTicks(), m_start) : 0;
  const s32 duration = fading ? ZTimeSub(m_end, m_start) : 0;
  // LoadState reads these four values in the same order; change both together.
  writer->Write(SavedRecordTag)->Write(m_state)->Write(elapsed)->Write(duration);
  return true;
}

bool ZWinObjFader::LoadState(ZLoadGame* reader) {
  if (!ZRoutineBase::LoadState(reader)) return false;
  // The message ids are this run's, whatever registered them in the saving one.
  RegisterMessages();
  u32 tag = 0;
  // Only peeked at, so that a word belonging to another record stays in the reader for whoever
  // reads next.
  if (!reader->PeekWord(&tag) || tag != SavedRecordTag) return true;
  s32 state = 0, elapsed = 0, duration = 0;
  reader->ReadRecord(&tag, &state, &elapsed, &duration);
  if (reader->HasFailed()) return false;
  // Checked before any member changes, so a bad record leaves state and timing as they were.
  if (state < STATE_HIDDEN || state > STATE_SHOWN) {
    reader->SetFailed();
    return false;
  }
  m_state = state;
  // With the clock at 5000, 300 ticks run and a length of 512, the fade gets start 4700 and end
  // 5212.
  m_start = ZTimeSub(ZWINDOWS::ClockTicks(), elapsed);
  m_end = ZTimeAdd(m_start, duration);
  return true;
}

void ZWinObjFader::OnFrameUpdate() {
  if (!IsFading()) return;
  const s32 rising = RisingState();
  ZWINOBJ* object = Object();
  if (!object) return;
  const ZTime now = ZWINDOWS::ClockTicks();
  const s64 elapsed = ZTimeSub(now, m_start);
  const s64 duration = ZTimeSub(m_end, m_start);
  // At the very end tick the fade is not yet over: the alpha reaches its last value there, and the
  // state changes at a later update.
  const bool over = ZTimeSub(now, m_end) > 0 || duration <= 0;
  if (m_state == rising) {
    if (over) {
      object->SetAlpha(FullAlpha);
      m_state = STATE_SHOWN;
    } else {
      object->SetAlpha(RisingAlpha(elapsed, duration));
    }
    return;
  }
  if (over) {
    object->SetAlpha(0);
    object->SetHidden(true);
    m_state = STATE_HIDDEN;
  } else {
    object->SetAlpha(FallingAlpha(elapsed, duration));
  }
}
