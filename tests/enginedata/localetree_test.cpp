// The scene's locale tree: look-ups by path without regard to case, the resource record, texts in
// folders and damaged files.
#include "engine/enginedata/localetree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/enginedata/localeresource.h"
#include "tests/enginedata/enginetestsupport.h"
#include "tools/scenewriter/localewriter.h"

namespace {

// The leaves cover both texts (INTRO), the first alone (Outro), the second alone (Voice) and
// neither (Quit), so that tests can tell an empty text from a missing one.
class LocaleTest : public EngineTest {
 protected:
  // The text of the path in a tree of the bytes (the tree is gone afterwards: only null is kept).
  static const char* LookUp(const std::vector<u8>& file, const char* path) {
    LocaleTree tree;
    tree.SetBlock(file.data(), u32(file.size()));
    const char* text = tree.GetText(path);
    // Returns literals in place of the text, so no pointer into the local tree gets out.
    return text && *text == 0 ? "" : text ? "found" : nullptr;
  }
  LocaleTest() {
    LocaleNode root;
    root.Node("Level1")
        .Leaf("INTRO", 3, "Welcome", "Narrator")
        .Leaf("Outro", "Goodbye")
        .Leaf("Voice", 2, "", "Gruff");
    LocaleNode& menu = root.Node("Menu");
    menu.Leaf("Start", "Begin");
    menu.Leaf("Quit", 0, "", "");
    root.Leaf("Title", "Larkspur");
    bytes = root.Bytes();
    tree.SetBlock(bytes.data(), u32(bytes.size()));
  }
  // Declared before tree and so destroyed after it: the block given to SetBlock lasts as long as
  // the tree.
  std::vector<u8> bytes;
  LocaleTree tree;
};

struct PathCase {
  const char* path;
  const char* text;  // null: not found
};

TEST_F(LocaleTest, PathsAreFoundWithoutRegardToCaseAndOnlyWhole) {
  // "intr" is a prefix of a stored name and "Introduction" runs past one, so a comparison over the
  // shorter length would wrongly find them. "Menu/Start/More" tries to pass through a leaf;
  // "Aardvark" and "Zebra" sort before and after the names at the root.
  const PathCase cases[] = {
      {"Level1/Intro", "Welcome"}, {"level1/intro", "Welcome"},
      {"LEVEL1/INTRO", "Welcome"}, {"//Level1//Intro", "Welcome"},
      {"Level1/intr", nullptr},    {"Level1/Introduction", nullptr},
      {"Level1/", nullptr},        {"", nullptr},
      {"Menu/Quit", ""},           {"Level1/Voice", ""},
      {"title", "Larkspur"},       {"Menu/Start/More", nullptr},
      {"Zebra", nullptr},          {"Aardvark", nullptr},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.path);
    const char* text = tree.GetText(c.path);
    if (c.text) {
      ASSERT_NE(text, nullptr);
      EXPECT_STREQ(text, c.text);
    } else {
      EXPECT_EQ(text, nullptr);
    }
    EXPECT_EQ(tree.Contains(c.path), c.text != nullptr);
  }
  EXPECT_TRUE(log.Contains("failing to get locale resource Level1/intr")) << log.text();
}

TEST_F(LocaleTest, AResourceNormalisesItsPathAndGivesBothTexts) {
  LocaleResource resource;
  ASSERT_EQ(tree.GetResource("//Level1//Intro", &resource), &resource);
  // The doubled slashes are gone, but the case is that of the request: the leaf is stored as
  // INTRO.
  EXPECT_STREQ(resource.GetPath(), "Level1/Intro");
  EXPECT_STREQ(resource.GetSoundFile(), "Level1/Intro.wav");
  EXPECT_STREQ(resource.GetText(), "Welcome");
  EXPECT_STREQ(resource.GetSecondText(), "Narrator");
  ASSERT_NE(tree.GetResource("Level1/Voice", &resource), nullptr);
  EXPECT_STREQ(resource.GetText(), "");
  EXPECT_STREQ(resource.GetSecondText(), "Gruff") << "right after the flags byte";
  // A leaf without a second text gives null, not an empty string, and the reused record keeps
  // nothing of "Gruff".
  ASSERT_NE(tree.GetResource("Level1/Outro", &resource), nullptr);
  EXPECT_EQ(resource.GetSecondText(), nullptr);
  log.Clear();
  EXPECT_EQ(tree.GetResource("Level1/Nothing", &resource), nullptr);
  EXPECT_TRUE(log.Contains("failing to get locale resource Level1/Nothing"));

  // Longer than a path may be, so it is cut at MaxPathLength; the sound file then adds the four
  // characters of ".wav" to the cut path.
  std::string longPath(300, 'a');
  resource.SetPath(longPath.c_str());
  EXPECT_EQ(strlen(resource.GetPath()), size_t(LocaleResource::MaxPathLength));
  EXPECT_EQ(strlen(resource.GetSoundFile()), size_t(LocaleResource::MaxPathLength + 4));
}

