/*
 * Translates access words to codes and back, and tells which codes allow reading or writing. It
 * also looks up a parameter's value texts by index, or by text compared without regard to case.
 * That comparison folds both strings with Fold and compares the results.
 */
#include "params/CParameterDescription.h"

namespace quenvar {

namespace AccessType {

int32_t FromWord(std::string_view word) {
  if (word == "ro") return ReadOnly;
  if (word == "rw") return ReadWrite;
  if (word == "const") return Constant;
  if (word == "wo") return WriteOnly;
  return Unknown;
}

const char* ToWord(int32_t code) {
  switch (code) {
    case ReadOnly: return "ro";
    case ReadWrite: return "rw";
    case Constant: return "const";
    case WriteOnly: return "wo";
    default: return "?";
  }
}

bool AllowsRead(int32_t code) { return code == ReadOnly || code == ReadWrite || code == Constant; }
bool AllowsWrite(int32_t code) { return code == ReadWrite || code == WriteOnly; }

}  // namespace AccessType

namespace {

// Folds ASCII letters and the UTF-8 encoded German umlauts (Ä Ö Ü -> ä ö ü) to lower case.
std::string Fold(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 'A' && c <= 'Z') {
      out += static_cast<char>(c - 'A' + 'a');
    } else if (c == 0xC3 && i + 1 < s.size()) {
      unsigned char next = static_cast<unsigned char>(s[i + 1]);
      // In UTF-8, the capitals from 0xC3 0x80 to 0xC3 0x9E have their small forms 0x20 higher.
      // 0x97, the multiplication sign, has none and stays. Example: Ä is C3 84 and becomes C3 A4,
      // ä.
      if (next >= 0x80 && next <= 0x9E && next != 0x97) next = static_cast<unsigned char>(next + 0x20);
      out += static_cast<char>(c);
      out += static_cast<char>(next);
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  // Fold keeps the byte count, so strings of different sizes can never match.
  if (a.size() != b.size()) return false;
  return Fold(a) == Fold(b);
}

int CParameterDescription::FindValueText(std::string_view text) const {
  for (std::size_t i = 0; i < valueTexts.size(); ++i)
    if (EqualsIgnoringCase(valueTexts[i], text)) return static_cast<int>(i);
  return -1;
}

std::string CParameterDescription::GetValueText(int64_t index) const {
  if (index < 0 || index >= static_cast<int64_t>(valueTexts.size())) return "-error-";
  return valueTexts[static_cast<std::size_t>(index)];
}

}  // namespace quenvar
