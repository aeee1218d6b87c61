#pragma once

#include "params/CParameterDescription.h"
#include "params/CParameterValue.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace quenvar {

class CMorvelApp;

// Edits one parameter value before it is sent to the filter. OK takes the text only when
// the parameter accepts it; otherwise the dialog says so and stays open.
class CDlgEditParams : public QDialog {
  Q_OBJECT
 public:
  CDlgEditParams(CMorvelApp& app, QWidget* parent);

  void Assign(const CParameterValue& value) { value_ = value; }
  void Assign(const CParameterDescription& description) { description_ = description; }
  const CParameterValue& Value() const { return value_; }

  QComboBox* ValueBox() const { return combo_; }
  QPushButton* PcTimeButton() const { return pcTime_; }
  QLineEdit* NameField() const { return name_; }

  // Fills the box with the computer's local date and time.
  void OnPcTime();
  void accept() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void OnInitDialog();

  CMorvelApp& app_;
  CParameterValue value_;
  QComboBox* combo_;
  QLineEdit* name_;
  CParameterDescription description_;
  QPushButton* pcTime_;
  bool initialised_ = false;
};

}  // namespace quenvar
