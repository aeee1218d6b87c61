/*
 * The application object creates the shared services and carries out the commands. The constructor
 * wires together a prompter, which is either injected through the options or owned here, a UI post
 * channel whose messages arrive in HandlePost, and the Modbus controller. InitInstance then loads
 * the language and connection settings, starts the worker, loads the catalogue, creates the
 * parameters document and opens the schematic main frame, in that order. OnCommand checks a
 * command against CommandRules, dispatches it, and then emits CommandStateChanged so that every
 * frame refreshes its actions and panes. Shutdown runs from the main frame's close through
 * ExitInstance, and the destructor then deletes the remaining frames and stops the worker.
 */
#include "gui/CMorvelApp.h"

#include "app/LoadSaveConnectionSettings.h"
#include "gui/CAboutDlg.h"
#include "gui/CMainFrame.h"
#include "gui/CSchematicFrame.h"
#include "gui/CViewParameters.h"
#include "gui/CommandIds.h"
#include "gui/CommandRules.h"
#include "gui/ConnectionStateView.h"
#include "gui/DlgCommSettings.h"
#include "gui/SerialPortAccess.h"
#include "platform/NumberFormat.h"
#include "platform/ProgramPaths.h"
#include "platform/Strings.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>

namespace quenvar {
namespace {

// A long list of catalogue problems would make a box taller than the screen.
constexpr std::size_t kMaxProblemsShown = 15;

}  // namespace

// Members are initialised in declaration order, which this list depends on. settings_ needs
// profile_ to exist, prompter_ reads ownPrompter_, and controller_ needs catalogue_, uiPost_ and
// the prompter that come before it. An own QtPrompter is created only when the options supply
// none.
CMorvelApp::CMorvelApp(AppOptions options)
    : options_(std::move(options)),
      settings_(profile_),
      ownPrompter_(options_.prompter ? nullptr : std::make_unique<QtPrompter>()),
      prompter_(options_.prompter ? options_.prompter : ownPrompter_.get()),
      uiPost_(this, [this](uint32_t message, uintptr_t first, uintptr_t second) {
        HandlePost(message, first, second);
      }),
      controller_(catalogue_, uiPost_, *prompter_) {}

CMorvelApp::~CMorvelApp() {
  // Views unregister from the documents as they go, so frames close first.
  for (const QPointer<CMainFrame>& frame : Frames()) delete frame.data();
  // A job waiting for a message box must not hold up the worker's end.
  if (ownPrompter_) ownPrompter_->Shutdown();
  // The worker is stopped here, before the members are destroyed. docParameters_ is declared
  // before controller_, so it is destroyed after it and outlives the worker.
  controller_.StopWorker();
}

QString CMorvelApp::Text(int stringId) const {
  return QString::fromStdString(Strings::Get(stringId, language));
}

std::string CMorvelApp::TextStd(int stringId) const { return Strings::Get(stringId, language); }

bool CMorvelApp::InitInstance() {
  // The language is set first, because the catalogue, the controller and every Text() call
  // afterwards use it.
  language = settings_.Language();
  catalogue_.SetLanguage(language);
  controller_.SetLanguage(language);

  // Passing true loads the stored connection settings. A TCP host given on the command line then
  // replaces the stored host, and the flag keeps it from being written back at exit.
  LoadSaveConnectionSettings(settings_, controller_, true);
  if (!options_.connectTcp.empty()) {
    controller_.SetHost(options_.connectTcp);
    connectionOverridden_ = true;
  }
  controller_.StartWorker();
  LoadCatalogue();
  // The document is created after the catalogue has loaded, because it is built from the catalogue
  // and the controller.
  docParameters_ = std::make_unique<CDocParameters>(catalogue_, controller_);

  // A null frame makes OnNewDocument create the schematic main frame. If no frame exists
  // afterwards, start-up reports failure.
  OnNewDocument(nullptr);
  if (!mainFrame_) return false;
  mainFrame_->show();
  // A failed load is reported even when it lists no problems; ShowCatalogueProblems uses the error
  // icon then, and the warning icon when the catalogue loaded.
  if (!catalogueLoaded_ || !catalogue_.Problems().empty()) ShowCatalogueProblems();
  return true;
}

int CMorvelApp::ExitInstance() {
  // The guard makes a second call return at once, for example when the main frame's close and a
  // later shutdown both reach here.
  if (exited_) return 0;
  exited_ = true;
  // Close the views without asking; only closing a frame by hand stores its placement.
  for (const QPointer<CMainFrame>& frame : Frames())
    if (frame != mainFrame_.data()) delete frame.data();
  // Passing false saves the connection settings, unless they came from the command line and were
  // never confirmed in the settings dialog.
  if (!connectionOverridden_) LoadSaveConnectionSettings(settings_, controller_, false);
  return 0;
}

void CMorvelApp::LoadCatalogue() {
  catalogueLoaded_ = catalogue_.Load(settings_.GetCatalogueFile());
}

void CMorvelApp::ShowCatalogueProblems() {
  std::string text = TextStd(StringId::CatalogueProblems) + "\n";
  const auto& problems = catalogue_.Problems();
  // With 20 problems, the first 15 are listed, each on its own line, followed by a line "...".
  for (std::size_t i = 0; i < problems.size() && i < kMaxProblemsShown; ++i) text += "\n" + problems[i];
  if (problems.size() > kMaxProblemsShown) text += "\n...";
  prompter_->Show(text, "", catalogueLoaded_ ? PromptIcon::Warning : PromptIcon::Error);
}

std::vector<QPointer<CMainFrame>> CMorvelApp::Frames() const {
  // Guarded: deleting a frame deletes the top-level widgets it owns (menus) with it.
  std::vector<QPointer<CMainFrame>> frames;
  // Only top-level CMainFrame widgets that belong to this application object are returned.
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* frame = qobject_cast<CMainFrame*>(widget); frame && &frame->App() == this)
      frames.emplace_back(frame);
  return frames;
}

