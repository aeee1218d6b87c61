/*
 * Decides, per command id, whether it is enabled for a connection context and whether this version
 * carries it out at all; both are stateless switches over CommandId values.
 */
#include "gui/CommandRules.h"

#include "gui/CommandIds.h"

namespace quenvar {

bool CommandRules::IsEnabled(int command, const CommandContext& c) {
  using namespace CommandId;
  switch (command) {
    case ReadParameterSet:
    case DisconnectMenu:
    case Disconnect:
      return c.connected;
    // Sending a parameter set also needs the identification read at connect time.
    case SendParameterSet:
      return c.connected && !c.deviceIdUnreadable;
    // Firmware updates and connection settings are only allowed while disconnected.
    case UpdateFirmwareEnglish:
    case UpdateFirmwareGerman:
    case ConnectMenu:
    case Connect:
    case SettingsMenu:
    case Settings:
      return !c.connected;
    case Refresh:
      return c.connected && c.viewRefreshes;
    case OpenParameterSet:
    case Exit:
    case DeviceParametersMenu:
    case DeviceParameters:
    case SingleMeasurement:
    case ContinuousMeasurement:
    case ShowEventLog:
    case German:
    case English:
    case About:
    case Help:
    case NewDocument:
    case OpenOverview:
    case PrintSetup:
      return true;
    // An id with no case here, such as one newly added to CommandIds.h, is disabled.
    default:
      return false;
  }
}

bool CommandRules::IsAvailable(int command) {
  using namespace CommandId;
  switch (command) {
    case ReadParameterSet:
    case SendParameterSet:
    case OpenParameterSet:
    case UpdateFirmwareEnglish:
    case UpdateFirmwareGerman:
    case SingleMeasurement:
    case ContinuousMeasurement:
    case ShowEventLog:
    case PrintSetup:
      // These ids are unavailable even when IsEnabled allows them, for example ReadParameterSet
      // while connected.
      return false;
    default:
      return true;
  }
}

}  // namespace quenvar
