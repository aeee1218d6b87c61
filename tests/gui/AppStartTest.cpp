/*
 * Tests that start the whole GUI application through GuiFixture and check what a user sees. Each
 * test first prepares the work directory, data files and stored settings, then calls Start or
 * Restart, and then reads windows, menus, status panes and the message boxes the fixture records.
 * Quit writes settings back, which later reads of the config file check. A last test covers
 * command-line parsing on its own.
 */
#include "GuiFixture.h"

#include "gui/CAboutDlg.h"
#include "gui/CommandIds.h"
#include "gui/CommandLine.h"
#include "platform/IniProfile.h"
#include "platform/Strings.h"

#include <QMenuBar>

namespace quenvar::test {
namespace {

using AppStart = GuiFixture;

// An empty config means built-in defaults. They show in the controller fields, the window and the
// status panes, and Quit stores them.
TEST_F(AppStart, FirstStartWithEmptySettingsUsesTheDefaultsAndStoresThemOnExit) {
  ProvideDataFiles();
  CMorvelApp& app = Start();
  EXPECT_EQ(app.language, kLanguageEnglish);
  const CControllerModbus& c = app.Controller();
  EXPECT_EQ(c.protocol, CControllerModbus::kProtocolRtu);
  EXPECT_EQ(c.comPort, "COM1");
  EXPECT_EQ(c.baudRate, 38400);
  EXPECT_EQ(c.dataBits, 8);
  EXPECT_EQ(c.stopBits, 1);
  EXPECT_EQ(c.parity, "N");
  EXPECT_EQ(c.slaveId, 1);
  EXPECT_EQ(c.host, "0.0.0.0");
  EXPECT_EQ(app.GetSettings().GetCatalogueFile(), "Parameters.ini");
  EXPECT_TRUE(app.CatalogueLoaded());
  // With the data files provided, a normal start shows no message box.
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(Main().windowTitle(), "Overview - Quenvar");
  EXPECT_EQ(Main().size(), QSize(1200, 706));
  EXPECT_EQ(PaneText(Main(), StringId::DeviceStateUnknown), "Device state unknown");
  EXPECT_EQ(PaneText(Main(), StringId::StatusPaneConnection), "No connection");
  EXPECT_EQ(PaneText(Main(), StringId::StatusPaneTrigger), "No connection");
  EXPECT_EQ(PaneText(Main(), StringId::StatusPaneMeasurement), "No running measurement");

  Quit();
  const IniProfile stored(ConfigFile());
  // The RTU default is stored under Protocol as 1.
  EXPECT_EQ(stored.GetInt("ModbusCommunicationController", "Protocol", -1), 1);
  EXPECT_EQ(stored.GetString("ModbusCommunicationController", "ComPort", ""), "COM1");
  EXPECT_EQ(stored.GetInt("ModbusCommunicationController", "BaudRate", -1), 38400);
}

TEST_F(AppStart, EveryVisibleTextIsInTheChosenLanguage) {
  ProvideDataFiles();
  struct Case {
    int language;
    const char* fileMenu;
    const char* connectionMenu;
    const char* title;
    const char* noConnection;
    const char* parametersTitle;
    const char* valueHeader;
    const char* folder;
  };
  // Each case lists the texts expected for one stored language number, covering menus, main title,
  // status pane, parameters window and a catalogue folder.
  const Case cases[] = {
      {7, "&Datei", "&Verbindung", "\xC3\x9C" "bersicht - Quenvar", "Keine Verbindung",
       "Ger\xC3\xA4teparameter - Quenvar", "Wert", "Ger\xC3\xA4tedaten"},
      {9, "&File", "&Connection", "Overview - Quenvar", "No connection", "Device parameters - Quenvar",
       "Value", "Device data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    // The language is stored before Start, so the whole run uses it from the beginning.
    StoreSetting("General", "Language", c.language);
    Start();
    const auto menus = Main().menuBar()->actions();
    ASSERT_GE(menus.size(), 2);
    EXPECT_EQ(menus[0]->text(), QString::fromUtf8(c.fileMenu));
    EXPECT_EQ(menus[1]->text(), QString::fromUtf8(c.connectionMenu));
    EXPECT_EQ(Main().windowTitle(), QString::fromUtf8(c.title));
    EXPECT_EQ(PaneText(Main(), StringId::StatusPaneConnection), QString::fromUtf8(c.noConnection));
    // Each language has its own firmware command.
    EXPECT_NE(Main().Action(c.language == 7 ? CommandId::UpdateFirmwareGerman : CommandId::UpdateFirmwareEnglish),
              nullptr);
    // Opening the parameters window and selecting the folder by its translated name shows that the
    // catalogue texts follow the language too.
    CViewParameters* view = App().OnDeviceParameters();
    EXPECT_EQ(view->window()->windowTitle(), QString::fromUtf8(c.parametersTitle));
    EXPECT_EQ(view->ParameterList()->headerItem()->text(2), QString::fromUtf8(c.valueHeader));
    SelectFolder(view, QString::fromUtf8(c.folder));
    EXPECT_GT(view->ParameterList()->topLevelItemCount(), 0);
  }
}

// Choosing a language stores it at once and asks for a restart, but the running menus stay as they
// were until Restart.
TEST_F(AppStart, ChoosingALanguageStoresItAndAsksForARestart) {
  ProvideDataFiles();
  Start();
  Main().Action(CommandId::German)->trigger();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "Please restart the application for the changes to take effect.");
  EXPECT_EQ(Boxes()[0].icon, PromptIcon::Information);
  EXPECT_EQ(Main().menuBar()->actions()[0]->text(), "&File");  // nothing changes before the restart
  EXPECT_EQ(IniProfile(ConfigFile()).GetInt("General", "Language", 0), 7);

  // After Restart the stored value 7 gives German, and switching back stores 9, with the prompt
  // now shown in German.
  Restart();
  EXPECT_EQ(App().language, kLanguageGerman);
  EXPECT_EQ(Main().menuBar()->actions()[0]->text(), "&Datei");
  Main().Action(CommandId::English)->trigger();
  EXPECT_EQ(Boxes().back().text, "Bitte starten Sie die Anwendung neu, damit die \xC3\x84nderungen wirksam werden.");
  EXPECT_EQ(IniProfile(ConfigFile()).GetInt("General", "Language", 0), 9);
}

TEST_F(AppStart, AMissingCatalogueStillStartsWithAClearMessage) {
  // With no data files, the catalogue is missing. Start still finishes, with one error box that
  // names the file.
  Start();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].icon, PromptIcon::Error);
  EXPECT_NE(Boxes()[0].text.find("Parameter catalogue not found: Parameters.ini"), std::string::npos)
      << Boxes()[0].text;
  // The program stays usable: the parameters window opens, the settings can be changed.
  CViewParameters* view = App().OnDeviceParameters();
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(Enabled(Main(), CommandId::Connect));
  EXPECT_TRUE(Enabled(Main(), CommandId::Settings));
}

