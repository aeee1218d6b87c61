/*
 * Formats and parses numbers with a decimal comma, whatever the locale. FormatNumber splits a
 * printf format into single conversions and reads each argument with the type its length modifier
 * implies. It formats each one with vsnprintf under a thread-local "C" numeric locale and swaps
 * '.' for ',' in floating-point output only. ParseDecimal turns the comma back into '.' for
 * std::from_chars, and ParseInteger accumulates digits by hand with saturation.
 */
#include "platform/NumberFormat.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <locale.h>

namespace quenvar {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Formats under the "C" numeric locale on this thread only, so that a locale that Qt or anyone
// else selects for the process cannot change the result.
class CNumericLocale {
 public:
  CNumericLocale() {
    // Created once and shared by all threads. uselocale changes only the calling thread and
    // returns the locale it replaces, which the destructor restores. If newlocale fails, the
    // current locale stays in use.
    static locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    previous_ = cLocale ? uselocale(cLocale) : static_cast<locale_t>(nullptr);
  }
  ~CNumericLocale() {
    if (previous_) uselocale(previous_);
  }
  CNumericLocale(const CNumericLocale&) = delete;
  CNumericLocale& operator=(const CNumericLocale&) = delete;

 private:
  locale_t previous_;
};

// isFloat is an int because va_start needs a last named parameter that default promotions leave
// unchanged, and a bool is promoted. The first vsnprintf consumes args, so output of 128
// characters or more is redone from the copy into n + 1 bytes for the terminator, then trimmed to
// n.
void AppendFormatted(std::string& out, const std::string& directive, int isFloat, ...) {
  va_list args;
  va_start(args, isFloat);
  va_list copy;
  va_copy(copy, args);
  char small[128];
  const int n = std::vsnprintf(small, sizeof small, directive.c_str(), args);
  va_end(args);
  std::string piece;
  if (n >= 0 && static_cast<std::size_t>(n) < sizeof small) {
    piece.assign(small, static_cast<std::size_t>(n));
  } else if (n >= 0) {
    piece.resize(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(piece.data(), piece.size(), directive.c_str(), copy);
    piece.resize(static_cast<std::size_t>(n));
  }
  va_end(copy);
  // In floating-point output the only '.' is the decimal point: "3.14" becomes "3,14".
  if (isFloat)
    for (char& c : piece)
      if (c == '.') c = ',';
  out += piece;
}

}  // namespace

std::string FormatNumber(const char* format, ...) {
  CNumericLocale cLocale;
  std::string out;
  va_list args;
  va_start(args, format);
  const char* p = format;
  while (*p) {
    if (*p != '%') {
      out += *p++;
      continue;
    }
    if (p[1] == '%') {
      out += '%';
      p += 2;
      continue;
    }
    // Collect one conversion: flags, width, precision, length, conversion character.
    std::string directive = "%";
    ++p;
    while (*p && std::string_view("-+ #0'").find(*p) != std::string_view::npos) directive += *p++;
    // The values for '*' are read in format order and passed back ahead of the value, as vsnprintf
    // expects.
    int starArgs[2];
    int stars = 0;
    auto takeNumberOrStar = [&] {
      if (*p == '*') {
        starArgs[stars++] = va_arg(args, int);
        directive += *p++;
      } else {
        while (IsDigit(*p)) directive += *p++;
      }
    };
    takeNumberOrStar();
    if (*p == '.') {
      directive += *p++;
      takeNumberOrStar();
    }
    std::string length;
    while (*p && std::string_view("hlLqjzt").find(*p) != std::string_view::npos) length += *p++;
    directive += length;
    const char conversion = *p ? *p++ : '\0';
    // A format that ends inside a conversion stops here, and the partial directive is dropped.
    if (!conversion) break;
    directive += conversion;
    // Hand the argument to vsnprintf with its real type.
#define QUENVAR_EMIT(isFloat, type)                                                   \
  do {                                                                                \
    type value = va_arg(args, type);                                                  \
    if (stars == 0) AppendFormatted(out, directive, isFloat, value);                       \
    else if (stars == 1) AppendFormatted(out, directive, isFloat, starArgs[0], value);     \
    else AppendFormatted(out, directive, isFloat, starArgs[0], starArgs[1], value);        \
  } while (0)
    switch (conversion) {
      case 'd': case 'i': case 'u': case 'x': case 'X': case 'o': case 'c':
        // Each branch reads the promoted type: %c and the h and hh lengths read an int.
        if (length == "ll" || length == "q") QUENVAR_EMIT(false, long long);
        else if (length == "l") QUENVAR_EMIT(false, long);
        else if (length == "z") QUENVAR_EMIT(false, std::size_t);
        else if (length == "j") QUENVAR_EMIT(false, std::intmax_t);
        else if (length == "t") QUENVAR_EMIT(false, std::ptrdiff_t);
        else QUENVAR_EMIT(false, int);
        break;
      case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
        if (length == "L") QUENVAR_EMIT(true, long double);
        else QUENVAR_EMIT(true, double);
        break;
      case 's':
        QUENVAR_EMIT(false, const char*);
        break;
      case 'p':
        QUENVAR_EMIT(false, void*);
        break;
      default:
        out += directive;  // unknown conversion: shown as written, no argument consumed
        break;
    }
#undef QUENVAR_EMIT
  }
  va_end(args);
  return out;
}

// FormatFixed(7.0, -3) formats with precision 0 and gives "7"; FormatFixed(0.5, 1) gives "0,5".
std::string FormatFixed(double value, int precision) {
  if (precision < 0) precision = 0;
  if (precision > 20) precision = 20;
  return FormatNumber("%.*f", precision, value);
}

// Example: " -12,5e2x" collects "-12.5e2" and gives -1250. A '+' is dropped because
// std::from_chars rejects it. ",5" gives 0.5, while "-" alone gives 0.
double ParseDecimal(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  std::string number;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') number += '-';
    ++i;
  }
  bool digits = false;
  for (; i < text.size() && IsDigit(text[i]); ++i, digits = true) number += text[i];
  if (i < text.size() && text[i] == ',') {
    number += '.';
    for (++i; i < text.size() && IsDigit(text[i]); ++i, digits = true) number += text[i];
  }
  if (!digits) return 0.0;
  // The exponent counts only when a digit follows 'e' and its sign: "1,5e+" reads as 1.5.
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    std::string exponent = "e";
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent += text[j++];
    if (j < text.size() && IsDigit(text[j])) {
      for (; j < text.size() && IsDigit(text[j]); ++j) exponent += text[j];
      number += exponent;
    }
  }
  double value = 0.0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
  // A negative exponent is taken as underflow to a signed zero, and anything else as a signed
  // infinity: "1e400" gives infinity.
  if (result.ec == std::errc::result_out_of_range) {
    // from_chars leaves the value alone on overflow; atof gives infinity or zero.
    const bool negative = number[0] == '-';
    const bool tiny = number.find("e-") != std::string::npos;
    value = tiny ? (negative ? -0.0 : 0.0)
                 : (negative ? -std::numeric_limits<double>::infinity()
                             : std::numeric_limits<double>::infinity());
  }
  return value;
}

int64_t ParseInteger(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Accumulate as a negative number so that the minimum is reachable.
  int64_t value = 0;
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  bool overflow = false;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    const int digit = text[i] - '0';
    // Checks value * 10 - digit < kMin without overflowing. Before the last digit of
    // "-9223372036854775808", value is -922337203685477580 and the bound (kMin + 8) / 10 equals
    // it, so the step lands exactly on kMin. A final 9 would give the bound -922337203685477579,
    // and that step is refused.
    if (value < (kMin + digit) / 10) {
      overflow = true;
      continue;
    }
    value = value * 10 - digit;
  }
  if (overflow) return negative ? kMin : std::numeric_limits<int64_t>::max();
  // Only "9223372036854775808", one past the maximum, reaches kMin here; it saturates instead of
  // overflowing on negation.
  if (!negative) return value == kMin ? std::numeric_limits<int64_t>::max() : -value;
  return value;
}

// "3000000000" gives 2147483647 and "-3000000000" gives -2147483648.
int32_t ParseInt32(std::string_view text) {
  const int64_t v = ParseInteger(text);
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

}  // namespace quenvar
