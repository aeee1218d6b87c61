/*
 * Converts a parameter value between its payload and the texts the user sees and types, and to and
 * from the twelve-byte archive form. ToText, SetFromText and SetFromSetFileText first look the id
 * up in the catalogue, so an unknown id throws before the payload is touched. Enumerated
 * parameters go through the description's value texts. All others go through
 * SetFromNonEnumeratedText, which switches on the data type. StoreIndex and the PARAMVALUE setters
 * then write the four payload bytes according to the payload kind of the data type.
 */
#include "params/CParameterValue.h"

#include "params/CDeviceTexts.h"
#include "params/CParameterManager.h"
#include "platform/CalendarTime.h"
#include "platform/NumberFormat.h"

#include <cstring>
#include <limits>

namespace quenvar {
namespace {

constexpr const char* kInvalidDateTime = "Invalid DateTime";

// These ids are shown and entered as dotted addresses instead of plain integers.
bool IsNetworkAddressId(uint32_t id) { return id == 240 || id == 242 || id == 243; }

// Reads "%d.%d.%d.%d" as scanf does (blanks and a sign before each number); false when fewer
// than four numbers are there.
bool ParseDottedAddress(std::string_view text, uint32_t& address) {
  std::size_t pos = 0;
  uint32_t result = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (pos >= text.size() || text[pos] != '.') return false;
      ++pos;
    }
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) negative = text[pos++] == '-';
    if (pos >= text.size() || text[pos] < '0' || text[pos] > '9') return false;
    uint32_t number = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos)
      number = number * 10u + static_cast<uint32_t>(text[pos] - '0');
    // A minus sign wraps modulo 2^32, so "-1" becomes 4294967295 and is then folded in like any
    // other part.
    if (negative) number = 0u - number;
    // No range check on the parts: 300 carries into the next byte.
    result = result * 256u + number;
  }
  address = result;
  return true;
}

}  // namespace

CParameterValue::CParameterValue(uint32_t id_, int32_t dataType, const uint8_t payload[4])
    : id(id_) {
  value.dataType = dataType;
  if (payload) std::memcpy(value.bits, payload, 4);
}

std::string CParameterValue::ToText(const CParameterManager& catalogue) const {
  const CParameterDescription description = catalogue.GetParameter(id);
  // An enumerated parameter shows the value text indexed by the payload read as a 32-bit integer,
  // whatever its data type; a Float payload of 2.7 picks index 2.
  if (description.HasValueTexts()) return description.GetValueText(value.GetInt32());

  switch (value.dataType) {
    case DataType::Float:
      return FormatFixed(value.GetDouble(), description.precision);
    case DataType::DateTime:
      // The payload counts seconds of the filter's own wall clock, which knows no time zone.
      return FormatCalendar("%Y-%m-%d %H:%M:%S", CalendarFromSeconds(value.GetInt64()));
    case DataType::TimeOfDay:
    case DataType::SignedTime: {
      const auto local = LocalFromInstant(value.GetInt64());
      return local ? FormatCalendar("%X", *local) : kInvalidDateTime;
    }
    case DataType::DeviceText:
      // Only ids 8 and 10 have device texts; any other DeviceText parameter shows the fixed
      // placeholder.
      if (id == 8) return CDeviceTexts::DeviceText80();
      if (id == 10) return CDeviceTexts::DeviceText100();
      return "--Test--";
    default: {
      const uint32_t n = static_cast<uint32_t>(value.GetInt32());
      if (IsNetworkAddressId(id))
        return FormatNumber("%d.%d.%d.%d", static_cast<int>(n >> 24), static_cast<int>(n >> 16 & 0xFF),
                            static_cast<int>(n >> 8 & 0xFF), static_cast<int>(n & 0xFF));
      return FormatNumber("%d", static_cast<int>(n));
    }
  }
}

