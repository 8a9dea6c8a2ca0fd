/*
 * Hands out references to floats that CCheckVisible and ZPlayer provide, storing none itself.
 */
#include "LWBackground/zlwcheats.h"

#include "engine/eventsbase/checkvisible.h"
#include "engine/geomsextend/zplayer.h"

float& ZLWCheats::Invisible() { return CCheckVisible::InvisibleValue(); }

float& ZLWCheats::GodMode() { return ZPlayer::GodMode(); }
