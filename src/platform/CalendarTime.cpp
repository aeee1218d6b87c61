/*
 * Converts between seconds counts and calendar fields using pure proleptic Gregorian arithmetic,
 * and between UTC instants and the host's local time using the C library. It also formats and
 * parses the date and time texts users see. CalendarFromSeconds and SecondsFromCalendar are
 * inverses over valid fields, and ParseDateTime uses that round trip to fill in weekday and year
 * day. The local-time conversions call tzset first, so a changed TZ takes effect on each call.
 */
#include "platform/CalendarTime.h"

#include <cerrno>
#include <ctime>

namespace quenvar {
namespace {

// Days from 1970-01-01 to the given civil date (Howard Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Counting years from March puts the leap day at the end of the year, so the day of year below
  // needs no leap test; January and February count as part of the previous year.
  y -= m <= 2;
  // Eras are 400-year cycles of 146097 days; subtracting 399 makes the division round down for
  // negative years.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For the first day of 1970: y becomes 1969, era 4, yoe 369, doy 306 and doe 135080, and 4 *
  // 146097 + 135080 equals 719468, so the result is 0.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must already lie in 1..12 because it indexes the table; IsValidCalendarTime checks
  // the month before calling this.
  return month == 2 && IsLeap(year) ? 29 : days[month - 1];
}

CalendarTime FromTm(const std::tm& tm) {
  CalendarTime t;
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec;
  t.weekday = tm.tm_wday;
  t.yearDay = tm.tm_yday;
  t.daylightSaving = tm.tm_isdst > 0;
  return t;
}

std::tm ToTm(const CalendarTime& t) {
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  tm.tm_wday = t.weekday;
  tm.tm_yday = t.yearDay;
  tm.tm_isdst = t.daylightSaving ? 1 : 0;
  return tm;
}

// Reads 1 to `maxDigits` digits at `pos`.
bool ReadNumber(std::string_view s, std::size_t& pos, int maxDigits, int& value) {
  int digits = 0;
  value = 0;
  // Reading stops at maxDigits even if more digits follow: with maxDigits 4, "12345" yields 1234
  // and leaves pos on the 5, which the caller's next check then rejects.
  while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9' && digits < maxDigits) {
    value = value * 10 + (s[pos++] - '0');
    ++digits;
  }
  return digits > 0;
}

bool ReadClock(std::string_view s, std::size_t& pos, int& h, int& m, int& sec) {
  sec = 0;
  if (!ReadNumber(s, pos, 2, h) || pos >= s.size() || s[pos] != ':') return false;
  ++pos;
  if (!ReadNumber(s, pos, 2, m)) return false;
  // Seconds are optional: "HH:MM" leaves sec at the 0 set above.
  if (pos < s.size() && s[pos] == ':') {
    ++pos;
    if (!ReadNumber(s, pos, 2, sec)) return false;
  }
  // Ranges are checked only here, after all digits are read; one-digit fields such as "7:5" are
  // accepted.
  return h < 24 && m < 60 && sec < 60;
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  // Only the end trims CR and LF, so a pasted line that still has its line ending parses.
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

}  // namespace

CalendarTime CalendarFromSeconds(int64_t seconds) {
  // Division truncates toward zero, so a negative remainder is moved into the previous day: -1
  // gives days -1 and rest 86399, the last second of the day before the epoch.
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  // civil_from_days
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // mp counts months from March (0 is March); the month is mapped back to 1..12 below, and January
  // and February then move into the following year.
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  CalendarTime t;
  t.year = static_cast<int>(y + (m <= 2));
  t.month = static_cast<int>(m);
  t.day = static_cast<int>(d);
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest / 60 % 60);
  t.second = static_cast<int>(rest % 60);
  // days % 7 is negative before the epoch, and adding 11 keeps the sum positive: days 0 gives 4
  // and days -1 gives 3.
  t.weekday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  // yearDay counts from 0 on the first of January of the resulting year.
  t.yearDay = static_cast<int>(days - DaysFromCivil(t.year, 1, 1));
  return t;
}

// weekday, yearDay and daylightSaving are ignored; the result uses the same clock as the fields,
// with no zone applied.
int64_t SecondsFromCalendar(const CalendarTime& t) {
  return DaysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day)) *
             86400 +
         t.hour * 3600 + t.minute * 60 + t.second;
}

bool IsValidCalendarTime(const CalendarTime& t) {
  // The && chain checks the month before DaysInMonth indexes its table with it.
  return t.year >= 1 && t.year <= 9999 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
         t.day <= DaysInMonth(t.year, t.month) && t.hour >= 0 && t.hour < 24 && t.minute >= 0 &&
         t.minute < 60 && t.second >= 0 && t.second < 60;
}