void CParameterValue::StoreIndex(int64_t index) {
  switch (PayloadKindOf(value.dataType)) {
    case PayloadKind::Float:
      // A Float payload takes the index as a number, a None payload ignores it, and the integer
      // kinds go through SetInt64, which cuts the index to the payload's width.
      value.SetDouble(static_cast<double>(index));
      break;
    case PayloadKind::None:
      break;
    default:
      value.SetInt64(index);
      break;
  }
}

bool CParameterValue::SetFromText(const CParameterManager& catalogue, std::string_view text) {
  const CParameterDescription description = catalogue.GetParameter(id);
  if (description.HasValueTexts()) {
    const int index = description.FindValueText(text);
    StoreIndex(index);
    // The index is stored even when it is negative, so a failed match leaves -1 in the payload and
    // not the old value.
    return index >= 0;
  }
  return SetFromNonEnumeratedText(text);
}

bool CParameterValue::SetFromSetFileText(const CParameterManager& catalogue,
                                         std::string_view text) {
  catalogue.GetParameter(id);  // an unknown id throws, as for every conversion
  if (const auto semicolon = text.find(';'); semicolon != std::string_view::npos) {
    // Only the text before the first semicolon counts: "3;Off" stores 3 without checking it
    // against the value texts.
    StoreIndex(ParseInt32(text.substr(0, semicolon)));
    return true;
  }
  return SetFromNonEnumeratedText(text);
}

bool CParameterValue::SetFromNonEnumeratedText(std::string_view text) {
  switch (value.dataType) {
    case DataType::Float:
      value.SetDouble(ParseDecimal(text));
      return true;
    case DataType::DateTime: {
      const auto time = ParseDateTime(text);
      if (!time) return false;
      const int64_t seconds = SecondsFromCalendar(*time);
      // The payload must fit an unsigned 32-bit count, so dates before the epoch and those past
      // 2^32−1 seconds are refused and the value stays unchanged.
      if (seconds < 0 || seconds > std::numeric_limits<uint32_t>::max()) return false;
      value.SetInt64(seconds);
      return true;
    }
    case DataType::TimeOfDay: {
      // Shown as the local time of day of an instant, so entered as the first instant from
      // the epoch on whose local time of day it is.
      const auto secondsOfDay = ParseTimeOfDay(text);
      if (!secondsOfDay) return false;
      CalendarTime day;
      day.hour = *secondsOfDay / 3600;
      day.minute = *secondsOfDay / 60 % 60;
      day.second = *secondsOfDay % 60;
      auto instant = InstantFromLocal(day);
      if (!instant) return false;
      // A time of day whose local instant falls before the epoch is moved one day later, so the
      // stored count is never negative.
      if (*instant < 0) *instant += 86400;
      value.SetInt64(*instant);
      return true;
    }
    case DataType::DeviceText:
      // The shown text comes from CDeviceTexts, so a typed text is accepted and ignored.
      return true;
    default:
      if (IsNetworkAddressId(id)) {
        uint32_t address;
        if (!ParseDottedAddress(text, address)) return false;
        value.SetInt64(address);
        return true;
      }
      value.SetInt64(ParseInteger(text));
      return true;
  }
}

std::array<uint8_t, CParameterValue::kArchiveSize> CParameterValue::ToArchive() const {
  std::array<uint8_t, kArchiveSize> out;
  // The id is written low byte first: 0x12345678 gives 78 56 34 12 in bytes 0 to 3, and bytes 4 to
  // 11 are PARAMVALUE::ToBytes.
  for (int i = 0; i < 4; ++i) out[static_cast<std::size_t>(i)] = static_cast<uint8_t>(id >> (8 * i));
  const auto v = value.ToBytes();
  std::memcpy(out.data() + 4, v.data(), v.size());
  return out;
}

CParameterValue CParameterValue::FromArchive(const uint8_t bytes[kArchiveSize]) {
  CParameterValue result;
  result.id = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
              static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  // The data-type code is taken as read, without checking that it is one of the known codes.
  result.value = PARAMVALUE::FromBytes(bytes + 4);
  return result;
}

}  // namespace quenvar
