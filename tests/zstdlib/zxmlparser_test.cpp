#include "engine/zstdlib/zxmlparser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/common/lwtest.h"

namespace {

// Writes every callback it gets as one line of text.
class RecordingParser : public ZXmlParser {
 public:
  void StartElement(const char* name, const char** attributes) override {
    std::string line = std::string("<") + name;
    for (const char** a = attributes; *a; a += 2) line += std::string(" ") + a[0] + "=" + a[1];
    events.push_back(line);
  }
  void EndElement(const char* name) override { events.push_back(std::string("</") + name); }
  void CharacterData(const char* text, int length) override {
    if (!XmlIsEmptyCharData(text, length)) events.push_back("text " + std::string(text, length));
  }
  void ProcessingInstruction(const char* target, const char* data) override {
    events.push_back(std::string("?") + target + " " + data);
  }
  std::vector<std::string> events;
};

int ParseAll(ZXmlParser& parser, const std::string& text) {
  return parser.Parse(text.data(), int(text.size()), true);
}

TEST(ZXmlParser, HandlersReceiveElementsAttributesTextAndInstructions) {
  CoreEnvironment core;
  RecordingParser parser;
  ASSERT_NE(parser.GetHandle(), nullptr);
  EXPECT_EQ(ParseAll(parser,
                     "<?xml version=\"1.0\"?>\n<a x=\"1\" y='two'>\n  <b>hi &amp; bye</b>\n"
                     "<?tool run?>\n</a>"),
            1);
  std::vector<std::string> expected = {"<a x=1 y=two", "<b",  "text hi ",  "text &",
                                       "text  bye",    "</b", "?tool run", "</a"};
  EXPECT_EQ(parser.events, expected);
  EXPECT_EQ(parser.GetErrorCode(), XML_ERROR_NONE);
}

TEST(ZXmlParser, MalformedDocumentFailsWithItsLine) {
  CoreEnvironment core;
  for (const char* text : {"<a>\n<b>\n</a>", "<a>\n\n<b x=1/>\n</a>", "<a>\n<b></b>\n<c>"}) {
    RecordingParser parser;
    EXPECT_EQ(ParseAll(parser, text), 0) << text;
    EXPECT_NE(parser.GetErrorCode(), XML_ERROR_NONE) << text;
    EXPECT_EQ(parser.GetLineNumber(), 3) << text;
  }
}

TEST(ZXmlParser, LargeDocumentGrowsExpatBuffersThroughAlignedBlocks) {
  CoreEnvironment core;
  RecordingParser parser;
  std::string text = "<root";
  for (int i = 0; i < 300; ++i)
    text += " attribute" + std::to_string(i) + "=\"value" + std::to_string(i) + "\"";
  text += ">" + std::string(20000, 'z') + "</root>";
  ASSERT_EQ(ParseAll(parser, text), 1);
  ASSERT_FALSE(parser.events.empty());
  EXPECT_NE(parser.events[0].find("attribute299=value299"), std::string::npos);
  size_t textBytes = 0;
  for (const std::string& e : parser.events) {
    if (e.rfind("text ", 0) == 0) textBytes += e.size() - 5;
  }
  EXPECT_EQ(textBytes, 20000u);
}

TEST(ZXmlParser, RecreatingTheParserStartsAFreshDocument) {
  CoreEnvironment core;
  RecordingParser parser;
  EXPECT_EQ(ParseAll(parser, "<a>"), 0);
  ASSERT_TRUE(parser.CreateParser());
  parser.events.clear();
  EXPECT_EQ(ParseAll(parser, "<b/>"), 1);
  EXPECT_EQ(parser.events, (std::vector<std::string>{"<b", "</b"}));
}

TEST(ZXmlParser, ParserNotCreatedRefusesToParse) {
  ZXmlParser parser(false);
  EXPECT_EQ(parser.GetHandle(), nullptr);
  EXPECT_EQ(parser.Parse("<a/>", 4, true), 0);
  EXPECT_EQ(parser.GetLineNumber(), 0);
}

TEST(XmlHelpers, FindAttributeIsExactAndCaseSensitive) {
  const char* attributes[] = {"Name", "upper", "name", "lower", "name", "second", nullptr};
  EXPECT_STREQ(XmlFindAttribute(attributes, "name"), "lower");
  EXPECT_STREQ(XmlFindAttribute(attributes, "Name"), "upper");
  EXPECT_EQ(XmlFindAttribute(attributes, "NAME"), nullptr);
  EXPECT_EQ(XmlFindAttribute(attributes, "nam"), nullptr);
  const char* none[] = {nullptr};
  EXPECT_EQ(XmlFindAttribute(none, "name"), nullptr);
}

TEST(XmlHelpers, SkipWhitespaceAndEmptyCharData) {
  EXPECT_EQ(XmlSkipWhitespace(" \t\r\nx "), 4);
  EXPECT_EQ(XmlSkipWhitespace("x"), 0);
  EXPECT_EQ(XmlSkipWhitespace(""), 0);
  struct Case {
    const char* text;
    bool empty;
  } cases[] = {{"", true},      {"\r", true},   {"\n", true},  {"\r\n", true}, {" ", true},
               {"    ", true},  {"\t", false},  {"a", false},  {" a", false},  {"a ", false},
               {"\n\n", false}, {" \n", false}, {"\n ", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(XmlIsEmptyCharData(c.text, int(strlen(c.text))), c.empty) << '"' << c.text << '"';
  }
}

// The nested parsers write what each of them receives into one shared list, tagged with their name.
std::vector<std::string> g_nested;
int g_alive = 0;

class NamedParser : public ZXmlNestedParser {
 public:
  explicit NamedParser(const char* name) : m_name(name) { ++g_alive; }
  NamedParser(NamedParser* parent, const char* name) : ZXmlNestedParser(parent), m_name(name) { ++g_alive; }
  ~NamedParser() override { --g_alive; }
  void StartElement(const char* name, const char** attributes) override {
    g_nested.push_back(m_name + " <" + name);
    // An element with a "to" attribute hands its content to a child of that name.
    if (const char* to = XmlFindAttribute(attributes, "to")) new NamedParser(this, to);
  }
  void EndElement(const char* name) override { g_nested.push_back(m_name + " </" + name); }

 private:
  std::string m_name;
};

TEST(ZXmlNestedParser, ChildTakesTheSubTreeAndParentGetsItsEndTag) {
  CoreEnvironment core;
  g_nested.clear();
  {
    NamedParser top("top");
    const std::string text = "<root><x to=\"child\"><y/><z to=\"grandchild\"><w/></z></x><after/></root>";
    ASSERT_EQ(top.Parse(text.data(), int(text.size()), true), 1);
    EXPECT_EQ(g_alive, 1);  // the children deleted themselves on the way back
    EXPECT_EQ(top.GetDepth(), 0);
  }
  std::vector<std::string> expected = {"top <root", "top <x",        "child <y",       "child </y",
                                       "child <z",  "grandchild <w", "grandchild </w", "child </z",
                                       "top </x",   "top <after",    "top </after",    "top </root"};
  EXPECT_EQ(g_nested, expected);
  EXPECT_EQ(g_alive, 0);
  std::vector<std::string>().swap(g_nested);  // its blocks belong to this test's memory system
}

TEST(ZXmlNestedParser, DocumentBrokenInsideAChildFreesTheChildren) {
  CoreEnvironment core;
  g_nested.clear();
  {
    NamedParser top("top");
    const std::string text = "<root><x to=\"child\"><z to=\"grandchild\"><w>";
    EXPECT_EQ(top.Parse(text.data(), int(text.size()), true), 0);
    EXPECT_EQ(g_alive, 3);
  }
  EXPECT_EQ(g_alive, 0);
  std::vector<std::string>().swap(g_nested);
}

}  // namespace
