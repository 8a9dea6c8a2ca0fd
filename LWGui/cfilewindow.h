// The base of the windows that work on profile files through the level's save device (the boot and
// load menus and the load error). So far it adds nothing to the base window.
#pragma once

#include "LWGui/cbasewindow.h"

class CFileWindow : public CBaseWindow {};
