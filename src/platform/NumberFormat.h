#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quenvar {

// Numbers as the program shows and reads them in both user-interface languages: with a decimal
// comma, whatever locales the machine has installed or the process has selected.

// printf-style formatting; floating-point conversions put ',' where printf puts '.'.
std::string FormatNumber(const char* format, ...) __attribute__((format(printf, 1, 2)));
// "%.Nf" with a decimal comma; precision clamped to 0..20 as the value display does.
std::string FormatFixed(double value, int precision);

// Reads the leading decimal number of a text as the C runtime's atof does under a locale with a
// decimal comma: blanks, sign, digits, ',' and digits, exponent. A '.' ends the number; a text
// without a number gives 0.
double ParseDecimal(std::string_view text);
// Reads the leading decimal integer (blanks, sign, digits); saturates at the 64-bit limits.
int64_t ParseInteger(std::string_view text);
// As ParseInteger, saturated to 32 bits (atoi).
int32_t ParseInt32(std::string_view text);

}  // namespace quenvar
