#pragma once

#include "app/ConnectionSettings.h"
#include "platform/Profile.h"

#include <cstdint>
#include <string>

namespace quenvar {

// The application's persistent settings over a profile store.
class Settings {
 public:
  static constexpr const char* kGeneral = "General";
  static constexpr const char* kConnection = "ModbusCommunicationController";
  static constexpr const char* kDefaultCatalogue = "Parameters.ini";

  explicit Settings(Profile& profile) : profile_(profile) {}

  // "General"/"Language": 7 German, 9 English (the default). Any value other than 7 is
  // shown in English.
  int32_t Language() const;
  bool SetLanguage(int32_t language);

  // The catalogue file to load: read once from "General"/"IniFile", "Parameters.ini" when
  // absent or empty.
  std::string GetCatalogueFile();
  bool SetCatalogueFile(const std::string& name);

  ConnectionSettings LoadConnectionSettings() const;
  // Returns false when the store refused a value.
  bool SaveConnectionSettings(const ConnectionSettings& settings);

  Profile& Store() { return profile_; }

 private:
  Profile& profile_;
  std::string catalogueFile_;
};

}  // namespace quenvar
