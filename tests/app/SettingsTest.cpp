/*
 * Checks Settings over two profile stores: its first-start defaults, storing and reading
 * connection settings, the language and the catalogue file. It also checks how the INI-file store
 * behaves on disk. InMemoryProfile keeps values in memory; IniProfile keeps them in a file whose
 * exact bytes are compared.
 */
#include "app/Settings.h"
#include "platform/InMemoryProfile.h"
#include "platform/IniProfile.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace quenvar;
using quenvar::test::ReadFile;
using quenvar::test::TempDir;

namespace {

TEST(SettingsTest, FirstStartGivesTheDefaults) {
  InMemoryProfile profile;
  Settings settings(profile);
  EXPECT_EQ(settings.Language(), 9);
  EXPECT_EQ(settings.GetCatalogueFile(), "Parameters.ini");
  const ConnectionSettings c = settings.LoadConnectionSettings();
  EXPECT_EQ(c.protocol, ConnectionSettings::kProtocolRtu);
  EXPECT_EQ(c.comPort, "COM1");
  EXPECT_EQ(c.baudRate, 38400);
  EXPECT_EQ(c.dataBits, 8);
  EXPECT_EQ(c.stopBits, 1);
  EXPECT_EQ(c.parity, "N");
  EXPECT_EQ(c.slaveId, 1);
  EXPECT_EQ(c.host, "0.0.0.0");
  EXPECT_EQ(c.modem, 0);
}

TEST(SettingsTest, ValuesAreStoredAndReadBack) {
  InMemoryProfile profile;
  Settings settings(profile);
  ConnectionSettings c;
  c.protocol = ConnectionSettings::kProtocolTcp;
  c.host = "127.0.0.1:1502";
  c.comPort = "ttyUSB0";
  c.baudRate = 64800;
  c.parity = "E";
  c.slaveId = 247;
  c.modem = 1;
  ASSERT_TRUE(settings.SaveConnectionSettings(c));
  EXPECT_EQ(settings.LoadConnectionSettings(), c);
  settings.SetLanguage(7);
  EXPECT_EQ(Settings(profile).Language(), 7);

  // Data and stop bits live in 16 bits.
  profile.WriteInt(Settings::kConnection, "DataBits", 70000);
  profile.WriteInt(Settings::kConnection, "StopBits", 65538);
  // 70000 keeps only its low 16 bits, 70000 - 65536 = 4464, and 65538 likewise becomes 2.
  EXPECT_EQ(settings.LoadConnectionSettings().dataBits, 4464);
  EXPECT_EQ(settings.LoadConnectionSettings().stopBits, 2);
}

TEST(SettingsTest, CatalogueFileIsReadOnceAndNeverEmpty) {
  InMemoryProfile profile;
  // An empty stored name counts as none, so the default stands.
  profile.WriteString(Settings::kGeneral, "IniFile", "");
  Settings settings(profile);
  EXPECT_EQ(settings.GetCatalogueFile(), "Parameters.ini");
  settings.SetCatalogueFile("dlParameters.ini");
  EXPECT_EQ(profile.GetString(Settings::kGeneral, "IniFile", ""), "dlParameters.ini");
  // The name is taken once at construction and afterwards changes only through SetCatalogueFile,
  // which also writes it to the profile.
  profile.WriteString(Settings::kGeneral, "IniFile", "other.ini");  // not read again
  EXPECT_EQ(settings.GetCatalogueFile(), "dlParameters.ini");
}

TEST(SettingsTest, IniProfilePersistsInItsFile) {
  TempDir dir;
  // None of the folders on this path exist yet, so the profile has to create them for the writes
  // to succeed.
  const std::string path = dir.File("config/Dravenhof/Quenvar.conf");
  {
    IniProfile profile(path);
    Settings settings(profile);
    settings.SetLanguage(7);
    settings.SetCatalogueFile("dlParameters.ini");
    EXPECT_TRUE(profile.LastError().empty());
  }
  IniProfile again(path);
  EXPECT_EQ(Settings(again).Language(), 7);
  EXPECT_EQ(Settings(again).GetCatalogueFile(), "dlParameters.ini");
  // Keys go under their section in the order they were first written, with CRLF line ends.
  EXPECT_EQ(ReadFile(path), "[General]\r\nLanguage=7\r\nIniFile=dlParameters.ini\r\n");

  // Two programs on one file keep each other's keys.
  IniProfile first(path);
  IniProfile second(path);
  // first writes into a section that already has keys, and second adds a key in another section; a
  // fresh IniProfile must then see both.
  first.WriteInt("General", "Language", 9);
  second.WriteString("ModbusCommunicationController", "Host", "10.1.1.1");
  EXPECT_EQ(IniProfile(path).GetInt("General", "Language", 0), 9);
  EXPECT_EQ(IniProfile(path).GetString("ModbusCommunicationController", "Host", ""), "10.1.1.1");

  // A store that cannot be written says so and keeps what it had.
  IniProfile blocked(dir.File("config/Dravenhof/Quenvar.conf/impossible"));
  // The path runs through the existing file Quenvar.conf as if it were a folder, so the write
  // fails. GetInt then still returns its default 5.
  EXPECT_FALSE(blocked.WriteInt("General", "Language", 9));
  EXPECT_FALSE(blocked.LastError().empty());
  EXPECT_EQ(blocked.GetInt("General", "Language", 5), 5);
}

}  // namespace
