#pragma once

#include "app/Settings.h"
#include "comm/CControllerModbus.h"
#include "gui/AppOptions.h"
#include "gui/QtPrompter.h"
#include "gui/QtUiPost.h"
#include "params/CDocParameters.h"
#include "params/CParameterManager.h"
#include "platform/IniProfile.h"
#include "platform/Strings.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace quenvar {

class CMainFrame;
class CSchematicFrame;
class CViewParameters;

// The application object: owns the settings, the catalogue, the controller with its worker
// and the documents for the whole run, and carries out the application's commands.
class CMorvelApp : public QObject {
  Q_OBJECT
 public:
  explicit CMorvelApp(AppOptions options = {});
  ~CMorvelApp() override;
  CMorvelApp(const CMorvelApp&) = delete;
  CMorvelApp& operator=(const CMorvelApp&) = delete;

  // Start-up: settings, connection settings, worker, catalogue, documents, main window.
  bool InitInstance();
  // Closes the views and saves the connection settings.
  int ExitInstance();

  QString Text(int stringId) const;
  std::string TextStd(int stringId) const;

  Profile& GetProfile() { return profile_; }
  Settings& GetSettings() { return settings_; }
  CParameterManager& Catalogue() { return catalogue_; }
  CControllerModbus& Controller() { return controller_; }
  CDocParameters* DocParameters() { return docParameters_.get(); }
  Prompter& GetPrompter() { return *prompter_; }
  CSchematicFrame* MainFrame() const;
  // Every open frame of this application.
  std::vector<QPointer<CMainFrame>> Frames() const;
  // The open parameters view, if any.
  CViewParameters* ParametersView() const;
  bool CatalogueLoaded() const { return catalogueLoaded_; }

  // Enabling of a command in a frame (null: no frame).
  bool IsCommandEnabled(int command, const CMainFrame* frame) const;
  // Carries out an application command chosen in `frame`.
  void OnCommand(int command, CMainFrame* frame);

  void OnConnect();
  void OnDisconnect();
  // The connection dialog; true when confirmed.
  bool OnSettings(QWidget* parent);
  // Shows the parameters view, opening its frame when there is none.
  CViewParameters* OnDeviceParameters();
  void OnNewDocument(CMainFrame* active);
  void SetLanguage(int32_t language);
  void OnHelp();
  void OnAbout(QWidget* parent);
  // Called by the main window as it closes: every other frame closes with it.
  void OnMainFrameClosing();

  // Primary language id of the texts shown: 7 German, 9 English.
  int32_t language = kLanguageEnglish;
  bool deviceIdUnreadable = false;
  std::string vendorName;
  std::string productCode;
  std::string revision;

 signals:
  // The connection, a document or a setting changed: frames refresh commands and status.
  void CommandStateChanged();
  // The main window closed: the program ends.
  void MainWindowClosed();

 private:
  void HandlePost(uint32_t message, uintptr_t first, uintptr_t second);
  void LoadCatalogue();
  void ShowCatalogueProblems();
  void ShowPortPermissionRemedy();

  AppOptions options_;
  IniProfile profile_;
  Settings settings_;
  std::unique_ptr<QtPrompter> ownPrompter_;
  Prompter* prompter_;
  QtUiPost uiPost_;
  CParameterManager catalogue_;
  // Declared before the controller so that it outlives the worker whose jobs fill it.
  std::unique_ptr<CDocParameters> docParameters_;
  CControllerModbus controller_;
  QPointer<CSchematicFrame> mainFrame_;
  bool catalogueLoaded_ = false;
  bool exited_ = false;
  // The connection was set from the command line: not saved unless the user confirms it.
  bool connectionOverridden_ = false;
};

}  // namespace quenvar