// The broken catalogue has a folder that includes itself and an unknown access type. Both problems
// must appear together in one warning box, not as an error.
TEST_F(AppStart, ABrokenCatalogueListsItsProblems) {
  WriteFile(WorkDir() + "/Broken.ini",
            "[Rootfolder]\nFolderName_en=Root\nNrOfSubfolders=1\nNrOfParameters=1\nFolder1=Loop\n"
            "Parameter1=7\n[Loop]\nFolderName_en=Loop\nNrOfSubfolders=1\nFolder1=Loop\n"
            "[7]\nId=7\nParameterName_en=Seven\nModbusAddress=7\nDataType=5\nAccessType=sometimes\n");
  StoreSetting("General", "IniFile", WorkDir() + "/Broken.ini");
  Start();
  ASSERT_EQ(Boxes().size(), 1u);
  const std::string text = Boxes()[0].text;
  EXPECT_NE(text.find("Problems were found while loading the parameter catalogue:"), std::string::npos);
  EXPECT_NE(text.find("Folder \"Loop\" contains itself"), std::string::npos) << text;
  EXPECT_NE(text.find("unknown access type \"sometimes\""), std::string::npos) << text;
  EXPECT_EQ(Boxes()[0].icon, PromptIcon::Warning);
}

TEST_F(AppStart, HelpOpensThePageOfTheStoredLanguage) {
  ProvideDataFiles();
  struct Case {
    int stored;
    const char* file;
  };
  // A stored language other than 7 or 9 still opens the English help page.
  for (const Case& c : {Case{7, "Help_de.htm"}, Case{9, "Help_en.htm"}, Case{3, "Help_en.htm"}}) {
    SCOPED_TRACE(c.stored);
    StoreSetting("General", "Language", c.stored);
    std::string opened;
    AppOptions options;
    // The openFile hook records the path instead of opening anything, so the test can check which
    // page was chosen.
    options.openFile = [&](const std::string& path) {
      opened = path;
      return true;
    };
    Restart(options);
    Main().Action(CommandId::Help)->trigger();
    EXPECT_NE(opened.find(c.file), std::string::npos) << opened;
    EXPECT_TRUE(Boxes().empty());
  }
  // Without the file the user is told which one is missing.
  ::unlink((WorkDir() + "/Help_en.htm").c_str());
  // After the file is deleted, triggering Help shows a box naming the missing file rather than
  // calling openFile.
  Main().Action(CommandId::Help)->trigger();
  ASSERT_FALSE(Boxes().empty());
  EXPECT_EQ(Boxes().back().text, "The help file Help_en.htm was not found.");
}

