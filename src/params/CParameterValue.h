#pragma once

#include "params/PARAMVALUE.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quenvar {

class CParameterManager;

// A parameter value: the parameter id and its typed payload, with the text forms the user sees
// and types. Every text conversion looks the parameter up in the catalogue by id and lets the
// catalogue's CParameterException pass when the id is unknown.
class CParameterValue {
 public:
  static constexpr std::size_t kArchiveSize = 12;

  CParameterValue() { value.dataType = DataType::Float; }
  CParameterValue(uint32_t id, int32_t dataType, const uint8_t payload[4] = nullptr);
  virtual ~CParameterValue() = default;

  // The text shown to the user.
  std::string ToText(const CParameterManager& catalogue) const;
  // Sets the payload from a text typed by the user (or from an old-style parameter-set file).
  // Returns false when the text could not be taken: a date, time or network address that does
  // not parse leaves the value unchanged; an enumerated text that matches no value text
  // stores -1 so that it shows as "-error-".
  bool SetFromText(const CParameterManager& catalogue, std::string_view text);
  // Sets the payload from a value of a new-style parameter-set file: "index;text" stores the
  // index; anything else is read as SetFromText reads a number, without value-text lookup.
  bool SetFromSetFileText(const CParameterManager& catalogue, std::string_view text);
  double GetAsDouble() const { return value.GetDouble(); }
  void Assign(const CParameterValue& other) { *this = other; }

  // The archive form: id, dataType, four payload bytes, each little-endian.
  std::array<uint8_t, kArchiveSize> ToArchive() const;
  static CParameterValue FromArchive(const uint8_t bytes[kArchiveSize]);

  bool operator==(const CParameterValue& other) const {
    return id == other.id && value == other.value;
  }

  uint32_t id = 0;
  PARAMVALUE value;

 private:
  bool SetFromNonEnumeratedText(std::string_view text);
  void StoreIndex(int64_t index);
};

}  // namespace quenvar