TEST_F(LocaleTest, TextsInFoldersFallBackToTheName) {
  EXPECT_STREQ(tree.GetTextInFolder("Menu", "Start"), "Begin");
  EXPECT_STREQ(tree.GetTextInFolder("", "Title"), "Larkspur");
  log.Clear();
  // The fallback is the name alone, while the log gives the joined path.
  EXPECT_STREQ(tree.GetTextInFolder("Menu", "Options"), "Options");
  EXPECT_TRUE(log.Contains("failing to get locale resource Menu/Options"));
}

TEST_F(LocaleTest, AnEmptyTreeFailsQuietly) {
  LocaleTree empty;
  LocaleResource resource;
  log.Clear();
  EXPECT_EQ(empty.GetText("Menu/Start"), nullptr);
  EXPECT_EQ(empty.GetResource("Menu/Start", &resource), nullptr);
  EXPECT_FALSE(empty.Contains("Menu/Start"));
  EXPECT_STREQ(empty.GetTextInFolder("Menu", "Start"), "Start");
  // Checked before Load, which may log its failure. Unlike a miss in a loaded tree, the look-ups
  // above write no warning.
  EXPECT_EQ(log.text(), "");
  EXPECT_FALSE(empty.Load("no such file.loc"));
  EXPECT_FALSE(empty.IsLoaded());
}

TEST_F(LocaleTest, DamagedFilesGiveFailedLookUpsInsideTheBlock) {
  // Each cut of the file, and offsets, counts and terminators pointing past the end.
  for (size_t length = 1; length < bytes.size(); ++length) {
    // The answers are not checked, since a cut may leave an entry whole or not; where one is
    // found, both text getters run on the cut block too.
    LocaleTree cut;
    cut.SetBlock(bytes.data(), u32(length));
    LocaleResource resource;
    for (const char* path : {"Level1/Intro", "Menu/Start", "Title", "Level1/Voice"}) {
      if (cut.GetResource(path, &resource)) {
        (void)resource.GetText();
        (void)resource.GetSecondText();
      }
    }
  }
  const std::vector<std::vector<u8>> damaged = {
      {255},                                        // 255 entries in one byte
      {2, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 0, 1, 'x'},  // offset far outside, unterminated leaf text
      {1, 'a', 'b'},                                // unterminated name
      {2, 2, 0, 0, 0, 'a', 0, 'b', 0},              // entry 1 inside entry 0's name area
  };
  for (const std::vector<u8>& file : damaged) {
    LocaleTree tree;
    tree.SetBlock(file.data(), u32(file.size()));
    for (const char* path : {"a", "b", "ab", "a/b", "b/a"}) (void)tree.GetText(path);
  }
  EXPECT_EQ(LookUp(damaged[1], "a"), nullptr) << "the search meets the offset outside";
  const std::vector<u8> openText = {1, 'a', 0, 3, 'x'};
  EXPECT_STREQ(LookUp(openText, "a"), "") << "a text without terminator counts as missing";
  LocaleResource resource;
  // LookUp gives no resource, so this tree stays alive to be asked for the second text. The entry
  // is still found although its text never ends, and the second text is null instead of a pointer
  // past the block.
  LocaleTree open;
  open.SetBlock(openText.data(), u32(openText.size()));
  ASSERT_NE(open.GetResource("a", &resource), nullptr);
  EXPECT_EQ(resource.GetSecondText(), nullptr);
}

}  // namespace
