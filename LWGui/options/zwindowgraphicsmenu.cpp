/*
 * Turns slider positions into graphics and game settings and back. Open starts listening for value
 * changes and has InitControls place each known slider from the renderer, the system interface or
 * the configuration; the position then runs through OnSliderChanged, the same path a player's move
 * takes, so setting, option and label agree. OnOpened notes the positions and OnBack replays them
 * along that path. A slider is known by its layout identifier, from 1 to SliderIdCount, which also
 * indexes m_saved. The configuration is saved on select and on close.
 */
#include "LWGui/zwindowgraphicsmenu.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "LWGui/optionwindows.h"
#include "engine/drawing/_wintel/zrenderx86.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/system/cconfiguration.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zwindows/zslider.h"
#include "engine/zwindows/zwindows.h"

namespace {

constexpr const char* TextureTexts[] = {"/Menu/HelpText/TRVeryLow", "/Menu/HelpText/TRLow",
                                        "/Menu/HelpText/TRMedium", "/Menu/HelpText/TRHigh"};
constexpr const char* FilterTexts[] = {"/Menu/HelpText/Bilinear", "/Menu/HelpText/Trilinear"};
constexpr const char* DistanceTexts[] = {"/Menu/HelpText/DDVeryNear", "/Menu/HelpText/DDNear",
                                         "/Menu/HelpText/DDNormal", "/Menu/HelpText/DDFar"};
constexpr const char* DetailTexts[] = {"/Menu/HelpText/TRLow", "/Menu/HelpText/TRMedium",
                                       "/Menu/HelpText/TRHigh"};
constexpr const char* SwitchTexts[] = {"/Menu/HelpText/Disabled", "/Menu/HelpText/Enabled"};
// Slider position and engine level run opposite ways and add up to this: position 3, the high
// text, is level 0.
constexpr s32 MaxTextureResolution = 3;
// Positions are whole numbers far inside any slider's range after this bound.
constexpr float PositionBound = 1.0e6f;

// The index within a table of count entries: a position past either end shows the end's entry.
template <size_t N>
s32 TableIndex(const char* const (&)[N], s32 position) {
  // Four entries give the range 0 to 3, so position 4 shows entry 3 and -1 shows entry 0.
  return std::clamp(position, 0, s32(N) - 1);
}

template <size_t N>
void ShowTableText(ZSlider* slider, const char* const (&table)[N], s32 position) {
  slider->SetLabelText(table[TableIndex(table, position)]);
}

void ShowTwoDecimals(ZSlider* slider, float value) {
  char text[32];
  snprintf(text, sizeof text, "%.2f", double(value));
  slider->SetLabelText(text);
}

// A finite value truncated toward zero, bounded first so the conversion is defined.
s32 TruncatedPosition(float value) { return s32(std::clamp(value, -PositionBound, PositionBound)); }

float FiniteOr(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

ZRenderX86* Renderer() { return dynamic_cast<ZRenderX86*>(FirstRenderWindow()); }

u32 RendererCaps() {
  // Without a renderer the flags stay 0 and the sliders that depend on a capability are disabled.
  ZRenderCaps caps = {0, 0};
  if (ZRenderX86* renderer = Renderer()) renderer->GetCaps(&caps);
  return caps.flags;
}

s32 RenderOption(int kind) {
  s32 value = 0;
  if (ZRenderX86* renderer = Renderer()) renderer->GetRenderOption(kind, &value);
  return value;
}

void SetRenderSwitch(int kind, bool on) {
  const s32 value = on ? 1 : 0;
  if (ZRenderX86* renderer = Renderer()) renderer->SetRenderOption(kind, &value);
}

// The configuration's option of the name: set to 1 while on, absent while off.
void SetPresenceOption(const char* name, bool present, void (*set)(CConfiguration*, const char*)) {
  CConfiguration* configuration = UserConfiguration();
  if (!configuration) return;
  if (present) {
    set(configuration, name);
  } else {
    configuration->RemoveOption(name);
  }
}

// The slider is enabled while the renderer offers the feature, else disabled and blank.
void EnableForCapability(ZSlider* slider, u32 caps, u32 flag) {
  if (caps & flag) {
    slider->Enable();
    return;
  }
  // Being disabled also makes OnSliderChanged ignore the slider, so the option stored for the
  // missing feature is kept.
  slider->Disable();
  slider->SetLabelText("%");
}

}  // namespace

// Open and close ------------------------------------------------------------------------------------------

bool ZWINDOW_GraphicsMenu::Open(u32 id, bool show) {
  ShowBackground("Options");
  if (ZWINDOWS* system = GetWindowSystem())
    system->AddListener(WINEVENT_VALUECHANGED, 0, GetWindow(), ListenPriority, false);
  InitControls();
  return CBaseWindow::Open(id, show);
}

bool ZWINDOW_GraphicsMenu::Close(u32 id, bool hide) {
  CBaseWindow::Close(id, hide);
  if (ZWINDOWS* system = GetWindowSystem()) system->RemoveListener(WINEVENT_VALUECHANGED, 0, GetWindow());
  // Saved here as well as in OnSelect, so options that OnBack restored are kept too when the
  // window closes.
  SaveUserConfiguration();
  return false;
}

bool ZWINDOW_GraphicsMenu::OnValueChanged(u32 sliderRef, u32 position) {
  OnSliderChanged(sliderRef, s32(position));
  return false;
}

void ZWINDOW_GraphicsMenu::OnSelect() {
  SaveUserConfiguration();
  RequestClose(0);
}

void ZWINDOW_GraphicsMenu::OnBack() {
  ForEachSlider([this](ZSlider* slider, s32 id) {
    const s32 position = m_saved[id];
    slider->SetValue(position, false);
    // This call puts the setting, the option and the label back as well, not just the slider's
    // position.
    OnSliderChanged(ZGEOM::RefOf(slider), position);
  });
}

void ZWINDOW_GraphicsMenu::OnOpened() {
  ForEachSlider([this](ZSlider* slider, s32 id) { m_saved[id] = slider->GetValue(); });
}

// Sliders -------------------------------------------------------------------------------------------------

s32 ZWINDOW_GraphicsMenu::SliderId(ZSlider* slider) {
  // The layout's identifier is the control's value; the slider's own value is its position.
  return slider->ZCONTROL::GetValue();
}

// Calls f with each slider below the window whose identifier is in range; other nodes are walked
// through but not passed on. The walk goes on from the same node after f, so f must not remove it.
template <class F>
void ZWINDOW_GraphicsMenu::ForEachSlider(F f) {
  ZGEOM* window = GetWindow();
  if (!window) return;
  // Depth first below the window, by node; the layout nests its sliders in groups.
  ZBaseGeom* top = window->GetNode();
  ZBaseGeom* node = top->GetFirstChild();
  // For a window with a group of sliders A and B followed by a slider C, the order is group, A, B,
  // C: after B the walk climbs to the group and takes its sibling. Reaching the window ends it, so
  // the window's own siblings are not entered.
  while (node) {
    ZSlider* slider = AsSlider(node->GetOwner());
    const s32 id = slider ? SliderId(slider) : 0;
    if (id >= 1 && id <= SliderIdCount) f(slider, id);
    if (ZBaseGeom* child = node->GetFirstChild()) {
      node = child;
      continue;
    }
    while (node && node != top && !node->GetNextSibling()) node = node->GetParent();
    node = node && node != top ? node->GetNextSibling() : nullptr;
  }
}

bool ZWINDOW_GraphicsMenu::Owns(ZGEOM* geom) {
  ZGEOM* window = GetWindow();
  for (ZGEOM* at = geom; at; at = at->GetParent()) {
    if (at == window) return true;
  }
  return false;
}

void ZWINDOW_GraphicsMenu::InitControls() {
  const u32 caps = RendererCaps();
  ForEachSlider([this, caps](ZSlider* slider, s32 id) {
    // A stored value may lie outside the slider's range. Clamping comes first, so that slider,
    // setting and label all take the same position.
    const s32 position = ClampToSlider(slider, InitialPosition(slider, id, caps));
    slider->SetValue(position, false);
    OnSliderChanged(ZGEOM::RefOf(slider), position);
  });
}

s32 ZWINDOW_GraphicsMenu::InitialPosition(ZSlider* slider, s32 id, u32 caps) {
  CConfiguration* configuration = UserConfiguration();
  auto floatOption = [configuration](const ZOptionNumber& option, float fallback) {
    return configuration ? configuration->GetFloat(option, fallback) : fallback;
  };
  const ZSysOptionSettings settings = SysInterface ? SysInterface->GetSettings() : ZSysOptionSettings();
  switch (id) {
    case SLIDER_TEXTURERESOLUTION:
      // The inverse of ApplyTextureResolution: level 1 is position 2.
      return MaxTextureResolution - (SysInterface ? SysInterface->GetTextureResolution() : 0);
    case SLIDER_TRILINEAR:
      EnableForCapability(slider, caps, RENDERCAP_TRILINEAR);
      return RenderOption(RENDEROPTION_TRILINEAR) ? 1 : 0;
    case SLIDER_DRAWDISTANCE:
      return DrawDistancePosition(floatOption(CConfiguration::DrawDistanceOption, DefaultDrawDistance));
    case SLIDER_LEVELOFDETAIL:
      return settings.levelOfDetail;
    case SLIDER_SHADOWDETAIL:
      return settings.shadowDetail;
    case SLIDER_WEATHER:
      // Weather is kept as a fraction and placed in hundredths: 0.5 is position 50, which
      // ApplyWeather turns back into 0.5.
      return TruncatedPosition(floatOption(CConfiguration::WeatherEffectsOption, DefaultWeather) * 100.0f);
    case SLIDER_DXT:
      EnableForCapability(slider, caps, RENDERCAP_DXT);
      // Position 1 stands for the renderer's option being off, matching ApplyDxt. SLIDER_EMBM runs
      // the same way, while trilinear filtering has 1 for on.
      return RenderOption(RENDEROPTION_DXT) ? 0 : 1;
    case SLIDER_SUBTITLES:
      return configuration ? configuration->GetInt(CConfiguration::SubtitlesOption, 1) : 1;
    case SLIDER_BLOOD:
      return settings.blood ? 1 : 0;
    case SLIDER_EMBM:
      EnableForCapability(slider, caps, RENDERCAP_EMBM);
      return RenderOption(RENDEROPTION_EMBM) ? 0 : 1;
    case SLIDER_GAMMA:
      return GammaPosition(floatOption(CConfiguration::GammaValueOption, DefaultGamma));
    default:
      return slider->GetValue();
  }
}

void ZWINDOW_GraphicsMenu::OnSliderChanged(u32 sliderRef, s32 p) {
  ZSlider* slider = AsSlider(ZGEOM::GeomOf(sliderRef));
  // Only an enabled slider within this window may change a setting; a ref to anything else is
  // dropped.
  if (!slider || !Owns(slider) || slider->GetState() == ZCONTROL::STATE_DISABLED) return;
  switch (SliderId(slider)) {
    case SLIDER_TEXTURERESOLUTION:
      return ApplyTextureResolution(slider, p);
    case SLIDER_TRILINEAR:
      return ApplyTrilinear(slider, p);
    case SLIDER_DRAWDISTANCE:
      return ApplyDrawDistance(slider, p);
    case SLIDER_LEVELOFDETAIL:
      return ApplyLevelOfDetail(slider, p);
    case SLIDER_SHADOWDETAIL:
      return ApplyShadowDetail(slider, p);
    case SLIDER_WEATHER:
      return ApplyWeather(slider, p);
    case SLIDER_DXT:
      return ApplyDxt(slider, p);
    case SLIDER_SUBTITLES:
      return ApplySubtitles(slider, p);
    case SLIDER_BLOOD:
      return ApplyBlood(slider, p);
    case SLIDER_EMBM:
      return ApplyEmbm(slider, p);
    case SLIDER_GAMMA:
      return ApplyGamma(slider, p);
    default:
      return;
  }
}

// One setting per slider --------------------------------------------------------------------------------

void ZWINDOW_GraphicsMenu::ApplyTextureResolution(ZSlider* slider, s32 p) {
  // The position is bounded before the subtraction, so the level stays within 0 to 3.
  const s32 levels = MaxTextureResolution - TableIndex(TextureTexts, p);
  if (CConfiguration* configuration = UserConfiguration())
    configuration->SetIntOption("TextureResolution", levels);
  if (SysInterface) SysInterface->SetTextureResolution(levels);
  ShowTableText(slider, TextureTexts, p);
}

void ZWINDOW_GraphicsMenu::ApplyTrilinear(ZSlider* slider, s32 p) {
  // Only the off state is stored: position 1 removes the option, and each other position sets it
  // to 1.
  SetPresenceOption("DisableTrilinearFiltering", p != 1,
                    [](CConfiguration* c, const char* name) { c->SetIntOption(name, 1); });
  SetRenderSwitch(RENDEROPTION_TRILINEAR, p == 1);
  ShowTableText(slider, FilterTexts, p);
}

void ZWINDOW_GraphicsMenu::ApplyDrawDistance(ZSlider* slider, s32 p) {
  // A distance beyond the table (position 4) is the farthest one.
  const float distance = DrawDistances[TableIndex(DistanceTexts, p)];
  if (CConfiguration* configuration = UserConfiguration())
    configuration->SetFloatOption("DrawDistance", distance);
  // Told only after the option is written, so that a camera reading it on this message gets the
  // new distance.
  TellMainCamera();
  ShowTableText(slider, DistanceTexts, p);
}

void ZWINDOW_GraphicsMenu::ApplyLevelOfDetail(ZSlider* slider, s32 p) {
  // The position is the level itself, so the slider's range has to match the three label texts.
  if (SysInterface) SysInterface->SetLevelOfDetail(p);
  if (CConfiguration* configuration = UserConfiguration()) configuration->SetIntOption("LevelOfDetail", p);
  ShowTableText(slider, DetailTexts, p);
}

void ZWINDOW_GraphicsMenu::ApplyShadowDetail(ZSlider* slider, s32 p) {
  if (SysInterface) SysInterface->SetShadowDetail(p);
  if (CConfiguration* configuration = UserConfiguration()) configuration->SetIntOption("ShadowDetail", p);
  ShowTableText(slider, DetailTexts, p);
}

void ZWINDOW_GraphicsMenu::ApplyWeather(ZSlider* slider, s32 p) {
  const float weather = float(p) * 0.01f;
  if (CConfiguration* configuration = UserConfiguration())
    configuration->SetFloatOption("WeatherEffects", weather);
  ShowTwoDecimals(slider, weather);
}

void ZWINDOW_GraphicsMenu::ApplyDxt(ZSlider* slider, s32 p) {
  // The option exists only at position 1 and holds the text "1"; the renderer gets the opposite
  // value, on at position 0.
  SetPresenceOption("DisableDXT", p == 1,
                    [](CConfiguration* c, const char* name) { c->SetTextOption(name, "1"); });
  SetRenderSwitch(RENDEROPTION_DXT, p == 0);
  ShowTableText(slider, SwitchTexts, p);
}

void ZWINDOW_GraphicsMenu::ApplySubtitles(ZSlider* slider, s32 p) {
  if (CConfiguration* configuration = UserConfiguration()) configuration->SetIntOption("Subtitles", p);
  ShowTableText(slider, SwitchTexts, p);
}

void ZWINDOW_GraphicsMenu::ApplyBlood(ZSlider* slider, s32 p) {
  // The option is the negative of the slider: NoBlood is present while blood is off, whereas the
  // system interface takes the positive value.
  SetPresenceOption("NoBlood", p != 1, [](CConfiguration* c, const char* name) { c->SetIntOption(name, 1); });
  if (SysInterface) SysInterface->SetBlood(p == 1);
  ShowTableText(slider, SwitchTexts, p);
}

void ZWINDOW_GraphicsMenu::ApplyEmbm(ZSlider* slider, s32 p) {
  // The renderer reads DisableEMBM by its presence: "0" still switches bump mapping off.
  SetPresenceOption("DisableEMBM", p == 1,
                    [](CConfiguration* c, const char* name) { c->SetBoolOption(name, false); });
  SetRenderSwitch(RENDEROPTION_EMBM, p == 0);
  ShowTableText(slider, SwitchTexts, p);
}

void ZWINDOW_GraphicsMenu::ApplyGamma(ZSlider* slider, s32 p) {
  // The player sees the reciprocal of the stored gamma: position 125, if within the limits, shows
  // 1.25 and stores 0.8. The lower limit has to be above 0 for the division.
  const float shown = GammaShown(p);
  const float gamma = 1.0f / shown;
  if (ZRenderX86* renderer = Renderer()) renderer->SetRenderOption(RENDEROPTION_GAMMA, &gamma);
  if (CConfiguration* configuration = UserConfiguration()) configuration->SetFloatOption("GammaValue", gamma);
  ShowTwoDecimals(slider, shown);
}

void ZWINDOW_GraphicsMenu::TellMainCamera() {
  ZEngineDataBase* database = EngineDataBase();
  s32 ref = 0;
  if (database) database->GetSceneCom()->GetLongValue("MainCamera", &ref);
  if (ZGEOM* camera = ZGEOM::GeomOf(u32(ref))) SendFromWindow(camera, EngineMessageId("UpdateConfiguration"));
}

// Values ------------------------------------------------------------------------------------------------

s32 ZWINDOW_GraphicsMenu::DrawDistancePosition(float distance) {
  distance = FiniteOr(distance, DefaultDrawDistance);
  // Lets a distance a hair above an entry, as rounding may leave it, still match that entry.
  constexpr float Slack = 1.0f / 8192.0f;
  // Takes the first entry not below the distance, which needs the table in ascending order. With
  // entries 100 and 200, a distance of 150 gives the position of 200; beyond the last entry the
  // result is DrawDistanceCount.
  for (s32 p = 0; p < DrawDistanceCount; ++p) {
    if (DrawDistances[p] + Slack >= distance) return p;
  }
  return DrawDistanceCount;
}

float ZWINDOW_GraphicsMenu::GammaShown(s32 position) {
  return std::clamp(float(position) * 0.01f, MinGammaShown, MaxGammaShown);
}

s32 ZWINDOW_GraphicsMenu::GammaPosition(float gamma) {
  // Zero would divide by zero and a negative gamma has no usable reciprocal, so both fall back to
  // the default, as do NaN and infinity.
  if (!std::isfinite(gamma) || gamma <= 0.0f) gamma = DefaultGamma;
  // The inverse of ApplyGamma: 100 / 0.8 gives position 125. A tiny gamma gives a huge quotient,
  // which the bound catches before the conversion.
  return TruncatedPosition(100.0f / gamma);
}
