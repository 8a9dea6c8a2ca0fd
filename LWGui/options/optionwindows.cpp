/*
 * Small helpers for the option windows that reach and save the configuration, find nested children
 * and handle sliders. They accept null pointers, so results can be passed along unchecked.
 */
#include "LWGui/optionwindows.h"

#include <algorithm>
#include <cstdio>

#include "engine/geomsbase/zgroup.h"
#include "engine/system/cconfiguration.h"
#include "engine/system/zsysinterface.h"
#include "engine/system/zusersettings.h"
#include "engine/zwindows/zslider.h"
#include "engine/zwindows/zwinevent.h"

CConfiguration* UserConfiguration() { return SysInterface ? SysInterface->GetConfiguration() : nullptr; }

bool SaveUserConfiguration() {
  CConfiguration* configuration = UserConfiguration();
  if (!configuration) return false;
  if (configuration->Save()) return true;
  // The user is told only when a save was tried and failed; a missing configuration just returns
  // false.
  ZUserSettings::TellNotSaved(configuration->GetSaveProblem().c_str());
  return false;
}

ZGEOM* FindGroupChild(ZGEOM* parent, const char* group, const char* child) {
  auto* outer = dynamic_cast<ZGROUP*>(parent);
  auto* inner = dynamic_cast<ZGROUP*>(outer ? outer->FindChild(group) : nullptr);
  return inner ? inner->FindChild(child) : nullptr;
}

ZSlider* AsSlider(ZGEOM* geom) {
  return geom && geom->IsKindOf(WINTYPE_ZSLIDER) ? dynamic_cast<ZSlider*>(geom) : nullptr;
}

void ShowSliderNumber(ZSlider* slider, int value) {
  if (!slider) return;
  char text[16];
  // The doubled percent sign prints one, ahead of the number: 50 shows as "%50".
  snprintf(text, sizeof text, "%%%i", value);
  slider->SetLabelText(text);
}

s32 ClampToSlider(const ZSlider* slider, s32 value) {
  // std::clamp is undefined when the maximum lies below the minimum, so such a range leaves the
  // value unchanged.
  if (!slider || slider->GetMaximum() < slider->GetMinimum()) return value;
  return std::clamp(value, slider->GetMinimum(), slider->GetMaximum());
}
