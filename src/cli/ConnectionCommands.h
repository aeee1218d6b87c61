#pragma once

#include "cli/CliOptions.h"

#include <ostream>
#include <string>
#include <vector>

namespace quenvar {

class CParameterManager;
class Profile;

// The commands of quenvar-cli that talk to a filter. They go the way the program goes:
// controller, worker, queues, jobs and the parameters document. Each returns the exit code:
// 0 success, 2 a failed read or write, 3 no connection.
class ConnectionCommands {
 public:
  static constexpr int kFailed = 2;
  static constexpr int kNoConnection = 3;

  ConnectionCommands(const CParameterManager& catalogue, const CliOptions& options,
                     Profile& settings, int language, std::ostream& out, std::ostream& err)
      : catalogue_(catalogue), options_(options), settings_(settings), language_(language),
        out_(out), err_(err) {}

  int Get(const std::vector<std::string>& args);
  int Set(const std::vector<std::string>& args);
  int Ident();

 private:
  const CParameterManager& catalogue_;
  const CliOptions& options_;
  Profile& settings_;
  int language_;
  std::ostream& out_;
  std::ostream& err_;
};

}  // namespace quenvar
