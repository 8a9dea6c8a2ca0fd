// The game's window classes: each is the routine of one window of the scene data, named ZWINDOW_ and
// the window's name, and registers as a routine class of owner ZWINDOW. Their own behaviour comes
// with their menus; until then each is the base window of its family.
#pragma once

#include "LWGui/cbasemap.h"
#include "LWGui/cbasewindow.h"
#include "LWGui/cfilewindow.h"
#include "LWGui/zobjectives.h"
#include "LWGui/zzonemap.h"

class ZWINDOW_BootMenu : public CFileWindow {};
class ZWINDOW_LoadMenu : public CFileWindow {};
class ZWINDOW_LoadError : public CFileWindow {};
class ZWINDOW_NewMenu : public CBaseWindow {};
class ZWINDOW_LinkMenu : public CBaseWindow {};
class ZWINDOW_DifficultySelector : public CBaseWindow {};
class ZWINDOW_GraphicsMenu : public CBaseWindow {};
class ZWINDOW_MouseMenuPC : public CBaseWindow {};
class ZWINDOW_SoundMenu : public CBaseWindow {};
class ZWINDOW_SetStartZone : public CBaseWindow {};
class ZWINDOW_CutSequenceMenu : public CBaseWindow {};
class ZWINDOW_SewerMenu : public CBaseWindow {};
class ZWINDOW_Controller : public CBaseWindow {};
class ZWINDOW_ZLWMissingControllerDialog : public CBaseWindow {};
class ZWINDOW_ButtonMenu : public CBaseWindow {};
class ZWINDOW_AdjustScreenMenu : public CBaseWindow {};
class ZWINDOW_AutoSave : public CBaseWindow {};
class ZWINDOW_VideoSelector : public CBaseWindow {};
class ZWINDOW_ControllerA : public CBaseWindow {};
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
