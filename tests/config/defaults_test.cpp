// The stored defaults: reading seven integers in every separator style, the
// clear errors for anything else, and the exact written line.
#include <gtest/gtest.h>

#include "config/defaults.h"

namespace vq {
namespace {

TEST(DefaultsFormatTest, ReadsSevenIntegersSeparatedByBlanksCommasOrLineEnds) {
  const struct {
    const char* text;
    TestOptions options;
  } cases[] = {
      {" 1  1  1  1  1  0  0 \r\n", {1, 1, 1, 1, 1, 0, 0}},
      {"2,3,0,1,0,0,1", {2, 3, 0, 1, 0, 0, 1}},
      {"1\n2\n1\n1\n1\n0\n0\n", {1, 2, 1, 1, 1, 0, 0}},
      {"1, 3 ,1\r\n0 0\t1 1 and more", {1, 3, 1, 0, 0, 1, 1}},
      {"-1 +2 3 -32768 32767 0 0", {-1, 2, 3, -32768, 32767, 0, 0}},
  };
  for (const auto& c : cases) {
    const DefaultsParse parsed = ParseDefaults(c.text);
    EXPECT_EQ(parsed.error, "") << c.text;
    EXPECT_EQ(parsed.options, c.options) << c.text;
  }
}

TEST(DefaultsFormatTest, ReportsWhatIsWrong) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "holds 0 of the 7 values"},
      {"1 1 1 1 1 0", "holds 6 of the 7 values"},
      {"1 1 x 1 1 0 0", "value 3 is not a whole number"},
      {"1 1 1.5 1 1 0 0", "value 3 is not a whole number"},
      {"1,,1 1 1 0 0", "value 2 is not a whole number"},
      {"1 1 1 1 1 0 40000", "value 7 is out of range"},
      {"99999999999999999999 1 1 1 1 0 0", "value 1 is out of range"},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseDefaults(c.text).error, c.error) << c.text;
}

TEST(DefaultsFormatTest, WritesOneLineOfSignedValuesEachFollowedByABlank) {
  EXPECT_EQ(FormatDefaults(TestOptions{}), " 1  1  1  1  1  0  0 \r\n");
  EXPECT_EQ(FormatDefaults(TestOptions{}).size(), 23u);
  EXPECT_EQ(FormatDefaults(TestOptions{2, 3, 0, 0, 1, 0, -5}), " 2  3  0  0  1  0 -5 \r\n");
  const TestOptions odd{12, 3, 0, 1, 1, 0, 1};
  EXPECT_EQ(ParseDefaults(FormatDefaults(odd)).options, odd);
}

}  // namespace
}  // namespace vq
