/*
 * Places a logo by screen fractions, hides it, and fades it on messages. Properties must be read
 * before OnInit, which uses them for the position; the base class then drives the alpha through
 * the two floating-point formulas here.
 */
#include "LWGui/zwinpiclogofade.h"

#include "engine/geomsbase/zclassinfo.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zwindows/zwinobj.h"

ZROUT_CLASSINFO(ZWINPIC_LogoFade, "LogoFade", "ZWINPIC", 0,
                EVENT_INIT | EVENT_DEINIT | EVENT_FRAME | EVENT_MESSAGE | EVENT_RUNWHILEPAUSED);

void ZWINPIC_LogoFade::ReadRoutineProperties(ZGEOM*, DBREAD* reader) {
  m_x = float(reader->GetFloat());
  m_y = float(reader->GetFloat());
}

void ZWINPIC_LogoFade::OnInit() {
  RegisterMessages();
  ZWINOBJ* logo = Object();
  if (!logo) return;
  float width = 0.0f, height = 0.0f;
  ScreenSize(&width, &height);
  // Both axes scale by the width, which keeps the logo's proportions: 1280 pixels give 2.0.
  logo->SetSize(width / 640.0f, width / 640.0f);
  logo->SetPos({width * m_x, HeightShare * height * m_y, 0.0f});
  Show(false, 0);
  m_state = STATE_HIDDEN;
}

void ZWINPIC_LogoFade::FadeIn(s32 milliseconds) {
  Show(true);
  if (milliseconds == 0) {
    m_state = STATE_SHOWN;
    return;
  }
  StartTiming(milliseconds);
  m_state = STATE_FADINGIN;
}

void ZWINPIC_LogoFade::FadeOut(s32 milliseconds) {
  if (milliseconds == 0) {
    Show(false, 0);
    m_state = STATE_HIDDEN;
    return;
  }
  StartTiming(milliseconds);
  m_state = STATE_FADINGOUT;
}

u8 ZWINPIC_LogoFade::RisingAlpha(s64 elapsed, s64 duration) const {
  // 0.248046875 is 254 / 1024, so this is 254 x elapsed / duration: half the time gives 127. The
  // limits keep the value within what a u8 can hold.
  const float alpha = float(elapsed) * 0.248046875f / (float(duration) / 1024.0f);
  return u8(alpha < 0.0f ? 0.0f : (alpha > float(FullAlpha) ? float(FullAlpha) : alpha));
}

u8 ZWINPIC_LogoFade::FallingAlpha(s64 elapsed, s64 duration) const {
  const float alpha = (1.0f - float(elapsed) / float(duration)) * float(FullAlpha);
  return u8(alpha < 0.0f ? 0.0f : (alpha > float(FullAlpha) ? float(FullAlpha) : alpha));
}
