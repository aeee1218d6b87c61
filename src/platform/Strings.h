#pragma once

#include <string>

namespace quenvar {

// User-interface languages, as primary language ids.
inline constexpr int kLanguageGerman = 7;
inline constexpr int kLanguageEnglish = 9;

// Any language other than German is shown in English.
inline bool IsGerman(int language) { return language == kLanguageGerman; }

// The program's string table: every user-visible text by its string id, in German and English.
class Strings {
 public:
  // The text of `id` in `language`; an id missing from the table gives an empty text.
  static std::string Get(int id, int language);
  static bool Has(int id);
};

// String ids used by name in the code.
namespace StringId {
inline constexpr int StartupFailed = 100;
inline constexpr int DocumentTemplate = 128;
inline constexpr int DataTypeNotSupported = 140;
inline constexpr int NoWriteAccess = 142;
inline constexpr int ParameterNotFound = 155;
inline constexpr int SectionNotFound = 161;
inline constexpr int DeviceParametersTitle = 172;
inline constexpr int SingleMeasurement = 173;
inline constexpr int ContinuousMeasurement = 174;
inline constexpr int ModbusError = 178;
inline constexpr int ReadParameter = 186;
inline constexpr int ErrorWritingParameter = 189;
inline constexpr int OverviewTitle = 193;
inline constexpr int RestartForLanguage = 215;
inline constexpr int ApplicationTitle = 57344;
// Texts of our own, beyond the resource ids above.
inline constexpr int CatalogueNotFound = 61001;
inline constexpr int CatalogueUnreadable = 61002;
inline constexpr int CatalogueFolderCycle = 61003;
inline constexpr int CatalogueTooDeep = 61004;
inline constexpr int CatalogueTooLarge = 61005;
inline constexpr int CatalogueUnknownAccess = 61006;
inline constexpr int CatalogueTooManyValues = 61007;
inline constexpr int CliUsage = 61100;
inline constexpr int CliUnknownCommand = 61101;
inline constexpr int CliMissingArgument = 61102;
inline constexpr int CliBadOption = 61103;
inline constexpr int CliBadHex = 61104;
inline constexpr int CliTextRejected = 61105;
inline constexpr int NotConnected = 61200;
}  // namespace StringId

}  // namespace quenvar
