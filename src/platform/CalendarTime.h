#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quenvar {

// A calendar date and time of day without time zone.
struct CalendarTime {
  int year = 1970;
  int month = 1;   // 1..12
  int day = 1;     // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int weekday = 4;  // 0 = Sunday; filled in by the conversions
  int yearDay = 0;  // 0..365
  bool daylightSaving = false;

  bool operator==(const CalendarTime&) const = default;
};

// Pure calendar arithmetic in the proleptic Gregorian calendar: seconds since
// 1970-01-01 00:00:00 of the same clock, no time zone involved.
CalendarTime CalendarFromSeconds(int64_t seconds);
int64_t SecondsFromCalendar(const CalendarTime& time);
bool IsValidCalendarTime(const CalendarTime& time);

// The host's local time, honouring TZ (re-read on every call).
// nullopt for instants before 1970-01-01 00:00:00 UTC and past the year 9999.
std::optional<CalendarTime> LocalFromInstant(int64_t secondsSinceEpochUtc);
// Normalises and converts local calendar fields (daylight saving decided by the rules of the
// zone) to seconds since the epoch; nullopt when the runtime cannot represent it.
std::optional<int64_t> InstantFromLocal(const CalendarTime& local);
int64_t CurrentInstant();

// strftime with "%X" fixed to "%H:%M:%S" whatever the locale says.
std::string FormatCalendar(std::string_view format, const CalendarTime& time);

// Date and time as users type them: "YYYY-MM-DD", "DD.MM.YYYY" or "MM/DD/YYYY", optionally
// followed by (blank or 'T') "HH:MM" or "HH:MM:SS". Blanks around are ignored.
std::optional<CalendarTime> ParseDateTime(std::string_view text);
// A time of day: "HH:MM" or "HH:MM:SS", or a date and time as ParseDateTime reads it, whose
// date is then ignored. Returns seconds since midnight.
std::optional<int32_t> ParseTimeOfDay(std::string_view text);

}  // namespace quenvar
