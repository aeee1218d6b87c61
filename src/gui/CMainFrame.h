#pragma once

#include <QMainWindow>

#include <map>
#include <string>

class QLabel;

namespace quenvar {

class CMorvelApp;
class Document;

// A frame of the application: the menus, the toolbar and the status bar around one view.
// Closing it stores its rectangle in the profile section named after its view's class.
class CMainFrame : public QMainWindow {
  Q_OBJECT
 public:
  CMainFrame(CMorvelApp& app, std::string viewClass, QWidget* parent = nullptr);

  CMorvelApp& App() const { return app_; }
  const std::string& ViewClass() const { return viewClass_; }
  // The action of a menu or toolbar command, or null.
  QAction* Action(int command) const;
  // The status bar pane sized by a string id (192, 144, 145, 146), or null.
  QLabel* Pane(int stringId) const;
  // The document of the frame's view, or null.
  virtual Document* ActiveDocument() const;
  // Whether the frame's view handles the refresh command.
  virtual bool HasRefreshingView() const;

 public slots:
  // Enables the commands by their rules and refreshes the status bar panes.
  void UpdateCommands();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QAction* AddCommand(int command, int textId);
  void CreateMenus();
  void CreateToolBar();
  void CreateStatusBar();
  void OnCommand(int command);
  void UpdateStatusPanes();

  CMorvelApp& app_;
  std::string viewClass_;
  std::map<int, QAction*> actions_;
  std::map<int, QLabel*> panes_;
};

}  // namespace quenvar
