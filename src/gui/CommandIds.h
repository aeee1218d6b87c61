/*
 * Fixed integer ids for the menu and toolbar commands, which CommandRules switches on to decide
 * enabling and availability. Each id must stay distinct, or the case labels there no longer
 * compile.
 */
#pragma once

namespace quenvar::CommandId {

// Menu and toolbar commands, by the ids the filter's service documentation uses.
inline constexpr int ConnectMenu = 32771;
// Menu and toolbar entries for the same action have separate ids, such as DisconnectMenu 32772 and
// Disconnect 32782, and CommandRules gives each such pair the same rule.
inline constexpr int DisconnectMenu = 32772;
inline constexpr int SettingsMenu = 32773;
inline constexpr int DeviceParametersMenu = 32774;
inline constexpr int ShowEventLog = 32776;
inline constexpr int Connect = 32781;
inline constexpr int Disconnect = 32782;
inline constexpr int Settings = 32783;
inline constexpr int DeviceParameters = 32786;
inline constexpr int Help = 32788;
inline constexpr int ContinuousMeasurement = 32791;
inline constexpr int SingleMeasurement = 32792;
inline constexpr int ReadParameterSet = 32803;
inline constexpr int SendParameterSet = 32804;
inline constexpr int German = 32806;
inline constexpr int English = 32807;
inline constexpr int UpdateFirmwareEnglish = 32808;
inline constexpr int UpdateFirmwareGerman = 32809;
inline constexpr int Refresh = 32813;
inline constexpr int OpenParameterSet = 32815;
inline constexpr int NewDocument = 57600;
inline constexpr int PrintSetup = 57606;
inline constexpr int OpenOverview = 57613;
inline constexpr int About = 57664;
inline constexpr int Exit = 57665;

}  // namespace quenvar::CommandId
