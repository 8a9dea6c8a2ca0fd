// The graphics options window: sliders of the layout, each named by its identifier (the control
// value the layout gives it), set the texture resolution, filtering, draw distance, detail,
// weather, texture compression, subtitles, blood, bump mapping and gamma. A change takes effect at
// once in the renderer, the system's settings and the user configuration; closing or accepting the
// window saves the configuration files; backing out puts every slider back where it stood when the
// window opened and applies those values again.
//
// A slider for a feature the renderer lacks stays disabled and blank, and its changes are ignored.
// Values read from the options are brought into the slider's range first, so knob, text and the
// applied value always agree; a value that is no finite number counts as its default.
//
// Texture compression (8) and bump mapping (11) are "disable" switches: position 1 switches the
// feature off (the options DisableDXT, DisableEMBM are present), position 0 leaves it on.
#pragma once

#include "LWGui/cbasewindow.h"

class ZSlider;
class ZRenderX86;

class ZWINDOW_GraphicsMenu : public CBaseWindow {
 public:
  // Slider identifiers.
  enum : s32 {
    SLIDER_TEXTURERESOLUTION = 1,
    SLIDER_TRILINEAR = 2,
    SLIDER_DRAWDISTANCE = 3,
    SLIDER_LEVELOFDETAIL = 4,
    SLIDER_SHADOWDETAIL = 5,
    SLIDER_WEATHER = 6,
    SLIDER_UNUSED = 7,
    SLIDER_DXT = 8,
    SLIDER_SUBTITLES = 9,
    SLIDER_BLOOD = 10,
    SLIDER_EMBM = 11,
    SLIDER_GAMMA = 12,
    SliderIdCount = 12,
  };
  static constexpr int DrawDistanceCount = 4;
  static constexpr float DrawDistances[DrawDistanceCount] = {0.5f, 0.8f, 1.0f, 1.2f};
  static constexpr float DefaultDrawDistance = 1.0f;
  static constexpr float DefaultWeather = 1.0f;
  static constexpr float DefaultGamma = 1.25f;
  static constexpr float MinGammaShown = 0.1f;
  static constexpr float MaxGammaShown = 10.0f;
  static constexpr float ListenPriority = 10.0f;

  // Shows the "Options" background, listens to the sliders and sets them from the settings.
  bool Open(u32 id, bool show) override;
  // Stops listening and saves the configuration files.
  bool Close(u32 id, bool hide) override;
  bool OnValueChanged(u32 sliderRef, u32 position) override;
  // Saves, then closes.
  void OnSelect() override;
  // Every slider back to its position at the open, applied again.
  void OnBack() override;
  // Keeps every slider's position under its identifier.
  void OnOpened() override;

  // Each slider of the window set from the settings, then applied.
  virtual void InitControls();
  // Applies the slider's position by its identifier and shows its text; a disabled slider, or one
  // outside this window, is ignored.
  virtual void OnSliderChanged(u32 sliderRef, s32 position);

  // The first of the draw distances that, plus 2^-13, is not below the distance; 4 for a farther
  // one. A distance that is no finite number counts as the default.
  static s32 DrawDistancePosition(float distance);
  // The shown value of a gamma slider's position: position / 100 within 0.1..10; the gamma set is
  // its inverse.
  static float GammaShown(s32 position);
  // The gamma slider's position for a gamma: 100 / gamma, truncated; a gamma of 0 or below, or no
  // finite number, counts as the default.
  static s32 GammaPosition(float gamma);
  // The position kept for the identifier when the window opened; 0 for an unknown one.
  s32 GetSavedPosition(s32 id) const { return id >= 1 && id <= SliderIdCount ? m_saved[id] : 0; }

 private:
  // Calls f(slider, identifier) for each slider of the window with an identifier 1-12.
  template <class F>
  void ForEachSlider(F f);
  // The identifier a slider's layout gives it.
  static s32 SliderId(ZSlider* slider);
  // The position a slider starts at, from the settings; enables or disables the ones that depend
  // on the renderer's capabilities.
  s32 InitialPosition(ZSlider* slider, s32 id, u32 caps);
  // One step of OnSliderChanged per identifier.
  void ApplyTextureResolution(ZSlider* slider, s32 p);
  void ApplyTrilinear(ZSlider* slider, s32 p);
  void ApplyDrawDistance(ZSlider* slider, s32 p);
  void ApplyLevelOfDetail(ZSlider* slider, s32 p);
  void ApplyShadowDetail(ZSlider* slider, s32 p);
  void ApplyWeather(ZSlider* slider, s32 p);
  void ApplyDxt(ZSlider* slider, s32 p);
  void ApplySubtitles(ZSlider* slider, s32 p);
  void ApplyBlood(ZSlider* slider, s32 p);
  void ApplyEmbm(ZSlider* slider, s32 p);
  void ApplyGamma(ZSlider* slider, s32 p);
  // The camera reads the draw distance again.
  void TellMainCamera();
  bool Owns(ZGEOM* geom);

  s32 m_saved[SliderIdCount + 1] = {};
};
