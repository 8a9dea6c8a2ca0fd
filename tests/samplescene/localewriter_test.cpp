// The localized-text writer shared by the sample's writers: several writers add texts to one section
// ("Menu/HelpText" gets the menus' and the options windows' texts), and the section is written once,
// holding them all; a second section of the same name would leave the reader one of the two.
#include "tools/scenewriter/localewriter.h"

#include <gtest/gtest.h>

namespace {

TEST(LocaleWriterTest, ASectionAskedForAgainIsTheSameSection) {
  LocaleNode twice;
  twice.Node("Menu").Node("HelpText").Leaf("Yes", "Yes");
  twice.Node("Menu").Node("HelpText").Leaf("No", "No");
  LocaleNode once;
  once.Node("Menu").Node("HelpText").Leaf("Yes", "Yes").Leaf("No", "No");
  EXPECT_EQ(twice.Bytes(), once.Bytes());
}

}  // namespace
