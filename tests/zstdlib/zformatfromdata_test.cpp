// The checked formatter for texts from data: conversions that match the arguments format, anything
// else leaves the text as it stands, and the output never passes its buffer.
#include "engine/zstdlib/zformatfromdata.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One format with its arguments, the text it must produce and the formatter's return value, which
// is false when the text was left as it stood.
struct FormatCase {
  const char* format;
  std::vector<ZFormatArg> args;
  const char* expected;
  bool formatted;
};

// Formats into a buffer of the given size with one extra '#' behind it, which must still be there
// afterwards. The switch is needed because the arguments are passed as a braced list, whose length
// is fixed where it is written; cases may hold two arguments at most.
std::string Format(const char* format, const std::vector<ZFormatArg>& args, size_t size, bool* formatted) {
  std::vector<char> out(size + 1, '#');
  bool result = false;
  switch (args.size()) {
    case 0:
      result = ZFormatFromData(out.data(), size, format, {});
      break;
    case 1:
      result = ZFormatFromData(out.data(), size, format, {args[0]});
      break;
    default:
      result = ZFormatFromData(out.data(), size, format, {args[0], args[1]});
      break;
  }
  if (formatted) *formatted = result;
  EXPECT_EQ(out[size], '#') << "written past the buffer";
  // With size 0 there is no room even for a terminator, so the buffer is not read as text.
  return size ? std::string(out.data()) : std::string();
}

class FormatFromDataTest : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatFromDataTest, MatchingConversionsFormatAndAnythingElseShowsTheTextAsItStands) {
  bool formatted = false;
  EXPECT_EQ(Format(GetParam().format, GetParam().args, 64, &formatted), GetParam().expected);
  EXPECT_EQ(formatted, GetParam().formatted);
}

// In "%05.1f%%", 2.25 lies exactly between two roundings and goes to the even digit, 2.2, which
// zeros pad to five columns; "%%" takes no argument. "%ld" accepts a 32-bit value.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatFromDataTest,
    testing::Values(FormatCase{"+%d points", {s32(10)}, "+10 points", true},
                    FormatCase{"%05.1f%%", {2.25}, "002.2%", true},
                    FormatCase{"%-4s|%x", {"ab", u32(255)}, "ab  |ff", true},
                    FormatCase{"%ld left", {s32(-3)}, "-3 left", true},
                    FormatCase{"no conversion", {}, "no conversion", true},
                    // Kind, count and unchecked conversions leave the text alone.
                    FormatCase{"%s points", {s32(10)}, "%s points", false},
                    FormatCase{"%d and %d", {s32(1)}, "%d and %d", false},
                    FormatCase{"plain", {s32(1)}, "plain", false},
                    FormatCase{"%n%d", {s32(1)}, "%n%d", false}, FormatCase{"%*d", {s32(1)}, "%*d", false},
                    FormatCase{"%1$d", {s32(1)}, "%1$d", false}, FormatCase{"%#d", {s32(1)}, "%#d", false},
                    FormatCase{"%0s", {"a"}, "%0s", false}, FormatCase{"%1000d", {s32(1)}, "%1000d", false},
                    FormatCase{"trailing %", {}, "trailing %", false}));

TEST(FormatFromDataBoundsTest, TheOutputIsCutToItsBufferEitherWay) {
  // Eight bytes hold seven characters and the terminator. The mismatched format on the next line
  // is copied unformatted but cut at the same place.
  EXPECT_EQ(Format("+%d charisma points", {s32(10)}, 8, nullptr), "+10 cha");
  EXPECT_EQ(Format("%s charisma points", {s32(10)}, 8, nullptr), "%s char");
  // The full result is 998 spaces and then the 7, so a buffer of 4 gets three spaces.
  EXPECT_EQ(Format("%999d", {s32(7)}, 4, nullptr), "   ");
  const std::string longText(5000, 'x');
  EXPECT_EQ(Format("<%s>", {longText.c_str()}, 6, nullptr), "<xxxx");
  // A long conversion is whole where the buffer has room for it.
  EXPECT_EQ(Format("%.999f", {1e300}, 2000, nullptr).size(), 301u + 1u + 999u);
  // Starts as true, so the false below must come from the call.
  bool formatted = true;
  EXPECT_EQ(Format("%d", {s32(1)}, 0, &formatted), "");
  EXPECT_FALSE(formatted);
}

}  // namespace
