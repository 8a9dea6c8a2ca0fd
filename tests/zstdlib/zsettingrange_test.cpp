// The one place where a typed or stored number becomes a setting's value: what it takes, what it
// refuses (said, the value kept) and what it holds to a range's end.
#include "engine/zstdlib/zsettingrange.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/zstdlib/ztypes.h"
#include "tests/common/lwtest.h"

namespace {

// Refuses a number outside 0 to 100 and leaves the setting alone.
constexpr ZSettingRange Percent{0.0, 100.0};
// Moves a number outside the range to the nearer end and reports it as taken, with a warning.
constexpr ZSettingRange HeldPercent{0.0, 100.0, ZSettingRange::Held};

// One text with the range it is read against and the outcome expected in the return value, the
// setting and the log.
struct TextCase {
  const char* name;
  const char* text;
  ZSettingRange range;
  bool taken;
  double value;      // the setting's value afterwards (it starts at 7)
  const char* said;  // a line the log holds, or null for none
};

class SettingTextTest : public ::testing::TestWithParam<TextCase> {
 protected:
  CoreEnvironment env;
  LogCapture log;
};

TEST_P(SettingTextTest, IsTakenOnlyAsAFiniteNumberWithinTheRange) {
  const TextCase& c = GetParam();
  // No accepted text yields 7, so a refused text that still wrote to the setting would show.
  double value = 7.0;
  EXPECT_EQ(ReadSetting("v", c.text, c.range, &value), c.taken);
  EXPECT_EQ(value, c.value);
  if (c.said) {
    EXPECT_TRUE(log.Contains(c.said)) << log.text();
  } else {
    // A number taken as it stands logs neither the refusal, "v needs", nor the warning for a held
    // value, "v takes".
    EXPECT_FALSE(log.Contains("v needs") || log.Contains("v takes")) << log.text();
  }
}

// Stops at the opening quote, so one prefix serves many refused texts.
const char RefusedPercent[] = "ERROR: v needs a finite number from 0 to 100: '";

// Texts that are no plain decimal number are refused whole: "12abc" does not count as 12, nor
// "1,5" as 1. "1e999" is too large for a double and is refused like "inf". Holding needs a nearer
// end, which nan lacks, so it is refused even there. Each name becomes part of a test's name and
// must be unique.
INSTANTIATE_TEST_SUITE_P(
    Texts, SettingTextTest,
    ::testing::Values(TextCase{"Plain", "42.5", Percent, true, 42.5, nullptr},
                      TextCase{"BlanksAndPlus", " \t+3 ", Percent, true, 3.0, nullptr},
                      TextCase{"Ends", "100", Percent, true, 100.0, nullptr},
                      TextCase{"Exponent", "1e2", Percent, true, 100.0, nullptr},
                      TextCase{"Nan", "nan", Percent, false, 7.0,
                               "ERROR: v needs a finite number from 0 to 100: 'nan'; it stays 7"},
                      TextCase{"Inf", "inf", Percent, false, 7.0, RefusedPercent},
                      TextCase{"MinusInf", "-inf", Percent, false, 7.0, RefusedPercent},
                      TextCase{"BeyondADouble", "1e999", Percent, false, 7.0, RefusedPercent},
                      TextCase{"Huge", "1e11", Percent, false, 7.0, "'1e11'; it stays 7"},
                      TextCase{"Below", "-0.5", Percent, false, 7.0, RefusedPercent},
                      TextCase{"Empty", "", Percent, false, 7.0, "from 0 to 100: ''"},
                      TextCase{"Word", "abc", Percent, false, 7.0, RefusedPercent},
                      TextCase{"NumberAndMore", "12abc", Percent, false, 7.0, RefusedPercent},
                      TextCase{"Hexadecimal", "0x10", Percent, false, 7.0, RefusedPercent},
                      TextCase{"Comma", "1,5", Percent, false, 7.0, RefusedPercent},
                      TextCase{"HeldAbove", "150", HeldPercent, true, 100.0,
                               "WARNING: v takes a number from 0 to 100: '150' is held to 100"},
                      TextCase{"HeldBelow", "-1e11", HeldPercent, true, 0.0, "'-1e11' is held to 0"},
                      TextCase{"HeldNan", "nan", HeldPercent, false, 7.0, RefusedPercent}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

class SettingTypeTest : public ::testing::Test {
 protected:
  CoreEnvironment env;
  LogCapture log;
};

// The range never reaches beyond what the setting's type holds, so its conversion is defined.
TEST_F(SettingTypeTest, TheRangeIsNarrowedToTheType) {
  s32 whole = 5;
  EXPECT_TRUE(ReadSetting("w", "-2147483648", AnyNumberRange, &whole));
  // Written as a subtraction because 2147483648 does not fit an int before the minus sign is
  // applied.
  EXPECT_EQ(whole, -2147483647 - 1);
  EXPECT_TRUE(ReadSetting("w", "2.9", AnyNumberRange, &whole));
  EXPECT_EQ(whole, 2) << "the whole part";
  // The limit is applied before the fraction is dropped: 2147483647.5 is refused although its
  // whole part would fit.
  for (const char* text : {"-2147483649", "4294967296", "2147483647.5", "1e11"})
    EXPECT_FALSE(ReadSetting("w", text, AnyNumberRange, &whole)) << text;
  EXPECT_EQ(whole, 2);
  EXPECT_TRUE(log.Contains("ERROR: w needs a finite number from -2147483648 to 2147483647: '4294967296'"));

  u8 flag = 1;
  // 256 is one more than a u8 holds; a plain conversion would wrap it to 0.
  EXPECT_FALSE(ReadSetting("f", "256", AnyNumberRange, &flag));
  EXPECT_FALSE(ReadSetting("f", "-1", SwitchRange, &flag));
  EXPECT_EQ(flag, 1);

  float f = 1.0f;
  // 1e39 is finite as a double but above the largest float, about 3.4e38.
  EXPECT_FALSE(ReadSetting("g", "1e39", AnyNumberRange, &f)) << "beyond the largest float";
  EXPECT_TRUE(ReadSetting("g", "-3e38", AnyNumberRange, &f));
  EXPECT_EQ(f, -3e38f);

  s32 held = 0;
  // 1e300 lies inside the range as given. The type narrows the upper end to 2147483647 first, and
  // the number is then held to that.
  EXPECT_TRUE(ReadSetting("h", "1e300", ZSettingRange{0.0, 1e300, ZSettingRange::Held}, &held));
  EXPECT_EQ(held, 2147483647) << "held to the end the type holds";
}

TEST(SettingBlank, OnlyBlanksOrNoTextAreBlank) {
  EXPECT_TRUE(IsBlankSetting(nullptr));
  EXPECT_TRUE(IsBlankSetting(""));
  EXPECT_TRUE(IsBlankSetting(" \t\r\n"));
  // One character that is no blank is enough, even when the number it spells is 0.
  EXPECT_FALSE(IsBlankSetting(" 0"));
}

}  // namespace
