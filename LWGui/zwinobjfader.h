// The fade family of the window objects: a routine that fades its text or picture in and out on
// "FadeIn" and "FadeOut", whose data word is the fade time in milliseconds (0 changes at once). A
// fade runs from now to now + trunc(ms x 1.024) ticks on alpha 0..254 and ends in a state of its
// own: 0 hidden, 1 fading in, 2 fading out, 3 shown. A message during a fade starts the timing anew.
//
// The members differ in what the messages do at once (FadeMessages), which state raises the alpha
// (the black cover raises it while its screen fades out) and how the alpha is computed. A fade whose
// end is not after its start finishes at the next update.
//
// A fade runs on the windows' clock and goes on while the game is paused, as the windows do: a screen
// darkened for the next level while a menu holds the game still still reaches black.
//
// A saved game keeps a fade going: the state, how far the fade had run and how long it takes, in
// ticks, so that it goes on from there on whatever clock the loaded game runs (the object keeps its
// own alpha and visibility). The record opens with a tag of its own; a save written before faders
// kept anything has no record there, and the fader then stays as the scene left it.
#pragma once

#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zroutinebase.h"

class ZWINOBJ;

class ZWinObjFader : public ZRoutineBase {
 public:
  enum : s32 { STATE_HIDDEN = 0, STATE_FADINGIN = 1, STATE_FADINGOUT = 2, STATE_SHOWN = 3 };
  static constexpr u8 FullAlpha = 254;

  int OnMessage(u16 message, uword data) override;
  void OnFrameUpdate() override;
  bool SaveState(ZSaveGame* writer) override;
  // False, with the reader failed, for a record cut short or holding a state no fader has.
  bool LoadState(ZLoadGame* reader) override;

  s32 GetState() const { return m_state; }
  // Fading in or out, the states whose frame updates change the alpha.
  bool IsFading() const;
  ZTime GetFadeStart() const { return m_start; }
  ZTime GetFadeEnd() const { return m_end; }

  // The integer fade of the text and the black cover: q = elapsed x 1024 / duration, then
  // q x 254 / 1024 rising and (1024 - q) x 254 / 1024 falling, each shift truncating.
  static u8 IntegerRising(s64 elapsed, s64 duration);
  static u8 IntegerFalling(s64 elapsed, s64 duration);

  // The first word of a fader's saved record.
  static constexpr u32 SavedRecordTag = 0x45444146;

 protected:
  // The two message ids.
  void RegisterMessages();
  ZWINOBJ* Object() const;
  // Start now, end after the milliseconds.
  void StartTiming(s32 milliseconds);
  // The screen size in pixels.
  static void ScreenSize(float* width, float* height);
  // Shown or hidden, with the alpha when one is given (-1 leaves it).
  void Show(bool shown, int alpha = -1);

  virtual void FadeIn(s32 milliseconds) = 0;
  virtual void FadeOut(s32 milliseconds) = 0;
  // The state in which the alpha rises toward FullAlpha; the other fading state lowers it.
  virtual s32 RisingState() const { return STATE_FADINGIN; }
  virtual u8 RisingAlpha(s64 elapsed, s64 duration) const { return IntegerRising(elapsed, duration); }
  virtual u8 FallingAlpha(s64 elapsed, s64 duration) const { return IntegerFalling(elapsed, duration); }

  u16 m_msgFadeIn = 0;
  u16 m_msgFadeOut = 0;
  ZTime m_start = 0;
  ZTime m_end = 0;
  s32 m_state = STATE_HIDDEN;
};
