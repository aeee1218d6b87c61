/*
 * These tests cover the number helpers, which keep a decimal comma whatever the process locale.
 * FormatNumber is printf-like but swaps the radix only in floating conversions. FormatFixed clamps
 * its precision, ParseDecimal reads like atof with a comma, and ParseInteger and ParseInt32 read
 * like atol and saturate. The last test switches the process locale and resets it to "C"
 * afterwards.
 */
#include "platform/NumberFormat.h"

#include <clocale>
#include <cmath>
#include <gtest/gtest.h>

using namespace quenvar;

namespace {

TEST(NumberFormatTest, FormatsWithADecimalComma) {
  EXPECT_EQ(FormatNumber("%.2f", 12.5), "12,50");
  EXPECT_EQ(FormatNumber("%3d %s", 5, "Netzfrequenz"), "  5 Netzfrequenz");
  // Dots written in the format text stay as they are; only the radix produced by a floating
  // conversion becomes a comma.
  EXPECT_EQ(FormatNumber("%d.%d.%d.%d", 192, 168, 0, 1), "192.168.0.1");  // integers untouched
  // -0.25 is exact in binary, so "%.1f" rounds the tie to even and gives "-0,2".
  EXPECT_EQ(FormatNumber("%s=%.1f %%", "U", -0.25), "U=-0,2 %");
  EXPECT_EQ(FormatNumber("%.*f", 3, 1.5), "1,500");
  EXPECT_EQ(FormatNumber("%08X", 0x3FC00000u), "3FC00000");
  EXPECT_EQ(FormatNumber("%g", 1e-7), "1e-07");
  // %e, widths and left-justify also take the comma. 2.25 to one place rounds to "2,2".
  EXPECT_EQ(FormatNumber("%10.3e|%-6.1f|", 12345.678, 2.25), " 1,235e+04|2,2   |");
}

TEST(NumberFormatTest, FixedPrecisionIsClampedLikeTheValueDisplay) {
  // A precision below 0 is clamped to 0, and one of 25 is clamped to 20 digits: "1," then 5
  // followed by 19 zeros.
  EXPECT_EQ(FormatFixed(1.5, -2), "2");  // "%.0f" rounds half to even
  EXPECT_EQ(FormatFixed(2.5, 0), "2");
  EXPECT_EQ(FormatFixed(1.5, 25), "1," + std::string(20, '0').replace(0, 1, "5"));
}

TEST(NumberFormatTest, ParsesLikeAtofUnderADecimalComma) {
  struct Case {
    const char* text;
    double expected;
  } cases[] = {
      {"12,5", 12.5}, {"12.5", 12.0},   {"  -3,25xyz", -3.25}, {"+7", 7.0},
      {",5", 0.5},    {"abc", 0.0},     {"", 0.0},             {"1,5e3", 1500.0},
      {"2e", 2.0},    {"-", 0.0},       {"1e400", HUGE_VAL},   {"1,0E-2", 0.01},
  };
  // A dot ends the number, so "12.5" gives 12. An exponent after a comma mantissa is honoured,
  // "2e" ignores the bare e, and overflow gives HUGE_VAL.
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(ParseDecimal(c.text), c.expected) << c.text;
}

TEST(NumberFormatTest, ParsesIntegersLikeAtol) {
  EXPECT_EQ(ParseInteger(" 70000 Hz"), 70000);
  EXPECT_EQ(ParseInteger("-1"), -1);
  EXPECT_EQ(ParseInteger("12,9"), 12);
  EXPECT_EQ(ParseInteger("x1"), 0);
  // Values beyond int64 saturate at the nearest limit, and ParseInt32 saturates at INT32_MAX in
  // the same way.
  EXPECT_EQ(ParseInteger("99999999999999999999"), INT64_MAX);
  EXPECT_EQ(ParseInteger("-99999999999999999999"), INT64_MIN);
  EXPECT_EQ(ParseInteger("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(ParseInt32("3000000000"), INT32_MAX);
}

// Whatever locale the process selects (Qt selects the user's), numbers keep the comma.
TEST(NumberFormatTest, ProcessLocaleDoesNotMatter) {
  for (const char* name : {"de_DE.UTF-8", "en_US.UTF-8", "C.UTF-8"}) {
    // Locales the system lacks are skipped rather than failed.
    if (!std::setlocale(LC_ALL, name)) continue;
    EXPECT_EQ(FormatNumber("%.1f", 0.5), "0,5") << name;
    EXPECT_DOUBLE_EQ(ParseDecimal("0,5"), 0.5) << name;
  }
  // Resetting to "C" keeps this test's last locale from reaching later tests.
  std::setlocale(LC_ALL, "C");
}

}  // namespace
