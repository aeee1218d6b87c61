#pragma once

#include <QDialog>

class QLabel;

namespace quenvar {

class CMorvelApp;

// The About box with the program's version.
class CAboutDlg : public QDialog {
  Q_OBJECT
 public:
  CAboutDlg(CMorvelApp& app, QWidget* parent);

  // "Quenvar Version a.b.c.d" of this build.
  static QString VersionLine(const CMorvelApp& app);
  QLabel* VersionLabel() const { return version_; }

 private:
  QLabel* version_;
};

}  // namespace quenvar
