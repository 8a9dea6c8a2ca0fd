// A logo that fades in and out (the fade family of ZWinObjFader), its alpha computed in floating
// point. It is placed at fractions of the screen, its height fraction taken at 0.567 of the screen
// height, and registers its messages only at its first initialisation.
#pragma once

#include "LWGui/zwinobjfader.h"

class ZWINPIC_LogoFade : public ZWinObjFader {
 public:
  static constexpr float HeightShare = 0.567f;

  // x and y, fractions of the screen width and height.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void OnInit() override;

 protected:
  void FadeIn(s32 milliseconds) override;
  void FadeOut(s32 milliseconds) override;
  u8 RisingAlpha(s64 elapsed, s64 duration) const override;
  u8 FallingAlpha(s64 elapsed, s64 duration) const override;

 private:
  float m_x = 0.0f;
  float m_y = 0.0f;
};