CSchematicFrame* CMorvelApp::MainFrame() const { return mainFrame_.data(); }

CViewParameters* CMorvelApp::ParametersView() const {
  if (!docParameters_) return nullptr;
  // Returns the first view registered with the parameters document that is a CViewParameters;
  // OnDeviceParameters relies on this to open at most one.
  for (View* view : docParameters_->Views())
    if (auto* parameters = dynamic_cast<CViewParameters*>(view)) return parameters;
  return nullptr;
}

bool CMorvelApp::IsCommandEnabled(int command, const CMainFrame* frame) const {
  CommandContext context;
  context.connected = controller_.IsConnected();
  context.deviceIdUnreadable = deviceIdUnreadable;
  context.viewRefreshes = frame && frame->HasRefreshingView();
  // A command must be both available and enabled in the context built from the connection, the
  // unreadable device id flag and whether the frame's view refreshes.
  return CommandRules::IsAvailable(command) && CommandRules::IsEnabled(command, context);
}

void CMorvelApp::OnCommand(int command, CMainFrame* frame) {
  if (!IsCommandEnabled(command, frame)) return;
  using namespace CommandId;
  switch (command) {
    // The menu id and the toolbar id of a command lead to the same handler.
    case ConnectMenu:
    case Connect:
      OnConnect();
      break;
    case DisconnectMenu:
    case Disconnect:
      OnDisconnect();
      break;
    case SettingsMenu:
    case CommandId::Settings:
      OnSettings(frame);
      break;
    case DeviceParametersMenu:
    case DeviceParameters:
      OnDeviceParameters();
      break;
    case German:
      SetLanguage(kLanguageGerman);
      break;
    case English:
      SetLanguage(kLanguageEnglish);
      break;
    case Help:
      OnHelp();
      break;
    case About:
      OnAbout(frame);
      break;
    case NewDocument:
      OnNewDocument(frame);
      break;
    // A null frame makes OnNewDocument raise the main frame, or create it when it is gone.
    case OpenOverview:
      OnNewDocument(nullptr);
      break;
    case Exit:
      // Closing the main frame runs its closeEvent, which calls OnMainFrameClosing and so
      // ExitInstance.
      if (mainFrame_) mainFrame_->close();
      break;
    default:
      break;
  }
  emit CommandStateChanged();
}

void CMorvelApp::OnConnect() {
  controller_.Connect();
  // The port remedy is offered only after a failed connect over the RTU protocol.
  if (controller_.GetState() == CControllerModbus::StateFailed &&
      controller_.protocol == CControllerModbus::kProtocolRtu)
    ShowPortPermissionRemedy();
  emit CommandStateChanged();
}

void CMorvelApp::ShowPortPermissionRemedy() {
  const auto group = SerialPortAccess::MissingGroup(controller_.comPort);
  // When no missing group is reported for the port, nothing is shown. Otherwise the message
  // receives the device path and the group name twice.
  if (!group) return;
  const std::string path = SerialPortAccess::DevicePath(controller_.comPort);
  prompter_->Show(FormatNumber(TextStd(StringId::PortNoPermission).c_str(), path.c_str(),
                               group->c_str(), group->c_str()),
                  "", PromptIcon::Error);
}

void CMorvelApp::OnDisconnect() {
  controller_.Disconnect();
  emit CommandStateChanged();
}

