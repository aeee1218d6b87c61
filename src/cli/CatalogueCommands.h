#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace quenvar {

class CParameterManager;

// The commands of quenvar-cli that work on the catalogue alone. Each returns the exit code.
class CatalogueCommands {
 public:
  CatalogueCommands(const CParameterManager& catalogue, int language, std::ostream& out,
                    std::ostream& err)
      : catalogue_(catalogue), language_(language), out_(out), err_(err) {}

  int Tree();
  int Describe(const std::vector<std::string>& args);
  int Convert(const std::vector<std::string>& args);

 private:
  bool ResolveId(const std::string& idOrName, uint32_t& id);

  const CParameterManager& catalogue_;
  int language_;
  std::ostream& out_;
  std::ostream& err_;
};

}  // namespace quenvar
