#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "RecordFile.h"

namespace quenvar::sim {

// The filter's event log as the ready-made text it serves: one line per event, newest first,
// "date time description;operating hour;class". File 1 holds the latest events, files 20 to
// 31 all of them, each file's text ending with two zero bytes (a file is read as 100
// records of 83 registers). The events are made up, the same every time for the same count,
// end time and operating hours.
class EventLog {
 public:
  static constexpr int kLatestFile = 1;
  static constexpr int kFirstAllFile = 20;
  static constexpr int kLastAllFile = 31;
  static constexpr std::size_t kFileBytes = 100 * 83 * 2;
  // Two zero bytes end each file's text.
  static constexpr std::size_t kMaxFileText = kFileBytes - 2;
  static constexpr std::size_t kLatestEvents = 50;

  enum class Class { Info, Status, Error };

  struct Event {
    std::int64_t instant = 0;  // seconds since 1970 (UTC)
    std::int64_t operatingHour = 0;
    std::string description;
    Class eventClass = Class::Info;
  };

  // `eventCount` events, the newest shortly before `endInstant`, when the operating hours
  // counter stood at `operatingHours`.
  EventLog(int eventCount, std::int64_t endInstant, std::int64_t operatingHours);

  static bool HasFile(int fileNumber) {
    return fileNumber == kLatestFile || (fileNumber >= kFirstAllFile && fileNumber <= kLastAllFile);
  }
  void Read(int fileNumber, std::uint32_t recordNumber, std::span<std::uint16_t> registers) const;

  // The line of an event, with its line feed; dates and times on the host's local clock.
  static std::string FormatLine(const Event& event);
  static const char* ClassName(Class eventClass);

  // The events served, newest first (those that did not fit into the files are left out).
  const std::vector<Event>& Events() const { return events_; }
  // The text of a file, without the zero bytes after it.
  const std::string& FileText(int fileNumber) const;

 private:
  std::vector<Event> events_;
  RecordFile latest_;
  std::array<RecordFile, kLastAllFile - kFirstAllFile + 1> all_;
};

}  // namespace quenvar::sim
