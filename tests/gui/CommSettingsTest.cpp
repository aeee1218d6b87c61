/*
 * Tests the communication settings dialog: how it loads a controller's settings, which fields each
 * protocol enables, what OK stores, and how the dialog is reached through the Settings command.
 * Some tests drive the dialog directly through Load, accept and Apply. Others act on it through
 * WhenModal while the command's modal loop runs, then read the config file after Quit. A last test
 * covers how SerialPortAccess builds device paths and names a group only when opening is refused.
 */
#include "GuiFixture.h"

#include "gui/CommandIds.h"
#include "gui/DlgCommSettings.h"
#include "gui/SerialPortAccess.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

namespace quenvar::test {
namespace {

using CommSettings = GuiFixture;

// Both serial settings and a host are stored, and the dialog is expected to open with TCP chosen
// while still filling every serial control.
TEST_F(CommSettings, OpeningShowsTheControllerAndFollowsTheProtocolChoice) {
  ProvideDataFiles();
  Start();
  CControllerModbus& controller = App().Controller();
  controller.SetSerial("/dev/ttyUSB1", 4800, 8, 2, "e");
  controller.SetHost("filter.local");
  controller.SetModem(1);
  controller.SetSlaveId(17);
  DlgCommSettings dialog(App(), &Main());
  // The stored path /dev/ttyUSB1 is matched by its bare name among the offered ports, which may be
  // bare names or full paths.
  dialog.Load(controller, {"ttyS0", "ttyUSB1", "/dev/serial/by-id/usb-FTDI-if00"});
  EXPECT_TRUE(dialog.TcpButton()->isChecked());
  EXPECT_EQ(dialog.HostEdit()->text(), "filter.local");
  EXPECT_EQ(dialog.SlaveIdEdit()->text(), "17");
  EXPECT_EQ(dialog.PortBox()->currentText(), "ttyUSB1");  // the device path's bare name
  // A stored rate missing from the list is expected to show as 2400. The "bit rate not offered"
  // case below expects the same.
  EXPECT_EQ(dialog.BaudRateBox()->currentText(), "2400");  // 4800 is not offered
  EXPECT_EQ(dialog.StopBitsBox()->currentText(), "2");
  EXPECT_EQ(dialog.ParityBox()->currentText(), "E");
  EXPECT_TRUE(dialog.ModemBox()->isChecked());
  EXPECT_EQ(dialog.BaudRateBox()->count(), 7);
  EXPECT_EQ(dialog.BaudRateBox()->itemText(5), "64800");

  // TCP: only the host; RTU: only the serial settings and the unit address; the modem box always.
  const auto serialEnabled = [&] {
    // Collects the six RTU-only controls in a fixed order, so that one vector comparison checks
    // them all.
    return std::vector<bool>{dialog.SlaveIdEdit()->isEnabled(), dialog.PortBox()->isEnabled(),
                             dialog.BaudRateBox()->isEnabled(), dialog.DataBitsBox()->isEnabled(),
                             dialog.StopBitsBox()->isEnabled(), dialog.ParityBox()->isEnabled()};
  };
  EXPECT_TRUE(dialog.HostEdit()->isEnabled());
  EXPECT_EQ(serialEnabled(), std::vector<bool>(6, false));
  // click() emits the button's signals, so enabling is expected to follow a later change too, not
  // only what Load sets.
  dialog.RtuButton()->click();
  EXPECT_FALSE(dialog.HostEdit()->isEnabled());
  EXPECT_EQ(serialEnabled(), std::vector<bool>(6, true));
  EXPECT_TRUE(dialog.ModemBox()->isEnabled());
}

// Apply copies what the controls show: no offered port gives an empty port, "abc" gives 0, 999 is
// kept, and a stored port that is gone gives the first offered one.
TEST_F(CommSettings, OkStoresTheValuesAsTypedWithoutRangeChecks) {
  ProvideDataFiles();
  Start();
  struct Case {
    const char* name;
    std::vector<std::string> ports;
    std::string storedPort;
    int32_t storedBaud;
    const char* slaveText;
    std::string port;
    int32_t baud;
    int32_t slaveId;
  };
  const Case cases[] = {
      {"no serial port", {}, "ttyUSB0", 9600, "3", "", 9600, 3},
      {"bit rate not offered", {"ttyS0"}, "ttyS0", 4800, "1", "ttyS0", 2400, 1},
      {"unit address not a number", {"ttyS0"}, "ttyS0", 19200, "abc", "ttyS0", 19200, 0},
      {"unit address out of range", {"ttyS0", "ttyS1"}, "ttyS1", 115200, "999", "ttyS1", 115200, 999},
      {"stored port gone", {"ttyACM0"}, "ttyUSB7", 38400, "1", "ttyACM0", 38400, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CControllerModbus& controller = App().Controller();
    // Each case stores its own port and rate first, so that nothing one case applies carries into
    // the next.
    controller.SetSerial(c.storedPort, c.storedBaud, 8, 1, "N");
    DlgCommSettings dialog(App(), &Main());
    dialog.Load(controller, c.ports);
    dialog.SlaveIdEdit()->setText(QString::fromLatin1(c.slaveText));
    // The dialog is closed before Apply reads its controls, as after a real OK.
    dialog.accept();
    dialog.Apply(controller);
    // No case touches the protocol buttons, so RTU is expected throughout.
    EXPECT_EQ(controller.protocol, CControllerModbus::kProtocolRtu);
    EXPECT_EQ(controller.comPort, c.port);
    EXPECT_EQ(controller.baudRate, c.baud);
    EXPECT_EQ(controller.slaveId, c.slaveId);
  }
}

TEST_F(CommSettings, ChoosingTcpKeepsTheStoredSerialSettings) {
  ProvideDataFiles();
  Start();
  App().Controller().SetSerial("ttyS3", 57600, 8, 2, "O");
  // Registered before the trigger, because the command only returns once the modal dialog has been
  // handled.
  WhenModal<DlgCommSettings>([](DlgCommSettings* dialog) {
    dialog->TcpButton()->click();
    dialog->HostEdit()->setText("10.0.0.9");
    dialog->accept();
  });
  Main().Action(CommandId::Settings)->trigger();
  Quit();
  // Read only after Quit, because the settings reach the file when the program ends.
  const IniProfile stored(ConfigFile());
  EXPECT_EQ(stored.GetInt("ModbusCommunicationController", "Protocol", -1), 0);
  EXPECT_EQ(stored.GetString("ModbusCommunicationController", "Host", ""), "10.0.0.9");
  EXPECT_EQ(stored.GetString("ModbusCommunicationController", "ComPort", ""), "ttyS3");
  EXPECT_EQ(stored.GetInt("ModbusCommunicationController", "BaudRate", -1), 57600);
  EXPECT_EQ(stored.GetString("ModbusCommunicationController", "Parity", ""), "O");
}

TEST_F(CommSettings, CancelChangesNothing) {
  ProvideDataFiles();
  Start();
  WhenModal<DlgCommSettings>([](DlgCommSettings* dialog) {
    dialog->TcpButton()->click();
    dialog->HostEdit()->setText("10.0.0.9");
    dialog->reject();
  });
  // A rejected dialog makes OnSettings return false and leaves the controller at its start values.
  EXPECT_FALSE(App().OnSettings(&Main()));
  EXPECT_EQ(App().Controller().protocol, CControllerModbus::kProtocolRtu);
  EXPECT_EQ(App().Controller().host, "0.0.0.0");
}

// DevicePath puts /dev/ before a bare name and keeps a path as it is. MissingGroup gives nothing
// for an empty or missing name, or for a file that opens.
TEST(SerialPortAccessCheck, NamesTheOwningGroupOnlyWhenAccessIsRefused) {
  EXPECT_EQ(SerialPortAccess::DevicePath("ttyUSB0"), "/dev/ttyUSB0");
  EXPECT_EQ(SerialPortAccess::DevicePath("/dev/pts/4"), "/dev/pts/4");
  EXPECT_EQ(SerialPortAccess::MissingGroup("ttyDoesNotExist9"), std::nullopt);
  EXPECT_EQ(SerialPortAccess::MissingGroup(""), std::nullopt);
  TempDir dir;
  const std::string port = dir.File("port");
  WriteFile(port, "");
  ::chmod(port.c_str(), 0600);
  EXPECT_EQ(SerialPortAccess::MissingGroup(port), std::nullopt);
  // Mode 0 does not keep root out, so the refusal case could not happen when running as root.
  if (::geteuid() == 0) GTEST_SKIP() << "root may open every file";
  ::chmod(port.c_str(), 0);
  const auto group = SerialPortAccess::MissingGroup(port);
  ASSERT_TRUE(group.has_value());
  // Only the presence of a group name is checked, not which group it is.
  EXPECT_FALSE(group->empty());
}

}  // namespace
}  // namespace quenvar::test
