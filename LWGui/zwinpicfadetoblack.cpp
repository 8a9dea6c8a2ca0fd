/*
 * Covers the screen with a scaled black picture and fades it, with the alpha rising in the
 * fade-out state. The base class does the timing.
 */
#include "LWGui/zwinpicfadetoblack.h"

#include "engine/geomsbase/zclassinfo.h"
#include "engine/zwindows/zwinobj.h"

ZROUT_CLASSINFO(ZWINPIC_FadeToBlack, "FadeToBlack", "ZWINPIC", 0,
                EVENT_INIT | EVENT_DEINIT | EVENT_FRAME | EVENT_MESSAGE | EVENT_RUNWHILEPAUSED);

ZWINPIC_FadeToBlack::ZWINPIC_FadeToBlack() { RegisterMessages(); }

void ZWINPIC_FadeToBlack::OnInit() {
  ZWINOBJ* cover = Object();
  if (!cover) return;
  float width = 0.0f, height = 0.0f;
  ScreenSize(&width, &height);
  // The whole-number division drops a remainder, and the added one covers it: 1000 pixels give 62
  // + 1 = 63 pictures, or 1008 pixels.
  cover->SetSize(float(int(width) / PictureSide + 1), float(int(height) / PictureSide + 1));
}

void ZWINPIC_FadeToBlack::FadeIn(s32 milliseconds) {
  if (milliseconds == 0) {
    Show(false);
    m_state = STATE_HIDDEN;
    return;
  }
  StartTiming(milliseconds);
  m_state = STATE_FADINGIN;
}

void ZWINPIC_FadeToBlack::FadeOut(s32 milliseconds) {
  if (milliseconds == 0) {
    Show(true, FullAlpha);
    m_state = STATE_SHOWN;
    return;
  }
  Show(true, 1);
  StartTiming(milliseconds);
  m_state = STATE_FADINGOUT;
}
