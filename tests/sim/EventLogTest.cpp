// The event log text: its line layout, newest first, the latest events in file 1 and all of
// them in files 20-31, each file's text whole lines ending with two zero bytes, as a master
// reads them in records of 83 registers.
#include "EventLog.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "EventLineLayout.h"
#include "TestSupport.h"

namespace quenvar::test {
namespace {

using sim::EventLog;

constexpr std::int64_t kEnd = 1767225600;  // 2026-01-01 00:00:00 UTC

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A file as the event-log reader takes it: records of 83 registers until a record holds two
// zero bytes in a row, at most 100 records.
std::string ReadAsMaster(const EventLog& log, int file, std::string* after = nullptr) {
  std::string bytes;
  for (int block = 0; block < 100; ++block) {
    std::array<std::uint16_t, 83> words{};
    log.Read(file, static_cast<std::uint32_t>(block * 83), words);
    std::string record;
    for (const std::uint16_t word : words) {
      record += static_cast<char>(word >> 8);
      record += static_cast<char>(word & 0xFF);
    }
    bytes += record;
    if (record.find(std::string(2, '\0')) != std::string::npos) break;
  }
  const std::size_t end = bytes.find('\0');
  if (after) *after = bytes.substr(end, 2);
  return bytes.substr(0, end);
}

TEST(EventLog, LinesHaveDateTimeDescriptionOperatingHourAndClassNewestFirst) {
  ScopedTimeZone utc("UTC");
  const EventLog log(400, kEnd, 18342);
  const std::vector<std::string> lines = Lines(log.FileText(20) + log.FileText(21) + log.FileText(22));
  ASSERT_EQ(lines.size(), log.Events().size());
  std::set<std::string> classes;
  bool spacedDescription = false;
  long previousHour = 18342;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::optional<EventLineParts> parts = ParseEventLine(lines[i]);
    ASSERT_TRUE(parts) << lines[i];
    classes.insert(parts->eventClass);
    spacedDescription = spacedDescription || parts->description.find(' ') != std::string::npos;
    const long hour = parts->hour;
    EXPECT_LE(hour, previousHour) << lines[i];
    previousHour = hour;
    EXPECT_EQ(lines[i] + "\n", EventLog::FormatLine(log.Events()[i]));
    if (i > 0) {
      EXPECT_LT(log.Events()[i].instant, log.Events()[i - 1].instant);
    }
  }
  EXPECT_EQ(classes, (std::set<std::string>{"Info", "Status", "Error"}));
  EXPECT_TRUE(spacedDescription);
  EXPECT_EQ(lines.front().substr(0, 19), "31.12.2025 23:50:00");

  // The same inputs give the same log.
  const EventLog again(400, kEnd, 18342);
  EXPECT_EQ(again.FileText(20), log.FileText(20));
}

TEST(EventLog, TheLayoutCheckOfTheseTestsRefusesOtherLines) {
  EXPECT_TRUE(ParseEventLine("01.02.2025 03:04:05 Fan test passed;17;Info"));
  for (const char* line : {"01.02.2025 03:04:05 Fan test passed;17;Warning", "01.02.2025 03:04:05 ;17;Info",
                           "01.02.2025 03:04:05 Fan;;Info", "2025-02-01 03:04:05 Fan;17;Info",
                           "01.02.2025 03:04 Fan;17;Info", "01.02.2025 03:04:05 Fan;1x;Info", ""}) {
    EXPECT_FALSE(ParseEventLine(line)) << line;
  }
}

TEST(EventLog, FilesHoldWholeLinesEndingWithTwoZeroBytes) {
  ScopedTimeZone utc("UTC");
  struct Case {
    int events;
    std::size_t latest;  // events in file 1
    int filesUsed;       // of 20-31
  };
  const Case cases[] = {{0, 0, 0}, {1, 1, 1}, {50, 50, 1}, {400, 50, 2}, {5000, 50, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.events);
    const EventLog log(c.events, kEnd, 18342);
    std::string after;
    const std::string latest = ReadAsMaster(log, EventLog::kLatestFile, &after);
    EXPECT_EQ(latest, log.FileText(EventLog::kLatestFile));
    EXPECT_EQ(after, std::string(2, '\0'));
    EXPECT_EQ(Lines(latest).size(), c.latest);

    std::string all;
    int used = 0;
    for (int file = EventLog::kFirstAllFile; file <= EventLog::kLastAllFile; ++file) {
      const std::string text = ReadAsMaster(log, file, &after);
      EXPECT_EQ(text, log.FileText(file)) << file;
      EXPECT_EQ(after, std::string(2, '\0')) << file;
      EXPECT_LE(text.size(), EventLog::kMaxFileText) << file;
      if (!text.empty()) {
        ++used;
        EXPECT_EQ(text.back(), '\n') << file;
      }
      all += text;
    }
    EXPECT_EQ(used, c.filesUsed);
    // The latest are the first of all; events that do not fit are the oldest, left out.
    EXPECT_EQ(all.substr(0, latest.size()), latest);
    EXPECT_EQ(Lines(all).size(), log.Events().size());
    EXPECT_LE(log.Events().size(), static_cast<std::size_t>(c.events));
  }
  EXPECT_LT(EventLog(5000, kEnd, 18342).Events().size(), 5000u);
}

}  // namespace
}  // namespace quenvar::test
