/*
 * Reads and writes the application's settings through the profile store. Language and catalogue
 * file live in section General, the connection record in section ModbusCommunicationController.
 * Every read supplies a default, so a missing key yields the first-start value. The catalogue file
 * name is cached after its first read and replaced by SetCatalogueFile.
 */
#include "app/Settings.h"

#include "platform/Strings.h"

namespace quenvar {

int32_t Settings::Language() const {
  return profile_.GetInt(kGeneral, "Language", kLanguageEnglish);
}

bool Settings::SetLanguage(int32_t language) {
  return profile_.WriteInt(kGeneral, "Language", language);
}

std::string Settings::GetCatalogueFile() {
  // A cached non-empty name skips the store. A stored empty string falls through to the next line,
  // so the result is never empty.
  if (catalogueFile_.empty()) catalogueFile_ = profile_.GetString(kGeneral, "IniFile", kDefaultCatalogue);
  if (catalogueFile_.empty()) catalogueFile_ = kDefaultCatalogue;
  return catalogueFile_;
}

bool Settings::SetCatalogueFile(const std::string& name) {
  catalogueFile_ = name;
  return profile_.WriteString(kGeneral, "IniFile", name);
}

ConnectionSettings Settings::LoadConnectionSettings() const {
  // Defaults come from a default-constructed record, so each absent key falls back to its
  // ConnectionSettings initialiser.
  const ConnectionSettings defaults;
  ConnectionSettings s;
  s.protocol = profile_.GetInt(kConnection, "Protocol", defaults.protocol);
  s.host = profile_.GetString(kConnection, "Host", defaults.host);
  s.comPort = profile_.GetString(kConnection, "ComPort", defaults.comPort);
  s.baudRate = profile_.GetInt(kConnection, "BaudRate", defaults.baudRate);
  // Data and stop bits are kept in 16 bits: a stored 70000 reads as its low half.
  s.dataBits = static_cast<uint16_t>(profile_.GetInt(kConnection, "DataBits", defaults.dataBits));
  s.stopBits = static_cast<uint16_t>(profile_.GetInt(kConnection, "StopBits", defaults.stopBits));
  s.parity = profile_.GetString(kConnection, "Parity", defaults.parity);
  s.slaveId = profile_.GetInt(kConnection, "SlaveId", defaults.slaveId);
  s.modem = profile_.GetInt(kConnection, "Modem", defaults.modem);
  return s;
}

bool Settings::SaveConnectionSettings(const ConnectionSettings& s) {
  // All nine values go in one WriteStrings call, numbers as decimal text; the result is that
  // call's. Data and stop bits print as unsigned 16-bit values.
  return profile_.WriteStrings(kConnection, {{"Protocol", std::to_string(s.protocol)},
                                             {"Host", s.host},
                                             {"ComPort", s.comPort},
                                             {"BaudRate", std::to_string(s.baudRate)},
                                             {"DataBits", std::to_string(s.dataBits)},
                                             {"StopBits", std::to_string(s.stopBits)},
                                             {"Parity", s.parity},
                                             {"SlaveId", std::to_string(s.slaveId)},
                                             {"Modem", std::to_string(s.modem)}});
}

}  // namespace quenvar
