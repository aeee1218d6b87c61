/*
 * These tests cover the calendar functions: conversion between second counts and calendar fields,
 * parsing of date and time-of-day text, and conversion between instants and local time. Each test
 * walks a table of inputs through the free functions and checks the results by formatting them.
 * The local-time cases set the zone through ScopedTimeZone for one loop pass at a time.
 */
#include "platform/CalendarTime.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace quenvar;
using quenvar::test::ScopedTimeZone;

namespace {

TEST(CalendarTimeTest, CalendarArithmeticRoundTrips) {
  // The inputs include -1 and the largest unsigned 32-bit count, so the round trip must hold for
  // negative counts and for counts beyond 32-bit signed range.
  for (int64_t s : {int64_t{0}, int64_t{951782400} /* 2000-02-29 */, int64_t{4294967295},
                    int64_t{-1}, int64_t{86399}}) {
    EXPECT_EQ(SecondsFromCalendar(CalendarFromSeconds(s)), s) << s;
  }
  const CalendarTime t = CalendarFromSeconds(4294967295);
  EXPECT_EQ(FormatCalendar("%Y-%m-%d %H:%M:%S", t), "2106-02-07 06:28:15");
  // Weekdays count from 0 for Sunday, so Thursday is 4.
  EXPECT_EQ(CalendarFromSeconds(0).weekday, 4);  // Thursday
}

TEST(CalendarTimeTest, ParsesTheUsualDateForms) {
  struct Case {
    const char* text;
    const char* expected;  // nullptr: rejected
  } cases[] = {
      {"2024-03-01 12:34:56", "2024-03-01 12:34:56"},
      {"2024-03-01T12:34", "2024-03-01 12:34:00"},
      {" 01.03.2024 08:00:05 ", "2024-03-01 08:00:05"},
      {"3/1/2024", "2024-03-01 00:00:00"},
      {"2024-02-29", "2024-02-29 00:00:00"},
      {"2023-02-29", nullptr},
      {"2024-13-01", nullptr},
      {"2024-03-01 24:00", nullptr},
      {"01.03.24", nullptr},
      {"12:00", nullptr},
      {"yesterday", nullptr},
      {"", nullptr},
      {"2024-03-01 12:00 junk", nullptr},
  };
  // Rejected inputs are impossible dates (February 29 in a non-leap year, month 13, hour 24), a
  // two-digit year, a time alone, words, empty text and trailing text. Accepted forms are ISO
  // dates with a space or T, day-first dotted dates with surrounding blanks, and month-first slash
  // dates. A missing seconds field or a missing time reads as zero.
  for (const Case& c : cases) {
    const auto parsed = ParseDateTime(c.text);
    if (!c.expected) {
      EXPECT_FALSE(parsed) << c.text;
      continue;
    }
    ASSERT_TRUE(parsed) << c.text;
    EXPECT_EQ(FormatCalendar("%Y-%m-%d %H:%M:%S", *parsed), c.expected);
  }
  // ParseTimeOfDay gives seconds since midnight, for example "07:05" gives 7*3600+5*60 = 25500. A
  // full date-time yields just its time part, while a lone number or minute 60 gives no value.
  EXPECT_EQ(ParseTimeOfDay("07:05"), 7 * 3600 + 5 * 60);
  EXPECT_EQ(ParseTimeOfDay("23:59:59"), 86399);
  EXPECT_EQ(ParseTimeOfDay("2024-03-01 07:05:09"), 7 * 3600 + 5 * 60 + 9);
  EXPECT_FALSE(ParseTimeOfDay("7"));
  EXPECT_FALSE(ParseTimeOfDay("12:60"));
}

TEST(CalendarTimeTest, LocalTimeFollowsTz) {
  struct Case {
    const char* zone;
    int64_t instant;
    const char* expected;
  } cases[] = {
      {"UTC0", 0, "1970-01-01 00:00:00"},
      {"EST5EDT,M3.2.0,M11.1.0", 3600 * 6, "1970-01-01 01:00:00"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1719835200, "2024-07-01 14:00:00"},  // summer time
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1704110400, "2024-01-01 13:00:00"},
  };
  for (const Case& c : cases) {
    // The zone applies only while this loop pass runs. For the EST case, instant 21600 (6 h) minus
    // 5 h gives 01:00. The CET summer case adds 2 h, the winter case 1 h.
    ScopedTimeZone zone(c.zone);
    const auto local = LocalFromInstant(c.instant);
    ASSERT_TRUE(local) << c.zone;
    EXPECT_EQ(FormatCalendar("%Y-%m-%d %X", *local), c.expected) << c.zone;
    // InstantFromLocal must invert LocalFromInstant exactly for every case.
    EXPECT_EQ(InstantFromLocal(*local), c.instant) << c.zone;
  }
  // An instant of -1 gives no local time.
  EXPECT_FALSE(LocalFromInstant(-1));
}

}  // namespace