std::optional<CalendarTime> LocalFromInstant(int64_t seconds) {
  if (seconds < 0 || seconds > 253402300799) return std::nullopt;
  // localtime_r is not required to read TZ itself, so tzset here makes a changed TZ take effect.
  tzset();
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  if (!localtime_r(&t, &tm)) return std::nullopt;
  return FromTm(tm);
}

std::optional<int64_t> InstantFromLocal(const CalendarTime& local) {
  tzset();
  std::tm tm = ToTm(local);
  // -1 lets mktime decide daylight saving from the zone's rules instead of using the stored flag;
  // mktime also ignores the weekday and year day.
  tm.tm_isdst = -1;
  // errno is cleared so that, after the call, a -1 result can be told apart from a failure by
  // errno.
  errno = 0;
  const std::time_t t = std::mktime(&tm);
  // -1 is also a valid instant (one second before the epoch): tell them apart by the fields.
  if (t == static_cast<std::time_t>(-1) && errno != 0) return std::nullopt;
  return static_cast<int64_t>(t);
}

int64_t CurrentInstant() { return static_cast<int64_t>(std::time(nullptr)); }

std::string FormatCalendar(std::string_view format, const CalendarTime& time) {
  std::string fixed;
  for (std::size_t i = 0; i < format.size(); ++i) {
    // A pair that starts with '%' is copied or rewritten as a unit, so "%%X" stays a literal
    // percent sign followed by X; a lone trailing '%' is copied as it is.
    if (format[i] == '%' && i + 1 < format.size()) {
      if (format[i + 1] == 'X') {
        fixed += "%H:%M:%S";
      } else {
        fixed += format[i];
        fixed += format[i + 1];
      }
      ++i;
    } else {
      fixed += format[i];
    }
  }
  const std::tm tm = ToTm(time);
  char buffer[256];
  // strftime returns 0 when the result and its terminator do not fit in 256 bytes, so such a
  // result comes out as an empty string.
  const std::size_t n = std::strftime(buffer, sizeof buffer, fixed.c_str(), &tm);
  return std::string(buffer, n);
}

std::optional<CalendarTime> ParseDateTime(std::string_view text) {
  const std::string_view s = TrimBlanks(text);
  std::size_t pos = 0;
  int a, b, c;
  CalendarTime t;
  if (!ReadNumber(s, pos, 4, a) || pos >= s.size()) return std::nullopt;
  // The text is trimmed and pos starts at 0, so pos here equals the number of digits in the first
  // field.
  const std::size_t firstDigits = pos;
  const char separator = s[pos++];
  if (separator != '-' && separator != '.' && separator != '/') return std::nullopt;
  // The second separator must match the first, so mixed forms such as "a-b.c" are refused.
  if (!ReadNumber(s, pos, 2, b) || pos >= s.size() || s[pos++] != separator) return std::nullopt;
  const std::size_t yearStart = pos;
  if (!ReadNumber(s, pos, 4, c)) return std::nullopt;
  if (separator == '-') {  // YYYY-MM-DD
    // The dashed form needs exactly four year digits in front; the dotted and slashed forms need
    // four year digits at the end.
    if (firstDigits != 4) return std::nullopt;
    t.year = a, t.month = b, t.day = c;
  } else {
    if (pos - yearStart != 4) return std::nullopt;  // a two-digit year is ambiguous
    if (separator == '.')
      t.day = a, t.month = b, t.year = c;  // DD.MM.YYYY
    else
      t.month = a, t.day = b, t.year = c;  // MM/DD/YYYY
  }
  if (pos < s.size()) {
    if (s[pos] != ' ' && s[pos] != 'T') return std::nullopt;
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == 'T')) ++pos;
    if (!ReadClock(s, pos, t.hour, t.minute, t.second) || pos != s.size()) return std::nullopt;
  }
  // Day-of-month limits are checked only here, so day 31 in a 30-day month is refused after
  // parsing.
  if (!IsValidCalendarTime(t)) return std::nullopt;
  // The round trip through seconds fills weekday and yearDay, which parsing leaves at their
  // defaults.
  const CalendarTime normalised = CalendarFromSeconds(SecondsFromCalendar(t));
  t.weekday = normalised.weekday;
  t.yearDay = normalised.yearDay;
  return t;
}

std::optional<int32_t> ParseTimeOfDay(std::string_view text) {
  // A full date and time (as the "PC time" button gives it) counts by its time of day.
  if (const auto dateTime = ParseDateTime(text))
    return dateTime->hour * 3600 + dateTime->minute * 60 + dateTime->second;
  const std::string_view s = TrimBlanks(text);
  std::size_t pos = 0;
  int h, m, sec;
  // The clock must cover the whole trimmed text; any trailing character makes the parse fail.
  if (!ReadClock(s, pos, h, m, sec) || pos != s.size()) return std::nullopt;
  return h * 3600 + m * 60 + sec;
}

}  // namespace quenvar
