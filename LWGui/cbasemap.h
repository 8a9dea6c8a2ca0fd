// The base of the map windows (the objectives page, the zone map and the sub-zone map). So far it
// adds nothing to the base window.
#pragma once

#include "LWGui/cbasewindow.h"

class CBaseMap : public CBaseWindow {};
