/*
 * Supplies the catalogue tests with an INI text and a loader for it. The small catalogue nests
 * Setup inside DeviceData under Rootfolder, lists MeasuredValues and a German-only folder with no
 * counts, and gives parameters with deliberate quirks: an upper-case access word, a capitalised
 * unit, missing German names and keys, fewer value texts than NrOfValues, two parameters sharing
 * an English name, and an Id key that differs from its section name. LoadedCatalogue writes any
 * such text into a temporary directory, loads it in one language and hands out the manager through
 * * and ->.
 */
#pragma once

#include "TestSupport.h"
#include "params/CParameterManager.h"
#include "platform/Strings.h"

#include <memory>
#include <string>

namespace quenvar::test {

// A small catalogue with one example of each rule, written to a temporary file.
inline const char* kSmallCatalogue =
    "; test catalogue\n"
    "[Rootfolder]\n"
    "NrOfSubfolders=3\n"
    "NrOfParameters=1\n"
    "FolderName=Hauptordner\n"
    "FolderName_en=Root\n"
    "Folder1=DeviceData\n"
    "Folder2=MeasuredValues\n"
    "Folder3=OnlyGerman\n"
    "Parameter1=150\n"
    "[DeviceData]\n"
    "NrOfSubfolders=1\n"
    "NrOfParameters=2\n"
    "FolderName=Gerätedaten\n"
    "FolderName_en=Device data\n"
    "Folder1=Setup\n"
    "Parameter1=8\n"
    "Parameter2=5\n"
    "[Setup]\n"
    "NrOfParameters=3\n"
    "FolderName=Einstellungen\n"
    "FolderName_en=Setup\n"
    "Parameter1=200\n"
    "Parameter2=240\n"
    "Parameter3=1234\n"
    "[MeasuredValues]\n"
    "NrOfParameters=2\n"
    "FolderName=Messwerte\n"
    "FolderName_en=Measured values\n"
    "Parameter1=100\n"
    "Parameter2=22\n"
    "[OnlyGerman]\n"
    "FolderName=Nur deutsch\n"
    "[150]\n"
    "ParameterName=Temperatur\n"
    "ParameterName_en=Temperature\n"
    "Unit=degree Celsius\n"
    "ModbusAddress=1500\n"
    "DataType=8\n"
    "Precision=1\n"
    "AccessType=RW\n"
    "Id=150\n"
    "[8]\n"
    "ParameterName=Gerätezustand\n"
    "ParameterName_en=Device state\n"
    "ModbusAddress=80\n"
    "DataType=9\n"
    "[5]\n"
    "ParameterName_en=Phase angle\n"
    "Unit=degree\n"
    "DataType=8\n"
    "Precision=25\n"
    "AccessType=const\n"
    "[200]\n"
    "ParameterName=Sprache\n"
    "ParameterName_en=Language\n"
    "ModbusAddress=2000\n"
    "DataType=5\n"
    "AccessType=rw\n"
    "NrOfValues=3\n"
    "Text1=Deutsch\n"
    "Text2=Englisch\n"
    "Text_en1=german\n"
    "Text_en2=english\n"
    "HelpText=Sprache der Anzeige\n"
    "HelpText_en=Language of the display\n"
    "[240]\n"
    "ParameterName_en=IP address\n"
    "DataType=7\n"
    "AccessType=wo\n"
    "Unit=Degree\n"
    "[1234]\n"
    "ParameterName_en=Counter\n"
    "DataType=4\n"
    "[100]\n"
    "ParameterName=Netzfrequenz\n"
    "ParameterName_en=Mains frequency\n"
    "Unit=Hz\n"
    "ModbusAddress=1000\n"
    "DataType=8\n"
    "Precision=2\n"
    "Id=101\n"
    "[22]\n"
    "ParameterName_en=Mains frequency\n"
    "DataType=2\n";

// Loads a catalogue text in the given language from a temporary file.
class LoadedCatalogue {
 public:
  // SetLanguage runs before Load, the order the tests rely on when they read names in the chosen
  // language right after construction; Load's result is kept for Loaded.
  LoadedCatalogue(const std::string& text, int language) {
    path_ = dir_.File("Catalogue.ini");
    WriteFile(path_, text);
    catalogue_.SetLanguage(language);
    loaded_ = catalogue_.Load(path_);
  }
  CParameterManager& operator*() { return catalogue_; }
  CParameterManager* operator->() { return &catalogue_; }
  bool Loaded() const { return loaded_; }
  const std::string& Path() const { return path_; }

 private:
  // Declared first, so it is destroyed last, after the manager that loaded from it.
  TempDir dir_;
  std::string path_;
  CParameterManager catalogue_;
  bool loaded_ = false;
};

}  // namespace quenvar::test
