#include "engine/zstdlib/zstring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/system/zinputnodes.h"

TEST(ZString, InlineUpTo123CharactersThenHeap) {
  std::string t123(123, 'a'), t124(124, 'b');
  zstring a(t123.c_str());
  EXPECT_TRUE(a.IsInline());
  EXPECT_EQ(a.length(), 123);
  zstring b(t124.c_str());
  EXPECT_FALSE(b.IsInline());
  EXPECT_EQ(std::string(b.c_str()), t124);
  b = a;  // back to the inline buffer
  EXPECT_TRUE(b.IsInline());
  EXPECT_TRUE(b == a);
}

TEST(ZString, AppendLeavesInlineBufferOneEarlierThanAssignment) {
  zstring one("x");
  zstring a(std::string(122, 'a').c_str());
  a += one;  // 123 characters: appending needs length + 1 below 124
  EXPECT_FALSE(a.IsInline());
  EXPECT_EQ(a.length(), 123);
  zstring b(std::string(121, 'b').c_str());
  b += one;
  EXPECT_TRUE(b.IsInline());
  EXPECT_EQ(b.length(), 122);
  zstring heap(std::string(200, 'h').c_str());
  heap += one;
  EXPECT_EQ(heap.length(), 201);
  EXPECT_EQ(heap.c_str()[200], 'x');
}

TEST(ZString, SelfAssignmentAndSelfAppendKeepText) {
  zstring a(std::string(150, 'q').c_str());
  const char* storage = a.c_str();
  zstring& same = a;  // through a reference: the compiler would flag a literal self-assignment
  a = same;
  EXPECT_EQ(a.c_str(), storage);
  a += a;
  EXPECT_EQ(a.length(), 150);
  zstring sum = a + a;
  EXPECT_EQ(sum.length(), 300);
  zstring n(static_cast<const char*>(nullptr));
  EXPECT_EQ(n.length(), 0);
}

TEST(ZString, NumbersAndCase) {
  zstring s;
  s.AssignInt(-5);
  EXPECT_TRUE(s == "-5");
  s.AssignFloat(0.5f);
  EXPECT_TRUE(s == "0.500000");
  s.AssignDouble(std::nan(""));
  EXPECT_TRUE(s == "NAN");
  zstring c(
      "Mixed\xE9"
      "Case");
  c.ToLower();
  EXPECT_TRUE(c ==
              "mixed\xE9"
              "case");
  c.ToUpper();
  EXPECT_TRUE(c ==
              "MIXED\xE9"
              "CASE");
}

TEST(TextHelpers, WildcardCompare) {
  struct Case {
    const char* text;
    const char* pattern;
    bool match;
  } cases[] = {
      {"Bridge_Locked", "*Locked", true},
      {"abc", "ABC", true},
      {"abc", "ab", false},
      {"abcdef", "a**", true},
      {"a", "a**", true},
      {"b", "a**", false},
      {"my_waypoint_3", "*waypoint*", true},
      {"waypoin", "*waypoint*", false},
      {"PosBox12", "PosBox*", true},
      {"Pos", "PosBox*", false},
      {"anything", "", true},
      {"ab", "*abc", false},
      {"xaybz", "*a*b*", true},
      {"xbya", "*a*b", false},
      {"door", "d*r", true},
      {"dr", "d*or", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WildcardCompare(c.text, c.pattern) == 0, c.match) << c.text << " / " << c.pattern;
  }
}

TEST(TextHelpers, Comparisons) {
  EXPECT_FALSE(StrGreaterNoCase("abc", "ABC"));
  EXPECT_TRUE(StrGreaterNoCase("abcd", "abc"));
  EXPECT_FALSE(StrGreaterNoCase("abc", "abd"));
  EXPECT_TRUE(StrGreaterNoCase("abc\xE9", "abc"));  // the longer text is greater even with a high byte
  EXPECT_FALSE(StrGreaterNoCase("\xE9", "a"));      // high bytes sort before ASCII
  EXPECT_FALSE(StrGreater("abc", "ABC"));
  EXPECT_TRUE(StrGreater("abd", "abc"));
  const char* a = "b";
  const char* b = "B";
  EXPECT_EQ(CompareNoCaseForSort(&a, &b), -1);  // never 0
  EXPECT_EQ(SuffixCompareNoCase("file.ZIP", ".zip"), 0);
  EXPECT_EQ(SuffixCompareNoCase("ip", ".zip"), 1);
  EXPECT_TRUE(CharEqualNoCase('q', 'Q'));
  EXPECT_TRUE(CharLessNoCase('a', 'B'));
}

