#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quenvar {

// Access codes of the catalogue's access words.
namespace AccessType {
inline constexpr int32_t ReadOnly = 0;   // "ro"
inline constexpr int32_t ReadWrite = 1;  // "rw"
inline constexpr int32_t Constant = 2;   // "const"
inline constexpr int32_t WriteOnly = 3;  // "wo"
// A word the catalogue does not know: such a parameter is neither read nor written.
inline constexpr int32_t Unknown = -1;

// Exact, case-sensitive match of the four words; anything else is Unknown.
int32_t FromWord(std::string_view word);
// The word of a code, or "?" for Unknown and any other code.
const char* ToWord(int32_t code);
bool AllowsRead(int32_t code);
bool AllowsWrite(int32_t code);
}  // namespace AccessType

// One parameter of the catalogue. A plain value type, copied freely.
class CParameterDescription {
 public:
  virtual ~CParameterDescription() = default;

  int GetNrOfValues() const { return static_cast<int>(valueTexts.size()); }
  // Index of the first value text equal to `text` without regard to case, or -1.
  int FindValueText(std::string_view text) const;
  // The value text at `index`, or "-error-" outside the texts.
  std::string GetValueText(int64_t index) const;
  bool HasValueTexts() const { return !valueTexts.empty(); }
  void Assign(const CParameterDescription& other) { *this = other; }

  int32_t accessType = AccessType::ReadOnly;
  int32_t dataType = 8;
  std::string helpText;
  uint32_t modbusAddress = 0;
  std::string name;
  uint32_t id = 0;
  std::string unit;
  float minimum = 0.0f;
  float maximum = 0.0f;
  int32_t precision = 0;  // signed: the display treats 0 and below alike
  std::vector<std::string> valueTexts;
};

// Compares without regard to case: ASCII letters and the German umlauts.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace quenvar