bool CMorvelApp::OnSettings(QWidget* parent) {
  DlgCommSettings dialog(*this, parent);
  if (!dialog.Edit(controller_)) return false;
  // A confirmed dialog clears the command-line override so that the new settings are saved here
  // and at exit. A save error is shown, but the result is still true.
  connectionOverridden_ = false;
  LoadSaveConnectionSettings(settings_, controller_, false);
  if (const std::string error = profile_.LastError(); !error.empty())
    prompter_->Show(FormatNumber(TextStd(StringId::SettingsNotSaved).c_str(), error.c_str()), "",
                    PromptIcon::Error);
  return true;
}

CViewParameters* CMorvelApp::OnDeviceParameters() {
  if (CViewParameters* view = ParametersView()) {
    QWidget* frame = view->window();
    // An existing parameters view is only brought forward: restored if minimised, raised and
    // activated.
    if (frame->isMinimized()) frame->showNormal();
    frame->raise();
    frame->activateWindow();
    return view;
  }
  // A new view starts from a reset document. The frame is given 1200 by 800 before OnInitialUpdate
  // restores any stored placement over that size.
  docParameters_->OnNewDocument();
  auto* frame = new CMainFrame(*this, "CViewParameters");
  frame->resize(1200, 800);
  auto* view = new CViewParameters(*this, frame);
  frame->setCentralWidget(view);
  view->OnInitialUpdate();
  // The commands are enabled before the frame is first shown, so they do not appear in a stale
  // state.
  frame->UpdateCommands();
  frame->show();
  return view;
}

void CMorvelApp::OnNewDocument(CMainFrame* active) {
  // When the active frame shows a document, the command resets the parameters document if that is
  // the one shown and updates all its views, without opening any window.
  if (active && active->ActiveDocument()) {
    Document* document = active->ActiveDocument();
    if (document == docParameters_.get()) docParameters_->OnNewDocument();
    document->UpdateAllViews(0x8050);
    return;
  }
  // mainFrame_ is a QPointer, so it is null once the main frame has been deleted, and a new one is
  // created below.
  if (mainFrame_) {
    mainFrame_->raise();
    return;
  }
  auto* frame = new CSchematicFrame(*this);
  frame->setWindowTitle(Text(StringId::OverviewTitle));
  mainFrame_ = frame;
  frame->UpdateCommands();
}

void CMorvelApp::SetLanguage(int32_t newLanguage) {
  // Only the stored setting changes; the language member and the shown texts stay as they are, as
  // the message to the user says.
  settings_.SetLanguage(newLanguage);
  prompter_->Show(TextStd(StringId::RestartForLanguage), "", PromptIcon::Information);
}

void CMorvelApp::OnHelp() {
  // The help file is chosen from the language value stored in the profile's general section, with
  // 0 used when the key is absent.
  const bool german = profile_.GetInt(Settings::kGeneral, "Language", 0) == kLanguageGerman;
  const std::string name = german ? "Help_de.htm" : "Help_en.htm";
  // When the options supply file lookup and opening functions, they replace ProgramPaths and
  // QDesktopServices.
  const std::string path =
      options_.findDataFile ? options_.findDataFile(name) : ProgramPaths::FindDataFile(name);
  if (path.empty()) {
    prompter_->Show(FormatNumber(TextStd(StringId::HelpNotFound).c_str(), name.c_str()), "",
                    PromptIcon::Error);
    return;
  }
  const bool opened = options_.openFile
                          ? options_.openFile(path)
                          : QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
  if (!opened)
    prompter_->Show(FormatNumber(TextStd(StringId::HelpNotOpened).c_str(), path.c_str()), "",
                    PromptIcon::Error);
}

void CMorvelApp::OnAbout(QWidget* parent) {
  CAboutDlg dialog(*this, parent);
  dialog.exec();
}

void CMorvelApp::OnMainFrameClosing() {
  // ExitInstance runs before the signal, so the connection settings are saved before the program
  // is told to end.
  ExitInstance();
  emit MainWindowClosed();
}

void CMorvelApp::HandlePost(uint32_t message, uintptr_t first, uintptr_t second) {
  if (message == UiMessage::DocumentUpdate) {
    // For a DocumentUpdate message, the first argument holds a Document pointer and the second the
    // hint passed to its views. A null pointer is skipped.
    if (auto* document = reinterpret_cast<Document*>(first)) document->UpdateAllViews(second);
  } else if (message == UiMessage::ConnectionState && docParameters_) {
    // Copy: a view may close while it handles the state.
    const std::vector<View*> views = docParameters_->Views();
    for (View* view : views)
      if (auto* listener = dynamic_cast<ConnectionStateView*>(view))
        listener->OnConnectionState(static_cast<int32_t>(first));
  }
  // The signal is emitted for every message, including unknown ones, so the frames re-read the
  // enabling state after any change from the worker.
  emit CommandStateChanged();
}

}  // namespace quenvar