TEST(TextHelpers, SortNoCaseIsAnOrderThatKeepsEqualTextsInPlace) {
  // Many texts equal ignoring case: a comparator without a consistent order leaves them anywhere.
  std::vector<std::string> source;
  for (int i = 0; i < 60; ++i) source.push_back(std::string(i % 3 ? "item" : "ITEM") + char('a' + i % 2));
  source.push_back("\xE9t\xE9");
  std::vector<const char*> texts;
  for (const std::string& text : source) texts.push_back(text.c_str());
  SortNoCase(texts.data(), texts.size());
  EXPECT_STREQ(texts[0], "\xE9t\xE9");  // high bytes sort before ASCII
  std::vector<const char*> expected = {texts[0]};
  for (int last : {0, 1}) {
    for (int i = 0; i < 60; ++i) {
      if (i % 2 == last) expected.push_back(source[size_t(i)].c_str());
    }
  }
  EXPECT_EQ(texts, expected);
}

TEST(TextHelpers, Searches) {
  const char* path = "Data.zip\\pack.ZIP\\x";
  EXPECT_EQ(FindLastZipInPath(path), path + 13);
  EXPECT_EQ(FindLastZipInPath(""), nullptr);
  const char* text = "Hello World";
  EXPECT_EQ(StrStrNoCase(text, "WORLD"), text + 6);
  EXPECT_EQ(StrStrNoCase(text, ""), text);
  EXPECT_EQ(StrStrNoCase(text, "xyz"), nullptr);
}

TEST(TextHelpers, PathSeparators) {
  EXPECT_STREQ(WithSlashes("maps\\level1\\a.wld").c_str(), "maps/level1/a.wld");
  EXPECT_STREQ(WithBackslashes("maps/level1\\a.wld").c_str(), "maps\\level1\\a.wld");
  EXPECT_STREQ(WithSlashes(nullptr).c_str(), "");
  EXPECT_STREQ(WithBackslashes(nullptr).c_str(), "");
  EXPECT_STREQ(FileNamePart("c:\\game/maps\\a.wld"), "a.wld");
  EXPECT_STREQ(FileNamePart("a.wld"), "a.wld");
  EXPECT_STREQ(FileNamePart("maps/"), "");
}

TEST(TextHelpers, IndentAndDoubleToText) {
  EXPECT_STREQ(IndentString(0), "");
  EXPECT_STREQ(IndentString(-3), "");
  EXPECT_STREQ(IndentString(3), "   ");
  EXPECT_EQ(strlen(IndentString(1000)), 255u);
  char buffer[16];
  EXPECT_STREQ(DoubleToText(4, buffer, 123.25), "123.");
  EXPECT_STREQ(DoubleToText(15, buffer, 1e300), "100000000000000");
}

TEST(TextHelpers, Utf8RoundTrips) {
  char out[8];
  EXPECT_EQ(Utf8EncodeChar(out, 0xE9), 2);
  EXPECT_EQ(u8(out[0]), 0xC3);
  EXPECT_EQ(u8(out[1]), 0xA9);
  EXPECT_EQ(out[2], 0);
  const char* cursor = out;
  EXPECT_EQ(Utf8DecodeChar(&cursor), 0xE9u);
  EXPECT_EQ(cursor, out + 2);
  EXPECT_EQ(Utf8DecodeChar(&cursor), 0u);
  EXPECT_EQ(cursor, out + 2);
  for (u32 cp : {0x41u, 0x7FFu, 0xE004u, 0xFFFFu, 0x1F600u}) {
    int n = Utf8EncodeChar(out, cp);
    const char* c = out;
    EXPECT_EQ(Utf8DecodeChar(&c), cp);
    EXPECT_EQ(c, out + n);
    EXPECT_EQ(Utf8FindCharStart(out + n - 1, 0), out);
  }
  const char lone[] = "\x80z";
  const char* c = lone;
  EXPECT_EQ(Utf8DecodeChar(&c), 0u);  // a lone continuation byte is one character of value bits 0
  EXPECT_EQ(c, lone + 1);
  const char cut[] = "\xE2\x82";  // truncated sequence stops at the terminator
  c = cut;
  Utf8DecodeChar(&c);
  EXPECT_EQ(c, cut + 2);
  EXPECT_EQ(Utf8FindCharStart(out + 3, 1), out + 2);  // step-back limit
}

TEST(TextHelpers, InputNodeIdFromName) {
  static const ZInputNode keys[] = {{"K_ESCAPE", 1, "Escape"}, {"K_1", 2, "1"}, {nullptr, 0, nullptr}};
  static const ZInputNode mouse[] = {{"M_LBUTTON", 0, "Mouse left"}, {nullptr, 0, nullptr}};
  ZInputNodeList lists[] = {
      {"KeysInputList", keys, 3, 0}, {"MouseInputList", mouse, 2, 3}, {nullptr, nullptr, 0, 0}};
  ZInputNodeList* saved = InputNodeLists;
  InputNodeLists = lists;
  EXPECT_EQ(InputNodeIdFromName("k_escape"), 0);
  EXPECT_EQ(InputNodeIdFromName("M_LBUTTON"), 3);
  EXPECT_EQ(InputNodeIdFromName("K_NONE"), -1);
  InputNodeLists = saved;
}
