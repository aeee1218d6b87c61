/*
 * Copies connection settings between the stored record and the controller, in the direction chosen
 * by load. Saving reads the controller's public fields into a ConnectionSettings and stores it.
 * Loading goes only through the controller's setters. SetSerial and SetHost each also switch the
 * controller's protocol, which is why their order matters.
 */
#include "app/LoadSaveConnectionSettings.h"

#include "app/Settings.h"
#include "comm/CControllerModbus.h"

namespace quenvar {

void LoadSaveConnectionSettings(Settings& settings, CControllerModbus& controller, bool load) {
  if (!load) {
    ConnectionSettings s;
    s.protocol = controller.protocol;
    s.host = controller.host;
    s.comPort = controller.comPort;
    s.baudRate = controller.baudRate;
    // The narrowing keeps only the low 16 bits, so a controller value above 65535 would be stored
    // changed.
    s.dataBits = static_cast<uint16_t>(controller.dataBits);
    s.stopBits = static_cast<uint16_t>(controller.stopBits);
    s.parity = controller.parity;
    s.slaveId = controller.slaveId;
    s.modem = controller.modem;
    settings.SaveConnectionSettings(s);
    return;
  }
  const ConnectionSettings s = settings.LoadConnectionSettings();
  // Both protocol branches share this one SetSerial call and differ only in whether it runs before
  // or after SetHost.
  auto serial = [&] {
    controller.SetSerial(s.comPort, s.baudRate, static_cast<int16_t>(s.dataBits),
                         static_cast<int16_t>(s.stopBits), s.parity);
  };
  if (s.protocol == ConnectionSettings::kProtocolTcp) {
    serial();
    controller.SetHost(s.host);
  } else if (s.protocol == ConnectionSettings::kProtocolRtu) {
    controller.SetHost(s.host);
    serial();
  }
  // These two are outside the protocol test, so an unknown stored protocol still hands them over.
  controller.SetSlaveId(s.slaveId);
  controller.SetModem(s.modem);
}

}  // namespace quenvar
