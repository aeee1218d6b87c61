#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quenvar {

// The per-user settings store (sections of keys with integer or text values). The GUI, the
// command-line tool and the tests each plug in their own.
class Profile {
 public:
  virtual ~Profile() = default;
  virtual int32_t GetInt(std::string_view section, std::string_view key,
                         int32_t defaultValue) const = 0;
  virtual std::string GetString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const = 0;
  // Return false when the value could not be stored.
  virtual bool WriteInt(std::string_view section, std::string_view key, int32_t value) = 0;
  virtual bool WriteString(std::string_view section, std::string_view key,
                           std::string_view value) = 0;

  // Several keys of one section at once; a store kept in a file saves them in one write.
  using KeyValues = std::vector<std::pair<std::string, std::string>>;
  virtual bool WriteStrings(std::string_view section, const KeyValues& values) {
    bool ok = true;
    for (const auto& [key, value] : values) ok = WriteString(section, key, value) && ok;
    return ok;
  }
};

}  // namespace quenvar
