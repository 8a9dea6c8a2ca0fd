// A text that fades in and out (the fade family of ZWinObjFader): placed at fractions of the screen
// and scaled with the screen width at its first initialisation, where it starts hidden.
#pragma once

#include "LWGui/zwinobjfader.h"

class ZCHAROBJ_CharFader : public ZWinObjFader {
 public:
  ZCHAROBJ_CharFader();

  // x and y, fractions of the screen width and height.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void OnInit() override;

 protected:
  void FadeIn(s32 milliseconds) override;
  void FadeOut(s32 milliseconds) override;

 private:
  float m_x = 0.0f;
  float m_y = 0.0f;
};
