// The simulator's command line: what each option sets, and the mistakes it refuses.
#include "SimOptions.h"

#include <gtest/gtest.h>

#include <functional>

namespace quenvar::test {
namespace {

using sim::SimOptions;

TEST(SimOptions, EachOptionSetsWhatItSays) {
  struct Case {
    std::vector<std::string> arguments;
    std::function<bool(const SimOptions&)> check;
  };
  const Case cases[] = {
      {{}, [](const SimOptions& o) { return !o.tcp && !o.rtu && o.tcpHost == "127.0.0.1" && o.tcpPort == 1502 && o.unit == 1; }},
      {{"--tcp", "0"}, [](const SimOptions& o) { return o.tcp && o.tcpHost == "127.0.0.1" && o.tcpPort == 0; }},
      {{"--tcp", "0.0.0.0:15020"}, [](const SimOptions& o) { return o.tcpHost == "0.0.0.0" && o.tcpPort == 15020; }},
      {{"--rtu-link", "/tmp/x"}, [](const SimOptions& o) { return o.rtu && o.rtuLink == "/tmp/x" && !o.tcp; }},
      {{"--rtu", "--tcp", "7"}, [](const SimOptions& o) { return o.rtu && o.tcp && o.tcpPort == 7; }},
      {{"--unit", "247"}, [](const SimOptions& o) { return o.unit == 247; }},
      {{"--catalogue", "a.ini", "--device-catalogue", "b.ini"},
       [](const SimOptions& o) { return o.catalogue == "a.ini" && o.deviceCatalogue == "b.ini"; }},
      {{"--vendor", "V", "--product", "", "--revision", "3.0"},
       [](const SimOptions& o) { return o.vendor == "V" && o.product == "" && o.revision == "3.0"; }},
      {{"--strict", "--trace-pause", "20", "--events", "0"},
       [](const SimOptions& o) { return o.strict && o.tracePauseMs == 20 && o.events == 0; }},
      {{"--delay", "250", "--drop-every", "3", "--corrupt-crc-every", "4", "--close-after", "5"},
       [](const SimOptions& o) {
         return o.faults.delayMs == 250 && o.faults.dropEvery == 3 && o.faults.corruptCrcEvery == 4 &&
                o.faults.closeAfter == 5;
       }},
      {{"--baud-limit", "--baud", "9600"}, [](const SimOptions& o) { return o.faults.baudLimit && o.faults.baud == 9600; }},
      {{"--exception", "1000:4", "--exception", "60030:6"},
       [](const SimOptions& o) {
         return o.exceptions.size() == 2 && o.exceptions[0].reference == 1000 && o.exceptions[0].code == 4 &&
                o.exceptions[1].reference == 60030 && o.exceptions[1].code == 6;
       }},
      {{"--help"}, [](const SimOptions& o) { return o.help; }},
  };
  for (const Case& c : cases) {
    SimOptions options;
    std::string error;
    // A failed parse must leave a message in error, which is printed here.
    ASSERT_TRUE(options.Parse(c.arguments, &error)) << error;
    EXPECT_TRUE(c.check(options)) << ::testing::PrintToString(c.arguments);
  }
}

TEST(SimOptions, RefusesMistakesWithAMessage) {
  // The refusals: a missing value, a port above 65535 or below 0, an empty host or port, a unit
  // outside 1 to 247 or with trailing text, a negative delay, a zero --drop-every, an exception
  // missing its code, reference 0 or code 0 or 256, baud 12, an unknown option, and a count that
  // is not a number.
  const std::vector<std::string> mistakes[] = {
      {"--tcp"},          {"--tcp", "65536"},        {"--tcp", ":80"},       {"--tcp", "host:"},
      {"--tcp", "-1"},    {"--unit", "0"},           {"--unit", "248"},      {"--unit", "1x"},
      {"--delay", "-5"},  {"--drop-every", "0"},     {"--exception", "1000"}, {"--exception", "0:4"},
      {"--exception", "1000:0"}, {"--exception", "1000:256"}, {"--baud", "12"}, {"--catalogue"},
      {"--frobnicate"},   {"--events", "many"},
  };
  for (const auto& arguments : mistakes) {
    SimOptions options;
    std::string error;
    EXPECT_FALSE(options.Parse(arguments, &error)) << ::testing::PrintToString(arguments);
    // Each refusal must also explain itself; a false return alone is not enough.
    EXPECT_FALSE(error.empty());
  }
}

TEST(SimOptions, HelpNamesEveryOption) {
  // Each option must start its own line after two spaces and be followed by a space or a newline.
  const std::string usage = SimOptions::Usage();
  for (const char* option : {"--tcp", "--rtu", "--rtu-link", "--unit", "--catalogue", "--device-catalogue", "--vendor",
                             "--product", "--revision", "--strict", "--trace-pause", "--events", "--delay",
                             "--drop-every", "--corrupt-crc-every", "--exception", "--close-after", "--baud-limit",
                             "--baud", "--help"}) {
    const std::string entry = std::string("\n  ") + option;
    // Requiring the space or newline keeps "--rtu" from being found only as the start of
    // "--rtu-link".
    EXPECT_TRUE(usage.find(entry + " ") != std::string::npos || usage.find(entry + "\n") != std::string::npos) << option;
  }
}

}  // namespace
}  // namespace quenvar::test
