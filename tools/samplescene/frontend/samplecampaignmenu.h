// The way from the front end to the campaign: the game menu's "Campaign" leads to the campaign menu (a
// link menu), whose "Choose a zone" opens the zone menu; its one zone starts the hub (SampleHub)
// afresh. The campaign menu also leads to the level shortcut windows (SampleLevelShortcuts).
#pragma once

class LocaleNode;
class SampleWindowScene;

struct SampleCampaignMenu {
  // The front end's windows (the campaign menu, the zone menu and the level shortcut windows), added
  // to the menu scene's window system; the start-zone chooser leads to the new-profile menu (an index
  // of the scene). Answers the campaign menu, which the game menu links to.
  static int Add(SampleWindowScene& s, int system, int newMenu);
  // Their texts, below the menu scene's "Menu" node.
  static void AddLocale(LocaleNode& menu);
};
