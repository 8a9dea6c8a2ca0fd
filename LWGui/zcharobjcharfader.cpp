/*
 * Places and scales a text from the screen's size, then moves it between hidden, shown and the two
 * fading states, with the inherited timing running a fade.
 */
#include "LWGui/zcharobjcharfader.h"

#include "engine/geomsbase/zclassinfo.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zwindows/zwinobj.h"

ZROUT_CLASSINFO(ZCHAROBJ_CharFader, "CharFader", "ZCHAROBJ", 0,
                EVENT_INIT | EVENT_DEINIT | EVENT_FRAME | EVENT_MESSAGE | EVENT_RUNWHILEPAUSED);

ZCHAROBJ_CharFader::ZCHAROBJ_CharFader() { RegisterMessages(); }

void ZCHAROBJ_CharFader::ReadRoutineProperties(ZGEOM*, DBREAD* reader) {
  m_x = float(reader->GetFloat());
  m_y = float(reader->GetFloat());
}

void ZCHAROBJ_CharFader::OnInit() {
  ZWINOBJ* text = Object();
  if (!text) return;
  float width = 0.0f, height = 0.0f;
  ScreenSize(&width, &height);
  // The width sets both factors, so the letters keep their proportions: a screen 1280 wide gives 2
  // by 2 whatever its height.
  text->SetSize(width / 640.0f, width / 640.0f);
  text->SetPos({width * m_x, height * m_y, 0.0f});
  Show(false, 0);
  m_state = STATE_HIDDEN;
}

void ZCHAROBJ_CharFader::FadeIn(s32 milliseconds) {
  // Zero milliseconds goes straight to shown and starts no timing.
  if (milliseconds == 0) {
    Show(true, 1);
    m_state = STATE_SHOWN;
    return;
  }
  Show(true);
  StartTiming(milliseconds);
  m_state = STATE_FADINGIN;
}

void ZCHAROBJ_CharFader::FadeOut(s32 milliseconds) {
  if (milliseconds == 0) {
    Show(false);
    m_state = STATE_HIDDEN;
    return;
  }
  Show(true, FullAlpha);
  StartTiming(milliseconds);
  m_state = STATE_FADINGOUT;
}
