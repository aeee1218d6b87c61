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
  if (catalogueFile_.empty()) catalogueFile_ = profile_.GetString(kGeneral, "IniFile", kDefaultCatalogue);
  if (catalogueFile_.empty()) catalogueFile_ = kDefaultCatalogue;
  return catalogueFile_;
}

bool Settings::SetCatalogueFile(const std::string& name) {
  catalogueFile_ = name;
  return profile_.WriteString(kGeneral, "IniFile", name);
}

ConnectionSettings Settings::LoadConnectionSettings() const {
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
  bool ok = profile_.WriteInt(kConnection, "Protocol", s.protocol);
  ok = profile_.WriteString(kConnection, "Host", s.host) && ok;
  ok = profile_.WriteString(kConnection, "ComPort", s.comPort) && ok;
  ok = profile_.WriteInt(kConnection, "BaudRate", s.baudRate) && ok;
  ok = profile_.WriteInt(kConnection, "DataBits", s.dataBits) && ok;
  ok = profile_.WriteInt(kConnection, "StopBits", s.stopBits) && ok;
  ok = profile_.WriteString(kConnection, "Parity", s.parity) && ok;
  ok = profile_.WriteInt(kConnection, "SlaveId", s.slaveId) && ok;
  ok = profile_.WriteInt(kConnection, "Modem", s.modem) && ok;
  return ok;
}

}  // namespace quenvar
