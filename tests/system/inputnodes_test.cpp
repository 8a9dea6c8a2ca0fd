// The input node lists: names, global indices, scan-code remapping and the texts menus show.
#include "engine/system/zinputnodes.h"
#include "tests/system/inputfixture.h"

namespace {

// An engine database whose locale names the mouse buttons.
class LocaleDataBase : public ZEngineDataBase {
 public:
  LocaleDataBase() : ZEngineDataBase("test") {}
  // Any other section or key gives null, meaning that the locale has no text for it.
  const char* GetLocaleText(const char* section, const char* key) override {
    return std::string(section) == "Menu/MouseButtons" && std::string(key) == "Button2" ? "Maustaste rechts"
                                                                                        : nullptr;
  }
};

}  // namespace

TEST(InputNodes, ListsFormOneIndexSpace) {
  // Each base is the sum of the lengths of the lists before it, terminators included. The keyboard
  // takes 0 to 146, the mouse 12 entries from 147, and four controller lists 25 each from 159,
  // which ends at 259.
  EXPECT_EQ(ComputeInputNodeBases(), 259);
  const int bases[] = {0, 147, 159, 184, 209, 234};
  for (int list = 0; list < INPUTLIST_COUNT; ++list) EXPECT_EQ(InputNodeLists[list].baseIndex, bases[list]);
  EXPECT_EQ(InputNodeLists[INPUTLIST_COUNT].nodes, nullptr);
  EXPECT_EQ(GetInputNodeList(6), nullptr);

  // This lookup ignores case and gives the node's own code, while InputNodeIdFromName gives the
  // global index: K_ESCAPE is code 1 but index 0, and GC4_LEFT is 23 within its list but 257
  // overall.
  EXPECT_EQ(FindInputNodeByName("k_escape"), 0x01);
  EXPECT_EQ(FindInputNodeByName("K_CLEAR"), 0x14C);
  EXPECT_EQ(FindInputNodeByName("GC4_LEFT"), 23);
  EXPECT_EQ(FindInputNodeByName("K_NOSUCHKEY"), -1);
  EXPECT_EQ(InputNodeIdFromName("k_escape"), 0);
  EXPECT_EQ(InputNodeIdFromName("GC1_AXIS1_UP"), 159);
  EXPECT_EQ(InputNodeIdFromName("GC4_LEFT"), 234 + 23);

  EXPECT_EQ(InputNodeNameFromIndex(146), nullptr);  // the keyboard list's terminator
  EXPECT_STREQ(InputNodeNameFromIndex(147), "M_LBUTTON");
  EXPECT_EQ(InputNodeAt(259), nullptr);
  EXPECT_EQ(InputNodeAt(-1), nullptr);
}

TEST(InputNodes, ExtendedScanCodesRemapOnlyWithoutTheKeyboardDevice) {
  // With the keyboard device the code passes unchanged. Without it 0x148 loses 0x100 and gains
  // 0x80, giving 0xC8; 0x160 shows that not every code above 0x100 is remapped.
  EXPECT_EQ(RemapInputScanCode(0x148, true), 0x148);
  EXPECT_EQ(RemapInputScanCode(0x148, false), 0xC8);
  EXPECT_EQ(RemapInputScanCode(0x151, false), 0xD1);
  EXPECT_EQ(RemapInputScanCode(0x1E, false), 0x1E);
  EXPECT_EQ(RemapInputScanCode(0x160, false), 0x160);
  EXPECT_EQ(UnmapInputScanCode(0xC8), 0x148);
  EXPECT_EQ(UnmapInputScanCode(0x1E), 0x1E);
}

TEST_F(InputTest, NodeDisplayTexts) {
  StartStandard();
  // Names are keyed by extended scan code, so right Alt is 0x138 here and not DirectInput's 0xB8.
  system->keyNames[0x148] = "Up";
  system->keyNames[0x138] = "AltGr";
  system->keyNames[0x1E] = "\xF1";  // a Windows-1252 name of one character
  system->keyNames[0x30] = "\x80";
  system->keyNames[0x2E] = "\xC3\xB1";  // already UTF-8
  struct Case {
    const char* node;
    const char* text;
  };
  // A lone 0xF1 is read as Windows-1252, capitalised to U+00D1 and written as C3 91. The bytes C3
  // B1 are already UTF-8 for the same letter, so K_A and K_C show the same text. Longer names such
  // as "Up" keep their case.
  const Case cases[] = {
      {"K_UP", "Up"},
      {"K_RALT", "AltGr"},
      {"K_A", "\xC3\x91"},  // shown in capitals, as UTF-8
      {"K_B", "\xE2\x82\xAC"},
      {"K_C", "\xC3\x91"},
      {"GC1_CROSS", "\xEE\x80\x87"},
      {"GC2_CROSS", "\xEE\x80\x82"},
      {"GC3_SELECT", "select"},
      {"GC3_START", "SelectButton"},
      {"M_LBUTTON", "Mouse left button"},
  };
  for (const Case& c : cases) {
    zstring text;
    actions->GetNodeDisplayText(&text, actions->NodeIndexFromName(c.node));
    EXPECT_STREQ(text.c_str(), c.text) << c.node;
  }
  // Starts non-empty to prove that an invalid index clears the text instead of leaving it alone.
  zstring text = "x";
  actions->GetNodeDisplayText(&text, -1);
  EXPECT_STREQ(text.c_str(), "");
  actions->GetNodeDisplayText(&text, 0x10000 + MOUSENODE_RBUTTON);  // list 1 (mouse), position 1
  EXPECT_STREQ(text.c_str(), "Mouse right button");
  actions->GetNodeDisplayText(&text, 0x20000 + 19);
  EXPECT_STREQ(text.c_str(), "start");
  // Position 40 lies past the mouse list's 12 entries.
  actions->GetNodeDisplayText(&text, 0x10000 + 40);
  EXPECT_STREQ(text.c_str(), "");

  // The locale's text now replaces the built-in "Mouse right button"; the key counts buttons from
  // one, so position 1 asks for Button2.
  system->SetEngine(new LocaleDataBase());
  actions->GetNodeDisplayText(&text, actions->NodeIndexFromName("M_RBUTTON"));
  EXPECT_STREQ(text.c_str(), "Maustaste rechts");
}

TEST_F(InputTest, NodeFromIndexIsADiagnosticPath) {
  StartStandard();
  // The hook must be in place before the call, as the lookup raises a check and still returns the
  // node.
  ScopedFatalHook hook(ScopedFatalHook::Count);
  const ZInputNode* node = actions->NodeFromIndex(147);
  ASSERT_NE(node, nullptr);
  EXPECT_STREQ(node->name, "M_LBUTTON");
  EXPECT_EQ(hook.checks(), std::vector<std::string>{"no input node is looked up by index"});
  EXPECT_TRUE(log.Contains("Please contact about this happening(ZInputActions::NodeFromIndex)"));
}