TEST_F(AppStart, AboutShowsTheBuildVersion) {
  ProvideDataFiles();
  Start();
  CAboutDlg about(App(), &Main());
  // The version label must include the version the build passes in as QUENVAR_TEST_VERSION.
  EXPECT_EQ(about.VersionLabel()->text(), QStringLiteral("Quenvar Version " QUENVAR_TEST_VERSION));
}

// A TCP target from the command line only applies to this session. It is stored only once the
// settings dialog is accepted.
TEST_F(AppStart, ASessionConnectionIsNotStoredUnlessConfirmed) {
  ProvideDataFiles();
  AppOptions options;
  options.connectTcp = "127.0.0.1:1502";
  Start(options);
  EXPECT_EQ(App().Controller().protocol, CControllerModbus::kProtocolTcp);
  EXPECT_EQ(App().Controller().host, "127.0.0.1:1502");
  Quit();
  // After Quit, the Protocol key is still absent, so the default -1 comes back.
  EXPECT_EQ(IniProfile(ConfigFile()).GetInt("ModbusCommunicationController", "Protocol", -1), -1);

  Start(options);
  // The dialog opened by OnSettings is accepted automatically, and that accept is what stores the
  // session host.
  WhenModal<QDialog>([](QDialog* dialog) { dialog->accept(); });
  EXPECT_TRUE(App().OnSettings(&Main()));
  EXPECT_EQ(IniProfile(ConfigFile()).GetString("ModbusCommunicationController", "Host", ""), "127.0.0.1:1502");
}

TEST(CommandLineOptions, AreReadOrRefused) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    std::string host;
  };
  // Both the separate-value and the "=value" forms are accepted. A missing value or an unknown
  // option fails Parse and leaves connectTcp empty.
  const Case cases[] = {
      {{}, true, ""},
      {{"--connect-tcp", "127.0.0.1:1502"}, true, "127.0.0.1:1502"},
      {{"--connect-tcp=filter.local"}, true, "filter.local"},
      {{"--connect-tcp"}, false, ""},
      {{"--frobnicate"}, false, ""},
  };
  for (const Case& c : cases) {
    AppOptions options;
    std::string error;
    EXPECT_EQ(CommandLine::Parse(c.args, options, error), c.ok) << ::testing::PrintToString(c.args);
    EXPECT_EQ(options.connectTcp, c.host);
  }
}

}  // namespace
}  // namespace quenvar::test
