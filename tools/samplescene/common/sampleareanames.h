// The areas' titles and seasons: the zone map shows an area's title, the load menu a profile's area
// by both, so the front end and the hub write the same texts.
#pragma once

class LocaleNode;

struct SampleAreaNames {
  // Below a "Menu" node.
  static void Add(LocaleNode& menu);
};
