/*
 * Connects one slider and one toggle button to the mouse speed and inversion held by the user
 * configuration. Setup finds both controls and runs at initialisation and again at activation, so
 * the references follow the current overlay. While the window is open it listens for value
 * changes: OnValueChanged writes the speed to the configuration, and ApplySpeedToPointer then
 * copies it from there to the window system. OnOpened has to run before OnBack, because it keeps
 * the values that OnBack restores.
 */
#include "LWGui/zwindowmousemenupc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "LWGui/optionwindows.h"
#include "engine/system/cconfiguration.h"
#include "engine/zwindows/zslider.h"
#include "engine/zwindows/zwindows.h"

namespace {

constexpr const char* HelpSection = "Menu/HelpText";

}  // namespace

void ZWINDOW_MouseMenuPC::OnInit() {
  CBaseWindow::OnInit();
  Setup();
}

void ZWINDOW_MouseMenuPC::Activate() {
  CBaseWindow::Activate();
  Setup();
}

ZSlider* ZWINDOW_MouseMenuPC::GetSlider() const { return AsSlider(ZGEOM::GeomOf(m_sliderRef)); }

s32 ZWINDOW_MouseMenuPC::SpeedPosition(float speed) {
  // The configuration keeps the speed finite and within 0.1..1.0; anything else shows the default.
  if (!std::isfinite(speed)) speed = CConfiguration::MaxMouseSpeed;
  // The clamp covers finite speeds only; a NaN would pass through it, which is why it is replaced
  // first. A speed of 0.52 gives 10.4 and truncates to position 10, and a negative speed gives 0.
  return s32(std::clamp(speed, 0.0f, CConfiguration::MaxMouseSpeed) * StepsPerSpeed);
}

void ZWINDOW_MouseMenuPC::Setup() {
  ShowBackground("Options");
  ZGEOM* overlay = GetOverlay();
  ZSlider* slider = AsSlider(FindGroupChild(overlay, "MouseSpeed", "Slider"));
  m_sliderRef = ZGEOM::RefOf(slider);
  if (slider) {
    CConfiguration* configuration = UserConfiguration();
    const s32 position =
        SpeedPosition(configuration ? configuration->GetMouseSpeed() : CConfiguration::MaxMouseSpeed);
    slider->SetValue(position, true);
    ShowSliderNumber(slider, position);
    slider->SetOwnerRef(ZGEOM::RefOf(GetWindow()));
  }
  m_buttonRef = ZGEOM::RefOf(FindGroupChild(overlay, "Buttons", "InvertMouse"));
}

bool ZWINDOW_MouseMenuPC::OnCommand(u32 id) {
  if (id != CommandInvertMouse) return CBaseWindow::OnCommand(id);
  // Without a configuration nothing is toggled, and the button text then reads as not inverted.
  if (CConfiguration* configuration = UserConfiguration())
    configuration->SetInvertMouse(!configuration->GetInvertMouse());
  RefreshButtonText();
  return false;
}

bool ZWINDOW_MouseMenuPC::Open(u32 id, bool show) {
  CBaseWindow::Open(id, show);
  RefreshButtonText();
  if (ZWINDOWS* system = GetWindowSystem())
    system->AddListener(WINEVENT_VALUECHANGED, 0, GetWindow(), ListenPriority, false);
  return false;
}

bool ZWINDOW_MouseMenuPC::Close(u32 id, bool hide) {
  CBaseWindow::Close(id, hide);
  // Names the same event, filter value and window as the AddListener call in Open; the two must be
  // changed together.
  if (ZWINDOWS* system = GetWindowSystem()) system->RemoveListener(WINEVENT_VALUECHANGED, 0, GetWindow());
  return false;
}

bool ZWINDOW_MouseMenuPC::OnValueChanged(u32 sliderRef, u32 position) {
  // Only this window's slider sets the speed.
  ZSlider* slider = GetSlider();
  if (!slider || sliderRef != m_sliderRef) return false;
  // Position 7 becomes 7 x 0.05 = 0.35.
  if (CConfiguration* configuration = UserConfiguration())
    configuration->SetMouseSpeed(float(s32(position)) * SpeedPerStep);
  // Must follow SetMouseSpeed: the pointer's speed is read back from the configuration, so a limit
  // applied there reaches the pointer too.
  ApplySpeedToPointer();
  ShowSliderNumber(slider, s32(position));
  return false;
}

void ZWINDOW_MouseMenuPC::OnSelect() {
  SaveUserConfiguration();
  RequestClose(0);
}

void ZWINDOW_MouseMenuPC::OnBack() {
  CConfiguration* configuration = UserConfiguration();
  if (configuration) configuration->SetMouseSpeed(m_keptSpeed);
  const s32 position = SpeedPosition(m_keptSpeed);
  if (ZSlider* slider = GetSlider()) {
    slider->SetValue(position, false);
    ShowSliderNumber(slider, position);
  }
  // Passes the kept speed directly instead of using ApplySpeedToPointer, so the pointer is
  // restored even when there is no configuration.
  if (ZWINDOWS* system = GetWindowSystem()) system->SetMouseSpeed(m_keptSpeed);
  if (configuration) configuration->SetInvertMouse(m_keptInverted != 0);
  RefreshButtonText();
}

void ZWINDOW_MouseMenuPC::OnOpened() {
  CConfiguration* configuration = UserConfiguration();
  m_keptSpeed = configuration ? configuration->GetMouseSpeed() : CConfiguration::MaxMouseSpeed;
  m_keptInverted = configuration && configuration->GetInvertMouse() ? 1 : 0;
}

void ZWINDOW_MouseMenuPC::ApplySpeedToPointer() {
  CConfiguration* configuration = UserConfiguration();
  ZWINDOWS* system = GetWindowSystem();
  if (configuration && system) system->SetMouseSpeed(configuration->GetMouseSpeed());
}

void ZWINDOW_MouseMenuPC::RefreshButtonText() {
  CConfiguration* configuration = UserConfiguration();
  const bool inverted = configuration && configuration->GetInvertMouse();
  char text[256];
  snprintf(text, sizeof text, "%s %s", LocalizedText(HelpSection, "InvertMouse"),
           LocalizedText(HelpSection, inverted ? "Yes" : "No"));
  SetButtonText(m_buttonRef, text);
}
