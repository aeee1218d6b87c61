#pragma once

#include <QDialog>

#include <cstdint>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace quenvar {

class CControllerModbus;
class CMorvelApp;

// The connection settings: Modbus TCP to a host, or Modbus RTU over a serial port. Values
// are taken as typed, without range checks; text that is not a number gives 0.
class DlgCommSettings : public QDialog {
  Q_OBJECT
 public:
  DlgCommSettings(CMorvelApp& app, QWidget* parent);

  // Shows the controller's settings, runs the dialog and on OK hands the new ones to the
  // controller. Returns whether OK was chosen.
  bool Edit(CControllerModbus& controller);
  // The serial ports of this computer, with their /dev/serial/by-id names.
  static std::vector<std::string> AvailablePorts();

  // The steps of Edit: fill the fields and controls from the controller, and after OK hand
  // the fields to it.
  void Load(const CControllerModbus& controller, const std::vector<std::string>& ports);
  void Apply(CControllerModbus& controller) const;
  void accept() override;

  QRadioButton* TcpButton() const { return tcp_; }
  QRadioButton* RtuButton() const { return rtu_; }
  QLineEdit* HostEdit() const { return hostEdit_; }
  QLineEdit* SlaveIdEdit() const { return slaveIdEdit_; }
  QComboBox* PortBox() const { return portBox_; }
  QComboBox* BaudRateBox() const { return baudBox_; }
  QComboBox* DataBitsBox() const { return dataBitsBox_; }
  QComboBox* StopBitsBox() const { return stopBitsBox_; }
  QComboBox* ParityBox() const { return parityBox_; }
  QCheckBox* ModemBox() const { return modemBox_; }
  QLabel* PortWarning() const { return portWarning_; }

  // The dialog's fields.
  int32_t protocol = 0;
  std::string host;
  int32_t baudRate = 0;
  std::string comPort;
  int16_t dataBits = 0;
  int16_t stopBits = 0;
  std::string parity;
  int32_t modem = 0;
  int32_t slaveId = 1;

 private:
  void ApplyEnabling();
  void UpdatePortWarning();

  CMorvelApp& app_;
  QRadioButton* tcp_;
  QRadioButton* rtu_;
  QLineEdit* hostEdit_;
  QLineEdit* slaveIdEdit_;
  QComboBox* portBox_;
  QComboBox* baudBox_;
  QComboBox* dataBitsBox_;
  QComboBox* stopBitsBox_;
  QComboBox* parityBox_;
  QCheckBox* modemBox_;
  QLabel* portWarning_;
};

}  // namespace quenvar
