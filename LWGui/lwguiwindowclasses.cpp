// The registrations of the game's window classes (and the loading screen's routine): priority and event mask
// of each (bits 1 init, 2 second init, 16 frame update, 32 message, 256 runs while the engine is paused).
#include "LWGui/lwguiwindowclasses.h"

#include "engine/geomsbase/zclassinfo.h"

// The quoted name is how scene data finds the class, so it must stay equal to the window's name
// there. The mask is a sum of bits: 307 = 256 + 32 + 16 + 2 + 1, all five events listed above.
ZROUT_CLASSINFO(ZWINDOW_BootMenu, "BootMenu", "ZWINDOW", 1, 307);
ZROUT_CLASSINFO(ZWINDOW_LoadMenu, "LoadMenu", "ZWINDOW", 1, 309);
ZROUT_CLASSINFO(ZWINDOW_LoadError, "LoadError", "ZWINDOW", 1, 307);
// 59 = 32 + 16 + 8 + 2 + 1 lacks 256, so this window does not run while the engine is paused.
ZROUT_CLASSINFO(ZWINDOW_NewMenu, "NewMenu", "ZWINDOW", 1, 59);
ZROUT_CLASSINFO(ZWINDOW_LinkMenu, "LinkMenu", "ZWINDOW", 1, 2355);
ZROUT_CLASSINFO(ZWINDOW_SceneError, "SceneError", "ZWINDOW", 1, 2355);
ZROUT_CLASSINFO(ZWINDOW_DifficultySelector, "DifficultySelector", "ZWINDOW", 1, 59);
// 293 = 256 + 32 + 4 + 1 leaves out 16 and 2: no frame update and no second init.
ZROUT_CLASSINFO(ZWINDOW_GraphicsMenu, "GraphicsMenu", "ZWINDOW", 0, 293);
ZROUT_CLASSINFO(ZWINDOW_MouseMenuPC, "MouseMenuPC", "ZWINDOW", 1, 307);
ZROUT_CLASSINFO(ZWINDOW_SoundMenu, "SoundMenu", "ZWINDOW", 1, 307);
ZROUT_CLASSINFO(ZWINDOW_SetStartZone, "SetStartZone", "ZWINDOW", 1, 307);
ZROUT_CLASSINFO(ZWINDOW_CutSequenceMenu, "CutSequenceMenu", "ZWINDOW", 1, 307);
ZROUT_CLASSINFO(ZWINDOW_SewerMenu, "SewerMenu", "ZWINDOW", 1, 307);
ZROUT_CLASSINFO(ZWINDOW_Controller, "Controller", "ZWINDOW", 1, 307);
ZROUT_CLASSINFO(ZWINDOW_ZLWMissingControllerDialog, "ZLWMissingControllerDialog", "ZWINDOW", 1, 307);
ZROUT_CLASSINFO(ZWINDOW_ButtonMenu, "ButtonMenu", "ZWINDOW", 1, 295);
ZROUT_CLASSINFO(ZWINDOW_AdjustScreenMenu, "AdjustScreenMenu", "ZWINDOW", 1, 311);
ZROUT_CLASSINFO(ZWINDOW_AutoSave, "AutoSave", "ZWINDOW", 1, 289);
ZROUT_CLASSINFO(ZWINDOW_VideoSelector, "VideoSelector", "ZWINDOW", 1, 289);
ZROUT_CLASSINFO(ZWINDOW_ControllerA, "ControllerA", "ZWINDOW", 1, 315);
ZROUT_CLASSINFO(ZWINDOW_LWDemoMenu, "LWDemoMenu", "ZWINDOW", 1, 35);
ZROUT_CLASSINFO(ZWINDOW_LevelMenuSinglePlayer, "LevelMenuSinglePlayer", "ZWINDOW", 1, 35);
ZROUT_CLASSINFO(ZWINDOW_ZoneMenu, "ZoneMenu", "ZWINDOW", 1, 33);
ZROUT_CLASSINFO(ZWINDOW_InventorySelector, "InventorySelector", "ZWINDOW", 1, 59);
ZROUT_CLASSINFO(ZWINDOW_Briefing, "Briefing", "ZWINDOW", 1, 59);
// 275 = 256 + 16 + 2 + 1. Bit 16 is needed because the class clears player 1's HUD message in its
// frame update; the message bit 32 is not set.
ZROUT_CLASSINFO(ZWINDOW_MultiplayerStat, "MultiplayerStat", "ZWINDOW", 1, 275);
ZROUT_CLASSINFO(ZWINDOW_MultiplayerKOTH, "MultiplayerKOTH", "ZWINDOW", 1, 273);
ZROUT_CLASSINFO(ZWINDOW_Objectives, "Objectives", "ZWINDOW", 1, 307);
ZROUT_CLASSINFO(ZWINDOW_SubZoneMap, "SubZoneMap", "ZWINDOW", 1, 307);
ZROUT_CLASSINFO(ZWINDOW_ZoneMap, "ZoneMap", "ZWINDOW", 1, 307);
// The owner here is ZWINGROUP, not ZWINDOW, and 18 = 16 + 2 asks only for second init and frame
// update.
ZROUT_CLASSINFO(ZWINGROUP_LoadScreen, "LoadScreen", "ZWINGROUP", 0, 18);
