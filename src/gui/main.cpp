/*
 * Starts the Qt application, parses the command-line options and stops with a usage message on a
 * bad one. Otherwise it runs CMorvelApp between InitInstance and ExitInstance around the Qt event
 * loop, which ends when the app reports its main window closed.
 */
#include "gui/CMorvelApp.h"
#include "gui/CommandLine.h"
#include "platform/NumberFormat.h"
#include "platform/Strings.h"

#include <QApplication>

#include <iostream>

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quenvar"));
  QApplication::setOrganizationName(QStringLiteral("Dravenhof"));
  // Closing the last window does not quit; quitting comes only from the MainWindowClosed
  // connection below.
  QApplication::setQuitOnLastWindowClosed(false);

  quenvar::AppOptions options;
  std::vector<std::string> args;
  const QStringList arguments = QApplication::arguments();
  for (qsizetype i = 1; i < arguments.size(); ++i) args.push_back(arguments[i].toStdString());
  std::string bad;
  if (!quenvar::CommandLine::Parse(args, options, bad)) {
    std::cerr << quenvar::FormatNumber(
                     quenvar::Strings::Get(quenvar::StringId::CliBadOption, quenvar::kLanguageEnglish).c_str(),
                     bad.c_str())
              << "\nquenvar [--connect-tcp HOST:PORT]\n";
    // Exit code 2 marks a bad option, and 1 a failed InitInstance.
    return 2;
  }

  quenvar::CMorvelApp app(options);
  QObject::connect(&app, &quenvar::CMorvelApp::MainWindowClosed, &application, &QApplication::quit,
                   Qt::QueuedConnection);
  if (!app.InitInstance()) return 1;
  const int result = QApplication::exec();
  app.ExitInstance();
  return result;
}
