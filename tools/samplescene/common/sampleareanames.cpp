/*
 * Writes locale texts for two areas, a title and a season each, under the same pair of area keys,
 * so a new area needs a leaf in both nodes.
 */
#include "tools/samplescene/common/sampleareanames.h"

#include "tools/samplescene/common/samplenames.h"
#include "tools/scenewriter/localewriter.h"

void SampleAreaNames::Add(LocaleNode& menu) {
  LocaleNode& zones = menu.Node("GoToAnotherZone");
  zones.Node("ZoneTitle")
      .Leaf(SampleHubNames::FirstArea, "Area 1: the training ground")
      .Leaf(SampleHubNames::Area, SampleHubNames::AreaTitle);
  zones.Node("ZoneSeason")
      .Leaf(SampleHubNames::FirstArea, "Spring")
      .Leaf(SampleHubNames::Area, "Late summer");
}
