// The black cover (the fade family of ZWinObjFader): a 16-pixel black picture scaled at its first
// initialisation to cover the screen. Its "FadeOut" fades the screen to black (the alpha rises in
// state 2) and its "FadeIn" fades the black away (the alpha falls in state 1, then it hides).
#pragma once

#include "LWGui/zwinobjfader.h"

class ZWINPIC_FadeToBlack : public ZWinObjFader {
 public:
  static constexpr int PictureSide = 16;

  ZWINPIC_FadeToBlack();

  void OnInit() override;

 protected:
  void FadeIn(s32 milliseconds) override;
  void FadeOut(s32 milliseconds) override;
  s32 RisingState() const override { return STATE_FADINGOUT; }
};
