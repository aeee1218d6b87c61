/*
 * A header-only test helper that checks one event-log line against its fixed layout and splits it
 * into parts. ParseEventLine returns nullopt on any deviation, so tests can both assert the layout
 * and read the fields from the same call.
 */
#pragma once

#include <cctype>
#include <optional>
#include <string>

namespace quenvar::test {

// An event-log line taken apart: "DD.MM.YYYY HH:MM:SS description;hour;class".
struct EventLineParts {
  std::string date;
  std::string time;
  std::string description;
  // The operating hour, read from the digits between the two semicolons.
  long hour = 0;
  std::string eventClass;
};

inline std::optional<EventLineParts> ParseEventLine(const std::string& line) {
  // digitsAt is true only if all count characters from at are digits. A position past the end of
  // the line counts as a failure.
  const auto digitsAt = [&](std::size_t at, std::size_t count) {
    for (std::size_t i = at; i < at + count; ++i) {
      if (i >= line.size() || !std::isdigit(static_cast<unsigned char>(line[i]))) return false;
    }
    return true;
  };
  // The fixed positions are the date at 0-9, a space at 10, the time at 11-18 and a space at 19;
  // the description starts at 20.
  if (line.size() < 20 || !digitsAt(0, 2) || line[2] != '.' || !digitsAt(3, 2) || line[5] != '.' ||
      !digitsAt(6, 4) || line[10] != ' ' || !digitsAt(11, 2) || line[13] != ':' || !digitsAt(14, 2) ||
      line[16] != ':' || !digitsAt(17, 2) || line[19] != ' ') {
    return std::nullopt;
  }
  const std::size_t first = line.find(';', 20);
  // A semicolon at position 20 would mean an empty description, which is refused.
  if (first == std::string::npos || first == 20) return std::nullopt;
  const std::size_t second = line.find(';', first + 1);
  // The hour field must be non-empty and all digits, so stol consumes the whole field.
  if (second == std::string::npos || second == first + 1 || !digitsAt(first + 1, second - first - 1)) return std::nullopt;
  EventLineParts parts{line.substr(0, 10), line.substr(11, 8), line.substr(20, first - 20),
                       std::stol(line.substr(first + 1, second - first - 1)), line.substr(second + 1)};
  // The class is everything after the second semicolon and must equal one of the three words
  // exactly, so "Warning" or trailing text is refused.
  if (parts.eventClass != "Info" && parts.eventClass != "Status" && parts.eventClass != "Error") return std::nullopt;
  return parts;
}

}  // namespace quenvar::test
