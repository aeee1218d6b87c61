#pragma once

#include "platform/IniFile.h"
#include "platform/Profile.h"

#include <mutex>
#include <string>

namespace quenvar {

// A profile kept in an INI file, by default the user's
// $XDG_CONFIG_HOME/Dravenhof/Quenvar.conf. Every write is saved at once, atomically, into the
// file as it is on disk then, so that keys other programs wrote meanwhile are kept. Reads see
// the file as it was at construction and after this profile's own writes.
class IniProfile : public Profile {
 public:
  explicit IniProfile(std::string path = DefaultPath());

  static std::string DefaultPath();
  const std::string& Path() const { return path_; }
  // Why the last write failed (empty when it did not).
  std::string LastError() const;

  int32_t GetInt(std::string_view section, std::string_view key,
                 int32_t defaultValue) const override;
  std::string GetString(std::string_view section, std::string_view key,
                        std::string_view defaultValue) const override;
  bool WriteInt(std::string_view section, std::string_view key, int32_t value) override;
  bool WriteString(std::string_view section, std::string_view key,
                   std::string_view value) override;
  bool WriteStrings(std::string_view section, const KeyValues& values) override;

 private:
  std::string path_;
  mutable std::mutex mutex_;
  IniFile file_;
  std::string lastError_;
};

}  // namespace quenvar
