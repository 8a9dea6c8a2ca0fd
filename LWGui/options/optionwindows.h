// What the option windows share: the user configuration they change and save, the sliders of their
// layouts and the texts those sliders show. Every helper tolerates what is missing (no system
// interface, no configuration, no slider): it then does nothing and answers null or false.
#pragma once

#include "engine/zstdlib/ztypes.h"

class CConfiguration;
class ZGEOM;
class ZSlider;

// The user configuration of the running engine; null without one.
CConfiguration* UserConfiguration();
// Writes the controls file and the options file (general and graphics options); false when any of
// them failed (the player is told why) or there is no configuration.
bool SaveUserConfiguration();
// The child of the group named child, itself a child of the parent group named group: the layouts
// keep their controls in named groups of the overlay. Null when either is missing.
ZGEOM* FindGroupChild(ZGEOM* parent, const char* group, const char* child);
// The geom as a slider; null for any other geom.
ZSlider* AsSlider(ZGEOM* geom);
// The slider's labels show the number as it is, with no lookup ("%%%i").
void ShowSliderNumber(ZSlider* slider, int value);
// The value within the slider's range.
s32 ClampToSlider(const ZSlider* slider, s32 value);
