/*
 * Builds the About dialog: a version line formatted from the build's four version numbers, an
 * information icon with the description beside it, and one OK button that closes the dialog.
 */
#include "gui/CAboutDlg.h"

#include "gui/CMorvelApp.h"
#include "platform/NumberFormat.h"
#include "platform/Strings.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace quenvar {

// The localized version text is used as a format taking four unsigned values, filled with the
// major, minor, patch and tweak numbers fixed at build time.
QString CAboutDlg::VersionLine(const CMorvelApp& app) {
  return QString::fromStdString(FormatNumber(app.TextStd(StringId::VersionLine).c_str(),
                                             unsigned{QUENVAR_VERSION_MAJOR}, unsigned{QUENVAR_VERSION_MINOR},
                                             unsigned{QUENVAR_VERSION_PATCH}, unsigned{QUENVAR_VERSION_TWEAK}));
}

CAboutDlg::CAboutDlg(CMorvelApp& app, QWidget* parent)
    : QDialog(parent), version_(new QLabel(VersionLine(app), this)) {
  setWindowTitle(app.Text(StringId::AboutTitle));
  // The object name lets the version label be found by name.
  version_->setObjectName(QStringLiteral("version"));
  auto* icon = new QLabel(this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
  auto* text = new QVBoxLayout;
  text->addWidget(version_);
  text->addWidget(new QLabel(app.Text(StringId::AboutDescription), this));
  auto* top = new QHBoxLayout;
  top->addWidget(icon, 0, Qt::AlignTop);
  top->addLayout(text, 1);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(app.Text(StringId::OkButton), QDialogButtonBox::AcceptRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(buttons);
  // The fixed-size constraint sizes the dialog to its contents and stops the user from resizing
  // it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace quenvar
