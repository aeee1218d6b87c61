#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ExceptionInjector.h"
#include "FaultPlan.h"

namespace quenvar::sim {

// The command line of quenvar-sim.
class SimOptions {
 public:
  static constexpr const char* kDefaultHost = "127.0.0.1";
  static constexpr std::uint16_t kDefaultPort = 1502;

  // Parses the arguments after the program name; false with `error` set on a mistake.
  bool Parse(const std::vector<std::string>& arguments, std::string* error);
  static std::string Usage();

  bool help = false;
  bool tcp = false;
  std::string tcpHost = kDefaultHost;
  std::uint16_t tcpPort = kDefaultPort;
  bool rtu = false;
  std::string rtuLink;
  int unit = 1;
  std::string catalogue = "Parameters.ini";
  std::string deviceCatalogue;
  std::optional<std::string> vendor;
  std::optional<std::string> product;
  std::optional<std::string> revision;
  bool strict = false;
  int tracePauseMs = 300;
  int events = 400;
  FaultPlan::Settings faults;
  std::vector<ExceptionInjector::Rule> exceptions;
};

}  // namespace quenvar::sim
