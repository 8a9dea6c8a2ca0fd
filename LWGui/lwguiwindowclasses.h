// The game's window classes: each is the routine of one window of the scene data, named ZWINDOW_ and
// the window's name, and registers as a routine class of owner ZWINDOW. Their own behaviour comes
// with their menus (the option windows have theirs in files of their own); until then each is the
// base window of its family.
#pragma once

#include "LWGui/cbasemap.h"
#include "LWGui/cbasewindow.h"
#include "LWGui/ccontroller.h"
#include "LWGui/cfilewindow.h"
#include "LWGui/zobjectives.h"
#include "LWGui/zwindowautosave.h"
#include "LWGui/zwindowbuttonmenu.h"
#include "LWGui/zwindowcontrollera.h"
#include "LWGui/zwindowgraphicsmenu.h"
#include "LWGui/zwindowmousemenupc.h"
#include "LWGui/zwindowsoundmenu.h"
#include "LWGui/zzonemap.h"

class ZWINDOW_BootMenu : public CFileWindow {};
class ZWINDOW_LoadMenu : public CFileWindow {};
class ZWINDOW_LoadError : public CFileWindow {};
class ZWINDOW_NewMenu : public CBaseWindow {};
class ZWINDOW_LinkMenu : public CBaseWindow {};
class ZWINDOW_DifficultySelector : public CBaseWindow {};
class ZWINDOW_SetStartZone : public CBaseWindow {};
class ZWINDOW_CutSequenceMenu : public CBaseWindow {};
class ZWINDOW_SewerMenu : public CBaseWindow {};
class ZWINDOW_Controller : public CController {};
class ZWINDOW_ZLWMissingControllerDialog : public CBaseWindow {};
// Two option windows of the base window's behaviour, whose help line offers cancel as well.
class ZWINDOW_AdjustScreenMenu : public CBaseWindow {
 public:
  void BuildHelpText(zstring* text) override { BuildHelpTextWithCancel(text); }
};
class ZWINDOW_VideoSelector : public CBaseWindow {
 public:
  void BuildHelpText(zstring* text) override { BuildHelpTextWithCancel(text); }
};
class ZWINDOW_LWDemoMenu : public CBaseWindow {};
class ZWINDOW_LevelMenuSinglePlayer : public CBaseWindow {};
class ZWINDOW_ZoneMenu : public CBaseWindow {};
class ZWINDOW_InventorySelector : public CBaseWindow {};
class ZWINDOW_Briefing : public CBaseWindow {};
class ZWINDOW_MultiplayerStat : public CBaseWindow {};
class ZWINDOW_MultiplayerKOTH : public CBaseWindow {};
class ZWINDOW_Objectives : public ZObjectives {};
class ZWINDOW_SubZoneMap : public CBaseMap {};
class ZWINDOW_ZoneMap : public ZZoneMap {};
