/*
 * Edit dialog for one parameter value: the first show fills the name and the value choices from
 * the held description and value, and OK keeps the dialog open until the text parses as a value
 * for the parameter.
 */
#include "gui/CDlgEditParams.h"

#include "gui/CMorvelApp.h"
#include "platform/CalendarTime.h"
#include "platform/NumberFormat.h"
#include "platform/Strings.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace quenvar {

CDlgEditParams::CDlgEditParams(CMorvelApp& app, QWidget* parent)
    : QDialog(parent),
      app_(app),
      combo_(new QComboBox(this)),
      name_(new QLineEdit(this)),
      pcTime_(new QPushButton(app.Text(StringId::EditPcTime), this)) {
  setWindowTitle(app_.Text(StringId::EditValueTitle));
  combo_->setObjectName(QStringLiteral("value"));
  combo_->setEditable(true);
  // Typed text is not added to the list; accept still reads it through currentText.
  combo_->setInsertPolicy(QComboBox::NoInsert);
  combo_->setMinimumWidth(260);
  name_->setObjectName(QStringLiteral("name"));
  name_->setReadOnly(true);
  pcTime_->setObjectName(QStringLiteral("pcTime"));
  // Keeps the clock button from becoming the default button, so Enter does not replace the value
  // with the clock time.
  pcTime_->setAutoDefault(false);

  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(app_.Text(StringId::OkButton), QDialogButtonBox::AcceptRole)->setObjectName("ok");
  buttons->addButton(app_.Text(StringId::CancelButton), QDialogButtonBox::RejectRole)->setObjectName("cancel");
  auto* note = new QLabel(app_.Text(StringId::EditNote), this);
  note->setWordWrap(true);

  auto* layout = new QGridLayout(this);
  layout->addWidget(new QLabel(app_.Text(StringId::EditName), this), 0, 0);
  layout->addWidget(name_, 0, 1, 1, 2);
  layout->addWidget(new QLabel(app_.Text(StringId::EditValue), this), 1, 0);
  layout->addWidget(combo_, 1, 1);
  layout->addWidget(pcTime_, 1, 2);
  layout->addWidget(note, 2, 0, 1, 3);
  layout->addWidget(buttons, 3, 0, 1, 3);
  layout->setColumnStretch(1, 1);
  connect(buttons, &QDialogButtonBox::accepted, this, &CDlgEditParams::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CDlgEditParams::reject);
  connect(pcTime_, &QPushButton::clicked, this, &CDlgEditParams::OnPcTime);
}

void CDlgEditParams::showEvent(QShowEvent* event) {
  // Filling on the first show, not in the constructor, uses the value and description as they
  // stand then; later shows leave the fields as the user left them.
  if (!initialised_) OnInitDialog();
  QDialog::showEvent(event);
}

void CDlgEditParams::OnInitDialog() {
  initialised_ = true;
  name_->setText(QString::fromStdString(description_.name));
  const QString current = QString::fromStdString(value_.ToText(app_.Catalogue()));
  combo_->clear();
  if (description_.HasValueTexts()) {
    for (const std::string& text : description_.valueTexts) combo_->addItem(QString::fromStdString(text));
    // MatchFixedString compares without case; a current value missing from the list gives -1,
    // which leaves no item selected.
    combo_->setCurrentIndex(combo_->findText(current, Qt::MatchFixedString));
  } else {
    combo_->addItem(current);
    combo_->setCurrentIndex(0);
  }
  // Date and time types (11, 12, 13) can take the computer's clock.
  const int32_t type = description_.dataType;
  pcTime_->setVisible(type == 11 || type == 12 || type == 13);
}

void CDlgEditParams::OnPcTime() {
  const auto local = LocalFromInstant(CurrentInstant());
  combo_->clear();
  // If the local time cannot be had, the combo is left empty and an accept then tries the empty
  // text.
  if (local) combo_->addItem(QString::fromStdString(FormatCalendar("%Y-%m-%d %H:%M:%S", *local)));
  combo_->setCurrentIndex(0);
}

void CDlgEditParams::accept() {
  const std::string text = combo_->currentText().toStdString();
  CParameterValue edited = value_;
  // Parsing into a copy leaves the held value unchanged when the text is rejected.
  if (!edited.SetFromText(app_.Catalogue(), text)) {
    // A text the parameter cannot take would send the old or an invalid value.
    app_.GetPrompter().Show(FormatNumber(app_.TextStd(StringId::CliTextRejected).c_str(),
                                         text.c_str(), value_.id),
                            "", PromptIcon::Error);
    // Returning without QDialog::accept keeps the dialog open so the user can correct the text.
    return;
  }
  value_ = edited;
  QDialog::accept();
}

}  // namespace quenvar
