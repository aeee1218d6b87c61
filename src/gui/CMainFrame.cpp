/*
 * Builds one application window around a single view, with menus, a toolbar and a row of status
 * bar panes. Every menu and toolbar entry becomes a QAction stored in actions_ under its command
 * id, and triggering it goes through OnCommand to the application. Refresh is the exception and
 * stays in the frame, because it acts on this frame's own view. UpdateCommands is connected to the
 * application's CommandStateChanged signal and also runs when the frame becomes active; it
 * re-enables every stored action by the application's rules and rewrites the panes. Closing the
 * frame stores its placement under the view class it was given.
 */
#include "gui/CMainFrame.h"

#include "gui/CMorvelApp.h"
#include "gui/CViewParameters.h"
#include "gui/CViewSchematic.h"
#include "gui/CommandIds.h"
#include "gui/WindowPlacement.h"
#include "params/CParameterException.h"
#include "platform/Strings.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

#include <algorithm>

namespace quenvar {

CMainFrame::CMainFrame(CMorvelApp& app, std::string viewClass, QWidget* parent)
    : QMainWindow(parent), app_(app), viewClass_(std::move(viewClass)) {
  // The frame deletes itself once closed, so the application can hold it only through QPointer and
  // Frames().
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(app_.Text(StringId::ApplicationTitle));
  CreateMenus();
  CreateToolBar();
  CreateStatusBar();
  connect(&app_, &CMorvelApp::CommandStateChanged, this, &CMainFrame::UpdateCommands);
}

// Creates one action per command id and files it in actions_ so that Action() and UpdateCommands
// reach it. The lambda captures the id, so every action calls OnCommand with its own number.
QAction* CMainFrame::AddCommand(int command, int textId) {
  auto* action = new QAction(app_.Text(textId), this);
  action->setObjectName(QStringLiteral("command%1").arg(command));
  connect(action, &QAction::triggered, this, [this, command] { OnCommand(command); });
  actions_[command] = action;
  return action;
}

void CMainFrame::CreateMenus() {
  using namespace CommandId;
  QMenu* file = menuBar()->addMenu(app_.Text(StringId::MenuFile));
  file->addAction(AddCommand(ReadParameterSet, StringId::CmdReadParameterSet));
  file->addAction(AddCommand(SendParameterSet, StringId::CmdSendParameterSet));
  file->addAction(AddCommand(OpenParameterSet, StringId::CmdOpenParameterSet));
  file->addSeparator();
  // Each language's menu carries its own firmware command.
  const bool german = IsGerman(app_.language);
  // Only one of the two firmware command ids is registered, chosen by the language, while both use
  // the same menu text.
  file->addAction(AddCommand(german ? UpdateFirmwareGerman : UpdateFirmwareEnglish,
                             StringId::CmdUpdateFirmware));
  file->addSeparator();
  file->addAction(AddCommand(Exit, StringId::CmdExit));

  QMenu* connection = menuBar()->addMenu(app_.Text(StringId::MenuConnection));
  connection->addAction(AddCommand(ConnectMenu, StringId::CmdConnect));
  connection->addAction(AddCommand(DisconnectMenu, StringId::CmdDisconnect));
  connection->addAction(AddCommand(SettingsMenu, StringId::CmdSettings));

  QMenu* view = menuBar()->addMenu(app_.Text(StringId::MenuView));
  view->addAction(AddCommand(DeviceParametersMenu, StringId::CmdDeviceParameters));
  view->addAction(AddCommand(SingleMeasurement, StringId::CmdSingleMeasurement));
  view->addAction(AddCommand(ContinuousMeasurement, StringId::CmdContinuousMeasurement));
  view->addAction(AddCommand(ShowEventLog, StringId::CmdShowEventLog));

  QMenu* languageMenu = menuBar()->addMenu(app_.Text(StringId::MenuLanguage));
  languageMenu->addAction(AddCommand(German, StringId::CmdGerman));
  languageMenu->addAction(AddCommand(English, StringId::CmdEnglish));

  QMenu* help = menuBar()->addMenu(app_.Text(StringId::MenuHelp));
  help->addAction(AddCommand(Help, StringId::CmdHelp));
  help->addSeparator();
  help->addAction(AddCommand(About, StringId::CmdAbout));

  // New has no menu entry, only its accelerator.
  QAction* newDocument = new QAction(this);
  newDocument->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
  newDocument->setShortcutContext(Qt::WindowShortcut);
  connect(newDocument, &QAction::triggered, this, [this] { OnCommand(CommandId::NewDocument); });
  actions_[CommandId::NewDocument] = newDocument;
  addAction(newDocument);
}

void CMainFrame::CreateToolBar() {
  using namespace CommandId;
  QToolBar* bar = addToolBar(app_.Text(StringId::ToolbarTitle));
  bar->setObjectName(QStringLiteral("toolbar165"));
  bar->setIconSize(QSize(20, 20));
  struct Button {
    int command;
    int textId;
    QStyle::StandardPixmap icon;
  };
  // An entry with command 0 is not a command; the loop turns it into a separator, and its other
  // fields are never read.
  const Button buttons[] = {
      {Connect, StringId::CmdConnect, QStyle::SP_MediaPlay},
      {Disconnect, StringId::CmdDisconnect, QStyle::SP_MediaStop},
      {CommandId::Settings, StringId::CmdSettings, QStyle::SP_FileDialogDetailedView},
      {0, 0, QStyle::SP_CustomBase},
      {DeviceParameters, StringId::CmdDeviceParameters, QStyle::SP_FileDialogContentsView},
      {Refresh, StringId::CmdRefresh, QStyle::SP_BrowserReload},
  };
  for (const Button& button : buttons) {
    if (button.command == 0) {
      bar->addSeparator();
      continue;
    }
    QAction* action = AddCommand(button.command, button.textId);
    action->setIcon(style()->standardIcon(button.icon));
    // The tooltip is the menu text without its mnemonic ampersands; for example, "&Connect" would
    // become "Connect".
    action->setToolTip(action->text().remove(QLatin1Char('&')));
    bar->addAction(action);
  }
}

void CMainFrame::CreateStatusBar() {
  // The pane order here sets the order in the status bar. Each id is both the pane's key in panes_
  // and its key in texts below, where at() requires a matching entry.
  const int paneIds[] = {StringId::DeviceStateUnknown, StringId::StatusPaneConnection,
                         StringId::StatusPaneTrigger, StringId::StatusPaneMeasurement};
  // Each pane is as wide as its sizing string or the longest text it shows.
  const std::map<int, std::vector<int>> texts = {
      {StringId::DeviceStateUnknown, {StringId::DeviceStateUnknown}},
      {StringId::StatusPaneConnection,
       {StringId::StatusPaneConnection, StringId::ConnectionEstablished, StringId::NoConnectionStatus}},
      {StringId::StatusPaneTrigger,
       {StringId::StatusPaneTrigger, StringId::NoConnectionTrigger, StringId::NoTrigger,
        StringId::TriggerActive, StringId::TriggerSetOff, StringId::ReadingTraceData}},
      {StringId::StatusPaneMeasurement,
       {StringId::StatusPaneMeasurement, StringId::MeasurementRunning, StringId::NoRunningMeasurement}},
  };
  for (int id : paneIds) {
    auto* pane = new QLabel(this);
    pane->setObjectName(QStringLiteral("pane%1").arg(id));
    pane->setFrameShape(QFrame::Panel);
    pane->setFrameShadow(QFrame::Sunken);
    // Width is the widest text the pane can show plus 12 pixels for the frame. A pane whose texts
    // measure 80 and 130 pixels gets a minimum width of 142, so a change of text never resizes it.
    int width = 0;
    for (int textId : texts.at(id))
      width = std::max(width, pane->fontMetrics().horizontalAdvance(app_.Text(textId)));
    pane->setMinimumWidth(width + 12);
    statusBar()->addPermanentWidget(pane);
    panes_[id] = pane;
  }
}

QAction* CMainFrame::Action(int command) const {
  auto it = actions_.find(command);
  return it == actions_.end() ? nullptr : it->second;
}

QLabel* CMainFrame::Pane(int stringId) const {
  auto it = panes_.find(stringId);
  return it == panes_.end() ? nullptr : it->second;
}

// Both the parameters view and the schematic view count as showing the single parameters document.
// Any other central widget gives null, and OnNewDocument then opens or raises the main frame.
Document* CMainFrame::ActiveDocument() const {
  QWidget* view = centralWidget();
  const bool showsParameters = qobject_cast<CViewParameters*>(view) || qobject_cast<CViewSchematic*>(view);
  return showsParameters ? app_.DocParameters() : nullptr;
}

bool CMainFrame::HasRefreshingView() const {
  return qobject_cast<CViewParameters*>(centralWidget()) != nullptr;
}

void CMainFrame::OnCommand(int command) {
  // Refresh is handled here because only this frame knows its view. It still passes the
  // application's enabling rule and does nothing when the central widget is not a parameters view.
  if (command == CommandId::Refresh) {
    if (auto* view = qobject_cast<CViewParameters*>(centralWidget());
        view && app_.IsCommandEnabled(command, this))
      view->OnRefresh();
    return;
  }
  // Every other command goes to the application, which checks the enabling rule again before
  // acting.
  app_.OnCommand(command, this);
}

void CMainFrame::UpdateCommands() {
  // The action's frame is passed as this window, so a command such as Refresh can be enabled in
  // one frame and disabled in another.
  for (auto& [command, action] : actions_) action->setEnabled(app_.IsCommandEnabled(command, this));
  UpdateStatusPanes();
}

void CMainFrame::UpdateStatusPanes() {
  const bool connected = app_.Controller().IsConnected();
  // The state pane falls back to the unknown-state text when there is no document, when parameter
  // 20 is not known yet, or when converting it to text throws.
  QString state = app_.Text(StringId::DeviceStateUnknown);
  CDocParameters* document = app_.DocParameters();
  constexpr uint32_t kStateParameter = 20;
  if (document && document->IsValueKnown(kStateParameter)) {
    try {
      state = QString::fromStdString(document->GetValue(kStateParameter).ToText(app_.Catalogue()));
    } catch (const CParameterException&) {
      // A catalogue without the parameter keeps the unknown state.
    }
  }
  panes_[StringId::DeviceStateUnknown]->setText(state);
  panes_[StringId::StatusPaneConnection]->setText(
      app_.Text(connected ? StringId::ConnectionEstablished : StringId::NoConnectionStatus));
  // No trigger has been armed before the measurement views exist.
  panes_[StringId::StatusPaneTrigger]->setText(
      app_.Text(connected ? StringId::NoTrigger : StringId::NoConnectionTrigger));
  // The measurement pane always shows the no-running-measurement text.
  panes_[StringId::StatusPaneMeasurement]->setText(app_.Text(StringId::NoRunningMeasurement));
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  // The placement is stored before the base class handles the close. Frames that are deleted
  // without being closed never reach this code.
  WindowPlacement::Store(app_.GetProfile(), viewClass_, *this);
  QMainWindow::closeEvent(event);
}

void CMainFrame::changeEvent(QEvent* event) {
  // Only gaining activation triggers a refresh, so the frame the user turns to shows the enabling
  // for its own view.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) UpdateCommands();
  QMainWindow::changeEvent(event);
}

}  // namespace quenvar
