/*
 * Dialog for the controller's connection settings. Edit runs Load, exec and Apply in that order.
 * Load copies the controller's values into the public fields and from those into the controls.
 * accept copies the controls back into the fields, only on OK, and Apply hands the fields to the
 * controller. The protocol radio buttons decide which controls are enabled, and the port selection
 * drives a warning about device permissions.
 */
#include "gui/DlgCommSettings.h"

#include "comm/CControllerModbus.h"
#include "gui/CMorvelApp.h"
#include "gui/SerialPortAccess.h"
#include "platform/NumberFormat.h"
#include "platform/Strings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSerialPortInfo>

namespace quenvar {
namespace {

// The same in both languages.
const char* const kBaudRates[] = {"2400", "9600", "19200", "38400", "57600", "64800", "115200"};
const char* const kDataBits[] = {"8"};
const char* const kStopBits[] = {"1", "2"};
const char* const kParities[] = {"N", "E", "O"};

// Builds a named combo box holding a fixed array's entries; N is deduced, so each list keeps its
// own length.
template <std::size_t N>
QComboBox* FixedList(QWidget* parent, const char* const (&entries)[N], const char* name) {
  auto* box = new QComboBox(parent);
  box->setObjectName(QLatin1String(name));
  for (const char* entry : entries) box->addItem(QLatin1String(entry));
  return box;
}

// Without MatchCaseSensitive the match ignores case; an unlisted value such as a baud rate of 4800
// falls back to the first entry, "2400".
void SelectOrFirst(QComboBox* box, const QString& text) {
  const int index = box->findText(text, Qt::MatchFixedString);
  box->setCurrentIndex(index >= 0 ? index : 0);
}

}  // namespace

DlgCommSettings::DlgCommSettings(CMorvelApp& app, QWidget* parent)
    : QDialog(parent),
      app_(app),
      tcp_(new QRadioButton(app.Text(StringId::CommTcp), this)),
      rtu_(new QRadioButton(app.Text(StringId::CommRtu), this)),
      hostEdit_(new QLineEdit(this)),
      slaveIdEdit_(new QLineEdit(this)),
      portBox_(new QComboBox(this)),
      baudBox_(FixedList(this, kBaudRates, "baudRate")),
      dataBitsBox_(FixedList(this, kDataBits, "dataBits")),
      stopBitsBox_(FixedList(this, kStopBits, "stopBits")),
      parityBox_(FixedList(this, kParities, "parity")),
      modemBox_(new QCheckBox(app.Text(StringId::CommModem), this)),
      portWarning_(new QLabel(this)) {
  setWindowTitle(app_.Text(StringId::CommSettingsTitle));
  tcp_->setObjectName(QStringLiteral("tcp"));
  rtu_->setObjectName(QStringLiteral("rtu"));
  hostEdit_->setObjectName(QStringLiteral("host"));
  slaveIdEdit_->setObjectName(QStringLiteral("slaveId"));
  portBox_->setObjectName(QStringLiteral("port"));
  portBox_->setMinimumContentsLength(16);
  portBox_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  modemBox_->setObjectName(QStringLiteral("modem"));
  portWarning_->setObjectName(QStringLiteral("portWarning"));
  portWarning_->setWordWrap(true);
  portWarning_->setStyleSheet(QStringLiteral("color: #b00000;"));
  // Stays hidden until UpdatePortWarning finds a group the user lacks.
  portWarning_->hide();
  hostEdit_->setMinimumWidth(220);

  // The group keeps the two protocol buttons exclusive, so checking one unchecks the other.
  auto* group = new QButtonGroup(this);
  group->addButton(tcp_);
  group->addButton(rtu_);

  auto* layout = new QGridLayout(this);
  // Each row++ after a placement moves to the next grid row; a label and its control share one
  // row.
  int row = 0;
  layout->addWidget(tcp_, row++, 0, 1, 2);
  layout->addWidget(new QLabel(app_.Text(StringId::CommHost), this), row, 0);
  layout->addWidget(hostEdit_, row++, 1);
  layout->addWidget(rtu_, row++, 0, 1, 2);
  const std::pair<int, QWidget*> serial[] = {
      {StringId::CommSlaveId, slaveIdEdit_}, {StringId::CommPort, portBox_},
      {StringId::CommBaudRate, baudBox_},    {StringId::CommDataBits, dataBitsBox_},
      {StringId::CommStopBits, stopBitsBox_}, {StringId::CommParity, parityBox_}};
  for (const auto& [label, control] : serial) {
    layout->addWidget(new QLabel(app_.Text(label), this), row, 0);
    layout->addWidget(control, row++, 1);
    // The warning takes its own row directly under the port box, inside the serial block.
    if (control == portBox_) layout->addWidget(portWarning_, row++, 1);
  }
  layout->addWidget(modemBox_, row++, 0, 1, 2);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(app_.Text(StringId::OkButton), QDialogButtonBox::AcceptRole)->setObjectName("ok");
  buttons->addButton(app_.Text(StringId::CancelButton), QDialogButtonBox::RejectRole)->setObjectName("cancel");
  layout->addWidget(buttons, row++, 0, 1, 2);
  layout->setColumnStretch(1, 1);
  // The dialog takes the layout's size and cannot be resized; showing the warning makes it grow.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(buttons, &QDialogButtonBox::accepted, this, &DlgCommSettings::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &DlgCommSettings::reject);
  // Both buttons call ApplyEnabling, which reads both states, so the order in which the two
  // toggled signals arrive does not matter.
  connect(tcp_, &QRadioButton::toggled, this, &DlgCommSettings::ApplyEnabling);
  connect(rtu_, &QRadioButton::toggled, this, &DlgCommSettings::ApplyEnabling);
  connect(portBox_, &QComboBox::currentIndexChanged, this, &DlgCommSettings::UpdatePortWarning);
}

// Bare names from Qt's port list come first, then the by-id entries as full paths sorted by name.
// A missing by-id directory adds nothing.
std::vector<std::string> DlgCommSettings::AvailablePorts() {
  std::vector<std::string> ports;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
    ports.push_back(info.portName().toStdString());
  // Names that stay the same whichever order the adapters are plugged in.
  const QDir byId(QStringLiteral("/dev/serial/by-id"));
  for (const QFileInfo& entry : byId.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
    ports.push_back(entry.absoluteFilePath().toStdString());
  return ports;
}

// Cancel returns false without calling Apply, so the controller keeps its settings.
bool DlgCommSettings::Edit(CControllerModbus& controller) {
  Load(controller, AvailablePorts());
  if (exec() != QDialog::Accepted) return false;
  Apply(controller);
  return true;
}

void DlgCommSettings::Load(const CControllerModbus& controller, const std::vector<std::string>& ports) {
  // The fields are filled first because the controls are then set from them, and Apply later reads
  // fields such as modem and slaveId.
  protocol = controller.protocol;
  host = controller.host;
  baudRate = controller.baudRate;
  comPort = controller.comPort;
  dataBits = controller.dataBits;
  stopBits = controller.stopBits;
  parity = controller.parity;
  modem = controller.modem;
  slaveId = controller.slaveId;

  // A protocol that is neither TCP nor RTU leaves both buttons unchecked, so ApplyEnabling
  // disables the host field and every serial control.
  tcp_->setChecked(protocol == CControllerModbus::kProtocolTcp);
  rtu_->setChecked(protocol == CControllerModbus::kProtocolRtu);
  ApplyEnabling();
  hostEdit_->setText(QString::fromStdString(host));
  slaveIdEdit_->setText(QString::number(slaveId));

  // Clearing first keeps a repeated Load from listing the ports twice.
  portBox_->clear();
  for (const std::string& port : ports) portBox_->addItem(QString::fromStdString(port));
  // A stored device path selects the entry of its bare name.
  QString stored = QString::fromStdString(comPort);
  // A stored "/dev/ttyUSB0" is not in a list holding "ttyUSB0", so the second search, with the
  // "/dev/" prefix cut, selects it; a stored by-id path matches directly. With no match, the first
  // entry is selected.
  int index = portBox_->findText(stored, Qt::MatchFixedString | Qt::MatchCaseSensitive);
  if (index < 0 && stored.startsWith(QStringLiteral("/dev/")))
    index = portBox_->findText(stored.mid(5), Qt::MatchFixedString | Qt::MatchCaseSensitive);
  portBox_->setCurrentIndex(index >= 0 ? index : 0);

  SelectOrFirst(baudBox_, QString::number(baudRate));
  SelectOrFirst(dataBitsBox_, QString::number(dataBits));
  SelectOrFirst(stopBitsBox_, QString::number(stopBits));
  // Parity matches ignoring case, so a stored "e" selects "E".
  SelectOrFirst(parityBox_, QString::fromStdString(parity));
  modemBox_->setChecked(modem != 0);
  // Called explicitly because filling the port box can already set the index, so the
  // setCurrentIndex call above may emit no change.
  UpdatePortWarning();
}

// The host edit is enabled only for TCP, and the slave id and serial controls only for RTU; the
// modem box stays enabled in both cases.
void DlgCommSettings::ApplyEnabling() {
  const bool tcp = tcp_->isChecked();
  const bool rtu = rtu_->isChecked();
  hostEdit_->setEnabled(tcp);
  for (QWidget* control : {static_cast<QWidget*>(slaveIdEdit_), static_cast<QWidget*>(portBox_),
                           static_cast<QWidget*>(baudBox_), static_cast<QWidget*>(dataBitsBox_),
                           static_cast<QWidget*>(stopBitsBox_), static_cast<QWidget*>(parityBox_)})
    control->setEnabled(rtu);
}

void DlgCommSettings::UpdatePortWarning() {
  const std::string port = portBox_->currentText().toStdString();
  // The PortNoPermission text is filled with the device path and then the group name twice. An
  // empty port, a missing device or working access hides the label.
  const auto group = SerialPortAccess::MissingGroup(port);
  if (!group) {
    portWarning_->hide();
    return;
  }
  const std::string path = SerialPortAccess::DevicePath(port);
  portWarning_->setText(QString::fromStdString(FormatNumber(
      app_.TextStd(StringId::PortNoPermission).c_str(), path.c_str(), group->c_str(), group->c_str())));
  portWarning_->show();
}

// The fields change only on OK. If neither protocol button is checked, the protocol keeps its
// loaded value. Numbers go through ParseInt32, and the two 16-bit fields are narrowed by a cast.
void DlgCommSettings::accept() {
  if (tcp_->isChecked()) protocol = CControllerModbus::kProtocolTcp;
  if (rtu_->isChecked()) protocol = CControllerModbus::kProtocolRtu;
  host = hostEdit_->text().toStdString();
  comPort = portBox_->currentText().toStdString();
  baudRate = ParseInt32(baudBox_->currentText().toStdString());
  dataBits = static_cast<int16_t>(ParseInt32(dataBitsBox_->currentText().toStdString()));
  stopBits = static_cast<int16_t>(ParseInt32(stopBitsBox_->currentText().toStdString()));
  parity = parityBox_->currentText().toStdString();
  slaveId = ParseInt32(slaveIdEdit_->text().toStdString());
  modem = modemBox_->isChecked() ? 1 : 0;
  QDialog::accept();
}

// Modem and slave id are always handed over; host or serial settings only for a known protocol, so
// with any other protocol only those two change.
void DlgCommSettings::Apply(CControllerModbus& controller) const {
  controller.SetModem(modem);
  controller.SetSlaveId(slaveId);
  if (protocol == CControllerModbus::kProtocolTcp)
    controller.SetHost(host);
  else if (protocol == CControllerModbus::kProtocolRtu)
    controller.SetSerial(comPort, baudRate, dataBits, stopBits, parity);
}

}  // namespace quenvar
