/*
 * Generates a repeatable simulated event log and serves it as record files. A fixed-seed generator
 * picks each event's kind and the gap to the one before it, walking backwards from endInstant.
 * Each event becomes one formatted line. The newest lines go into the latest-events file, and the
 * lines of all events are split at line boundaries across the range of all-events files, each one
 * kept within kMaxFileText. Read and FileText choose the file by its number; any other number
 * reads as zeros or an empty string.
 */
#include "EventLog.h"

#include <algorithm>
#include <random>

#include "platform/CalendarTime.h"

namespace quenvar::sim {

namespace {

struct Kind {
  const char* description;
  EventLog::Class eventClass;
};

constexpr Kind kKinds[] = {
    {"Device switched on", EventLog::Class::Info},
    {"Parameter set changed", EventLog::Class::Info},
    {"Device clock set", EventLog::Class::Info},
    {"Fan test passed", EventLog::Class::Info},
    {"Fault acknowledged", EventLog::Class::Info},
    {"Compensation started", EventLog::Class::Status},
    {"Compensation stopped", EventLog::Class::Status},
    {"Precharge completed", EventLog::Class::Status},
    {"Current limit reached", EventLog::Class::Status},
    {"Standby mode entered", EventLog::Class::Status},
    {"Mains voltage dip L2", EventLog::Class::Error},
    {"Overcurrent filter phase L1", EventLog::Class::Error},
    {"Heat sink overtemperature", EventLog::Class::Error},
    {"DC link overvoltage", EventLog::Class::Error},
    {"Mains frequency out of range", EventLog::Class::Error},
};

// Status messages come most often and faults least.
const Kind& PickKind(std::minstd_rand& random) {
  // A roll of 0–39 picks an info kind, 40–84 a status kind and 85–99 an error kind. For example,
  // roll 57 gives kKinds[5 + 57 % 5], "Precharge completed".
  const unsigned roll = random() % 100;
  if (roll < 40) return kKinds[roll % 5];
  if (roll < 85) return kKinds[5 + roll % 5];
  return kKinds[10 + roll % 5];
}

}  // namespace

const char* EventLog::ClassName(Class eventClass) {
  switch (eventClass) {
    case Class::Status:
      return "Status";
    case Class::Error:
      return "Error";
    // Info is returned for Class::Info and any other value.
    default:
      return "Info";
  }
}

std::string EventLog::FormatLine(const Event& event) {
  // Falls back to the plain calendar of the seconds when the local conversion yields nothing.
  const std::optional<CalendarTime> local = LocalFromInstant(event.instant);
  const CalendarTime when = local.value_or(CalendarFromSeconds(event.instant));
  return FormatCalendar("%d.%m.%Y %H:%M:%S", when) + " " + event.description + ";" +
         std::to_string(event.operatingHour) + ";" + ClassName(event.eventClass) + "\n";
}

EventLog::EventLog(int eventCount, std::int64_t endInstant, std::int64_t operatingHours) {
  // The fixed seed makes the same arguments produce the same log. The newest event is 600 s before
  // endInstant.
  std::minstd_rand random(20240611);
  std::int64_t instant = endInstant - 600;
  std::vector<Event> events;
  for (int i = 0; i < eventCount; ++i) {
    const Kind& kind = PickKind(random);
    const std::int64_t age = endInstant - instant;
    // The filter ran about nine tenths of the time.
    const std::int64_t hour = std::max<std::int64_t>(0, operatingHours - age * 9 / 10 / 3600);
    events.push_back(Event{instant, hour, kind.description, kind.eventClass});
    // The gaps run from 2 h up to just under 40 h, so events come out newest first.
    instant -= 2 * 3600 + static_cast<std::int64_t>(random() % (38 * 3600));
  }

  // Whole lines, newest first: the latest events into file 1, all into files 20 to 31.
  std::string latest;
  for (std::size_t i = 0; i < std::min(events.size(), kLatestEvents); ++i) {
    const std::string line = FormatLine(events[i]);
    if (latest.size() + line.size() > kMaxFileText) break;
    latest += line;
  }
  latest_ = RecordFile(latest);
  std::size_t file = 0;
  std::string text;
  for (const Event& event : events) {
    const std::string line = FormatLine(event);
    // A line that would overflow the current file closes it and starts the next one. Once every
    // file is full, the remaining events are dropped, so events_ holds only the events that were
    // stored.
    if (text.size() + line.size() > kMaxFileText) {
      all_[file++] = RecordFile(text);
      text.clear();
      if (file == all_.size()) break;
    }
    text += line;
    events_.push_back(event);
  }
  // Stores the last, partly filled file unless the loop stopped with all files full.
  if (file < all_.size()) all_[file] = RecordFile(text);
}

const std::string& EventLog::FileText(int fileNumber) const {
  // A static empty string, so the returned reference stays valid for unknown file numbers.
  static const std::string none;
  if (fileNumber == kLatestFile) return latest_.Bytes();
  if (fileNumber >= kFirstAllFile && fileNumber <= kLastAllFile) {
    return all_[static_cast<std::size_t>(fileNumber - kFirstAllFile)].Bytes();
  }
  return none;
}

void EventLog::Read(int fileNumber, std::uint32_t recordNumber, std::span<std::uint16_t> registers) const {
  if (fileNumber == kLatestFile) {
    latest_.Read(recordNumber, registers);
  } else if (fileNumber >= kFirstAllFile && fileNumber <= kLastAllFile) {
    all_[static_cast<std::size_t>(fileNumber - kFirstAllFile)].Read(recordNumber, registers);
  } else {
    std::fill(registers.begin(), registers.end(), 0);
  }
}

}  // namespace quenvar::sim
