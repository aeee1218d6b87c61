#pragma once

#include "platform/Profile.h"

#include <map>
#include <mutex>
#include <string>

namespace quenvar {

// A profile held in memory only. Integers are stored as their decimal text, so an integer key
// read as text (and the other way round) behaves as in the file-backed profile.
class InMemoryProfile : public Profile {
 public:
  int32_t GetInt(std::string_view section, std::string_view key,
                 int32_t defaultValue) const override;
  std::string GetString(std::string_view section, std::string_view key,
                        std::string_view defaultValue) const override;
  bool WriteInt(std::string_view section, std::string_view key, int32_t value) override;
  bool WriteString(std::string_view section, std::string_view key,
                   std::string_view value) override;

 private:
  static std::string MakeKey(std::string_view section, std::string_view key);
  mutable std::mutex mutex_;
  std::map<std::string, std::string> values_;
};

}  // namespace quenvar
