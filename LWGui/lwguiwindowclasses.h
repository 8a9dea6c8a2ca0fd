// The game's window classes: each is the routine of one window of the scene data, named ZWINDOW_ and
// the window's name, and registers as a routine class of owner ZWINDOW. Their own behaviour comes
// with their menus (the option windows have theirs in files of their own); until then each is the
// base window of its family.
#pragma once

#include "LWGui/cbasemap.h"
#include "LWGui/cbasewindow.h"
#include "LWGui/ccontroller.h"
#include "LWGui/cfilewindow.h"
#include "LWGui/cmultiplayerkoth.h"
#include "LWGui/cmultiplayerstat.h"
#include "LWGui/zbriefing.h"
#include "LWGui/zinventoryselector.h"
#include "LWGui/zlwmissingcontrollerdialog.h"
#include "LWGui/zobjectives.h"
#include "LWGui/zsewermenu.h"
#include "LWGui/zsubzonemap.h"
#include "LWGui/zwindowautosave.h"
#include "LWGui/zwindowbootmenu.h"
#include "LWGui/zwindowbuttonmenu.h"
#include "LWGui/zwindowcontrollera.h"
#include "LWGui/zwindowgraphicsmenu.h"
#include "LWGui/zwindowlevelshortcuts.h"
#include "LWGui/zwindowlinkmenu.h"
#include "LWGui/zwindowloaderror.h"
#include "LWGui/zwindowloadmenu.h"
#include "LWGui/zwindowmousemenupc.h"
#include "LWGui/zwindownewmenu.h"
#include "LWGui/zwindowsceneerror.h"
#include "LWGui/zwindowsoundmenu.h"
#include "LWGui/zwindowzonemenu.h"
#include "LWGui/zwingrouploadscreen.h"
#include "LWGui/zzonemap.h"

class ZWINDOW_SewerMenu : public ZSewerMenu {};
class ZWINDOW_Controller : public CController {};
// Two option windows of the base window's behaviour, whose help line offers cancel as well.
class ZWINDOW_AdjustScreenMenu : public CBaseWindow {
 public:
  void BuildHelpText(zstring* text) override { BuildHelpTextWithCancel(text); }
};
class ZWINDOW_VideoSelector : public CBaseWindow {
 public:
  void BuildHelpText(zstring* text) override { BuildHelpTextWithCancel(text); }
};
class ZWINDOW_InventorySelector : public ZInventorySelector {};
class ZWINDOW_Briefing : public ZBriefing {};
class ZWINDOW_MultiplayerStat : public CMultiplayerStat {};
class ZWINDOW_MultiplayerKOTH : public CMultiplayerKOTH {};
class ZWINDOW_Objectives : public ZObjectives {};
class ZWINDOW_SubZoneMap : public ZSubZoneMap {};
class ZWINDOW_ZoneMap : public ZZoneMap {};
