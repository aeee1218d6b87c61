/*
 * Declares the interface languages, the string-table lookup and the integer ids of the table's
 * entries. The ids rise in blocks, and Strings.cpp keeps its table sorted by their values with a
 * compile-time check. Changing an id's value may therefore require moving its table entry, and two
 * ids must never share a value.
 */
#pragma once

#include <string>

namespace quenvar {

// User-interface languages, as primary language ids.
inline constexpr int kLanguageGerman = 7;
// IsGerman treats this value like any other value that is not kLanguageGerman.
inline constexpr int kLanguageEnglish = 9;

// Any language other than German is shown in English.
inline bool IsGerman(int language) { return language == kLanguageGerman; }

// The program's string table: every user-visible text by its string id, in German and English.
class Strings {
 public:
  // The text of `id` in `language`; an id missing from the table gives an empty text.
  static std::string Get(int id, int language);
  // True only when the table holds an entry for id. Get alone cannot show this, because it returns
  // an empty string for a missing id.
  static bool Has(int id);
};

// String ids used by name in the code.
namespace StringId {
// Each constant is matched against Entry::id by exact value. Only the number matters to the
// lookup, not its place in this list: StartupFailed (100) must precede DocumentTemplate (128) in
// the table.
inline constexpr int StartupFailed = 100;
inline constexpr int DocumentTemplate = 128;
inline constexpr int DataTypeNotSupported = 140;
inline constexpr int NoWriteAccess = 142;
inline constexpr int StatusPaneConnection = 144;
inline constexpr int StatusPaneTrigger = 145;
inline constexpr int StatusPaneMeasurement = 146;
inline constexpr int ConnectionEstablished = 147;
inline constexpr int NoConnectionStatus = 148;
inline constexpr int NoTrigger = 149;
inline constexpr int TriggerActive = 150;
inline constexpr int TriggerSetOff = 151;
inline constexpr int ReadingTraceData = 152;
inline constexpr int MeasurementRunning = 153;
inline constexpr int NoRunningMeasurement = 154;
inline constexpr int ParameterNotFound = 155;
inline constexpr int SectionNotFound = 161;
inline constexpr int DeviceParametersTitle = 172;
inline constexpr int SingleMeasurement = 173;
inline constexpr int ContinuousMeasurement = 174;
inline constexpr int ModbusError = 178;
inline constexpr int ReadParameter = 186;
inline constexpr int ErrorWritingParameter = 189;
inline constexpr int DeviceStateUnknown = 192;
inline constexpr int OverviewTitle = 193;
inline constexpr int ColumnId = 194;
inline constexpr int ColumnName = 195;
inline constexpr int ColumnValue = 196;
inline constexpr int ColumnUnit = 197;
inline constexpr int ColumnDescription = 198;
inline constexpr int RestartForLanguage = 215;
inline constexpr int NoConnectionTrigger = 216;
// Its value lies above every id before it and below 61001, so its table entry sits between those
// of the two groups.
inline constexpr int ApplicationTitle = 57344;
// Texts of our own, beyond the resource ids above.
inline constexpr int CatalogueNotFound = 61001;
// Several catalogue texts carry printf-style conversions, so the number and order of arguments a
// caller passes are fixed by the id.
inline constexpr int CatalogueUnreadable = 61002;
inline constexpr int CatalogueFolderCycle = 61003;
inline constexpr int CatalogueTooDeep = 61004;
inline constexpr int CatalogueTooLarge = 61005;
inline constexpr int CatalogueUnknownAccess = 61006;
inline constexpr int CatalogueTooManyValues = 61007;
inline constexpr int CatalogueReplaced = 61008;
// The command-line ids run from 61100 upward, above every catalogue id, so their entries follow
// the catalogue entries in the table.
inline constexpr int CliUsage = 61100;
inline constexpr int CliUnknownCommand = 61101;
inline constexpr int CliMissingArgument = 61102;
inline constexpr int CliBadOption = 61103;
inline constexpr int CliBadHex = 61104;
inline constexpr int CliTextRejected = 61105;
// NotConnected (61200) is the largest id that has a table entry, so its entry ends the table.
inline constexpr int NotConnected = 61200;
// Texts of the user interface.
inline constexpr int MenuFile = 62000;
// The user-interface ids from 62000 upward start each group at a multiple of ten. A table entry
// for any of them goes after every lower id.
inline constexpr int MenuConnection = 62001;
inline constexpr int MenuView = 62002;
inline constexpr int MenuLanguage = 62003;
inline constexpr int MenuHelp = 62004;
inline constexpr int ToolbarTitle = 62005;
inline constexpr int CmdReadParameterSet = 62010;
inline constexpr int CmdSendParameterSet = 62011;
inline constexpr int CmdOpenParameterSet = 62012;
inline constexpr int CmdUpdateFirmware = 62013;
inline constexpr int CmdExit = 62014;
inline constexpr int CmdConnect = 62015;
inline constexpr int CmdDisconnect = 62016;
inline constexpr int CmdSettings = 62017;
inline constexpr int CmdDeviceParameters = 62018;
inline constexpr int CmdSingleMeasurement = 62019;
inline constexpr int CmdContinuousMeasurement = 62020;
inline constexpr int CmdShowEventLog = 62021;
inline constexpr int CmdGerman = 62022;
inline constexpr int CmdEnglish = 62023;
inline constexpr int CmdAbout = 62024;
inline constexpr int CmdHelp = 62025;
inline constexpr int CmdRefresh = 62026;
inline constexpr int ParametersViewTitle = 62040;
inline constexpr int FolderLabel = 62041;
inline constexpr int ParametersLabel = 62042;
inline constexpr int CloseButton = 62043;
inline constexpr int EditValueTitle = 62050;
inline constexpr int EditName = 62051;
inline constexpr int EditValue = 62052;
inline constexpr int EditPcTime = 62053;
inline constexpr int OkButton = 62054;
inline constexpr int CancelButton = 62055;
inline constexpr int EditNote = 62056;
inline constexpr int CommSettingsTitle = 62060;
inline constexpr int CommTcp = 62061;
inline constexpr int CommRtu = 62062;
inline constexpr int CommHost = 62063;
inline constexpr int CommSlaveId = 62064;
inline constexpr int CommPort = 62065;
inline constexpr int CommBaudRate = 62066;
inline constexpr int CommDataBits = 62067;
inline constexpr int CommStopBits = 62068;
inline constexpr int CommParity = 62069;
inline constexpr int CommModem = 62070;
inline constexpr int PortNoPermission = 62071;
inline constexpr int AboutTitle = 62080;
inline constexpr int VersionLine = 62081;
inline constexpr int AboutDescription = 62082;
inline constexpr int CatalogueProblems = 62090;
inline constexpr int HelpNotFound = 62091;
inline constexpr int HelpNotOpened = 62092;
// This is the highest id, so a table entry for it would be placed last.
inline constexpr int SettingsNotSaved = 62093;
}  // namespace StringId

}  // namespace quenvar
