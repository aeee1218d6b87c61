#pragma once

// A fresh user for every test: its own settings folder and working directory, message boxes
// recorded instead of shown, and the application object started as the program starts it.

#include "TestSupport.h"
#include "gui/CMainFrame.h"
#include "gui/CMorvelApp.h"
#include "gui/CSchematicFrame.h"
#include "gui/CViewParameters.h"
#include "platform/IniProfile.h"
#include "platform/ScriptedPrompter.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

// Readable failure messages for Qt strings.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace quenvar::test {

class GuiFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", dir_.File("config").c_str(), 1);
    ::mkdir(dir_.File("work").c_str(), 0755);
    char previous[4096];
    previousDir_ = ::getcwd(previous, sizeof previous) ? previous : "/";
    ASSERT_EQ(::chdir(dir_.File("work").c_str()), 0);
  }

  void TearDown() override {
    qDeleteAll(watchers_.children());
    app_.reset();
    ::chdir(previousDir_.c_str());
  }

  // Puts the shipped data files where the program looks for them (the working directory).
  void ProvideDataFiles(std::initializer_list<const char*> names = {"Parameters.ini", "Help_de.htm",
                                                                      "Help_en.htm"}) {
    for (const char* name : names)
      ::symlink((std::string(QUENVAR_BIN_DIR) + "/" + name).c_str(), (WorkDir() + "/" + name).c_str());
  }

  std::string WorkDir() const { return dir_.File("work"); }
  std::string ConfigFile() const { return dir_.File("config") + "/Dravenhof/Quenvar.conf"; }

  CMorvelApp& Start(AppOptions options = {}) {
    options.prompter = &prompter_;
    app_ = std::make_unique<CMorvelApp>(options);
    EXPECT_TRUE(app_->InitInstance());
    return *app_;
  }
  // Ends the program as closing the main window does.
  void Quit() {
    if (!app_) return;
    if (app_->MainFrame()) app_->MainFrame()->close();
    app_->ExitInstance();
    app_.reset();
  }
  CMorvelApp& Restart(AppOptions options = {}) {
    Quit();
    return Start(options);
  }

  // Settings written while the program runs would be overwritten by its own on exit.
  void StoreSetting(const char* section, const char* key, int value) {
    Quit();
    IniProfile(ConfigFile()).WriteInt(section, key, value);
  }
  void StoreSetting(const char* section, const char* key, const std::string& value) {
    Quit();
    IniProfile(ConfigFile()).WriteString(section, key, value);
  }

  CMorvelApp& App() { return *app_; }
  CMainFrame& Main() { return *App().MainFrame(); }
  CMainFrame& FrameOf(CViewParameters* view) { return *qobject_cast<CMainFrame*>(view->window()); }

  bool Enabled(CMainFrame& frame, int command) {
    frame.UpdateCommands();
    QAction* action = frame.Action(command);
    EXPECT_NE(action, nullptr) << command;
    return action && action->isEnabled();
  }
  QString PaneText(CMainFrame& frame, int pane) {
    frame.UpdateCommands();
    return frame.Pane(pane)->text();
  }

  // Selects a folder of the parameters view by its shown name.
  static void SelectFolder(CViewParameters* view, const QString& name) {
    const auto found = view->FolderTree()->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1) << name.toStdString();
    view->FolderTree()->setCurrentItem(found.front());
  }
  static int RowOf(CViewParameters* view, uint32_t id) {
    for (int row = 0; row < view->ParameterList()->topLevelItemCount(); ++row)
      if (view->ParameterList()->topLevelItem(row)->text(0) == QString::number(id)) return row;
    return -1;
  }

  static QString Value(CViewParameters* view, uint32_t id) {
    const int row = RowOf(view, id);
    return row < 0 ? QString() : view->ParameterList()->topLevelItem(row)->text(CViewParameters::kValueColumn);
  }

  // Runs `act` on the next modal dialog of type T as soon as it is shown.
  template <typename T>
  void WhenModal(std::function<void(T*)> act) {
    auto* timer = new QTimer(&watchers_);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
      if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
        timer->stop();
        timer->deleteLater();
        act(dialog);
      }
    });
    timer->start();
  }

  std::vector<ScriptedPrompter::Call> Boxes() { return prompter_.Calls(); }

  // Parent of the dialog watchers, so that none outlives its test.
  QObject watchers_;
  TempDir dir_;
  std::string previousDir_;
  ScriptedPrompter prompter_;
  std::unique_ptr<CMorvelApp> app_;
};

}  // namespace quenvar::test
